// The profile: its header and rows, the player's own profile, where "Message" and Back lead, the
// first scroll, the read marks it sets, and the refresh that keeps the list where it was.

#include "ProfileFixture.h"

#include "engine/LmNotification.h"
#include "platform/stage/EditBox.h"
#include "platform/stage/Menu.h"
#include "platform/stage/MenuItem.h"
#include "scenes/LmDialog.h"
#include "scenes/MessageListScene.h"
#include "scenes/NewsScene.h"
#include "scenes/PersonalScene.h"
#include "scenes/PhotoLayer.h"
#include "scenes/WallPostCell.h"

namespace qh::test {
namespace {

using ProfileSceneTest = ProfileFixture;

// Only direct children are searched, and the first match wins; a viewer nested deeper would be
// missed. A null result means no viewer is open, which some tests check for.
PhotoLayer* photoViewer(Node& screen)
{
    for (const auto& child : screen.children()) {
        if (auto* viewer = dynamic_cast<PhotoLayer*>(child.get()))
            return viewer;
    }
    return nullptr;
}

// Screenshot coordinates of the panels' Send buttons and the hint chooser's rows.
constexpr float kSendX = 568;
// Subtracting from 960 turns a height above the bottom edge into the downward y that tapAt
// expects: a button 476 above the bottom is tapped at y 484.
constexpr float kAnswerSendY = 960 - 476;
constexpr float kOptionSendY = 960 - 372;
constexpr float kHintPleaseY = 960 - 50;

// Taps on the own profile must leave both the children and the screen unchanged, so the test
// checks for a viewer and then for the same scene object.
TEST_F(ProfileSceneTest, ThePlayersOwnProfileShowsOnlyTheHeaderAndIgnoresTaps)
{
    // Three posts are really delivered, so a row count of 1 shows that they are left out and not
    // merely that there was nothing to list.
    LmSenario& story = storyWith(array(plainPosts(3)));
    deliver(story, "mira", { 0, 1, 2 });
    // This has to follow storyWith, which sets the name to "Robin". The first 15 characters of the
    // new name end after "Ha", spaces included.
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
    // The icon area comes from the row's own layout scratch, in cell coordinates, so the tap hits
    // the place the cell itself would test.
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
    // Rows run from the oldest post to the newest with the header last, so with no post delivered
    // the header is row 0.
    const size_t header = headerRow();
    EXPECT_FLOAT_EQ(shown.rows()[header]->cellSize().height, ProfileScene::kHeaderBaseHeight + shown.profileTextHeight());

    const Rect icon = shown.rows()[header]->layoutScratch().rect;
    // The icon's place is measured from the cell's bottom, so a taller profile text pushes it up.
    // With a text height of 40 it would start at y 307 and its middle would be at (113, 397).
    EXPECT_EQ(icon, Rect(23, shown.profileTextHeight() + 267, 180, 180));
    tapInRow(header, Vec2(icon.midX(), icon.midY()));
    PhotoLayer* viewer = photoViewer(shown);
    ASSERT_NE(viewer, nullptr);
    EXPECT_EQ(viewer->photo(), "june_icon.png");
    EXPECT_FALSE(viewer->hasShareButton());
}

TEST_F(ProfileSceneTest, ALongNameTakesTwoLinesInsteadOfRunningOffTheScreen)
{
    // The third argument is appended to mira's profile members, here to give a name that is too
    // long to share a line with the id.
    storyWith("[]", "[]", R"("name":"The Quietholm Harbour Ledger")");
    ProfileScene& shown = openProfile("mira");
    std::vector<Label*> names = labelsContaining(shown, "(ID:mira.h)");
    ASSERT_EQ(names.size(), 1u);
    EXPECT_EQ(names[0]->string(), "The Quietholm Harbour Ledger\n(ID:mira.h)");
    EXPECT_LE(names[0]->boundingBox().maxX(), 640);
}

TEST_F(ProfileSceneTest, MessageOpensTheChatOrTheMessageListWithoutPrivateMessages)
{
    // Both outcomes of the same button are covered: the chat when a private message has arrived,
    // the message list when none has.
    for (bool hasMessages : { false, true }) {
        SCOPED_TRACE(hasMessages ? "with a private message" : "without private messages");
        // GoogleTest calls SetUp and TearDown once per test, so each round after the first needs
        // them by hand. TearDown comes first because a SetUp is already in force; the last round
        // is torn down by the framework.
        TearDown();
        SetUp();
        // Message 0 has no "wall" member and so is the private one. Message 1 is a wall post that
        // is never delivered in either round.
        LmSenario& story = storyWith(array(R"({"idx":0,"message":"Hello there.","wait":100000},)" + plainPosts(1, 1)));
        if (hasMessages)
            deliver(story, "mira", { 0 });
        ProfileScene& shown = openProfile("mira");
        // Ids start at 0, so 0 is a real message and only -1 stands for none; a test for zero
        // would mix up the two rounds.
        EXPECT_EQ(shown.owner()->lastmsgid, hasMessages ? 0 : -1);
        TableViewCell* header = showRow(headerRow());
        ASSERT_NE(header, nullptr);
        Node* button = header->childByTag(ProfileScene::kMessageMenuTag).get();
        ASSERT_NE(button, nullptr);
        // The button is a direct child of the header cell, so its position is already in the cell
        // coordinates that tapInRow takes.
        tapInRow(headerRow(), button->position());
        stepSeconds(0.3f);
        if (hasMessages) {
            EXPECT_EQ(sceneTag(), PersonalScene::kTag);
            // The chat records the profile as the place to return to, while the message list
            // leaves the value that openProfile set.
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
    // Delivery order fixes the wall order: mira's posts take indices 0 and 1, noor's takes 2. The
    // checks on index 1 below rely on it.
    deliver(story, "mira", { 0, 1 });
    deliver(story, "noor", { 0 });
    ASSERT_EQ(_newsfeeds_.size(), 3u);
    ASSERT_EQ(_newsfeeds_[1]->dispaid, "noor");

    // Opens the profile and names its post rows from top index 0 up, checking on the way that each
    // row maps back to the same post on the wall.
    auto postIdsOf = [&](const std::string& aid) {
        ProfileScene& shown = openProfile(aid);
        std::vector<std::string> posts;
        for (size_t i = 0; i < shown.postRowCount(); ++i) {
            posts.push_back(shown.rows()[i]->aid + ":" + std::to_string(shown.rows()[i]->idx));
            // Row and wall index differ as soon as other characters' posts lie between: on noor's
            // profile row 0 is wall index 1 and row 1 is wall index 2.
            EXPECT_EQ(_newsfeeds_[size_t(shown.feedIndexOfRow(i))], shown.rows()[i]) << "the request index of row " << i;
        }
        return posts;
    };
    EXPECT_EQ(postIdsOf("mira"), (std::vector<std::string> { "mira:0" }));
    // The first entry keeps mira as its sender; the profile it appears on follows dispaid, not
    // aid.
    EXPECT_EQ(postIdsOf("noor"), (std::vector<std::string> { "mira:1", "noor:0" }));
}

TEST_F(ProfileSceneTest, OpeningAProfileMarksItsPostsReadAndLowersTheWallBadge)
{
    // Message 3 has no text, which is what makes it invisible below. It is not delivered through
    // the story.
    LmSenario& story = storyWith(array(plainPosts(3) + R"(,{"idx":3,"wall":1,"wait":100000})"),
        R"([{"idx":0,"wall":1,"wait":100000,"message":"noor's"}])");
    deliver(story, "mira", { 0, 1, 2 });
    deliver(story, "noor", { 0 });
    ASSERT_EQ(_feedNum_, 4);
    // A saved post whose message the story now leaves invisible.
    RefPtr<LmNewsFeed> invisible(new LmNewsFeed("mira", 3, clock.now(), 0, 0));
    ASSERT_TRUE(story.getAvatar("mira")->getMessage(3)->isInvisible());
    // Pushing the post straight into the list bypasses delivery, so the badge count stays at 4
    // although five posts are now stored.
    _newsfeeds_.push_back(invisible);
    // The clock moves on after the last delivery, so a read time equal to the delivery time would
    // fail the lower bound.
    clock.advance(5);
    const int32_t before = clock.now();

    openProfile("mira");
    // Four counted posts less mira's three visible ones leave 1. Subtracting the invisible post as
    // well would give 0 and hide noor's.
    EXPECT_EQ(_feedNum_, 1) << "noor's post is still new; the invisible one never counted";
    for (const auto& post : _newsfeeds_) {
        SCOPED_TRACE(post->aid + ":" + std::to_string(post->idx));
        // The invisible post is expected to be marked read too; only its read time is left
        // unchecked.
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
    // Two unread posts are marked read with the count already at 0; plain subtraction would leave
    // -2.
    openProfile("mira");
    EXPECT_EQ(_feedNum_, 0);
    clock.advance(10);
    // Delivering message 0 again makes a new post. From a count of -2 it would only reach -1, so
    // the value 1 also proves that the count had stopped at zero.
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
    // Screenshot y grows downwards, so a positive difference means the header starts above the
    // visible area. At a vertical scale of 1, 0.3 of 820 hides 246 units.
    EXPECT_NEAR(viewTopOnScreen() - rowTopOnScreen(header), 0.3f * 820 * plain.verticalScale(), 0.5f)
        << "the top of the cover is hidden";

    // The flag must be set before the profile is opened, since the first scroll position depends
    // on it. The header's row number stays valid because the same 12 posts are listed again.
    _isProfileUpdate_ = true;
    openProfile("mira");
    EXPECT_FALSE(_isProfileUpdate_) << "cleared on use";
    // With posts in rows 0 to 11 and the header in row 12, the row just below the header is 11,
    // the newest post.
    EXPECT_NEAR(rowTopOnScreen(header - 1), viewTopOnScreen(), 0.5f) << "the newest post at the top";
    EXPECT_TRUE(table().cellAtIndex(header - 1) != nullptr);
}

TEST_F(ProfileSceneTest, AShortListRestsAtItsEndInsteadOfFloatingAboveEmptySpace)
{
    LmSenario& story = storyWith(array(plainPosts(1)));
    deliver(story, "mira", { 0 });
    _isProfileUpdate_ = true;
    openProfile("mira");
    // One post is too short to fill the view below the header, so the wanted position lies outside
    // the scroll range and the offset stops at its maximum, the end of the list.
    EXPECT_FLOAT_EQ(table().contentOffset().y, table().maxContainerOffset().y);
}

TEST_F(ProfileSceneTest, BackLeadsToTheScreenThePlayerCameFrom)
{
    struct Case {
        int prevscene;
        int tag;
    };
    // The wall has no way back of its own: a profile entered with that value returns to the friend
    // list, just as one opened from there does.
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
        // The one private message gives the chat something to show in the Personal case; the other
        // cases share the same story.
        deliver(*LmSenario::getInstance(), "mira", { 0 });
        openProfile("mira", c.prevscene);
        // The two subtractions cancel out to y 86 from the top; the inner 960 - 86 is the button's
        // height above the bottom edge.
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
    // Of 305 posts the first five, 0 to 4, are dropped, so row r shows post r + 5. The header
    // comes on top of the limit, hence one row more than kMaxPostRows.
    ASSERT_EQ(shown.postRowCount(), ProfileScene::kMaxPostRows);
    EXPECT_EQ(shown.rows().size(), ProfileScene::kMaxPostRows + 1);
    EXPECT_EQ(shown.rows().front()->idx, 5) << "the oldest five give way";
    EXPECT_EQ(shown.rows()[ProfileScene::kMaxPostRows - 1]->idx, 304);
    // Row numbers restart after the cut but wall indices do not: the last post row still maps to
    // wall index 304.
    EXPECT_EQ(shown.feedIndexOfRow(ProfileScene::kMaxPostRows - 1), 304);
    // The header has no post behind it, so callers must be ready for -1.
    EXPECT_EQ(shown.feedIndexOfRow(ProfileScene::kMaxPostRows), -1);
    // The cut is logged exactly once for the opening, not once for each dropped post.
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
    // A position inside the scroll range, away from both ends, so a reload that jumped to either
    // end or back to the opening position would show.
    table().setContentOffset(Vec2(0, table().minContainerOffset().y + 700));
    const float kept = table().contentOffset().y;
    // Time has to pass before the reload, otherwise the render time would equal the clock even if
    // it were not renewed.
    clock.advance(30);
    shown.reloadTableView();
    EXPECT_FLOAT_EQ(table().contentOffset().y, kept);
    EXPECT_EQ(shown.renderTime(), clock.now());

    table().setContentOffset(Vec2(0, 250)); // pulled past the bottom
    // Keeping the offset applies only within the scroll range: 250 lies beyond the maximum of 0,
    // so the reload brings it back to 0.
    shown.reloadTableView();
    EXPECT_FLOAT_EQ(table().contentOffset().y, 0);
}

// The profile has no pull: a crowd comment released while it is on display shows by itself,
// and the list stays where it was.
TEST_F(ProfileSceneTest, ACrowdCommentReleasedWhileTheProfileIsShownAppears)
{
    // Post 0 is 60 seconds old once the six later posts have come in at ten-second steps, too
    // early for its comment. The 45 seconds waited below bring it to about 105, past the 100 in
    // the entry.
    LmSenario& story = storyWith(array(R"({"idx":0,"wall":1,"wait":100000,"message":"Fresh bread today.",
        "gaya":[["Hilda Marsh","Save me a loaf!",100,0,1]]},)" + plainPosts(6, 1)));
    deliver(story, "mira", { 0, 1, 2, 3, 4, 5, 6 });
    ProfileScene& shown = openProfile("mira");
    ASSERT_EQ(postOf("mira", 0).visibleGayaCount, 0);
    const float offset = table().contentOffset().y;
    // The height is taken before the wait, because the comment makes the row taller and that
    // growth is the sign that the same scene laid itself out again.
    const float tall = table().cellRect(size_t(rowOf("mira", 0))).size.height;

    stepSeconds(45);
    ASSERT_EQ(screen<ProfileScene>(), &shown) << "not built anew";
    EXPECT_GT(table().cellRect(size_t(rowOf("mira", 0))).size.height, tall);
    EXPECT_FLOAT_EQ(table().contentOffset().y, offset);
    showRow(size_t(rowOf("mira", 0)));
    EXPECT_TRUE(showsText("Save me a loaf!"));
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
    // One dialog sits inside the viewer and the other directly on the screen, so a search through
    // the screen's own children alone would leave the first one open.
    viewer->addChild(inViewer, 2);
    auto onScreen = LmDialog::create();
    onScreen->setAppliShare();
    shown.addChild(onScreen, 12);
    step(1);

    shown.onAlertSelected(100004, 0);
    EXPECT_EQ(inViewer->parent(), nullptr);
    EXPECT_EQ(onScreen->parent(), nullptr);
    // Only the dialogs may go; the player returns to the photo that was being shared.
    EXPECT_EQ(viewer->parent(), &shown) << "the viewer itself stays";
}

// mira's riddle (message 0) among her plain posts 3 to 8; noor's post 0 comes between them on
// the wall, so a post's wall index is not its profile row.
constexpr const char* kRiddle = R"({"idx":0,"wall":1,"message":"What lights the harbour at night?","photo":"lake_night.png",
    "labelno":7,"sharetext":"The harbour riddle","dinput":["lantern"],"dinputnum":2,"dilabel":"right","dilabel2":"wrong",
    "dintime":30%s},
    {"idx":1,"label":"right","wall":1,"message":"Yes! The lantern.","wait":100000},
    {"idx":2,"label":"wrong","wall":1,"message":"It was the lantern.","wait":100000},)";

// Stories for the answer, option and hint panels. A panel does not change the post itself: it
// leaves a request with LmSenario, which the driver later carries out, and then a new profile
// replaces the old one. References to the old scene must not be used after letTheDriverRun; posts
// are looked up again with postOf.
class ProfilePanelsTest : public ProfileFixture {
protected:
    // mira's riddle with extra members, her plain posts 3 to 8, and noor's post between them.
    LmSenario& riddleStory(const std::string& extra = "")
    {
        // The extra members replace the %s right after a number, so they must begin with a comma.
        // Text beyond the buffer would be cut off and break the JSON.
        char riddle[2048];
        std::snprintf(riddle, sizeof riddle, kRiddle, extra.c_str());
        LmSenario& story = storyWith(array(riddle + plainPosts(6, 3)), R"([{"idx":0,"wall":1,"wait":100000,"message":"noor's"}])");
        // noor's post goes first and takes wall index 0, so the riddle is at wall index 1 but in
        // profile row 0. A request that carried the row by mistake would name noor's post.
        deliver(story, "noor", { 0 });
        // Messages 1 and 2, the labelled replies to a right and a wrong answer, are left out here.
        deliver(story, "mira", { 0, 3, 4, 5, 6, 7, 8 });
        return story;
    }
    const LmSenario::UpdateRequest& request() { return LmSenario::getInstance()->updateRequest(); }
    // Gives the position on the whole wall, which is what requests carry, or -1 if the post is not
    // there; rowOf gives the position on the profile.
    int feedIndexOf(const std::string& aid, int idx)
    {
        for (size_t i = 0; i < _newsfeeds_.size(); ++i) {
            if (_newsfeeds_[i]->aid == aid && _newsfeeds_[i]->idx == idx)
                return int(i);
        }
        return -1;
    }
    // The request the driver carries out within a second, and the profile built anew.
    ProfileScene& letTheDriverRun(ProfileScene& before)
    {
        EXPECT_TRUE(LmSenario::getInstance()->isUpdateRequested());
        // The wait is slightly longer than the second the driver may take. Afterwards only the old
        // scene's address is compared, never its contents.
        stepSeconds(1.1f);
        EXPECT_NE(screen<ProfileScene>(), &before) << "the profile was built anew";
        return profile();
    }
    // Needs an edit box that is already taking input. Return ends the editing but leaves the panel
    // open with its text, ready for Send.
    void typeAndReturn(const std::string& text)
    {
        Director::instance().textInput(text);
        Director::instance().keyDown(Key::Return, KeyModifier::None);
        step(1);
    }
};

TEST_F(ProfilePanelsTest, PostRowsShowTheCardsAndTheirCommentsWithoutAges)
{
    // The first commenter is no character and its text has the player's name filled in; the second
    // is the character id noor, which is shown under its display name.
    LmSenario& story = riddleStory(R"(,"gaya":[["Hilda Marsh","Morning, {player_name}!",0,0,1],["noor","Lovely photo.",0,0]])");
    clock.advance(60);
    story.getCellHeightSize(*story.getAvatar("mira")->getMessage(0), postOf("mira", 0)); // released by now
    ProfileScene& shown = openProfile("mira");
    const int row = rowOf("mira", 0);
    TableViewCell* cell = showRow(size_t(row));
    ASSERT_NE(cell, nullptr);
    EXPECT_FALSE(labelsContaining(*cell, "What lights the harbour").empty());
    EXPECT_FALSE(labelsContaining(*cell, "Morning, Robin!").empty());
    EXPECT_FALSE(labelsContaining(*cell, "noor Name").empty()) << "a character comments with its name";
    EXPECT_EQ(cell->childByTag(WallPostCell::kAgeTag), nullptr) << "the profile lists posts without their age";
    EXPECT_NE(cell->childByTag(WallPostCell::kPhotoTag), nullptr);
    // The card is a child of the cell, so its bounding box and the row height are both measured
    // from the cell's bottom and can be compared directly.
    const Rect card = cell->childByTag(WallPostCell::kCardTag)->boundingBox();
    EXPECT_LE(card.maxY(), shown.rows()[size_t(row)]->cellSize().height) << "the card fits its row";
}

TEST_F(ProfilePanelsTest, PhotoAndIconTapsOpenTheViewerOrThatCharactersProfile)
{
    LmSenario& story = riddleStory(R"(,"gaya":[["Hilda Marsh","Morning!",0,0,1],["noor","Lovely photo.",0,0]])");
    clock.advance(60);
    story.getCellHeightSize(*story.getAvatar("mira")->getMessage(0), postOf("mira", 0));
    ProfileScene& shown = openProfile("mira");
    const size_t row = size_t(rowOf("mira", 0));
    showRow(row);
    LmNewsFeed::LayoutScratch& areas = postOf("mira", 0).layoutScratch();
    tapInRow(row, Vec2(areas.rect.midX(), areas.rect.midY()));
    PhotoLayer* viewer = photoViewer(shown);
    ASSERT_NE(viewer, nullptr);
    EXPECT_EQ(viewer->photo(), "lake_night.png");
    EXPECT_TRUE(viewer->hasShareButton());
    // The viewer is removed so that the next tap reaches the row again.
    viewer->removeFromParent();

    // The crowd commenter without a character has no target; noor has.
    auto iconOf = [&](const std::string& target) {
        for (size_t i = 0; i < WallPostCell::kIconAreaCount; ++i) {
            if (areas.texts[i] == target)
                return areas.rects[i];
        }
        return Rect();
    };
    const Rect noor = iconOf("noor");
    ASSERT_FALSE(noor.isEmpty());
    tapInRow(row, Vec2(noor.midX(), noor.midY()));
    stepSeconds(0.3f);
    ASSERT_NE(screen<ProfileScene>(), &shown);
    EXPECT_EQ(profile().owner()->scenario, "noor");
    // Going from one profile to another keeps the earlier return target, so Back leads to the
    // friend list and not to mira's profile.
    EXPECT_EQ(_prevscene_, int(SceneIndexType::FriendList));
}

TEST_F(ProfilePanelsTest, TheAnswerPanelGivesTheGeneralKeyboardWithFourCharactersForAFourDigitAnswer)
{
    struct Case {
        int dinputcon;
        size_t kept;
    };
    // Only the value 3 limits the text to four characters; 0, 1 and 2 all allow 40.
    for (Case c : { Case { 3, 4 }, Case { 0, 40 }, Case { 1, 40 }, Case { 2, 40 } }) {
        SCOPED_TRACE(c.dinputcon);
        TearDown();
        SetUp();
        riddleStory(",\"dinputcon\":" + std::to_string(c.dinputcon));
        openProfile("mira");
        tapCommentButton("mira", 0);
        stepSeconds(0.3f);
        EditBox* box = profile().panels().textBox();
        ASSERT_NE(box, nullptr);
        EXPECT_EQ(box->inputMode(), EditBoxInputMode::SingleLine);
        // 45 characters exceed both limits, so the length that remains is the limit itself: 4 or
        // 40.
        Director::instance().textInput(std::string(45, '7'));
        EXPECT_EQ(box->text().size(), c.kept);
    }
}

TEST_F(ProfilePanelsTest, TapsAreIgnoredUntilTheKeyboardOpens)
{
    riddleStory();
    ProfileScene& shown = openProfile("mira");
    tapCommentButton("mira", 0);
    ASSERT_TRUE(shown.panels().isOpen());
    ASSERT_TRUE(shown.isTouchLocked());
    ASSERT_FALSE(shown.panels().isEditing());
    // The offset is taken after the panel has opened, so it includes any scrolling done for the
    // panel.
    const Vec2 offset = table().contentOffset();

    tapAt(320, 300); // above the panel, on the list
    tapAt(64, 86); // Back (screenshot coordinates: the header, not the footer)
    tapAt(200, 960 - 40); // the friends tab
    // The method is called directly because its button is out of view; the lock has to hold there
    // too, not just in the touch handling.
    shown.replaceMessageListScene(); // the header's button, were it in view
    // Two steps are short enough to stay before the keyboard opens; a longer wait would end the
    // lock and test something else.
    step(2);
    EXPECT_EQ(screen<ProfileScene>(), &shown);
    EXPECT_FALSE(shown.tabGuard());
    EXPECT_TRUE(shown.panels().isOpen()) << "not closed by the touch above it";
    EXPECT_EQ(table().contentOffset(), offset);

    stepSeconds(0.2f);
    EXPECT_FALSE(shown.isTouchLocked());
    EXPECT_TRUE(shown.panels().isEditing()) << "the keyboard opened";
    // Return ends the editing first, so the next tap is judged with the panel open and the
    // keyboard gone.
    typeAndReturn("lamp");
    tapAt(320, 300);
    EXPECT_FALSE(shown.panels().isOpen()) << "now a touch above closes it";
    EXPECT_EQ(shown.panels().textBox(), nullptr);
    EXPECT_EQ(shown.childByTag(PostPanels::kTextBoxTag), nullptr);
    EXPECT_EQ(table().contentOffset(), offset) << "closed in place";
    EXPECT_EQ(screen<ProfileScene>(), &shown) << "nor was the touch a tap on the row under it";
}

TEST_F(ProfilePanelsTest, AfterAKeyboardClosedWithoutReturnAndThePanelClosedTheListTakesTapsAgain)
{
    riddleStory();
    ProfileScene& shown = openProfile("mira");
    tapCommentButton("mira", 0);
    stepSeconds(0.3f);
    ASSERT_TRUE(shown.panels().isEditing());
    // While the player is typing the list takes no touches, so every way of ending the input has
    // to switch them on again.
    EXPECT_FALSE(table().isTouchEnabled());
    // Escape ends the editing without Return, the path on which the list could stay switched off.
    Director::instance().keyDown(Key::Escape, KeyModifier::None);
    step(1);
    ASSERT_FALSE(shown.panels().isEditing());
    tapAt(320, 300);
    ASSERT_FALSE(shown.panels().isOpen());
    EXPECT_TRUE(table().isTouchEnabled());
    tapCommentButton("mira", 0);
    EXPECT_TRUE(shown.panels().isOpen()) << "the comment button works again";
}

TEST_F(ProfilePanelsTest, ATypedAnswerIsCarriedOutByTheDriverAndTheNewProfileShowsIt)
{
    riddleStory();
    ProfileScene& shown = openProfile("mira");
    const int index = feedIndexOf("mira", 0);
    // The riddle is at wall index 1 and in row 0; were they equal, the index check below could not
    // tell one from the other.
    ASSERT_NE(index, rowOf("mira", 0)) << "the fixture keeps the wall index apart from the row";
    tapCommentButton("mira", 0);
    stepSeconds(0.3f);
    // The surrounding spaces are trimmed before the request is made, while the capital letter is
    // kept.
    typeAndReturn("  Lantern ");
    tapAt(kSendX, kAnswerSendY);
    ASSERT_TRUE(shown.panels().isSending());
    EXPECT_NE(shown.progressLayer(), nullptr);
    EXPECT_EQ(request().requestScene, SceneIndexType::Profile);
    EXPECT_EQ(request().requestIndex, index);
    EXPECT_EQ(request().requestText, "Lantern");

    // The post is unchanged until the driver runs; from here on only the rebuilt profile may be
    // used.
    ProfileScene& rebuilt = letTheDriverRun(shown);
    EXPECT_EQ(postOf("mira", 0).inputs(), (std::vector<std::string> { "Lantern" }));
    EXPECT_TRUE(postOf("mira", 0).isAnswered);
    EXPECT_FALSE(_isProfileUpdate_);
    const size_t header = rebuilt.rows().size() - 1;
    // The riddle was the oldest row when it was answered, with six posts after it. Now the row
    // below the header shows both its text and the answer.
    EXPECT_NEAR(rowTopOnScreen(header - 1), viewTopOnScreen(), 0.5f) << "scrolled past the header";
    TableViewCell* cell = table().cellAtIndex(header - 1).get();
    ASSERT_NE(cell, nullptr);
    EXPECT_FALSE(labelsContaining(*cell, "Lantern").empty()) << "the answer is the newest post's comment";
    EXPECT_FALSE(labelsContaining(*cell, "What lights the harbour").empty());
}

TEST_F(ProfilePanelsTest, AChosenOptionIsSentWithTheWallIndexAndShownAsThePlayersComment)
{
    // Each option has two texts: "reply" is shown for choosing, "disprep" becomes the player's
    // comment on the post. Options count from 0, so "Tea" is 1.
    LmSenario& story = storyWith(array(R"({"idx":0,"wall":1,"message":"Coffee or tea?","select":[
        {"reply":"Coffee for {player_name}","disprep":"Coffee, always."},{"reply":"Tea","disprep":"Tea, please."}]},)"
                                       + plainPosts(2, 1)),
        R"([{"idx":0,"wall":1,"wait":100000,"message":"noor's"}])");
    deliver(story, "noor", { 0 });
    deliver(story, "mira", { 0, 1, 2 });
    ProfileScene& shown = openProfile("mira");
    tapCommentButton("mira", 0);
    stepSeconds(0.3f);
    ASSERT_NE(shown.panels().panel(), nullptr);
    EXPECT_EQ(shown.panels().textBox(), nullptr) << "an option panel";
    // No keyboard is about to open for an option panel, so there is no lock to wait out.
    EXPECT_FALSE(shown.isTouchLocked());
    tapAt(320, 960 - 162); // option 1
    EXPECT_TRUE(showsText("Tea"));
    tapAt(kSendX, kOptionSendY);
    EXPECT_EQ(request().requestScene, SceneIndexType::Profile);
    EXPECT_EQ(request().requestOption, 1);
    EXPECT_EQ(request().requestIndex, feedIndexOf("mira", 0));
    letTheDriverRun(shown);
    EXPECT_EQ(postOf("mira", 0).selectIndex, 1);
    EXPECT_TRUE(showsText("Tea, please."));
}

TEST_F(ProfilePanelsTest, AHintRequestNamesTheOwnerAndThePostsWallIndex)
{
    riddleStory(R"(,"gaya":[["Priya Lind","Look at the tower.",0,101,3]])");
    ProfileScene& shown = openProfile("mira");
    tapCommentButton("mira", 0);
    // With a hint still to be had, the comment button opens the chooser, which is held apart from
    // the answer panels; those stay closed until it is dealt with.
    ASSERT_NE(shown.openPanel(), nullptr) << "the hint chooser first";
    EXPECT_FALSE(shown.panels().isOpen());
    stepSeconds(0.3f);
    tapAt(320, kHintPleaseY);
    EXPECT_TRUE(request().requestHint);
    EXPECT_EQ(request().requestScene, SceneIndexType::Profile);
    EXPECT_EQ(request().requestAid, "mira");
    // The request names both the profile's owner and the wall index, here 1, because the index
    // alone says nothing about whose hint is asked for.
    EXPECT_EQ(request().requestIndex, feedIndexOf("mira", 0));
    ProfileScene& rebuilt = letTheDriverRun(shown);
    EXPECT_EQ(postOf("mira", 0).hintNum, 1);
    EXPECT_TRUE(showsText("Look at the tower."));

    // All hints taken: the panel opens at once.
    tapCommentButton("mira", 0);
    // The story has a single hint and hintNum is now 1, so the chooser is skipped and the same
    // button leads straight to the answer panel.
    EXPECT_EQ(rebuilt.openPanel(), nullptr);
    EXPECT_TRUE(rebuilt.panels().isOpen());
}

} // namespace
} // namespace qh::test
