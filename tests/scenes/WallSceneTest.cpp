// The wall driven headless: its rows, banners, crowd comments, pull and reload.

#include "WallFixture.h"

#include "platform/stage/Sprite.h"
#include "platform/stage/SpriteBatch.h"
#include "scenes/LmDialog.h"
#include "scenes/LmInPlayLayer.h"
#include "scenes/PhotoLayer.h"
#include "scenes/ProgressLayer.h"
#include "scenes/SceneArt.h"
#include "scenes/ScrollBarView.h"

#include <fstream>
#include <iterator>

namespace qh::test {
namespace {

// Builds a small story from JSON, delivers chosen posts, shows a wall scene and compares the rows,
// drawn texts and scene state with what a player should see. The rows live in the shared _walls_
// list, which is filled when a scene is built, so a test sets the clock, flags, banner list or
// tutorial step first and calls show() after. A post delivered later needs another show() before
// it gets a row. Taps and frame steps then drive the shown wall, and results are read back from
// the table, the running scene and shared values such as _wallpage_ and _personalId_.
class WallSceneTest : public WallFixture {
protected:
    // The advert cache is reached through static calls and outlives the fixture, so an advert set
    // by one test would add banner slots to the next one if it were not dropped here.
    void TearDown() override
    {
        LmInPlayLayer::clearCacheForTesting();
        WallFixture::TearDown();
    }
    // Row kinds from the bottom: "p<idx>" for posts, "B" banners, "L" load more.
    static std::vector<std::string> rowKinds()
    {
        // _walls_[0] is the bottom row, so the newest post stands last. The number after "p" is
        // the post's own idx in the story, not its row: with "Load more" at row 0 and eleven posts
        // of twelve shown, row 1 is "p1", but row 5 is "p4" because a banner sits at row 4.
        std::vector<std::string> kinds;
        for (const auto& row : _walls_) {
            if (row->isPost)
                kinds.push_back("p" + std::to_string(row->idx));
            else
                kinds.push_back(row->idx == LmNewsFeed::kRowCodeBanner ? "B" : "L");
        }
        return kinds;
    }
    static RefPtr<Dictionary> banner(const std::string& file, const std::string& text, const std::string& url)
    {
        auto record = Dictionary::create();
        record->setString("file", file);
        record->setString("text", text);
        record->setString("url", url);
        return record;
    }
    static std::vector<uint8_t> fileBytes(const std::string& path)
    {
        // A file that can't be opened gives an empty vector, not an error. Bytes are read as char
        // and converted modulo 256, so a PNG's first byte, 0x89, arrives as 137 even where char is
        // signed and holds -119.
        std::ifstream in(path, std::ios::binary);
        return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), {});
    }
};

