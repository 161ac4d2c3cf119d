// A first start of the real game as a player makes it: the disclaimer, the nickname, the chat.

#include "support/ClosedPort.h"
#include "support/RunCommand.h"
#include "tools/content-server/ServerProcess.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <regex>
#include <sstream>
#include <gtest/gtest.h>

namespace qh::test {
namespace {

namespace fs = std::filesystem;

// The chain from the start-up screen to the first screen takes 5.2 s of game time.
const std::string kPastStartUp = "wait 5.5\n";

class GameStartupTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // mkdtemp writes the chosen name over the X characters, so the pattern has to be a
        // writable array.
        char pattern[] = "/tmp/qh-game-XXXXXX";
        root = ::mkdtemp(pattern);
        fs::create_directories(root + "/data");
    }
    void TearDown() override { fs::remove_all(root); }

    // Plays script with the game's own content; its log (standard error) is part of the lines.
    CommandRun play(const std::string& server, const std::string& script, const std::string& name)
    {
        std::string path = root + "/" + name + ".txt";
        // The temporary stream closes at the end of this statement, so the script is completely
        // written before the game opens it.
        std::ofstream(path) << script;
        // The fixed time zone and start time keep the story clock independent of the machine and
        // the day. The single quotes keep the shell from splitting paths.
        return runCommand("TZ=UTC '" + std::string(QH_GAME_PATH) + "' --headless --now 1700000000 --data '" + root
            + "/data' --server '" + server + "' --script '" + path + "' 2>&1");
    }
    static bool has(const CommandRun& run, const std::string& text)
    {
        // Matches anywhere within a single line, so text that runs over two lines is not found.
        return std::any_of(run.lines.begin(), run.lines.end(), [&](const std::string& line) { return line.find(text) != std::string::npos; });
    }
    static std::string transcript(const CommandRun& run)
    {
        std::string text;
        for (const auto& line : run.lines)
            text += line + "\n";
        return text;
    }

    static std::string fileText(const std::string& path)
    {
        std::ifstream in(path, std::ios::binary);
        std::stringstream text;
        text << in.rdbuf();
        return text.str();
    }

    std::string root;
};

TEST_F(GameStartupTest, AFirstStartGoesFromTheDisclaimerThroughTheNicknameToTheTutorialChat)
{
    // Port 0 lets the system pick a free port, which is read back for the url. The server is local
    // to the test, so it outlives both runs and is gone before TearDown removes the folder holding
    // its log.
    ServerProcess server({ "--port", "0", "--root", std::string(QH_SOURCE_ROOT) + "/content/server" }, root + "/server.log");
    ASSERT_GT(server.port(), 0);
    const std::string url = "http://127.0.0.1:" + std::to_string(server.port());

    // The wait after each tap or key gives the next screen time to appear before the script checks
    // it.
    CommandRun first = play(url,
        kPastStartUp + "expect screen other\n"
                       "expect text This application simulates a social networking website.\n"
                       "tap 320 480\n"
                       "wait 0.5\n"
                       "expect text Please enter a nickname\n"
                       "tap 320 254\n"
                       "wait 0.3\n"
                       "type Mika\n"
                       "key return\n"
                       "wait 0.5\n"
                       "expect screen chat\n"
                       "quit\n",
        "first");
    EXPECT_EQ(first.status, 0) << transcript(first);
    // This is the message the offline test expects, so its absence tells the two starts apart.
    EXPECT_FALSE(has(first, "no start file")) << transcript(first);
    EXPECT_TRUE(fs::exists(root + "/data/profile.svd"));

    // The nickname was saved: the next start opens the tutorial chat without asking again.
    CommandRun second = play(url, kPastStartUp + "expect screen chat\nexpect no-text Please enter a nickname\nquit\n", "second");
    EXPECT_EQ(second.status, 0) << transcript(second);
}

TEST_F(GameStartupTest, WithTheContentServerDownTheStartStillReachesTheDisclaimer)
{
    const std::string url = "http://127.0.0.1:" + std::to_string(closedPort());
    // The two waits fall on either side of the 5.2 s chain: at 5.0 s the disclaimer must not show
    // yet, at 5.5 s it must.
    CommandRun run = play(url,
        "wait 5.0\nexpect screen other\nexpect no-text This application simulates\n" // still the start-up screen
        "wait 0.5\nexpect text This application simulates\nquit\n",
        "offline");
    EXPECT_EQ(run.status, 0) << transcript(run);
    EXPECT_TRUE(has(run, "InitScene: no start file")) << transcript(run);
}

