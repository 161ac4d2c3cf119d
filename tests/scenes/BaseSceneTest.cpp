// The shared frame of the story screens, driven headless through a real screen.

#include "SceneTestSupport.h"

#include "engine/LmAvatar.h"
#include "engine/LmMessage.h"
#include "platform/stage/Menu.h"
#include "platform/stage/Sprite.h"
#include "platform/stage/SpriteBatch.h"
#include "scenes/FriendListScene.h"
#include "scenes/MessageListScene.h"
#include "scenes/NewsScene.h"
#include "scenes/PersonalScene.h"
#include "scenes/ProfileScene.h"
#include "scenes/ProgressLayer.h"
#include "scenes/TapNoticeLayer.h"
#include "scenes/WallScene.h"

namespace qh::test {
namespace {

// Starts each test with the tutorial finished, so covers and arrows do not get in the way; tests
// about the tutorial set their own step.
class BaseSceneTest : public SceneTest {
protected:
    void SetUp() override
    {
        SceneTest::SetUp();
        _tutorialProgress_ = kTutorialFinished;
    }
    // Looks the frame up on each call because show() and tab taps replace the screen. Do not keep
    // the reference across a change of screen.
    BaseScene& frame()
    {
        BaseScene* base = BaseScene::getInstance();
        EXPECT_NE(base, nullptr);
        return *base;
    }
    // A badge is two nodes, a disc and a label, and both must be there. The tests use tags 30 and
    // 31 for _msgNum_, 28 and 29 for _feedNum_, and 32 and 33 for _pendingNum_.
    bool hasBadge(int discTag, int numberTag, const std::string& number)
    {
        auto label = frame().childByTagAs<Label>(numberTag);
        return frame().childByTag(discTag) && label && label->string() == number;
    }
};

TEST_F(BaseSceneTest, BadgesAppearChangeInPlaceAndDisappear)
{
    startStory();
    _msgNum_ = 3;
    show(FriendListScene::scene());
    EXPECT_TRUE(hasBadge(30, 31, "3"));
    EXPECT_EQ(frame().childByTag(28), nullptr);

    // Kept only to compare addresses: the same node must still be there after the count changes.
    Node* disc = frame().childByTag(30).get();
    _msgNum_ = 5;
    _feedNum_ = 1;
    // The counters are plain variables, so changing them shows nothing until the frame is told to
    // reload.
    frame().reloadTableView();
    EXPECT_TRUE(hasBadge(30, 31, "5"));
    EXPECT_EQ(frame().childByTag(30).get(), disc) << "a changed count keeps its badge";
    EXPECT_TRUE(hasBadge(28, 29, "1"));

    // Past two digits: "99+", inside its disc.
    for (int count : { 100, 12345 }) {
        _msgNum_ = count;
        frame().reloadTableView();
        EXPECT_TRUE(hasBadge(30, 31, "99+")) << count;
    }
    // The count is still 12345, so this screen creates its badge as "99+" from the start, where
    // the loop above only changed an existing one.
    show(FriendListScene::scene());
    const Rect discBox = frame().childByTag(30)->boundingBox();
    const Rect numberBox = frame().childByTag(31)->boundingBox();
    EXPECT_TRUE(hasBadge(30, 31, "99+"));
    EXPECT_GE(numberBox.minX(), discBox.minX());
    EXPECT_LE(numberBox.maxX(), discBox.maxX());

    _msgNum_ = 0;
    frame().reloadTableView();
    // A count of zero removes both nodes instead of showing "0".
    EXPECT_EQ(frame().childByTag(30), nullptr);
    EXPECT_EQ(frame().childByTag(31), nullptr);
}

// A delivery that falls due as a tab is tapped is carried out for the screen tapped to, not for
// the one being left: a hidden screen built for that one would take its badge (and, during the
// tutorial, a rebuilt wall would report a page view the player never saw).
TEST_F(BaseSceneTest, ADeliveryDueAtATabTapReachesTheScreenTappedTo)
{
    useOwnContent();
    writeList({ "noah" });
    // One scenario serves both halves of the test: entry 0 is a chat message and entry 1 a wall
    // post.
    writeScenario("noah", "", R"([{"idx":0,"message":"Hello there.","end":1},
        {"idx":1,"wall":1,"message":"A post.","end":1}])");
    LmSenario& story = startStory();
    _tutorialProgress_ = kTutorialFinished;
    show(FriendListScene::scene());
    stepSeconds(1.5f);
    // noah's story starts without him being a friend: his first message is a friend request.
    story.startScenario("noah");
    // Nothing has been delivered yet, so the request counted below must come from the tap.
    ASSERT_EQ(_pendingNum_, 0);
    tapAt(64, 915); // the wall tab
    // A tap only asks for the new screen; the change is applied while stepping.
    step(2);
    ASSERT_EQ(sceneTag(), WallScene::kTag);
    EXPECT_TRUE(story.getAvatar("noah")->isFriend);
    // The count goes from 0 to 1 and stays there. Had the friend list been the screen served, it
    // would have taken the request as seen.
    EXPECT_EQ(_pendingNum_, 1) << "the request waits for the friend list";
    EXPECT_TRUE(hasBadge(32, 33, "1"));

