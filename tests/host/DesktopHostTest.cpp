/*
 * Exercises the desktop's answers to the game's platform calls, going through DeviceAccess as the
 * game does and then looking at what was left behind: return values, the host log, the folders
 * made, the record in opened.txt and the dialog on screen. The tests share the fixture's options,
 * temporary folder, screen and list of in-play adverts. Options are set before install(), and a
 * test that changes one installs again. Results that reach the game on its main thread are checked
 * after frames(), and those of a launched opener after waitForChildren().
 */
#include "HostFixture.h"

#include "app/BridgeFixture.h"
#include "app/ZAVOSmartBeatManager.h"
#include "host/DialogQueue.h"
#include "host/HostDialog.h"
#include "host/HostDevice.h"
#include "host/HostLog.h"
#include "host/UrlLauncher.h"
#include "platform/storage/LogCapture.h"

#include "BuildConfig.h"

#include <fcntl.h>
#include <filesystem>
#include <regex>
#include <unistd.h>

namespace qh {
namespace {

namespace fs = std::filesystem;
using test::HostTest;

// A file that cannot be opened reads as an empty string, so comparing with "" alone does not prove
// that the file exists.
std::string readFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

TEST_F(HostTest, RegistersEveryMethodTheBridgeResolvesAndNothingWithoutAPlatform)
{
    install();
    for (const test::PlatformMethod& m : test::bridgeMethods())
        EXPECT_TRUE(MethodTable::instance().resolve(DeviceAccess::kBridgeClass, m.name, m.signature)) << m.name << m.signature;
    // The one extra method is initSmartBeat, registered under the crash report class and not the
    // bridge class, so the loop above does not cover it.
    EXPECT_EQ(DesktopHost::instance()->registeredMethods().size(), test::bridgeMethods().size() + 1);
    ZAVOSmartBeatManager::getInstance().initSmartBeat("key");
    EXPECT_NE(readFile(m_dir.file(HostLog::kFileName)).find("crash reporting started"), std::string::npos);

    // Without a platform: nothing answers, every operation takes its default, launch adds nothing.
    options.platform = HostOptions::Platform::None;
    // Installing over the first host must also take its methods away: the same names that resolved
    // above have to fail now.
    install();
    for (const test::PlatformMethod& m : test::bridgeMethods())
        EXPECT_FALSE(MethodTable::instance().resolve(DeviceAccess::kBridgeClass, m.name, m.signature)) << m.name;
    EXPECT_FALSE(MethodTable::instance().resolve(DesktopHost::kCrashReportClass, "initSmartBeat", "(Ljava/lang/String;)V"));
    EXPECT_EQ(DeviceAccess::getUUID(), "");
    EXPECT_EQ(DeviceAccess::downloadWritablePath(), std::nullopt);
    EXPECT_FALSE(DeviceAccess::hasAnyTalkVideo());
    DeviceAccess::showDialogOK("nobody answers", 3);
    DesktopHost::instance()->onLaunch();
    // Alerts and adverts arrive through the frame loop, so the empty lists below mean something
    // only after frames have run.
    frames(2);
    EXPECT_TRUE(screen->alerts.empty());
    EXPECT_TRUE(inPlay.empty());
}

TEST_F(HostTest, DeviceOperationsAnswerAsTheDesktop)
{
    VirtualClock clock(1700000000);
    ScopedClock scoped(clock);
    install();
    std::string uuid = DeviceAccess::getUUID();
    // A random (version 4) UUID in lower case: the third group starts with 4 and the fourth with
    // 8, 9, a or b.
    EXPECT_TRUE(std::regex_match(uuid, std::regex("[0-9a-f]{8}-[0-9a-f]{4}-4[0-9a-f]{3}-[89ab][0-9a-f]{3}-[0-9a-f]{12}"))) << uuid;
    SettingsStore::instance().reload();
    install();
    EXPECT_EQ(DeviceAccess::getUUID(), uuid); // kept across a restart

    EXPECT_EQ(DeviceAccess::getUnixEpoch(), 1700000000);
    clock.advance(5);
    EXPECT_EQ(DeviceAccess::getUnixEpoch(), 1700000005);
    EXPECT_EQ(DeviceAccess::getGameVersion(), build::kGameVersion);
    // Blanks outside ASCII are trimmed at both ends along with tabs and newlines, while the next
    // check keeps the two spaces inside the text.
    EXPECT_EQ(DeviceAccess::trim("\xE3\x80\x80 lantern\xC2\xA0\t\n"), "lantern");
    EXPECT_EQ(DeviceAccess::trim(" a  b "), "a  b");
    EXPECT_EQ(DeviceAccess::trim(" \t "), "");
    // Seven characters of three bytes each come back as seven plain lower-case letters, so both
    // width and case are folded.
    EXPECT_EQ(DeviceAccess::convertWord("\xEF\xBC\xAC\xEF\xBC\xA1\xEF\xBC\xAE\xEF\xBC\xB4\xEF\xBC\xA5\xEF\xBC\xB2\xEF\xBC\xAE"), "lantern");
    EXPECT_TRUE(DeviceAccess::checkConnect());

    const std::string downloads = m_dir.path() + "/download";
    EXPECT_EQ(DeviceAccess::downloadWritablePath(), downloads);
    EXPECT_TRUE(fs::is_directory(downloads));
    DeviceAccess::mkdirs(downloads + "/banner/season");
    EXPECT_TRUE(fs::is_directory(downloads + "/banner/season"));
    test::LogCapture log;
    // The process id keeps test runs at the same time from seeing each other's folder.
    const std::string outside = fs::temp_directory_path() / ("qh-host-outside-" + std::to_string(::getpid()));
    DeviceAccess::mkdirs(outside);
    // This path begins with the download folder as text, but its two steps up lead to the parent
    // of the test's folder. A check of the prefix alone would let it through.
    DeviceAccess::mkdirs(downloads + "/../../escaped");
    EXPECT_FALSE(fs::exists(outside));
    EXPECT_FALSE(fs::exists(fs::path(m_dir.path()).parent_path() / "escaped"));
    // One line for each of the two refused folders; the permitted one was made before the capture
    // began.
    EXPECT_EQ(log.lines().size(), 2u);

    options.network = HostOptions::Network::Offline;
    install();
    EXPECT_FALSE(DeviceAccess::checkConnect());
}

TEST_F(HostTest, PageViewsEventsAndAdvertsGoToTheHostLogOnly)
{
    VirtualClock clock(1700000000);
    ScopedClock scoped(clock);
    install();
    DeviceAccess::sendShowPage("/wall");
    DeviceAccess::sendEvent("/personal", "SKIP_BACKGROUND_SAVE", "", "", 0);
    DeviceAccess::showAd(0);
    DeviceAccess::showAd(1);
    // The whole file is compared, so an extra, missing or reordered line fails too. The clock
    // stands still, which gives all four lines the same stamp.
    EXPECT_EQ(readFile(m_dir.file(HostLog::kFileName)),
        "1700000000 page /wall\n"
        "1700000000 event page=\"/personal\" category=\"SKIP_BACKGROUND_SAVE\" action=\"\" label=\"\" value=0\n"
        "1700000000 advert interstitial\n"
        "1700000000 advert more apps\n");
}

TEST_F(HostTest, LaunchPushesTheSampleInPlayAdvertsAndAClickOpensTheirAddress)
{
    install().onLaunch();
    EXPECT_TRUE(inPlay.empty()); // queued for the main thread
    frames(1);
    ASSERT_EQ(inPlay.size(), 3u);
    // An advert's entries are the picture's bytes, the caption and the id as text, in that order.
    EXPECT_EQ(inPlay[0][1], "Lantern Lane: light the way home, one puzzle at a time");
    EXPECT_EQ(inPlay[0][2], "101");
    EXPECT_EQ(inPlay[0][0], readFile(std::string(QH_SOURCE_ROOT) + "/content/host/inplay/lantern_lane.png"));
    EXPECT_EQ(inPlay[0][0].substr(1, 3), "PNG");

    DeviceAccess::showInPlay(101);
    DeviceAccess::clickInPlay(101);
    // An id with no advert is still logged as a click but opens nothing: opened.txt holds the
    // address of 101 alone.
    DeviceAccess::clickInPlay(999);
    DesktopHost::instance()->launcher().waitForChildren();
    EXPECT_EQ(readFile(m_dir.file("opened.txt")), "1\nhttps://quietholm.example/adverts/lantern-lane\n");
    std::string hostLog = readFile(m_dir.file(HostLog::kFileName));
    EXPECT_NE(hostLog.find("in-play shown 101"), std::string::npos);
    EXPECT_NE(hostLog.find("in-play clicked 999"), std::string::npos);
}

TEST_F(HostTest, LaunchUrlOpensOnlyWebAddressesAsOneArgumentWithoutAShell)
{
    install();
    const std::string tricky = "https://a.example/x?q=$(touch%20pwned)&b=`id`;echo'";
    test::LogCapture log;
    // Each of the seven is refused with one log line: other schemes, a leading dash that an opener
    // could take for an option, a space, a missing host, and a newline at the end.
    for (const char* url : { "javascript:alert(1)", "file:///etc/passwd", "-https://a.example", "https://a.example/x y", "http://",
             "https:///path", "https://a.example/\n" })
        DeviceAccess::launchUrl(url);
    EXPECT_EQ(log.lines().size(), 7u);
    DeviceAccess::launchUrl(tricky);
    DesktopHost::instance()->launcher().waitForChildren(); // one writer of the record at a time
    // The scheme is accepted in capitals, and the address is handed on with its case unchanged.
    DeviceAccess::launchUrl("HTTP://A.EXAMPLE/");
    DesktopHost::instance()->launcher().waitForChildren();
    EXPECT_EQ(readFile(m_dir.file("opened.txt")), "1\n" + tricky + "\n1\nHTTP://A.EXAMPLE/\n");
    EXPECT_FALSE(fs::exists("pwned"));
    EXPECT_FALSE(fs::exists(m_dir.file("pwned")));

    options.urlOpener = m_dir.file("no-such-opener");
    install();
    // Drops the lines of the refused addresses, so that the count below is of the failed start
    // alone.
    log.clear();
    EXPECT_EQ(DesktopHost::instance()->launcher().launch("https://a.example"), UrlLauncher::Outcome::Failed);
    EXPECT_EQ(log.lines().size(), 1u);
}

// Without a browser the opener fails loudly: its output stays out of the game's terminal, and
// the player is told in the game.
TEST_F(HostTest, AnAddressNoBrowserCouldOpenIsReportedInTheGameNotOnTheTerminal)
{
    // Writes to both output streams before failing, so a leak of either one would show in
    // terminal.txt.
    m_dir.write("failing.sh", "#!/bin/sh\nfor i in 1 2 3; do echo 'xdg-open: no method available' >&2; done\necho noise\nexit 3\n");
    std::filesystem::permissions(m_dir.file("failing.sh"), std::filesystem::perms::owner_all);
    struct {
        std::string opener;
        const char* why;
    } cases[] = { { m_dir.file("failing.sh"), "an opener that fails" }, { m_dir.file("no-such-opener"), "no opener at all" } };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.why);
        options.urlOpener = c.opener;
        install();
        // The game's own standard output and error, caught in a file while the opener runs.
        fflush(stdout);
        // Text still buffered from before would otherwise be written into terminal.txt after the
        // switch.
        fflush(stderr);
        const int savedOut = ::dup(1), savedErr = ::dup(2);
        const int caught = ::open(m_dir.file("terminal.txt").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        ::dup2(caught, 1);
        ::dup2(caught, 2);
        test::LogCapture log;
        DeviceAccess::launchUrl("https://writers.example/join");
        DesktopHost::instance()->launcher().waitForChildren();
        frames(1);
        // Flushed while the file is still in place, so anything the game printed meanwhile is
        // caught there and does not slip out to the restored terminal.
        fflush(stdout);
        fflush(stderr);
        ::dup2(savedOut, 1);
        ::dup2(savedErr, 2);
        ::close(savedOut);
        ::close(savedErr);
        ::close(caught);
        EXPECT_EQ(readFile(m_dir.file("terminal.txt")), "");
        ASSERT_TRUE(DesktopHost::instance()->dialogs().current());
        EXPECT_EQ(DesktopHost::instance()->dialogs().current()->texts().front(),
            "No web browser could open this address:\n\nhttps://writers.example/join");
        tap(320, 385);
        EXPECT_EQ(screen->alerts.back(), (std::pair<int, int> { 100100, 1 }));
        EXPECT_FALSE(log.lines().empty());
    }
}

} // namespace
} // namespace qh
