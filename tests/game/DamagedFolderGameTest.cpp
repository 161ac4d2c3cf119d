// The game on data folders as players' machines leave them: files of another user (a run with
// sudo), a directory or a named pipe where a file should be. It runs as a user that permissions
// apply to (support/AsPlayer.h), against no content server.

#include "GameRun.h"

#include "support/AsPlayer.h"
#include "support/ClosedPort.h"

#include <filesystem>
#include <gtest/gtest.h>
#include <sys/stat.h>

namespace qh::test {
namespace {

namespace fs = std::filesystem;

constexpr int64_t kStart = 1700000000;

bool has(const CommandRun& run, const std::string& text)
{
    return std::any_of(run.lines.begin(), run.lines.end(), [&](const std::string& line) { return line.find(text) != std::string::npos; });
}

// Another user's file, as root leaves it (readable by all or by root alone); as another user,
// the same bits for oneself.
void makeForeign(const std::string& path, bool readable)
{
    if (runningAsRoot()) {
        ASSERT_EQ(::chown(path.c_str(), 0, 0), 0) << path;
        ::chmod(path.c_str(), readable ? 0644 : 0600);
    } else {
        ::chmod(path.c_str(), readable ? 0444 : 0);
    }
}

// The device id the settings file holds, or "".
std::string deviceId(const std::string& data)
{
    const std::string text = fileText(data + "settings.json");
    size_t key = text.find("\"host_device_uuid\"");
    size_t open = key == std::string::npos ? key : text.find('"', text.find(':', key));
    size_t close = open == std::string::npos ? open : text.find('"', open + 1);
    return close == std::string::npos ? std::string() : text.substr(open + 1, close - open - 1);
}

class DamagedFolderGame : public ::testing::Test {
protected:
    CommandRun play(const std::string& data, const std::string& script, const std::string& name, int64_t now)
    {
        const std::string path = root + "/" + name + ".txt";
        std::ofstream(path) << script;
        // A start that blocks would hold the suite: it is cut off and fails.
        return runCommand("TZ=UTC timeout 60 '" + std::string(QH_GAME_PATH) + "' --headless --now " + std::to_string(now) + " --data '"
            + data + "' --server '" + url + "' --script '" + path + "' 2>&1");
    }
    std::string decoded(const std::string& data)
    {
        CommandRun run = runCommand("'" + std::string(QH_SAVE_TOOL_PATH) + "' decode '" + data + "' 2>&1");
        EXPECT_EQ(run.status, 0) << transcript(run);
        return transcript(run);
    }