TEST_F(WallSceneTest, ElevenPostsShowWithTwoBannersAndTwelveAddLoadMore)
{
    // A page examines eleven posts from the newest down, and a banner follows each full group of
    // four. Eleven posts give p10 to p7, B, p6 to p3, B, then p2 to p0: 11 + 2 = 13 rows. The last
    // three posts don't fill a group, so no banner ends the list.
    LmSenario& story = storyWith(plainPosts(12));
    deliver(story, { 0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10 });
    show(WallScene::scene());
    EXPECT_EQ(rowKinds(), (std::vector<std::string> { "p0", "p1", "p2", "B", "p3", "p4", "p5", "p6", "B", "p7", "p8", "p9", "p10" }));
    EXPECT_TRUE(_isWallMax_);
    EXPECT_EQ(table().numberOfCells(), 13u);
    EXPECT_EQ(table().cellRect(3).size.height, 0) << "no banner slots: banner rows are empty";

    // With a twelfth post the page stops at p1. Only p0 is left over, which is enough to put "L"
    // at the bottom and clear _isWallMax_.
    deliver(story, { 11 });
    show(WallScene::scene());
    EXPECT_EQ(rowKinds(),
        (std::vector<std::string> { "L", "p1", "p2", "p3", "B", "p4", "p5", "p6", "p7", "B", "p8", "p9", "p10", "p11" }));
    EXPECT_FALSE(_isWallMax_);
    EXPECT_EQ(_walls_[1]->feedIndex, 1) << "rows map back to their place on the wall";

    // At the bottom of the list: the oldest posts shown and "Load more Feeds" under them.
    TableViewCell* loadMore = showRow(0);
    ASSERT_NE(loadMore, nullptr);
    EXPECT_EQ(texts(*loadMore), (std::vector<std::string> { "Load more Feeds" }));
    // Row 2 is p2 here. Its row number changes on the larger page, so the post object itself is
    // kept to find it again, and its height on screen is noted before the tap.
    RefPtr<LmNewsFeed> seen = _walls_[2];
    const float seenY = table().cellAtIndex(2)->convertToWorldSpace(Vec2()).y;
    // Holding the old scene keeps its address from being reused, so a different pointer later
    // really means a new scene.
    RefPtr<Scene> before(Director::instance().runningScene());
    tapInRow(0, Vec2(320, 92));
    step(1);
    ASSERT_NE(Director::instance().runningScene(), before.get());
    EXPECT_EQ(_wallpage_, 1);
    EXPECT_EQ(rowKinds(),
        (std::vector<std::string> { "B", "p0", "p1", "p2", "p3", "B", "p4", "p5", "p6", "p7", "B", "p8", "p9", "p10", "p11" }))
        << "twelve posts: three banners, no load more";
    int row = -1;
    for (size_t i = 0; i < _walls_.size(); ++i) {
        // Compared by pointer: the rebuilt wall has to list the same post object, not a copy. p2
        // moves from row 2 to row 3, because "L" gives way to a banner and p0 joins below p1.
        if (_walls_[i] == seen)
            row = int(i);
    }
    ASSERT_GE(row, 0);
    auto cell = table().cellAtIndex(size_t(row));
    ASSERT_NE(cell, nullptr) << "the row seen before is still in view";
    EXPECT_FLOAT_EQ(cell->convertToWorldSpace(Vec2()).y, seenY) << "and at the same height";
}

TEST_F(WallSceneTest, DisabledCharacterPostsUseUpTheirPlace)
{
    LmSenario& story = storyWith(plainPosts(12));
    deliver(story, { 0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11 });
    // The tutorial's character, once its flag is set, is skipped but still examined.
    _newsfeeds_[11]->aid = "Tutorial";
    // Both halves are needed before the wall is built: the post must carry the character's aid and
    // the flag must be set. The examined posts are then p11 to p1; p11 is dropped, which leaves
    // ten rows of posts, and p0 stays behind "Load more".
    story.setLabelFlag(120);
    show(WallScene::scene());
    std::vector<std::string> kinds = rowKinds();
    EXPECT_EQ(std::count(kinds.begin(), kinds.end(), "p11"), 0);
    EXPECT_EQ(kinds.front(), "L") << "11 of the 12 posts examined, one of them hidden";
    EXPECT_EQ(std::count_if(kinds.begin(), kinds.end(), [](const std::string& k) { return k[0] == 'p'; }), 10);
}

// Slot 999 stands for the advert, other numbers are indexes into _bannerlist_. An advert alone
// gives one slot; with one record the record gets one slot in four.
TEST_F(WallSceneTest, BannerRowsCycleThroughTheirSlots)
{
    struct Case {
        bool inPlay;
        int records;
        std::vector<int> slots;
    };
    const Case cases[] = {
        { false, 0, {} },
        { false, 2, { 0, 1 } },
        { true, 0, { 999 } },
        { true, 1, { 999, 0, 999, 999 } },
    };
    LmSenario& story = storyWith(plainPosts(11));
    deliver(story, { 0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10 });
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.inPlay << " " << c.records);
        // Each case starts without an advert, so the result doesn't depend on the order of the
        // cases.
        LmInPlayLayer::clearCacheForTesting();
        if (c.inPlay) {
            // QH_SOURCE_DIR must be set for this test, since a std::string can't be built from a
            // null pointer.
            auto png = fileBytes(std::string(std::getenv("QH_SOURCE_DIR")) + "/content/GameImages/icon/pip_icon.png");
            LmInPlayLayer::setCache(png.data(), png.size(), "Harbour Tours", 7);
        }
        _bannerlist_ = Array::create();
        for (int i = 0; i < c.records; ++i)
            _bannerlist_->addObject(banner("inplay_bg.png", "banner " + std::to_string(i), "https://example.test/" + std::to_string(i)));
        show(WallScene::scene());
        EXPECT_EQ(wall().bannerSlots(), c.slots);
        // Without slots there is nothing to cycle through, and the modulo below would divide by
        // zero.
        if (c.slots.empty())
            continue;
        // Every drawing of a banner row takes the next slot, also when a row comes back into view.
        const size_t drawnBefore = wall().bannerCounter();
        std::vector<int> shown;
        for (int pass = 0; pass < 3; ++pass) {
            // Rows 8 and 3 are the two banner rows of an eleven-post wall. They are shown in turn,
            // three times each, so six drawings run past the end of the longest slot list, which
            // has four entries.
            for (size_t row : { size_t(8), size_t(3) }) {
                table().setContentOffset(Vec2(0, table().maxContainerOffset().y + 5000)); // nothing in view
                showRow(row);
                shown.push_back(wall().bannerSlotOfRow(row));
            }
        }
        // With the slots 999, 0, 999, 999 and two drawings before, drawing 3 takes (2 + 3) % 4 =
        // 1, which is record 0. The sum holds only if each showRow above draws exactly one banner
        // row.
        for (size_t i = 0; i < shown.size(); ++i)
            EXPECT_EQ(shown[i], c.slots[(drawnBefore + i) % c.slots.size()]) << "drawing " << i;
    }
}

