/*
 * Drives the desktop host's dialogs, reward video and notification banners through the
 * DeviceAccess calls, then checks what comes back to a probe screen. A test sets `options`, calls
 * install(), makes its requests and steps the host with frames(), seconds() and tap(). Answers
 * collect in `screen` (alerts, rewards, touches that got through) and in `launched`, the scenarios
 * opened from notifications. Tests that depend on due times also install a VirtualClock: advancing
 * it makes an entry due, and the seconds() after it gives the host the frames to react.
 * Uninstalling and installing again stands for a restart, with the schedule file carrying entries
 * across.
 */
#include "HostFixture.h"

#include "foundation/UiText.h"
#include "host/DialogQueue.h"
#include "host/HostNotifications.h"
#include "host/NotificationBanner.h"
#include "host/RewardVideoLayer.h"
#include "platform/core/Random.h"
#include "platform/storage/LogCapture.h"

namespace qh {
namespace {

using test::HostTest;
using Alerts = std::vector<std::pair<int, int>>;

// The documented centres of the buttons, in design points with the origin at the bottom left.
constexpr Vec2 kOk(320, 385), kNo(190, 385), kYes(450, 385);
// A point on the shown banner, for taps and as the start of a swipe; y grows upwards, so adding 40
// to it moves towards the top edge.
constexpr Vec2 kBanner(320, 885);

TEST_F(HostTest, DialogsAnswerWithTheirTagsOneAtATimeAndSwallowTouchesBelowThem)
{
    install();
    DeviceAccess::showDialogOK("Saved", 7);
    DeviceAccess::showDialogYesNo("Rate this app?", 18);
    DeviceAccess::showDialogYesNo("Reset everything?", 21);
    frames(1);
    DialogQueue& dialogs = DesktopHost::instance()->dialogs();
    ASSERT_TRUE(dialogs.current());
    EXPECT_EQ(dialogs.current()->texts(), (std::vector<std::string> { "Saved", "OK" }));
    // Three dialogs were asked for and the first is on display, so the count of waiting ones
    // leaves out the current one.
    EXPECT_EQ(dialogs.waitingCount(), 2u);

    tap(kNo.x, kNo.y); // no button there on a one-button dialog
    tap(320, 100); // outside the box
    EXPECT_TRUE(screen->alerts.empty());
    EXPECT_EQ(screen->touches, 0);
    tap(kOk.x, kOk.y);
    // An alert is the tag given by the caller and the button: 1 for OK or Yes, 0 for No.
    EXPECT_EQ(screen->alerts, (Alerts { { 7, 1 } }));

    // The next one waits through a scene change and answers the screen then on display.
    ASSERT_TRUE(dialogs.current());
    EXPECT_EQ(dialogs.current()->texts().front(), "Rate this app?");
    // Holding a reference keeps the old screen readable after showProbeScreen() puts a new one in
    // `screen`.
    RefPtr<test::ProbeScreen> first = screen;
    showProbeScreen();
    // The No tap closes dialog 18 and brings up 21 in the same place, so the Yes tap right after
    // it answers 21.
    tap(kNo.x, kNo.y);
    tap(kYes.x, kYes.y);
    EXPECT_EQ(screen->alerts, (Alerts { { 18, 0 }, { 21, 1 } }));
    // The old screen still has just its { 7, 1 }: both later answers went to the new one.
    EXPECT_EQ(first->alerts.size(), 1u);

    EXPECT_FALSE(dialogs.current());
    tap(320, 100);
    EXPECT_EQ(screen->touches, 1); // with no dialog up the screen has its touches back
}

TEST_F(HostTest, ARewardedVideoCountsDownInGameTimeThenReportsItsEnd)
{
    options.videoSeconds = 3;
    install();
    EXPECT_TRUE(DeviceAccess::hasAnyTalkVideo());
    SequenceRandom random({ 1 }); // the second provider: Vungle
    // The fixed draw is a local object held by pointer, so it is taken out again as soon as the
    // provider has been picked.
    Random::install(&random);
    DeviceAccess::playAnyTalkVideo();
    Random::install(nullptr);
    RewardVideoLayer* video = DesktopHost::instance()->video();
    ASSERT_TRUE(video);
    DeviceAccess::showRewardVideo("TalkVideo"); // one at a time
    seconds(1.0f);
    EXPECT_EQ(video->secondsLeft(), 2);
    tap(320, 480);
    EXPECT_EQ(screen->touches, 0);
    // 1.0 + 1.9 = 2.9 seconds, just short of the 3 set above, so no reward yet; the next 0.2 makes
    // 3.1 and ends the video.
    seconds(1.9f);
    EXPECT_EQ(screen->rewards, 0);
    seconds(0.2f);
    EXPECT_FALSE(DesktopHost::instance()->video());
    EXPECT_EQ(screen->rewards, 1);
    // If the second request had been queued behind the first, its reward would turn up in this
    // stretch.
    seconds(5);
    EXPECT_EQ(screen->rewards, 1);

    // With no videos on offer both ways of starting one do nothing, and the reward count stays at
    // the 1 from the first half.
    options.videos = HostOptions::Videos::None;
    install();
    EXPECT_FALSE(DeviceAccess::hasAnyTalkVideo());
    DeviceAccess::playAnyTalkVideo();
    DeviceAccess::showRewardVideo("TalkVideo");
    EXPECT_FALSE(DesktopHost::instance()->video());
    seconds(5);
    EXPECT_EQ(screen->rewards, 1);
}

TEST_F(HostTest, NotificationsSurviveARestartAndShowAsBannersWhenTheyFallDue)
{
    VirtualClock clock(1000000);
    // Declared after the clock it points the host at, so it is destroyed first and the clock
    // outlives its use.
    ScopedClock scoped(clock);
    options.bannerSeconds = 5;
    install().onLaunch();
    // The arguments are the scenario, the name for the text, the delay in seconds and the index
    // that identifies the entry.
    DeviceAccess::notification("mara", "Mara", 90, 3);
    DeviceAccess::notification("ove", "", 30, 4);
    DeviceAccess::notification("ove", "", 40, 4); // the same character again replaces it
    DesktopHost::uninstall();

    install().onLaunch();
    const auto& entries = DesktopHost::instance()->notifications().scheduleFile().entries();
    // Three calls leave two entries, and the one for ove has the second delay: 1000000 + 40, not +
    // 30.
    ASSERT_EQ(entries.size(), 2u);
    EXPECT_EQ(entries[0].text, "Mara has sent you a new Message!");
    EXPECT_EQ(entries[1].due, 1000040);
    seconds(1);
    EXPECT_FALSE(DesktopHost::instance()->notifications().banner());

    // At 1000040 the entry for ove is due while mara's, at 1000090, still waits. With an empty
    // name the text falls back to the general one.
    clock.advance(40);
    seconds(1);
    NotificationBanner* banner = DesktopHost::instance()->notifications().banner();
    ASSERT_TRUE(banner);
    EXPECT_EQ(banner->text(), "You've got a message");
    // Shown, it is gone from the file too: a restart does not deliver it again.
    EXPECT_EQ(m_dir.read(NotificationSchedule::kFileName).find("\"ove\""), std::string::npos);
    tap(320, 480); // the banner is not modal
    EXPECT_EQ(screen->touches, 1);
    // A tap on the banner reports its scenario and closes it.
    tap(kBanner.x, kBanner.y);
    EXPECT_EQ(launched, (std::vector<std::string> { "ove" }));
    EXPECT_FALSE(DesktopHost::instance()->notifications().banner());

    // Left alone, a banner goes away and reports nothing.
    clock.advance(50);
    // The clock now stands at 1000090, the moment mara's entry falls due.
    seconds(1);
    ASSERT_TRUE(DesktopHost::instance()->notifications().banner());
    seconds(5);
    EXPECT_FALSE(DesktopHost::instance()->notifications().banner());
    EXPECT_EQ(launched.size(), 1u);
    EXPECT_TRUE(DesktopHost::instance()->notifications().scheduleFile().entries().empty());

    // Swiped away, it frees what it covered at once and opens nothing.
    DeviceAccess::notification("june", "June", 10, 6);
    clock.advance(10);
    seconds(1);
    ASSERT_TRUE(DesktopHost::instance()->notifications().banner());
    // No frame runs between the end of the swipe and the check, so the touch handling itself has
    // to take the banner down.
    Director::instance().touchBegan(kBanner);
    Director::instance().touchMoved(kBanner + Vec2(0, 40));
    Director::instance().touchEnded(kBanner + Vec2(0, 40));
    EXPECT_FALSE(DesktopHost::instance()->notifications().banner());
    EXPECT_EQ(launched.size(), 1u);

    DesktopHost::uninstall();
    install().onLaunch();
    // Overdue entries are handed over in the first frame after onLaunch(), so an entry left in the
    // file would show up in `launched` here.
    frames(1);
    seconds(1);
    EXPECT_EQ(launched.size(), 1u) << "nothing shown comes back after a restart";
    EXPECT_FALSE(DesktopHost::instance()->notifications().banner());
}

TEST_F(HostTest, ABurstShowsAsOneBannerThatSaysWhatCameAndAResetTakesItAway)
{
    VirtualClock clock(1500000);
    ScopedClock scoped(clock);
    options.bannerSeconds = 5;
    install().onLaunch();
    DeviceAccess::notification("mara", "Mara", 10, 3);
    DeviceAccess::notification("ove", "Ove", 10, 4);
    // The last argument marks a wall post, which is counted apart from messages.
    DeviceAccess::notification("ilse", "Ilse", 10, 5, true);
    clock.advance(10);
    seconds(1);
    NotificationBanner* banner = DesktopHost::instance()->notifications().banner();
    ASSERT_TRUE(banner);
    EXPECT_EQ(banner->text(), "2 new messages and 1 new post");

    // One more while it shows joins it, without keeping it up longer.
    DeviceAccess::notification("june", "June", 0, 6);
    seconds(1);
    // The same banner object is expected with a new text, not a second banner over the first.
    ASSERT_EQ(DesktopHost::instance()->notifications().banner(), banner);
    EXPECT_EQ(banner->text(), "3 new messages and 1 new post");
    // Had June's message restarted the five seconds, at most 1 + 3.6 = 4.6 of them would have
    // passed and the banner would still be up.
    seconds(3.6f);
    EXPECT_FALSE(DesktopHost::instance()->notifications().banner()) << "five seconds for the whole burst";
    EXPECT_TRUE(launched.empty());

    // One flag per notification, true for a post. A single one shows its own text; several show
    // counts, with singular or plural by number and a kind that did not come left out.
    const struct {
        std::vector<bool> posts;
        const char* text;
    } cases[] = {
        { { false }, "June has sent you a new Message!" },
        { { true }, "June has a new post on the wall!" },
        { { true, true }, "2 new posts" },
        { { false, false, false }, "3 new messages" },
        { { true, false }, "1 new message and 1 new post" },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        // They are all from june but count separately because each has its own index, 10 + i; a
        // repeated index would replace the entry before it.
        for (size_t i = 0; i < c.posts.size(); ++i)
            DeviceAccess::notification("june", "June", 0, 10 + int(i), c.posts[i]);
        seconds(1);
        ASSERT_TRUE(DesktopHost::instance()->notifications().banner());
        EXPECT_EQ(DesktopHost::instance()->notifications().banner()->text(), c.text);
        // Swiped away.
        Director::instance().touchBegan(kBanner);
        // The banner has to go before the next case, or that case's notifications would join it
        // and add to its counts.
        Director::instance().touchMoved(kBanner + Vec2(0, 40));
        Director::instance().touchEnded(kBanner + Vec2(0, 40));
        frames(1);
    }

    // A tap opens the latest; a reset takes a shown banner away with the schedule.
    DeviceAccess::notification("mara", "Mara", 0, 3);
    DeviceAccess::notification("ove", "Ove", 0, 4);
    seconds(1);
    // Both fell due together, and the tap opens ove, the one given last.
    tap(kBanner.x, kBanner.y);
    EXPECT_EQ(launched, (std::vector<std::string> { "ove" }));
    DeviceAccess::notification("mara", "Mara", 0, 3);
    DeviceAccess::notification("ove", "Ove", 60, 4);
    seconds(1);
    ASSERT_TRUE(DesktopHost::instance()->notifications().banner());
    // One of the two is on display and the other is due in 60 seconds. The reset has to remove
    // both, which is why the clock then moves past the second one's time.
    DeviceAccess::resetNotifications({ 3, 4 });
    EXPECT_FALSE(DesktopHost::instance()->notifications().banner());
    clock.advance(60);
    seconds(6);
    EXPECT_FALSE(DesktopHost::instance()->notifications().banner());
    EXPECT_EQ(launched.size(), 1u);

    // Under the veils of a playing video and of the host's dialogs.
    DeviceAccess::showRewardVideo("TalkVideo");
    DeviceAccess::showDialogOK("Saved", 2);
    DeviceAccess::notification("mara", "Mara", 0, 3);
    seconds(1);
    ASSERT_TRUE(DesktopHost::instance()->video());
    ASSERT_TRUE(DesktopHost::instance()->notifications().banner());
    ASSERT_TRUE(DesktopHost::instance()->dialogs().current());
    // All three panels are up at once here. A lower z order draws underneath, so the banner cannot
    // cover the video or a dialog.
    EXPECT_LT(DesktopHost::instance()->notifications().banner()->localZOrder(), DesktopHost::instance()->video()->localZOrder());
    EXPECT_LT(DesktopHost::instance()->notifications().banner()->localZOrder(),
        DesktopHost::instance()->dialogs().current()->localZOrder());
}

// In Japanese the banner says what came in Japanese, and a translated wall post still counts as a
// post, not as a message.
TEST_F(HostTest, InJapaneseTheBannerCountsMessagesAndPostsInJapanese)
{
    const std::string content = std::string(QH_SOURCE_ROOT) + "/content/";
    FileUtils::instance().setSearchPaths({ "GameData/", "" });
    // The Japanese folder is listed ahead of the base content, and the UI texts are reloaded once
    // the layers are set.
    FileUtils::instance().setResourceLayers({ content + "lang/ja/", content });
    reloadUiTexts();
    // The layers, search paths and texts are global. A destructor puts them back even when an
    // ASSERT leaves the test early, so later tests do not run in Japanese.
    struct English {
        ~English()
        {
            FileUtils::instance().setResourceLayers({});
            FileUtils::instance().setSearchPaths({});
            reloadUiTexts();
        }
    } english;
    VirtualClock clock(1500000);
    ScopedClock scoped(clock);
    install().onLaunch();
    // As in English, messages come before posts whatever the order of arrival: one post followed
    // by two messages reads as 2 messages, then 1 post.
    const struct {
        std::vector<bool> posts;
        const char* text;
    } cases[] = {
        { { false }, "ジューンさんから新着メッセージ！" },
        { { true }, "ジューンさんがウォールに投稿しました！" },
        { { true, true }, "新しい投稿2件" },
        { { false, false, false }, "新着メッセージ3件" },
        { { true, false, false }, "新着メッセージ2件、新しい投稿1件" },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        for (size_t i = 0; i < c.posts.size(); ++i)
            DeviceAccess::notification("june", "ジューン", 0, 10 + int(i), c.posts[i]);
        seconds(1);
        ASSERT_TRUE(DesktopHost::instance()->notifications().banner());
        EXPECT_EQ(DesktopHost::instance()->notifications().banner()->text(), c.text);
        Director::instance().touchBegan(kBanner);
        Director::instance().touchMoved(kBanner + Vec2(0, 40));
        Director::instance().touchEnded(kBanner + Vec2(0, 40));
        frames(1);
    }
    // The schedule file outlives a change of language: an English post is still a post.
    EXPECT_TRUE(HostNotifications::isPost("June has a new post on the wall!"));
    // The kind is judged from the text alone, so both languages have to be recognised whichever
    // one is loaded.
    EXPECT_FALSE(HostNotifications::isPost("ジューンさんから新着メッセージ！"));
}

TEST_F(HostTest, ANotificationDueWhileTheGameWasClosedIsDeliveredAtLaunch)
{
    VirtualClock clock(2000000);
    ScopedClock scoped(clock);
    install().onLaunch();
    DeviceAccess::notification("mara", "Mara", 60, 3);
    DeviceAccess::notification("ove", "Ove", 3600, 4);
    DeviceAccess::notification("ilse", "Ilse", 30, 5);
    DeviceAccess::resetNotifications({ 4 }); // cancels everything, then each character by its index
    DeviceAccess::notification("mara", "Mara", 60, 3);
    DeviceAccess::notification("ilse", "Ilse", 30, 5);
    DeviceAccess::notification("ove", "Ove", 3600, 4);
    // Takes out a single entry by its index. Ove's would not be due until 2003600, so the empty
    // schedule at the end shows that it was cancelled and not delivered.
    DesktopHost::instance()->notifications().cancel(4);
    DesktopHost::uninstall();

    // At 2000120 both remaining entries are overdue: ilse since 2000030 and mara since 2000060.
    clock.advance(120);
    install();
    seconds(2); // before onLaunch nothing is taken
    EXPECT_TRUE(launched.empty());
    DesktopHost::instance()->onLaunch();
    EXPECT_TRUE(launched.empty()); // queued for the main thread
    frames(1);
    // Delivery follows the due times, not the order of the calls: mara was scheduled first but
    // ilse was due earlier.
    EXPECT_EQ(launched, (std::vector<std::string> { "ilse", "mara" }));
    seconds(2);
    // What was handed over at launch is not shown as a banner as well.
    EXPECT_FALSE(DesktopHost::instance()->notifications().banner());
    EXPECT_TRUE(DesktopHost::instance()->notifications().scheduleFile().entries().empty());
}

TEST_F(HostTest, ABrokenScheduleFileIsReadAsNoNotifications)
{
    // Three ways to be broken: text that is not JSON, an object where a list is expected, and a
    // list whose entry has a string for its index.
    for (const char* text : { "{not json", "{\"index\": 1}", "[{\"index\": \"x\", \"due\": 1, \"scenario\": \"a\", \"text\": \"b\"}]" }) {
        m_dir.write(NotificationSchedule::kFileName, text);
        test::LogCapture log;
        install().onLaunch();
        frames(1);
        EXPECT_TRUE(DesktopHost::instance()->notifications().scheduleFile().entries().empty()) << text;
        // A fresh capture in each round means exactly one log line per broken file.
        EXPECT_EQ(log.lines().size(), 1u) << text;
        EXPECT_TRUE(launched.empty());
    }
    // After a broken file the schedule still takes and shows new notifications.
    DeviceAccess::notification("mara", "Mara", 0, 3);
    seconds(1);
    EXPECT_TRUE(DesktopHost::instance()->notifications().banner());
}

TEST_F(HostTest, PanelsComeBackAfterADirectorResetTookTheOverlayAway)
{
    VirtualClock clock(3000000);
    ScopedClock scoped(clock);
    install().onLaunch();
    DeviceAccess::showDialogOK("lost with the overlay", 1);
    DeviceAccess::showRewardVideo("TalkVideo");
    frames(1);
    // The reset takes the scene and the overlay with the open dialog and video, so a backend and a
    // probe screen have to be set up again before anything can be shown.
    Director::instance().reset();
    ASSERT_TRUE(Director::instance().setBackend(std::make_unique<HeadlessBackend>()));
    showProbeScreen();

    DeviceAccess::showDialogOK("Saved", 2);
    frames(1);
    tap(kOk.x, kOk.y);
    // If the lost dialog still held the front of the queue, this tap would not answer tag 2.
    EXPECT_EQ(screen->alerts, (Alerts { { 2, 1 } }));
    // The video lost in the reset must not count as still playing, since one video at a time is
    // the rule.
    DeviceAccess::showRewardVideo("TalkVideo");
    EXPECT_TRUE(DesktopHost::instance()->video());
    DeviceAccess::notification("mara", "Mara", 10, 3);
    clock.advance(10);
    seconds(1);
    EXPECT_TRUE(DesktopHost::instance()->notifications().banner());
}

} // namespace
} // namespace qh