    // During the tutorial, on the wall, a post falls due as the chats tab opens.
    _tutorialProgress_ = 8;
    show(WallScene::scene());
    stepSeconds(1.5f);
    // Remembered because showing the wall may already have reported page views; only what the tap
    // adds matters.
    const size_t wallViews = bridge.countOf("sendShowPage");
    ASSERT_EQ(_feedNum_, 0);
    // Makes the wall post, entry 1, the one that falls due next.
    story.preParateNextScenario(*story.getAvatar("noah"), 1, 0);
    tapAt(320, 915); // the chats tab
    step(2);
    ASSERT_EQ(sceneTag(), MessageListScene::kTag);
    EXPECT_EQ(_feedNum_, 1) << "the new post waits for the wall";
    EXPECT_TRUE(hasBadge(28, 29, "1"));
    // Exactly one more view, and it is the chats page; a wall rebuilt on the way out would have
    // added another.
    ASSERT_EQ(bridge.countOf("sendShowPage"), wallViews + 1);
    EXPECT_EQ(std::get<std::string>(bridge.callsTo("sendShowPage").back().args[0]), "/message");
}

// Pip's last messages arrive unread and the last one takes Pip off the lists (flag 120): no row
// leads to them, so the Chats badge does not count them, now or after a restart.
TEST_F(BaseSceneTest, TheChatsBadgeCountsOnlyChatsThePlayerCanOpen)
{
    useOwnContent();
    writeList({ "Tutorial", "mira" });
    // The second entry sets flag 120 on arrival, after a first entry that must itself arrive and
    // stay unread.
    writeScenario("Tutorial", R"("fg":[113])", R"([{"idx":0,"message":"Well done.","wait":5},
        {"idx":1,"labelno":120,"message":"Bye for now!","end":1}])");
    writeScenario("mira", R"("fg":[113])", R"([{"idx":0,"message":"Hi there.","end":1}])");
    for (bool restarted : { false, true }) {
        SCOPED_TRACE(restarted ? "after a restart" : "as they arrive");
        LmSenario& story = startStory();
        _tutorialProgress_ = kTutorialFinished;
        // Messages are delivered in the first round only. The second must reach the same badge
        // from the state saved at the end of the first.
        if (!restarted) {
            story.checkOpenScenario();
            for (int i = 0; i < 10; ++i) {
                clock.advance(1);
                story.checkAndAdvancedScenario();
            }
            // Without these two checks the test could pass simply because the messages never came.
            // Three messages have arrived by now, two from Tutorial and one from mira, and the
            // badge must say 1.
            ASSERT_TRUE(story.checkLabelFlag(120));
            ASSERT_EQ(story.getAvatar("Tutorial")->newsfeed.size(), 2u);
        }
        show(WallScene::scene());
        EXPECT_TRUE(hasBadge(30, 31, "1")) << "only mira's message";
        show(MessageListScene::scene());
        ASSERT_EQ(screen<MessageListScene>()->rows().size(), 1u);
        // The order matters: save while the instance exists, delete it, then clear the global
        // state, so that the next round has only the saved file to start from.
        story.save();
        LmSenario::deleteInstance();
        resetStoryState();
    }
}