TEST_F(WallSceneTest, BannerTapsOpenTheLinkOrTheAdvert)
{
    // Four posts fill one group, so the wall has a single banner and it lies at row 0, under the
    // oldest post.
    LmSenario& story = storyWith(plainPosts(4));
    deliver(story, { 0, 1, 2, 3 });
    auto png = fileBytes(std::string(std::getenv("QH_SOURCE_DIR")) + "/content/GameImages/icon/pip_icon.png");
    LmInPlayLayer::setCache(png.data(), png.size(), "Harbour Tours", 7);
    bridge.answer(kSceneBridge, "clickInPlay", "(I)V");
    bridge.answer(kSceneBridge, "showInPlay", "(I)V");
    _bannerlist_ = Array::create();
    _bannerlist_->addObject(banner("missing.png", "The ferry leaves at dusk", "https://example.test/ferry"));
    show(WallScene::scene());
    ASSERT_EQ(rowKinds().front(), "B");
    // The slots are 999, 0, 999, 999: the first drawing of the row is the advert.
    tapInRow(0, Vec2(320, 90));
    EXPECT_EQ(bridge.callsTo("clickInPlay").size(), 1u);
    // Scrolling the row out of view and back makes it draw again. That moves it on to the second
    // slot, 0, which is the only record in the list.
    table().setContentOffset(Vec2(0, 4000));
    TableViewCell* cell = showRow(0);
    ASSERT_NE(cell, nullptr);
    EXPECT_EQ(texts(*cell), (std::vector<std::string> { "The ferry leaves at dusk" })) << "no image: the banner's text";
    tapInRow(0, Vec2(320, 90));
    // Exactly one call also shows that the earlier tap on the advert opened no link. The check
    // must stop the test on failure because the next line reads element 0.
    ASSERT_EQ(bridge.callsTo("launchUrl").size(), 1u);
    EXPECT_EQ(std::get<std::string>(bridge.callsTo("launchUrl")[0].args.at(0)), "https://example.test/ferry");
}