    GameFolder folder;
    const std::string& root = folder.path;
    const std::string url = "http://127.0.0.1:" + std::to_string(closedPort());
};

TEST_F(DamagedFolderGame, SavesGoOnWhenTheBackupsAreAnotherUsersAndAFileIsADirectory)
{
    // The tutorial played to its end in a folder, copied to a second one that is then damaged.
    const std::string demo = fileText(std::string(QH_SOURCE_ROOT) + "/demos/tutorial.txt");
    const std::string tutorial = withoutFinalQuit(demo) + "quit\n";
    CommandRun first = play(root + "/data", tutorial, "tutorial", kStart);
    ASSERT_EQ(first.status, 0) << transcript(first);
    const std::string afterTutorial = decoded(root + "/data");
    fs::copy(root + "/data", root + "/damaged", fs::copy_options::recursive);

    // An hour later: Pip's next messages arrive, the wall is opened, the game leaves.
    const int64_t later = kStart + gameSeconds(tutorial) + 3600;
    const std::string script = "wait 6\ntap 64 910\nwait 2\nquit\n";
    CommandRun clean = play(root + "/data", script, "clean", later);
    ASSERT_EQ(clean.status, 0) << transcript(clean);
    const std::string expected = decoded(root + "/data");
    ASSERT_NE(expected, afterTutorial) << "the second run saves something new";

    const std::string damaged = root + "/damaged/";
    bool passed = runAsPlayer(
        root,
        [&] {
            for (const auto& file : fs::directory_iterator(damaged)) {
                const std::string name = file.path().filename().string();
                if (name.ends_with(".svd.bak"))
                    makeForeign(file.path().string(), true);
            }
            // A root-only profile, whose backup is read instead; a directory for the journal.
            makeForeign(damaged + "profile.svd", false);
            fs::create_directories(damaged + "save.journal/left");
        },
        [&] {
            CommandRun run = play(root + "/damaged", script, "damaged", later);
            EXPECT_EQ(run.status, 0) << transcript(run);
            EXPECT_EQ(fileText(damaged + "host.log").find("CRASH_SAVEDATA"), std::string::npos) << fileText(damaged + "host.log");
            EXPECT_TRUE(has(run, "Permission denied")) << "the log names the real error\n" << transcript(run);
            EXPECT_EQ(decoded(damaged), expected) << transcript(run);
            // And the next start loads it.
            CommandRun again = play(root + "/damaged", "wait 6\nexpect screen wall\nquit\n", "again", later + 60);
            EXPECT_EQ(again.status, 0) << transcript(again);
        });
    EXPECT_TRUE(passed);
}

TEST_F(DamagedFolderGame, APipeForTheHostLogAndADirectoryForTheSettingsStartAndSayWhy)
{
    const std::string data = root + "/data/";
    bool passed = runAsPlayer(
        root,
        [&] {
            // One the player may open, which is what blocks.
            ASSERT_EQ(::mkfifo((data + "host.log").c_str(), 0666), 0);
            ::chmod((data + "host.log").c_str(), 0666);
            fs::create_directories(data + "settings.json");
        },
        [&] {
            // Past the disclaimer, where the first page view is recorded.
            CommandRun first = play(root + "/data",
                "wait 5.5\nexpect text This application simulates\ntap 320 480\nwait 0.5\nexpect text Please enter a nickname\nquit\n", "first",
                kStart);
            EXPECT_EQ(first.status, 0) << transcript(first);
            EXPECT_TRUE(has(first, "host.log (it is a named pipe)")) << transcript(first);
            EXPECT_TRUE(has(first, "settings.json (it is a directory)")) << transcript(first);
            EXPECT_TRUE(fs::is_directory(data + "settings.json.damaged")) << "the directory is kept aside";
            // The settings are savable again: the device id made at the first start stays.
            const std::string id = deviceId(data);
            EXPECT_FALSE(id.empty()) << fileText(data + "settings.json");
            CommandRun second = play(root + "/data", "wait 5.5\nquit\n", "second", kStart + 60);
            EXPECT_EQ(second.status, 0) << transcript(second);
            EXPECT_EQ(deviceId(data), id);
        });
    EXPECT_TRUE(passed);
}

TEST_F(DamagedFolderGame, AFolderThatRefusesEverySaveIsToldToThePlayer)
{
    const std::string demo = fileText(std::string(QH_SOURCE_ROOT) + "/demos/tutorial.txt");
    const std::string tutorial = withoutFinalQuit(demo) + "quit\n";
    CommandRun first = play(root + "/data", tutorial, "tutorial", kStart);
    ASSERT_EQ(first.status, 0) << transcript(first);
    const std::string data = root + "/data";
    bool passed = runAsPlayer(
        root,
        [&] {
            // The folder and everything in it another user's.
            for (const auto& file : fs::directory_iterator(data)) {
                if (file.is_regular_file())
                    makeForeign(file.path().string(), true);
            }
            if (runningAsRoot()) {
                ASSERT_EQ(::chown(data.c_str(), 0, 0), 0);
            }
            ::chmod(data.c_str(), 0555);
        },
        [&] {
            // An hour later, opening Pip's chat saves what arrived meanwhile.
            CommandRun run = play(data,
                "wait 6\ntap 320 910\nwait 1\ntap 320 210\nwait 1\nexpect text Your progress could not be saved\n"
                "expect text " + data + "\nquit\n",
                "refused", kStart + gameSeconds(tutorial) + 3600);
            EXPECT_EQ(run.status, 0) << transcript(run);
            EXPECT_TRUE(has(run, "Permission denied")) << transcript(run);
        });
    ::chmod(data.c_str(), 0755);
    EXPECT_TRUE(passed);
}

} // namespace
} // namespace qh::test