TEST_F(BaseSceneTest, TwoQuickTabTapsStartOneTransition)
{
    startStory();
    show(NewsScene::scene());
    // Held by a counted reference so that the old scene is not freed; otherwise a new scene could
    // reuse its address and the last comparison would mean nothing.
    RefPtr<Scene> before(Director::instance().runningScene());
    // Tab 2 (friends) then tab 3 (chats) before the first change is applied.
    Director::instance().touchBegan(atScreen(150, 940));
    Director::instance().touchEnded(atScreen(150, 940));
    Director::instance().touchBegan(atScreen(280, 940));
    Director::instance().touchEnded(atScreen(280, 940));
    // Read before stepping, while the old screen is still current: the first tap has set the
    // guard, which makes the second tap do nothing.
    EXPECT_TRUE(frame().tabGuard());
    step(2);
    // The first tap wins; the chats tab tapped second must not replace its target.
    EXPECT_EQ(sceneTag(), FriendListScene::kTag);
    EXPECT_EQ(_nowscene_, int(SceneIndexType::FriendList));
    EXPECT_NE(Director::instance().runningScene(), before.get());
}

TEST_F(BaseSceneTest, TutorialCoversLeaveOnlyTheStepsTab)
{
    startStory();
    struct Case {
        int step;
        std::vector<int> openTabs; // 0-based
        int arrowX;
    };
    // Tabs count from 0 at the left, so step 5 leaves the wall open and step 8 the chats, while
    // steps 3 and 9 close them all. Arrow positions are offsets from x 320, for example 320 - 57 =
    // 263 at step 8.
    const Case cases[] = {
        { 3, {}, 320 + 67 },
        { 5, { 0 }, 0 },
        { 8, { 2 }, 320 - 57 },
        { 9, {}, 320 - 59 },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.step);
        _tutorialProgress_ = c.step;
        show(NewsScene::scene()); // a screen that does not set the step itself
        frame().checkTutorial();
        for (int tab = 0; tab < BaseScene::kTabCount; ++tab) {
            bool open = std::find(c.openTabs.begin(), c.openTabs.end(), tab) != c.openTabs.end();
            // A covered tab is closed by giving it an empty touch area, so no tap can hit it.
            EXPECT_EQ(frame().tabAreas()[tab].isEmpty(), !open) << "tab " << tab;
        }
        auto arrow = frame().childByTag(BaseTag::kArrow);
        ASSERT_NE(arrow, nullptr);
        EXPECT_EQ(arrow->position().x, c.arrowX);
        // The node with tag 55 is there exactly when tab 0 is closed, which among these cases is
        // every step but 5.
        EXPECT_EQ(frame().childByTag(55) != nullptr, std::find(c.openTabs.begin(), c.openTabs.end(), 0) == c.openTabs.end());
    }
}

TEST_F(BaseSceneTest, MessageListSetsTheTutorialStepToNine)
{
    startStory();
    // Steps on both sides of 9 are tried: the screen moves 8 forward and also takes 10 and 11
    // back.
    for (int step : { 8, 10, 11 }) {
        _tutorialProgress_ = step;
        show(MessageListScene::scene());
        EXPECT_EQ(_tutorialProgress_, 9) << step;
        auto arrow = frame().childByTag(BaseTag::kArrow);
        ASSERT_NE(arrow, nullptr);
        EXPECT_EQ(arrow->position().x, 320 - 59);
    }
}

TEST_F(BaseSceneTest, ArrowBobsThroughNinePhasesOfFourFrames)
{
    startStory();
    _tutorialProgress_ = 1;
    show(PersonalScene::scene());
    frame().checkAndDisplayArrowMark(1);
    // One height per phase, each held for four calls, so a cycle takes 36 calls. It ends and
    // begins at 196, so the arrow rests there for eight calls in a row between cycles.
    const float heights[] = { 196, 186, 181, 178, 176, 178, 181, 186, 196 };
    auto arrow = frame().childByTag(BaseTag::kArrow);
    ASSERT_NE(arrow, nullptr);
    for (int cycle = 0; cycle < 2; ++cycle) {
        for (int phase = 0; phase < 9; ++phase) {
            for (int frameInPhase = 0; frameInPhase < 4; ++frameInPhase) {
                // Called directly, so the phase depends on the number of calls and not on elapsed
                // time.
                frame().updateArrow();
                ASSERT_EQ(arrow->position().y, heights[phase]) << "cycle " << cycle << " phase " << phase;
            }
        }
    }
}