TEST_F(WallSceneTest, CrowdCommentsFollowTheirKindAndTheBuildTime)
{
    // Kinds: 0 after a delay, 2 after the first wrong answer, 101 with the first hint, 1 once
    // answered right.
    LmSenario& story = storyWith(R"([{"idx":0,"wall":1,"message":"What lights the harbour?","dinput":["lantern"],"dinputnum":3,
        "gaya":[["Hilda Marsh","Welcome, {player_name}!",60,0,1],["Ansel Voss","Not the moon!",0,2,2],
                ["Priya Lind","Look at the tower.",0,101,3],["Kofi Ander","Well done!",0,1,4]]}])");
    deliver(story, { 0 });
    const int32_t posted = postOf(0).posttime;
    show(WallScene::scene());
    EXPECT_FALSE(showsText("Welcome, Robin!"));

    // Released at posttime + 60, but the stored height still holds no comment: not drawn yet.
    clock.set(posted + 61);
    wall().reloadTableView();
    EXPECT_FALSE(showsText("Welcome, Robin!"));
    // Measured again (as an answer, a hint or a pull does), the comment is drawn.
    LmNewsFeed& post = postOf(0);
    // The height is worked out from the message template and the post's state at this moment, so
    // the clock has to be moved before it is measured and the table reloaded after.
    post.setCellHeight(story.getCellHeightSize(*story.getAvatar("mira")->getMessage(0), post));
    wall().reloadTableView();
    EXPECT_TRUE(showsText("Welcome, Robin!"));
    EXPECT_FALSE(showsText("Not the moon!"));

    // "moon" is not among the accepted answers, so this counts as a wrong attempt and brings out
    // the kind 2 comment, but not the one tied to the hint.
    story.inputComment(post, "moon", 0);
    show(WallScene::scene());
    EXPECT_TRUE(showsText("moon")) << "the player's own comment";
    EXPECT_TRUE(showsText("Not the moon!")) << "kind 2 after the first attempt";
    EXPECT_FALSE(showsText("Look at the tower."));

    story.updateHintFeed(post);
    show(WallScene::scene());
    EXPECT_TRUE(showsText("Look at the tower.")) << "the first hint's comment";
    EXPECT_FALSE(showsText("Well done!"));

    // The right answer gets a later time than the wrong one and the hint, which places "Well
    // done!" last among the crowd's comments in the order checked below.
    clock.advance(5);
    story.inputComment(post, "lantern", 0);
    show(WallScene::scene());
    // A right second answer: its confirmation is drawn on the wall built after it, without a pull.
    EXPECT_TRUE(showsText("lantern"));
    EXPECT_TRUE(showsText("Well done!")) << "kind 1 once answered right";
    // Own comments first, then the crowd's by release time, drawn from the top down.
    TableViewCell* cell = showRow(size_t(rowOf(0)));
    std::vector<std::string> drawn;
    // The cell holds other texts too, such as the message itself, so just the six comments are
    // kept, in child order. Read backwards the list is the order on screen: moon, lantern, then
    // the crowd.
    for (const std::string& t : texts(*cell)) {
        if (t == "moon" || t == "lantern" || t == "Welcome, Robin!" || t == "Not the moon!" || t == "Look at the tower." || t == "Well done!")
            drawn.push_back(t);
    }
    EXPECT_EQ(drawn, (std::vector<std::string> { "Well done!", "Look at the tower.", "Not the moon!", "Welcome, Robin!", "lantern", "moon" }))
        << "children are added from the bottom comment up";
}

TEST_F(WallSceneTest, EmptyWallSaysSoUntilTheFirstRefreshAfterAPost)
{
    // The post is in the story but not yet delivered, so the wall is built with no rows.
    LmSenario& story = storyWith(plainPosts(1));
    show(WallScene::scene());
    EXPECT_TRUE(showsText("There are no new posts."));
    EXPECT_EQ(table().numberOfCells(), 0u);
    deliver(story, { 0 });
    // A plain reload looks again at whether there are posts, which removes the notice, but it
    // doesn't refill _walls_. The table therefore still has zero cells.
    wall().reloadTableView();
    EXPECT_FALSE(showsText("There are no new posts."));
    EXPECT_EQ(table().numberOfCells(), 0u) << "the new post shows once the wall is built again";
}

TEST_F(WallSceneTest, ReloadKeepsTheScrollPositionAndPullRebuilds)
{
    LmSenario& story = storyWith(plainPosts(8));
    deliver(story, { 0, 1, 2, 3, 4, 5, 6, 7 });
    show(WallScene::scene());
    const float top = table().contentOffset().y;
    // A pull counts once the offset is more than 100 below the resting one. If top were -2000, the
    // threshold would be -2100, and the pull to -2150 further down would pass it.
    EXPECT_EQ(wall().pullThreshold(), int(top) - 100);
    table().setContentOffset(Vec2(0, top + 300));
    wall().reloadTableView();
    EXPECT_FLOAT_EQ(table().contentOffset().y, top + 300);

    // Pulled down past the top: within half a second (one look in 31 frames) and 0.2 s the wall
    // is rebuilt from its first page.
    _wallpage_ = 1;
    RefPtr<Scene> before(Director::instance().runningScene());
    table().setContentOffset(Vec2(0, top - 150));
    step(31);
    EXPECT_NE(wall().progressLayer(), nullptr);
    stepSeconds(0.3f);
    EXPECT_NE(Director::instance().runningScene(), before.get());
    EXPECT_EQ(_wallpage_, 0);
    EXPECT_TRUE(std::find(logs.begin(), logs.end(), "refrash") != logs.end());

    // During the tutorial the pull does nothing.
    _tutorialProgress_ = 6;
    show(WallScene::scene());
    table().setContentOffset(Vec2(0, table().contentOffset().y - 150));
    stepSeconds(1);
    EXPECT_EQ(wall().progressLayer(), nullptr);
}