// A quit or a minimise while the start-up screen still runs must leave a broken save as it was,
// so the next start finds it broken, resets it and tells the player.
TEST_F(GameStartupTest, LeavingDuringTheStartUpKeepsABrokenSaveForTheNextStart)
{
    const std::string url = "http://127.0.0.1:" + std::to_string(closedPort());
    const std::string broken = "not a save at all";
    for (const char* leave : { "quit\n", "background\nwait 0.5\nforeground\nquit\n" }) {
        SCOPED_TRACE(leave);
        fs::remove_all(root + "/data");
        fs::create_directories(root + "/data");
        std::ofstream(root + "/data/profile.svd", std::ios::binary) << broken;

        CommandRun early = play(url, std::string("wait 1.5\n") + leave, "early");
        EXPECT_EQ(early.status, 0) << transcript(early);
        std::ifstream in(root + "/data/profile.svd", std::ios::binary);
        EXPECT_TRUE(std::string(std::istreambuf_iterator<char>(in), {}) == broken) << "the broken profile was written over";
        EXPECT_FALSE(fs::exists(root + "/data/profile.svd.bak"));

        CommandRun next = play(url, "wait 8\nexpect text There was a problem with the save data.\nquit\n", "next");
        EXPECT_EQ(next.status, 0) << transcript(next);
        std::ifstream log(root + "/data/host.log");
        std::string hostLog(std::istreambuf_iterator<char>(log), {});
        EXPECT_NE(hostLog.find("SCENARIO_RESET"), std::string::npos) << hostLog;
    }
}

// A content folder with the story but without the interface images: the game names what is
// missing and stops with status 1 instead of crashing on the first story screen.
TEST_F(GameStartupTest, AContentFolderWithoutTheInterfaceImagesIsReportedByName)
{
    const std::string content = root + "/content";
    fs::create_directories(content + "/GameImages");
    fs::copy(std::string(QH_SOURCE_ROOT) + "/content/GameData", content + "/GameData", fs::copy_options::recursive);
    fs::copy(std::string(QH_SOURCE_ROOT) + "/content/GameImages/icon", content + "/GameImages/icon", fs::copy_options::recursive);
    const std::string script = root + "/first.txt";
    std::ofstream(script) << kPastStartUp << "tap 320 480\nwait 0.5\ntap 320 254\nwait 0.3\ntype Mika\nkey return\nwait 1\nquit\n";
    // The game's own content is what a story folder falls back on, so it is the one that lacks them.
    CommandRun run = runCommand("TZ=UTC QUIETHOLM_CONTENT='" + content + "' '" + std::string(QH_GAME_PATH)
        + "' --headless --now 1700000000 --data '" + root + "/data' --server 'http://127.0.0.1:" + std::to_string(closedPort())
        + "' --script '" + script + "' 2>&1");
    EXPECT_EQ(run.status, 1) << transcript(run);
    EXPECT_TRUE(has(run, "lacks the interface images parts1.png, parts2.png")) << transcript(run);
    EXPECT_FALSE(fs::exists(root + "/data/profile.svd"));
}

// With no phone side there is no device id: the game makes one, keeps it in the settings and
// sends it with the analytics, so only the first start counts as a first start.
TEST_F(GameStartupTest, WithoutADeviceIdFromThePhoneSideTheGameMakesOneAndKeepsIt)
{
    const std::string command = "TZ=UTC '" + std::string(QH_GAME_PATH) + "' --headless --no-platform --now 1700000000 --run-for 1 --data '"
        + root + "/data' --server 'http://127.0.0.1:" + std::to_string(closedPort()) + "' 2>&1";
    std::string ids[2];
    for (std::string& id : ids) {
        CommandRun run = runCommand(command);
        ASSERT_EQ(run.status, 0) << transcript(run);
        std::smatch found;
        const std::string settings = fileText(root + "/data/settings.json");
        ASSERT_TRUE(std::regex_search(settings, found, std::regex("\"UUID\": \"([^\"]*)\""))) << settings;
        id = found[1];
    }
    EXPECT_TRUE(std::regex_match(ids[0], std::regex("[0-9a-f]{8}-[0-9a-f]{4}-4[0-9a-f]{3}-[89ab][0-9a-f]{3}-[0-9a-f]{12}"))) << ids[0];
    EXPECT_EQ(ids[1], ids[0]);
    std::string batches;
    for (const auto& file : fs::directory_iterator(root + "/data")) {
        if (file.path().filename().string().starts_with("zavo_kpi_tempfile_"))
            batches += fileText(file.path().string());
    }
    size_t makes = 0;
    for (size_t at = batches.find("\"Make\""); at != std::string::npos; at = batches.find("\"Make\"", at + 1))
        ++makes;
    EXPECT_EQ(makes, 1u) << batches;
    EXPECT_EQ(batches.find("\"uuid\":\"\""), std::string::npos) << batches;
}

