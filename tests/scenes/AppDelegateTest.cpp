// The application object's launch, background, foreground and notification steps, on real
// screens.

#include "SceneTestSupport.h"

#include "app/NativeEntryPoints.h"
#include "platform/storage/SettingsStore.h"
#include "scenes/NewsScene.h"

#include <filesystem>

namespace qh::test {
namespace {

constexpr const char* kEvent = "sendEvent";

class AppDelegateTest : public SceneTest {
protected:
    // Runs after the base set-up, because it adds an answer to the bridge. The identifier is fixed
    // so that the launch test can compare what was stored, and the start-up screen is a bare
    // tagged scene, which keeps real screens out of the launch.
    void SetUp() override
    {
        SceneTest::SetUp();
        bridge.answer(kSceneBridge, "getUUID", "()Ljava/lang/String;", std::string("5c4b3a29-0000-4000-8000-00000000beef"));
        AppDelegate::instance().setStartupSceneFactory([] {
            auto scene = Scene::create();
            scene->setTag(42);
            return scene;
        });
        NativeEntryPoints::setNotificationHandler([](const std::string& aid) { AppDelegate::receiveLocalNotification(aid); });
    }
    void TearDown() override
    {
        // The handler is held statically, so it is removed here to keep it from acting in a later
        // test.
        NativeEntryPoints::setNotificationHandler(nullptr);
        SceneTest::TearDown();
    }
    // Picks the revisit events out of all the events sent over the bridge. The argument at index 1
    // is the event name, index 2 the action text and index 4 the number of days.
    std::vector<RecordingBridge::Call> revisits()
    {
        std::vector<RecordingBridge::Call> found;
        for (const auto& call : bridge.callsTo(kEvent)) {
            if (std::get<std::string>(call.args[1]) == "revisit")
                found.push_back(call);
        }
        return found;
    }
    // Counts only files directly in the data directory, as the iterator does not descend into
    // subdirectories.
    size_t svdFiles()
    {
        size_t count = 0;
        for (const auto& file : std::filesystem::directory_iterator(data))
            count += file.path().extension() == ".svd";
        return count;
    }
};

TEST_F(AppDelegateTest, FirstLaunchStoresTheIdentifierAndReportsNoRevisit)
{
    auto& app = AppDelegate::instance();
    ASSERT_TRUE(app.applicationDidFinishLaunching());
    EXPECT_EQ(SettingsStore::instance().getStringForKey("UUID"), "5c4b3a29-0000-4000-8000-00000000beef");
    EXPECT_EQ(SettingsStore::instance().getIntegerForKey("LAST_LAUNCH_TIME"), kSceneStart);
    EXPECT_TRUE(revisits().empty());
    EXPECT_GE(KPIManager::sharedInstance().queuedCount(), 1u) << "the first-launch event";
    EXPECT_EQ(_nowscene_, 0);
    EXPECT_EQ(WIN_CENTER_X, 320);
    EXPECT_EQ(WIN_CENTER_Y, 480);
}

TEST_F(AppDelegateTest, ReturnsReportWholeDaysAway)
{
    struct Case {
        int32_t away;
        const char* action;
        int days;
    };
    // Days are whole periods of 86400 seconds, rounded down: 36 hours is 1.5 days and reports 1,
    // while 600 seconds reports 0 but still sends its event.
    const Case cases[] = { { 36 * 3600, "1日", 1 }, { 600, "0日", 0 }, { 3 * 86400 + 5, "3日", 3 } };
    auto& app = AppDelegate::instance();
    ASSERT_TRUE(app.applicationDidFinishLaunching());
    for (const Case& c : cases) {
        // Drops the events of the previous round, so that exactly one revisit can be expected for
        // each return.
        bridge.clear();
        app.applicationDidEnterBackground();
        clock.advance(c.away);
        app.applicationWillEnterForeground();
        auto found = revisits();
        ASSERT_EQ(found.size(), 1u) << c.away;
        EXPECT_EQ(std::get<std::string>(found[0].args[2]), c.action);
        EXPECT_EQ(std::get<int32_t>(found[0].args[4]), c.days);
    }
}

TEST_F(AppDelegateTest, BackgroundDuringAnUpdateWritesNoFile)
{
    // Going to the background from inside the screen refresh puts the call in the middle of a
    // running update, a moment the test could not reach from outside.
    struct Leaving : BaseScene {
        void reloadTableView() override { AppDelegate::instance().applicationDidEnterBackground(); }
    };
    LmSenario& story = startStory();
    RefPtr<Leaving> screenLayer(new Leaving);
    screenLayer->init();
    auto scene = Scene::create();
    scene->setTag(37);
    screenLayer->setTag(37);
    scene->addChild(screenLayer);
    show(scene);
    ASSERT_EQ(svdFiles(), 0u);
    // Forgets what was recorded while the screen was being shown, so a skip event found later
    // comes from the update below.
    bridge.clear();
    // Something to deliver, so the update refreshes the screen while it is still running.
    story.addFriend("Tutorial");
    // Moves the clock on an hour before the update is requested and then run by hand.
    clock.advance(3600);
    story.updateRequestAll();
    story.updateScenario();
    bool skipped = false;
    for (const auto& call : bridge.callsTo(kEvent))
        skipped = skipped || std::get<std::string>(call.args[1]) == "SKIP_BACKGROUND_SAVE";
    EXPECT_TRUE(skipped);
    EXPECT_EQ(svdFiles(), 0u);

    // Outside an update the background saves.
    AppDelegate::instance().applicationWillEnterForeground();
    // Called from the test body, with no update running, so this time the save goes through. The
    // count was 0 just before, which ties the files to this call.
    AppDelegate::instance().applicationDidEnterBackground();
    EXPECT_GT(svdFiles(), 0u);
}

TEST_F(AppDelegateTest, NotificationTappedDuringStartUpChangesNothingLaterOnesAreFiled)
{
    LmSenario& story = startStory();
    ASSERT_TRUE(AppDelegate::instance().applicationDidFinishLaunching());
    // The start-up scene is still the current one, so both launch entry points must leave the
    // story without a request. The same kind of tap is filed once a story screen is up.
    Java_zavo_vynapp_lumora_ndkNotificationLaunch("june");
    Java_zavo_vynapp_lumora_ndkNotificationLaunchNoWait("june");
    EXPECT_FALSE(story.isUpdateRequested()) << "nothing reaches the story while start-up runs";
    show(NewsScene::scene());
    Java_zavo_vynapp_LocalNotificationReceiver_nativeReceiveLocalNotification("sal");
    EXPECT_TRUE(story.isUpdateRequested());
    // The avatar named in the notification is carried into the request, so the update knows whom
    // it concerns.
    EXPECT_EQ(story.updateRequest().requestAvatar, "sal");
}

TEST_F(AppDelegateTest, EntryPointsFollowTheNamingRule)
{
    EXPECT_EQ(NativeEntryPoints::exportedName("zavo/vynapp/lumora", "ndkSelectDialog"), "Java_zavo_vynapp_lumora_ndkSelectDialog");
    EXPECT_EQ(NativeEntryPoints::exportedName("zavo/vynapp/LocalNotificationReceiver", "nativeReceiveLocalNotification"),
        "Java_zavo_vynapp_LocalNotificationReceiver_nativeReceiveLocalNotification");
    // Slashes turn into underscores, so JNI writes an underscore that belongs to a name as "_1" to
    // keep the two apart.
    EXPECT_EQ(NativeEntryPoints::exportedName("zavo/smart_beat/X", "go"), "Java_zavo_smart_1beat_X_go");
}

} // namespace
} // namespace qh::test