TEST_F(WallSceneTest, PhotoOpensTheViewerAndIconsTheProfile)
{
    LmSenario& story = storyWith(R"([{"idx":0,"wall":1,"wait":100000,"message":"The sign","photo":"welcome_sign.png","sharetext":"Read it?"}])");
    deliver(story, { 0 });
    show(WallScene::scene());
    // The row is brought into view before its layout is read. The photo and icon rectangles are in
    // the row's own coordinates, which is what tapInRow takes.
    showRow(0);
    const Rect photo = postOf(0).layoutScratch().rect;
    EXPECT_EQ(photo.size, Size(450, 300));
    tapInRow(0, Vec2(photo.midX(), photo.midY()));
    PhotoLayer* viewer = nullptr;
    for (const auto& child : wall().children())
        viewer = viewer ? viewer : dynamic_cast<PhotoLayer*>(child.get());
    ASSERT_NE(viewer, nullptr);
    EXPECT_EQ(viewer->photo(), "welcome_sign.png");
    // The viewer is removed so that the next tap is meant for the wall and not for the photo.
    viewer->removeFromParent();

    // The post's icon leads to the character's profile, sliding in from the right.
    const Rect icon = postOf(0).layoutScratch().rects[0];
    EXPECT_EQ(postOf(0).layoutScratch().texts[0], "mira");
    // The tap starts a change of scene, so the wall is held here to keep it alive and reachable
    // for the isBusy check.
    RefPtr<WallScene> shown(&wall());
    tapInRow(0, Vec2(icon.midX(), icon.midY()));
    EXPECT_TRUE(shown->isBusy());
    EXPECT_EQ(_personalId_, "mira");
    EXPECT_EQ(_prevscene_, 1);
    EXPECT_EQ(sceneTag(), 43) << "the profile slides in";
}

TEST_F(WallSceneTest, WithSixtyCommentsTheAuthorsIconStillLeadsToTheProfile)
{
    std::string crowd;
    // Builds the inner list with a comma before each entry but the first: entry 1 becomes ,["Hilda
    // Marsh","Comment 1",0,0,1]. Delay 0 and kind 0 make all sixty due at once, which the count
    // below relies on.
    for (int i = 0; i < 60; ++i)
        crowd += std::string(i ? "," : "") + R"(["Hilda Marsh","Comment )" + std::to_string(i) + R"(",0,0,1])";
    LmSenario& story = storyWith(R"([{"idx":0,"wall":1,"wait":100000,"message":"Busy post","gaya":[)" + crowd + "]}]");
    deliver(story, { 0 });
    show(WallScene::scene());
    ASSERT_EQ(postOf(0).visibleGayaCount, 60);
    TableViewCell* cell = showRow(size_t(rowOf(0)));
    ASSERT_NE(cell, nullptr);
    // The author's icon is at the top of the card: the list is scrolled to show it.
    TableView& t = table();
    // The smallest offset is the top end of the list and 0 is the bottom end. A card with sixty
    // comments is tall, so its upper edge has to be scrolled to.
    t.setContentOffset(Vec2(0, t.minContainerOffset().y));
    Node* icon = cell->childByTag(WallPostCell::kIconTag).get();
    ASSERT_NE(icon, nullptr);
    // The box is in the coordinates of the icon's parent, the cell, so it is the cell that
    // converts its centre to world space.
    const Rect box = icon->boundingBox();
    const Vec2 world = cell->convertToWorldSpace(Vec2(box.midX(), box.midY()));
    // The icon must lie clear of the screen's edges, or the tap could land on something else; the
    // header, for one, answers a tap at world height 900.
    ASSERT_GT(world.y, 100);
    ASSERT_LT(world.y, 830);
    // World y grows upwards from the bottom while tapAt counts down from the top of a 960 high
    // screen: world y 700 is tapped at 260.
    tapAt(world.x, 960 - world.y);
    EXPECT_EQ(_personalId_, "mira");
    EXPECT_EQ(sceneTag(), 43) << "the profile slides in";
}

