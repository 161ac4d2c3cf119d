// The profile: its header and rows, the player's own profile, where "Message" and Back lead, the
// first scroll, the read marks it sets, and the refresh that keeps the list where it was.

#include "ProfileFixture.h"

#include "platform/stage/Menu.h"
#include "platform/stage/MenuItem.h"
#include "scenes/LmDialog.h"
#include "scenes/MessageListScene.h"
#include "scenes/NewsScene.h"
#include "scenes/PersonalScene.h"
#include "scenes/PhotoLayer.h"

namespace qh::test {
namespace {

using ProfileSceneTest = ProfileFixture;

PhotoLayer* photoViewer(Node& screen)
{
    for (const auto& child : screen.children()) {
        if (auto* viewer = dynamic_cast<PhotoLayer*>(child.get()))
            return viewer;
    }
    return nullptr;
}

TEST_F(ProfileSceneTest, ThePlayersOwnProfileShowsOnlyTheHeaderAndIgnoresTaps)
{
    LmSenario& story = storyWith(array(plainPosts(3)));
    deliver(story, "mira", { 0, 1, 2 });
    _savedataProfile_->setString("player_name", "Robin of the Harbour Town");
    ProfileScene& own = openProfile(DEF_PLAYER_AID);
    ASSERT_TRUE(own.isOwnProfile());
    EXPECT_EQ(own.rows().size(), 1u) << "the header alone";
    EXPECT_FALSE(own.rows()[0]->isPost);
    EXPECT_TRUE(showsText("Robin of the Ha\n(ID:1234)")) << "15 characters, then the id on a second line";
    EXPECT_FALSE(showsText("Message"));
    EXPECT_FALSE(showsText("post "));

    // The icon would open the viewer on a character's profile.
    const Rect icon = own.rows()[0]->layoutScratch().rect;
    tapInRow(0, Vec2(icon.midX(), icon.midY()));
    step(2);
    EXPECT_EQ(photoViewer(own), nullptr);
    EXPECT_EQ(screen<ProfileScene>(), &own);
}

TEST_F(ProfileSceneTest, TheHeaderShowsTheCharacterAndItsIconOpensTheViewerWithoutSharing)
{
    storyWith(array(plainPosts(1)));
    ProfileScene& shown = openProfile("mira");
    EXPECT_TRUE(showsText("mira Name(ID:mira.h)"));
    EXPECT_TRUE(showsText("Baker on the square."));
    EXPECT_TRUE(showsText("Message"));
    const size_t header = headerRow();
    EXPECT_FLOAT_EQ(shown.rows()[header]->cellSize().height, ProfileScene::kHeaderBaseHeight + shown.profileTextHeight());

    const Rect icon = shown.rows()[header]->layoutScratch().rect;
    EXPECT_EQ(icon, Rect(23, shown.profileTextHeight() + 267, 180, 180));
    tapInRow(header, Vec2(icon.midX(), icon.midY()));
    PhotoLayer* viewer = photoViewer(shown);
    ASSERT_NE(viewer, nullptr);
    EXPECT_EQ(viewer->photo(), "june_icon.png");
    EXPECT_FALSE(viewer->hasShareButton());
}

TEST_F(ProfileSceneTest, ALongNameTakesTwoLinesInsteadOfRunningOffTheScreen)
{
    storyWith("[]", "[]", R"("name":"The Quietholm Harbour Ledger")");
    ProfileScene& shown = openProfile("mira");
    std::vector<Label*> names = labelsContaining(shown, "(ID:mira.h)");
    ASSERT_EQ(names.size(), 1u);
    EXPECT_EQ(names[0]->string(), "The Quietholm Harbour Ledger\n(ID:mira.h)");
    EXPECT_LE(names[0]->boundingBox().maxX(), 640);
}

TEST_F(ProfileSceneTest, MessageOpensTheChatOrTheMessageListWithoutPrivateMessages)
{
    for (bool hasMessages : { false, true }) {
        SCOPED_TRACE(hasMessages ? "with a private message" : "without private messages");
        TearDown();
        SetUp();
        LmSenario& story = storyWith(array(R"({"idx":0,"message":"Hello there.","wait":100000},)" + plainPosts(1, 1)));
        if (hasMessages)
            deliver(story, "mira", { 0 });
        ProfileScene& shown = openProfile("mira");
        EXPECT_EQ(shown.owner()->lastmsgid, hasMessages ? 0 : -1);
        TableViewCell* header = showRow(headerRow());
        ASSERT_NE(header, nullptr);
        Node* button = header->childByTag(ProfileScene::kMessageMenuTag).get();
        ASSERT_NE(button, nullptr);
        Vec2 world = button->convertToWorldSpace(Vec2(0, 0));
        tapAt(world.x, 960 - world.y);
        stepSeconds(0.3f);
        if (hasMessages) {
            EXPECT_EQ(sceneTag(), PersonalScene::kTag);
            EXPECT_EQ(_prevscene_, int(SceneIndexType::Profile));
        } else {
            EXPECT_EQ(sceneTag(), MessageListScene::kTag);
            EXPECT_EQ(_prevscene_, int(SceneIndexType::FriendList));
        }
    }
}

TEST_F(ProfileSceneTest, APostShownForAnotherCharacterIsOnThatCharactersProfile)
{
    LmSenario& story = storyWith(R"([{"idx":0,"wall":1,"wait":100000,"message":"own post"},
        {"idx":1,"wall":1,"wait":100000,"message":"shown for noor","d_label":"noor"}])",
        R"([{"idx":0,"wall":1,"wait":100000,"message":"noor's own"}])");
    deliver(story, "mira", { 0, 1 });
    deliver(story, "noor", { 0 });
    ASSERT_EQ(_newsfeeds_.size(), 3u);
    ASSERT_EQ(_newsfeeds_[1]->dispaid, "noor");