TEST_F(BaseSceneTest, RedScreenOnFlag118UntilFlag119)
{
    LmSenario& story = startStory();
    // Set before the screen is shown, because the effect is expected as soon as the screen is up.
    story.setLabelFlag(118);
    show(NewsScene::scene());
    EXPECT_NE(frame().childByTag(BaseTag::kRedScreen), nullptr);
    // Asks for the effect a second time on the same screen; the count below must stay at one.
    frame().effectRedScreen();
    int reds = 0;
    for (const auto& child : frame().children())
        reds += child->tag() == BaseTag::kRedScreen;
    EXPECT_EQ(reds, 1) << "never twice on one screen";

    // The test never clears flag 118, so 119 has to win over it.
    story.setLabelFlag(119);
    show(NewsScene::scene());
    EXPECT_EQ(frame().childByTag(BaseTag::kRedScreen), nullptr);
}

TEST_F(BaseSceneTest, PersonalTransitionShowsTheNewestTwentyEntries)
{
    LmSenario& story = startStory();
    LmAvatar* tutorial = story.getAvatar("Tutorial");
    ASSERT_NE(tutorial, nullptr);
    _personalId_ = "Tutorial";
    show(NewsScene::scene());
    for (size_t count : { 20u, 21u, 45u }) {
        // Tops the feed up to the wanted size; it is emptied at the end of each round so that the
        // next starts from nothing.
        while (tutorial->newsfeed.size() < count)
            tutorial->newsfeed.push_back(RefPtr<LmNewsFeed>(new LmNewsFeed("Tutorial", 0, kSceneStart, 0, 0)));
        frame().makeTransitionPersonalScene(TransitionStyle::kPlain);
        // The index is that of the oldest entry shown. With 45 entries it is 25, which leaves 25
        // to 44; with 21 it is 1, and with 20 or fewer it stays 0.
        EXPECT_EQ(_personal_list_first_index_, count > 20 ? int(count - 20) : 0) << count;
        tutorial->newsfeed.clear();
    }
}

TEST_F(BaseSceneTest, WallStateKeptOnlyWhenGoingToTheWall)
{
    startStory();
    show(WallScene::scene());
    // Set after the wall is shown, so the values stand for a player who has paged and scrolled
    // there.
    _wallpage_ = 2;
    _wallScrollOffset_ = -300;
    frame().makeTransitionWallScene(TransitionStyle::kPlain);
    EXPECT_EQ(_wallpage_, 2);
    // No step runs between the two transitions, so the reset comes from this call itself.
    frame().makeTransitionProfileScene(TransitionStyle::kPlain);
    EXPECT_EQ(_wallpage_, 0);
    EXPECT_EQ(_wallScrollOffset_, 0);
}

TEST_F(BaseSceneTest, DriverFilesAnUpdateEverySecondUntilTheExitStarts)
{
    LmSenario& story = startStory();
    show(NewsScene::scene());
    EXPECT_TRUE(frame().isScheduled(BaseScene::kDriverKey));
    // A slide away unschedules the driver of the screen that leaves.
    RefPtr<BaseScene> leaving(&frame());
    frame().makeTransitionWallScene(TransitionStyle::kFromLeft);
    step(2);
    EXPECT_FALSE(leaving->isScheduled(BaseScene::kDriverKey));
    EXPECT_FALSE(story.isUpdateRequested());
}