TEST_F(WallSceneTest, TutorialCoversTheTabsAndMovesStepFiveOn)
{
    LmSenario& story = storyWith(plainPosts(2));
    deliver(story, { 0, 1 });
    struct Case {
        int step;
        int after;
        bool wallTabOpen;
        bool chatsTabOpen;
        bool arrow;
    };
    const Case cases[] = {
        { 5, 6, false, false, false },
        { 8, 8, false, true, true },
        { 12, 12, true, true, false },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.step);
        // The step is set before the wall is built, since building it decides which tabs are
        // covered and moves step 5 on to 6. A covered tab has an empty area.
        _tutorialProgress_ = c.step;
        show(WallScene::scene());
        EXPECT_EQ(_tutorialProgress_, c.after);
        EXPECT_EQ(!wall().tabAreas()[0].isEmpty(), c.wallTabOpen);
        EXPECT_EQ(!wall().tabAreas()[2].isEmpty(), c.chatsTabOpen);
        EXPECT_EQ(wall().childByTag(BaseTag::kArrow) != nullptr, c.arrow);
        // The wall's own tab is highlighted in the frame batch.
        int highlighted = 0;
        for (const auto& child : wall().frameBatch()->children()) {
            auto* sprite = dynamic_cast<Sprite*>(child.get());
            // Children that are not sprites give a null pointer and add 0. The total must be
            // exactly 1, so a missing highlight and a doubled one both fail.
            highlighted += sprite && sprite->textureRect() == cutout("tab_selected_wall").rect;
        }
        EXPECT_EQ(highlighted, 1);
    }
    // During the tutorial every refresh builds a new wall.
    _tutorialProgress_ = 6;
    show(WallScene::scene());
    RefPtr<Scene> before(Director::instance().runningScene());
    // Outside the tutorial the same call keeps the scene and its scroll position; here the running
    // scene has to be a different one a frame later.
    wall().reloadTableView();
    step(1);
    EXPECT_NE(Director::instance().runningScene(), before.get());
}

TEST_F(WallSceneTest, ShareNoticesCloseTheShareDialogsAndTheHeaderScrollsToTheTop)
{
    LmSenario& story = storyWith(plainPosts(6));
    deliver(story, { 0, 1, 2, 3, 4, 5 });
    show(WallScene::scene());
    // The two share dialogs hang at different depths, one inside the photo viewer and one on the
    // wall itself, so closing them has to reach both. The test's own references keep the dialogs
    // alive after removal, so their parent can still be asked for.
    auto viewer = PhotoLayer::create();
    viewer->setPhoto("welcome_sign.png", 3, "Read it?");
    auto photoShare = LmDialog::create();
    photoShare->setPhotShare("welcome_sign.png", 3, "Read it?");
    viewer->addChild(photoShare, 2);
    wall().addChild(viewer, 12);
    auto appShare = LmDialog::create();
    appShare->setAppliShare();
    wall().addChild(appShare, 20);

    wall().showProgress("", ProgressLayer::Corner);
    wall().onAlertSelected(7, 1); // another dialog: only the overlay goes
    EXPECT_EQ(wall().progressLayer(), nullptr);
    EXPECT_EQ(photoShare->parent(), viewer.get());
    EXPECT_EQ(appShare->parent(), &wall());
    // The overlay went with the previous notice, so this one also has to work with none showing.
    wall().onAlertSelected(100004, 1); // the notice after a share
    EXPECT_EQ(photoShare->parent(), nullptr);
    EXPECT_EQ(appShare->parent(), nullptr);
    EXPECT_EQ(viewer->parent(), &wall()) << "the viewer itself stays";

    // The header brings the list back to its top in 0.2 seconds.
    const float top = table().minContainerOffset().y;
    // Offset 0 shows the bottom end of the list, as far from the top as it can rest, so the
    // header's tap has a real distance to cover.
    table().setContentOffset(Vec2(0, 0));
    viewer->removeFromParent();
    tapAt(320, 60);
    // A little more than the 0.2 seconds of the scroll, so the offset is read after the movement
    // has ended.
    stepSeconds(0.25f);
    EXPECT_FLOAT_EQ(table().contentOffset().y, top);
}

} // namespace
} // namespace qh::test
