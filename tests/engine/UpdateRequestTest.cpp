/*
 * Tests how the engine carries out queued requests and which screen calls follow. The fixture
 * installs a recording router in place of real screens, and startTwo() sets up mira, whose chat
 * waits for an answer, and tom, whose lines arrive one per check. A typical test files requests
 * with the updateRequest methods, which do no work until updateScenario() runs, and then compares
 * the router's calls, the delivered ids and the pending state. The last two tests skip the queue
 * and call the notice and message list functions directly.
 */
#include "StoryTestSupport.h"

#include "engine/ScreenRouter.h"

namespace qh::test {
namespace {

// Stands in for the screens: reports a tag and records what the engine asked of it.
class FakeRouter : public ScreenRouter {
public:
    // An empty tag stands for no framed screen; tests change tag to steer what the engine does
    // with its requests.
    std::optional<int> framedScreenTag() override { return tag; }
    void reloadTableView() override { calls.push_back("reload"); }
    // Recorded differently from the overload without arguments: "reload" is that one, while
    // "reload()" is this one called with an empty text.
    void reloadTableView(std::string_view text) override { calls.push_back("reload(" + std::string(text) + ")"); }
    void showNewWallScene() override { calls.push_back("wall"); }
    void showNewPersonalScene() override { calls.push_back("chat"); }
    void showNewProfileScene(int argument) override { calls.push_back("profile(" + std::to_string(argument) + ")"); }