TEST_F(BaseSceneTest, ProgressOverlayShownOnceAndHiddenWithTouchesBack)
{
    startStory();
    show(NewsScene::scene());
    frame().showProgress("Sending", ProgressLayer::Text);
    ProgressLayer* first = frame().progressLayer();
    ASSERT_NE(first, nullptr);
    // Both the text and the mode differ from the first call, yet the overlay already shown must
    // stay as it is.
    frame().showProgress("Other", ProgressLayer::Spinner);
    EXPECT_EQ(frame().progressLayer(), first) << "a second call changes nothing";
    // Touches are switched off by hand here, so the last check proves that hideProgress itself
    // turns them on again.
    frame().setTouchEnabled(false);
    frame().hideProgress();
    EXPECT_EQ(frame().progressLayer(), nullptr);
    EXPECT_TRUE(frame().isTouchEnabled());
}

TEST_F(BaseSceneTest, ProgressTextGainsADotEverySevenTenths)
{
    auto layer = ProgressLayer::create("Loading", ProgressLayer::Text);
    auto scene = Scene::create();
    scene->addChild(layer);
    show(scene);
    // After three dots the text starts over, so the fifth entry equals the first. Each round lasts
    // 43/60 s, about 0.717 s; the surplus over four rounds is under 0.07 s, too little for an
    // extra dot.
    const char* expected[] = { "Loading", "Loading・", "Loading・・", "Loading・・・", "Loading" };
    for (const char* text : expected) {
        EXPECT_EQ(layer->label()->string(), text);
        for (int i = 0; i < 43; ++i) // 0.7 s is just past 42 frames
            layer->update(1.0f / 60);
    }
    auto spinner = ProgressLayer::create("ignored", ProgressLayer::Spinner);
    EXPECT_EQ(spinner->label(), nullptr) << "mode 1 ignores its text";
    EXPECT_EQ(spinner->visibleFrame(), 0);
}

TEST_F(BaseSceneTest, HintChooserRoutesItsRows)
{
    // Records the hooks in the order the frame calls them, while the chooser and its touch
    // handling remain the real ones.
    struct Probe : BaseScene {
        std::vector<std::string> calls;
        void onReplyFocus() override { calls.push_back("focus"); }
        void onHintUpdate() override { calls.push_back("hint"); }
        void onHintCancel() override { calls.push_back("cancel"); }
    };
    startStory();
    struct Case {
        float x, y; // screenshot coordinates
        std::vector<std::string> calls;
    };
    // Chooser rows: "I know the answer!" at y 108..216 from the bottom, "Hint please!" 0..108;
    // the field at (272, 372) from the bottom; above the chooser is outside.
    const Case cases[] = {
        { 320, 960 - 160, { "focus" } },
        { 320, 960 - 50, { "hint", "cancel" } },
        { 272, 960 - 372, { "focus" } },
        { 320, 200, { "cancel" } },
    };
    for (const Case& c : cases) {
        // A new screen for each case, since a tap closes the chooser and the recorded calls must
        // start empty.
        RefPtr<Probe> probe(new Probe);
        probe->init();
        auto scene = Scene::create();
        scene->setTag(42);
        probe->setTag(42);
        scene->addChild(probe);
        show(scene);
        probe->showHintSelect();
        stepSeconds(0.3f); // the slide in
        tapAt(c.x, c.y);
        EXPECT_EQ(probe->calls, c.calls) << c.x << "," << c.y;
        // The chooser closes after each of the taps, whether it hit a row, the field or the
        // outside.
        EXPECT_EQ(probe->openPanel(), nullptr);
    }
}

TEST_F(BaseSceneTest, GossipWithoutAVideoShowsTheTapNotice)
{
    LmSenario& story = startStory();
    show(NewsScene::scene());
    LmAvatar* avatar = story.avatarList().front().get();
    // A newly made message, to which the test gives no video, so there is nothing for a chooser to
    // offer.
    RefPtr<LmMessage> message(new LmMessage);
    frame().showGossipSelect(avatar, message.get());
    EXPECT_EQ(frame().openPanel(), nullptr);
    EXPECT_TRUE(showsText("数分後にもう一度お試しください"));
    tapAt(64, 915); // on the wall tab
    EXPECT_FALSE(showsText("数分後にもう一度お試しください")) << "the first touch removes the notice";
    // Gives a change of screen time to take effect; without it the tag would still be the news
    // screen's even if the tap had reached the tab.
    step(2);
    EXPECT_EQ(sceneTag(), NewsScene::kTag) << "and reaches nothing under it";
}

} // namespace
} // namespace qh::test