    auto postIdsOf = [&](const std::string& aid) {
        ProfileScene& shown = openProfile(aid);
        std::vector<std::string> posts;
        for (size_t i = 0; i < shown.postRowCount(); ++i) {
            posts.push_back(shown.rows()[i]->aid + ":" + std::to_string(shown.rows()[i]->idx));
            EXPECT_EQ(_newsfeeds_[size_t(shown.feedIndexOfRow(i))], shown.rows()[i]) << "the request index of row " << i;
        }
        return posts;
    };
    EXPECT_EQ(postIdsOf("mira"), (std::vector<std::string> { "mira:0" }));
    EXPECT_EQ(postIdsOf("noor"), (std::vector<std::string> { "mira:1", "noor:0" }));
}

TEST_F(ProfileSceneTest, OpeningAProfileMarksItsPostsReadAndLowersTheWallBadge)
{
    LmSenario& story = storyWith(array(plainPosts(3) + R"(,{"idx":3,"wall":1,"wait":100000})"),
        R"([{"idx":0,"wall":1,"wait":100000,"message":"noor's"}])");
    deliver(story, "mira", { 0, 1, 2 });
    deliver(story, "noor", { 0 });
    ASSERT_EQ(_feedNum_, 4);
    // A saved post whose message the story now leaves invisible.
    RefPtr<LmNewsFeed> invisible(new LmNewsFeed("mira", 3, clock.now(), 0, 0));
    ASSERT_TRUE(story.getAvatar("mira")->getMessage(3)->isInvisible());
    _newsfeeds_.push_back(invisible);
    clock.advance(5);
    const int32_t before = clock.now();

    openProfile("mira");
    EXPECT_EQ(_feedNum_, 1) << "noor's post is still new; the invisible one never counted";
    for (const auto& post : _newsfeeds_) {
        SCOPED_TRACE(post->aid + ":" + std::to_string(post->idx));
        EXPECT_EQ(post->isRead, post->aid == "mira");
        if (post->aid == "mira" && post != invisible) {
            EXPECT_GE(post->readTime, before);
            EXPECT_LE(post->readTime, clock.now());
        }
    }
    auto badge = profile().childByTagAs<Label>(29);
    ASSERT_NE(badge, nullptr);
    EXPECT_EQ(badge->string(), "1");
}

TEST_F(ProfileSceneTest, TheBadgeDoesNotGoBelowZeroAfterTheWallClearedIt)
{
    LmSenario& story = storyWith(array(plainPosts(2)));
    deliver(story, "mira", { 0, 1 });
    _feedNum_ = 0; // as the wall leaves it: cleared, its posts still unread
    openProfile("mira");
    EXPECT_EQ(_feedNum_, 0);
    clock.advance(10);
    story.applyNextScenario("mira", 0);
    EXPECT_EQ(_feedNum_, 1) << "the next new post shows on the badge";
}

TEST_F(ProfileSceneTest, TheListOpensUnderTheCoverOrPastTheHeaderAfterAnAnswer)
{
    LmSenario& story = storyWith(array(plainPosts(12)));
    std::vector<int> all;
    for (int i = 0; i < 12; ++i)
        all.push_back(i);
    deliver(story, "mira", all);

    ProfileScene& plain = openProfile("mira");
    const size_t header = headerRow();
    EXPECT_NEAR(viewTopOnScreen() - rowTopOnScreen(header), 0.3f * 820 * plain.verticalScale(), 0.5f)
        << "the top of the cover is hidden";

    _isProfileUpdate_ = true;
    openProfile("mira");
    EXPECT_FALSE(_isProfileUpdate_) << "cleared on use";
    EXPECT_NEAR(rowTopOnScreen(header - 1), viewTopOnScreen(), 0.5f) << "the newest post at the top";
    EXPECT_TRUE(table().cellAtIndex(header - 1) != nullptr);
}

TEST_F(ProfileSceneTest, AShortListRestsAtItsEndInsteadOfFloatingAboveEmptySpace)
{
    LmSenario& story = storyWith(array(plainPosts(1)));
    deliver(story, "mira", { 0 });
    _isProfileUpdate_ = true;
    openProfile("mira");
    EXPECT_FLOAT_EQ(table().contentOffset().y, table().maxContainerOffset().y);
}

TEST_F(ProfileSceneTest, BackLeadsToTheScreenThePlayerCameFrom)
{
    struct Case {
        int prevscene;
        int tag;
    };
    const Case cases[] = {
        { int(SceneIndexType::News), NewsScene::kTag },
        { int(SceneIndexType::Personal), PersonalScene::kTag },
        { int(SceneIndexType::Wall), FriendListScene::kTag },
        { int(SceneIndexType::FriendList), FriendListScene::kTag },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.prevscene);
        TearDown();
        SetUp();
        storyWith(R"([{"idx":0,"message":"Hello there.","wait":100000}])");
        deliver(*LmSenario::getInstance(), "mira", { 0 });
        openProfile("mira", c.prevscene);
        tapAt(64, 960 - (960 - 86)); // the Back button's middle
        stepSeconds(0.3f);
        EXPECT_EQ(sceneTag(), c.tag);
    }
}

TEST_F(ProfileSceneTest, AProfileWithMoreThanThreeHundredPostsListsTheNewestOnes)
{
    LmSenario& story = storyWith(array(plainPosts(305)));
    std::vector<int> all;
    for (int i = 0; i < 305; ++i)
        all.push_back(i);
    deliver(story, "mira", all);
    ProfileScene& shown = openProfile("mira");
    ASSERT_EQ(shown.postRowCount(), ProfileScene::kMaxPostRows);
    EXPECT_EQ(shown.rows().size(), ProfileScene::kMaxPostRows + 1);
    EXPECT_EQ(shown.rows().front()->idx, 5) << "the oldest five give way";
    EXPECT_EQ(shown.rows()[ProfileScene::kMaxPostRows - 1]->idx, 304);
    EXPECT_EQ(shown.feedIndexOfRow(ProfileScene::kMaxPostRows - 1), 304);
    EXPECT_EQ(shown.feedIndexOfRow(ProfileScene::kMaxPostRows), -1);
    EXPECT_EQ(std::count_if(logs.begin(), logs.end(), [](const std::string& l) { return l.find("are not listed") != std::string::npos; }), 1);
}

TEST_F(ProfileSceneTest, ARefreshKeepsTheListWhereItWas)
{
    LmSenario& story = storyWith(array(plainPosts(12)));
    std::vector<int> all;
    for (int i = 0; i < 12; ++i)
        all.push_back(i);
    deliver(story, "mira", all);
    ProfileScene& shown = openProfile("mira");
    table().setContentOffset(Vec2(0, table().minContainerOffset().y + 700));
    const float kept = table().contentOffset().y;
    clock.advance(30);
    shown.reloadTableView();
    EXPECT_FLOAT_EQ(table().contentOffset().y, kept);
    EXPECT_EQ(shown.renderTime(), clock.now());

    table().setContentOffset(Vec2(0, 250)); // pulled past the bottom
    shown.reloadTableView();
    EXPECT_FLOAT_EQ(table().contentOffset().y, 0);
}

TEST_F(ProfileSceneTest, AShareEndClosesTheViewersAndTheScreensShareDialogs)
{
    storyWith("[]");
    ProfileScene& shown = openProfile("mira");
    auto viewer = PhotoLayer::create();
    viewer->setPhoto("june_profile.png", 0, "");
    shown.addChild(viewer, ProfileScene::kPhotoViewerZ);
    auto inViewer = LmDialog::create();
    inViewer->setPhotShare("june_profile.png", 0, "");
    viewer->addChild(inViewer, 2);
    auto onScreen = LmDialog::create();
    onScreen->setAppliShare();
    shown.addChild(onScreen, 12);
    step(1);

    shown.onAlertSelected(100004, 0);
    EXPECT_EQ(inViewer->parent(), nullptr);
    EXPECT_EQ(onScreen->parent(), nullptr);
    EXPECT_EQ(viewer->parent(), &shown) << "the viewer itself stays";
}

} // namespace
} // namespace qh::test