    std::optional<int> tag = ScreenRouter::TagWall;
    std::vector<std::string> calls;
};

class UpdateRequests : public StoryTest {
protected:
    void SetUp() override
    {
        StoryTest::SetUp();
        // The router is installed as a plain pointer to a member, so TearDown takes it out before
        // the fixture, and the router with it, is destroyed.
        ScreenRouter::install(&router);
    }
    void TearDown() override
    {
        ScreenRouter::install(nullptr);
        StoryTest::TearDown();
    }
    LmSenario& startTwo()
    {
        // After the single check below each character has entry 0. Mira stays there until
        // "lantern" is entered, while tom's entries 1 and 2 need no answer and no clock advance,
        // just further checks. Mira's wall posts begin at index 2.
        writeList({ "mira", "tom" });
        writeScenario("mira", "", R"([
            {"idx":0,"message":"riddle","dinput":["lantern"]},
            {"idx":1,"message":"solved","end":1},
            {"idx":2,"wall":1,"message":"post","wait":0,"select":[{"reply":"ok"}]},
            {"idx":3,"wall":1,"message":"after","end":1}])");
        writeScenario("tom", "", R"([{"idx":0,"message":"one"},{"idx":1,"message":"two"},{"idx":2,"message":"three","end":1}])");
        LmSenario& engine = start();
        engine.startScenario("mira");
        engine.startScenario("tom");
        engine.checkAndAdvancedScenario();
        return engine;
    }
    FakeRouter router;
};

TEST_F(UpdateRequests, OneAnswerPerTurnThenANewScreenAndEveryRequestCleared)
{
    LmSenario& engine = startTwo();
    router.calls.clear();
    // Both requests are pending when updateScenario() runs. The answer is handled and opens a chat
    // screen, and the check of all characters is dropped with it: tom still has only entry 0, and
    // entry 1 arrives after the request is filed again.
    engine.updateRequestAll();
    engine.updateRequestCommentInput(SceneIndexType::Personal, "lantern", "mira", 0);
    engine.updateScenario();
    EXPECT_TRUE(engine.getAvatar("mira")->newsfeed[0]->isCorrect);
    EXPECT_EQ(router.calls, (std::vector<std::string> { "chat" }));
    EXPECT_EQ(privateIds(*engine.getAvatar("tom")), (std::vector<int> { 0 })) << "the check waits for the next tick";
    EXPECT_FALSE(engine.isUpdateRequested());
    EXPECT_FALSE(engine.isUpdating());
    EXPECT_EQ(engine.updateRequest().requestText, "");
    EXPECT_FALSE(engine.updateRequest().requestAll);

    router.calls.clear();
    engine.updateRequestAll();
    engine.updateScenario();
    EXPECT_EQ(privateIds(*engine.getAvatar("tom")), (std::vector<int> { 0, 1 }));
    EXPECT_EQ(router.calls, (std::vector<std::string> { "reload" }));
}

TEST_F(UpdateRequests, ChoicesAndHintsByScene)
{
    LmSenario& engine = startTwo();
    engine.applyNextScenario("mira", 2);
    ASSERT_EQ(_newsfeeds_.size(), 1u);
    // No wall screen runs in this test, so the list it would show is filled by hand, with
    // feedIndex set to match, before a request refers to post 0.
    _walls_ = { _newsfeeds_[0] };
    _walls_[0]->feedIndex = 0;

    router.calls.clear();
    engine.updateRequestCommentSelect(SceneIndexType::Wall, 0, "mira", 0);
    engine.updateScenario();
    EXPECT_EQ(_newsfeeds_[0]->selectIndex, 0);
    // Choosing reply 0 lets the wall move on from post 2 to post 3.
    EXPECT_EQ(engine.getAvatar("mira")->nextwallid, 3);
    engine.updateRequestHint(SceneIndexType::Profile, "mira", 0);
    engine.updateScenario();
    EXPECT_TRUE(_isProfileUpdate_);
    // A request from the Config scene leads to no screen call, which is why the expected list
    // below has just two entries.
    engine.updateRequestCommentInput(SceneIndexType::Config, "x", "mira", 0);
    engine.updateScenario();
    EXPECT_EQ(router.calls, (std::vector<std::string> { "wall", "profile(0)" }));
}

TEST_F(UpdateRequests, RequestsWithoutAFramedScreenAreDropped)
{
    LmSenario& engine = startTwo();
    // No tag and a tag of -1 are treated alike. The requests are discarded, not kept for later:
    // isUpdateRequested() is false although neither the answer nor the check was carried out.
    for (std::optional<int> tag : { std::optional<int>(), std::optional<int>(-1) }) {
        router.tag = tag;
        engine.updateRequestCommentInput(SceneIndexType::Personal, "lantern", "mira", 0);
        engine.updateRequestAll();
        engine.updateScenario();
        EXPECT_FALSE(engine.getAvatar("mira")->newsfeed[0]->isAnswered);
        EXPECT_EQ(privateIds(*engine.getAvatar("tom")), (std::vector<int> { 0 }));
        EXPECT_FALSE(engine.isUpdateRequested());
    }
    // With no router at all the outcome is the same, and tom stays at entry 0.
    ScreenRouter::install(nullptr);
    engine.updateRequestAll();
    engine.updateScenario();
    EXPECT_EQ(privateIds(*engine.getAvatar("tom")), (std::vector<int> { 0 }));
    EXPECT_TRUE(router.calls.empty());
}

TEST_F(UpdateRequests, SingleCharacterRequestsMergeIntoACheckOfAll)
{
    LmSenario& engine = startTwo();
    // One pending id can be held as it is; a second, different id widens the request to all
    // characters. The reset then clears it so that the next part starts with nothing pending.
    engine.updateRequestAvater("tom");
    engine.updateRequestAvater("tom");
    EXPECT_FALSE(engine.updateRequest().requestAll) << "the same id again changes nothing";
    engine.updateRequestAvater("mira");
    EXPECT_TRUE(engine.updateRequest().requestAll);
    engine.resetUpdateRequest();

    router.calls.clear();
    // Mira is still waiting for her answer, so a check of her alone delivers nothing and causes no
    // reload. Tom's check delivers entry 1 and causes one.
    engine.updateRequestAvater("mira");
    engine.updateScenario();
    EXPECT_TRUE(router.calls.empty()) << "nothing of mira was due";
    engine.updateRequestAvater("tom");
    engine.updateScenario();
    EXPECT_EQ(privateIds(*engine.getAvatar("tom")), (std::vector<int> { 0, 1 }));
    EXPECT_EQ(router.calls, (std::vector<std::string> { "reload" }));
}

TEST_F(UpdateRequests, TheOpenChatReloadsForItsOwnCharacterOnly)
{
    LmSenario& engine = startTwo();
    router.tag = ScreenRouter::TagPersonal;
    // The first update delivers tom's entry 1 while mira's chat is open, the second delivers entry
    // 2 with his own chat open. The screen is called both times; the text is what differs,
    // NONE_TARGET_AID for another character and empty for the one shown.
    _personalId_ = "mira";
    router.calls.clear();
    engine.updateRequestAll();
    engine.updateScenario();
    EXPECT_EQ(router.calls, (std::vector<std::string> { "reload(NONE_TARGET_AID)" }));

    _personalId_ = "tom";
    router.calls.clear();
    engine.updateRequestAll();
    engine.updateScenario();
    EXPECT_EQ(router.calls, (std::vector<std::string> { "reload()" }));

    // Nothing due: no reload at all.
    run(engine, 0);
    // The calls are cleared between two passes, so only the second, when tom has no entries left,
    // is held to causing no reload.
    engine.updateRequestAll();
    engine.updateScenario();
    router.calls.clear();
    engine.updateRequestAll();
    engine.updateScenario();
    EXPECT_TRUE(router.calls.empty());
}

TEST_F(UpdateRequests, ReentryDuringAnUpdateReturnsAtOnce)
{
    LmSenario& engine = startTwo();
    struct Reentrant final : FakeRouter {
        LmSenario* engine = nullptr;
        void showNewPersonalScene() override
        {
            FakeRouter::showNewPersonalScene();
            // A new screen's driver runs at once and files a request.
            engine->updateRequestAll();
            // This nested call arrives while the outer updateScenario() is still running. Had it
            // done the check, tom would have received entry 1; he still has only entry 0, and the
            // request filed here is gone once the outer call ends.
            engine->updateScenario();
        }
    } reentrant;
    reentrant.engine = &engine;
    ScreenRouter::install(&reentrant);
    engine.updateRequestCommentInput(SceneIndexType::Personal, "lantern", "mira", 0);
    engine.updateScenario();
    EXPECT_EQ(reentrant.calls, (std::vector<std::string> { "chat" }));
    EXPECT_EQ(privateIds(*engine.getAvatar("tom")), (std::vector<int> { 0 }));
    EXPECT_FALSE(engine.isUpdateRequested()) << "every request is cleared";
    // The reentrant router is a local variable, so the fixture's router is put back before it goes
    // out of scope.
    ScreenRouter::install(&router);
}

TEST_F(UpdateRequests, AnsweringRemovesExactlyThatNotice)
{
    writeList({ "mira" });
    writeScenario("mira", "", R"([
        {"idx":0,"wall":1,"message":"older","dinput":["a"]},
        {"idx":1,"wall":1,"message":"newer","dinput":["b"]},
        {"idx":2,"message":"x","end":1}])");
    LmSenario& engine = start();
    engine.startScenario("mira");
    engine.checkAndAdvancedScenario();
    // The minute between the posts gives their notices different times, so the check on kStart
    // below proves that the newer notice was removed and the older one kept.
    clock.advance(60);
    engine.applyNextScenario("mira", 1);
    ASSERT_EQ(_notifications_.size(), 2u);
    ASSERT_EQ(_notificationNum_, 2);
    engine.inputProfileFeedComment(1, "b");
    ASSERT_EQ(_notifications_.size(), 1u);
    EXPECT_EQ(_notifications_[0]->time, kStart);
    EXPECT_EQ(_notificationNum_, 1);
    // A notice that cannot be found changes nothing.
    LmNewsFeed stray("mira", 0, 12345, 0, 0);
    engine.updateNotification(*engine.getAvatar("mira")->getMessage(0), stray);
    EXPECT_EQ(_notificationNum_, 1);
}

TEST_F(UpdateRequests, TheMessageListHoldsOneLinePerCharacter)
{
    LmSenario& engine = startTwo();
    ASSERT_EQ(engine.messageList().size(), 2u);
    auto replacement = makeRef<LmNewsFeed>("mira", 9, 1, 0, 0);
    // Passing true puts the new line at the front and false puts it at the end. In both cases
    // mira's earlier line is removed, so the size stays 2: first mira, tom, then tom, mira.
    engine.setMessageList(replacement, true);
    ASSERT_EQ(engine.messageList().size(), 2u);
    EXPECT_EQ(engine.messageList()[0], replacement);
    EXPECT_EQ(engine.messageList()[1]->aid, "tom");
    engine.setMessageList(makeRef<LmNewsFeed>("mira", 10, 1, 0, 0), false);
    EXPECT_EQ(engine.messageList().size(), 2u);
    EXPECT_EQ(engine.messageList()[1]->idx, 10);
}

} // namespace
} // namespace qh::test