// Offline, either social login button is answered with a notice; its OK takes the waiting
// overlay away and the player can still type a nickname.
TEST_F(GameStartupTest, OfflineASocialLoginSaysSoAndLeavesTheNicknameScreenUsable)
{
    for (const char* button : { "tap 320 515\n", "tap 320 615\n" }) { // Twitter, Facebook
        SCOPED_TRACE(button);
        fs::remove_all(root + "/data");
        fs::create_directories(root + "/data");
        const std::string script = root + "/offline.txt";
        std::ofstream(script) << kPastStartUp << "tap 320 480\nwait 0.5\n" << button
                              << "wait 1.5\n"
                                 "expect text No network connection.\n"
                                 "tap 320 575\n" // the notice's OK
                                 "wait 0.3\n"
                                 "expect no-text Loading\n"
                                 "tap 320 254\nwait 0.3\ntype Mika\nkey return\nwait 0.5\n"
                                 "expect screen chat\n"
                                 "quit\n";
        CommandRun run = runCommand("TZ=UTC '" + std::string(QH_GAME_PATH) + "' --headless --offline --now 1700000000 --data '" + root
            + "/data' --server 'http://127.0.0.1:" + std::to_string(closedPort()) + "' --script '" + script + "' 2>&1");
        EXPECT_EQ(run.status, 0) << transcript(run);
    }
}

// A story told 60 times faster shows its own date and time in the corner, and a restart goes on
// from the story time the last run left (plus the real time since), not from the real clock.
TEST_F(GameStartupTest, TheStoryClockGoesOnAcrossRestartsAndShowsInTheCorner)
{
    const std::string url = "http://127.0.0.1:" + std::to_string(closedPort());
    auto playAt = [&](int64_t now, const std::string& script, const char* name) {
        const std::string path = root + "/" + name + ".txt";
        std::ofstream(path) << script;
        return runCommand("TZ=UTC '" + std::string(QH_GAME_PATH) + "' --headless --speed 60 --now " + std::to_string(now) + " --data '"
            + root + "/data' --server '" + url + "' --script '" + path + "' 2>&1");
    };
    // 1700000000 is Tuesday 14 November 2023, 22:13:20 UTC. An hour of story in a minute.
    CommandRun first = playAt(1700000000, "expect text Tue 11/14 22:13\nwait 60\nexpect text Tue 11/14 23:13\nquit\n", "first");
    EXPECT_EQ(first.status, 0) << transcript(first);
    // A minute later the story is an hour and a minute on, not back at the real 22:15.
    CommandRun second = playAt(1700000120, "expect text Tue 11/14 23:14\nquit\n", "second");
    EXPECT_EQ(second.status, 0) << transcript(second);
}

TEST_F(GameStartupTest, UntilFirstScreenQuitsAtTheFirstFrameAfterStartUp)
{
    const std::string url = "http://127.0.0.1:" + std::to_string(closedPort());
    // play() does not fit here, as it passes a script and merges the log into the output. The log
    // is dropped so that the lines can be counted exactly.
    CommandRun run = runCommand("TZ=UTC '" + std::string(QH_GAME_PATH) + "' --headless --now 1700000000 --data '" + root
        + "/data' --server '" + url + "' --until-first-screen 2>/dev/null");
    EXPECT_EQ(run.status, 0);
    // An assertion rather than an expectation, because the next check reads the first line.
    ASSERT_EQ(run.lines.size(), 1u) << transcript(run);
    // Searching backwards from position 0 can match only at the start, so this is a prefix test
    // and the figure after it may vary.
    EXPECT_EQ(run.lines[0].rfind("first screen 42, resident ", 0), 0u) << run.lines[0];
    EXPECT_TRUE(fs::exists(root + "/data/profile.svd")) << "it leaves through the background steps, which save";
}

} // namespace
} // namespace qh::test
