// A writer's own story folder in the real game, headless: the story "quietholm-story new" writes
// plays from the disclaimer to its wall riddle, with the interface images and host/ taken from
// the game's own content (and logged as such); a folder the game cannot play as written stops
// with the checker's line and status 1, never an empty screen with status 0.

#include "GameRun.h"

#include <filesystem>
#include <fstream>
#include <map>
#include <gtest/gtest.h>

namespace qh::test {
namespace {

namespace fs = std::filesystem;

class StoryFolderGame : public ::testing::Test {
protected:
    CommandRun play(const std::string& content, const std::string& script)
    {
        const std::string path = root + "/script.txt";
        std::ofstream(path) << script;
        fs::remove_all(root + "/data");
        fs::create_directories(root + "/data");
        return runCommand("TZ=UTC '" + std::string(QH_GAME_PATH) + "' --headless --now 1700000000 --data '" + root + "/data' --content '"
            + content + "' --script '" + path + "' 2>&1");
    }

    bool has(const CommandRun& run, const std::string& text) { return transcript(run).find(text) != std::string::npos; }

    GameFolder folder;
    const std::string& root = folder.path;
};

TEST_F(StoryFolderGame, ANewStoryPlaysOverTheGamesOwnContent)
{
    const std::string story = root + "/mystory";
    CommandRun made = runCommand("'" + std::string(QH_STORY_PLAYER_PATH) + "' new '" + story + "' 2>&1");
    ASSERT_EQ(made.status, 0) << transcript(made);

    CommandRun run = play(story,
        "wait 5.5\n"
        "expect text This application simulates a social networking website.\n"
        "tap 320 480\n"
        "wait 0.5\n"
        "tap 320 254\n"
        "wait 0.3\n"
        "type Robin\n"
        "key return\n"
        "wait 0.5\n"
        "expect screen chat\n"
        "wait 9\n"
        "expect text Shall I show you around?\n"
        "tap 270 820\n"
        "wait 0.3\n"
        "tap 320 690\n"
        "wait 0.1\n"
        "tap 568 588\n"
        "wait 1.2\n"
        "expect tutorial 2\n"
        "wait 8\n"
        "tap 64 910\n"
        "wait 0.5\n"
        "expect screen wall\n"
        "expect text What does the big sign on the pier say?\n"
        "quit\n");
    EXPECT_EQ(run.status, 0) << transcript(run);
    EXPECT_TRUE(has(run, "lacks the interface images, the cut-out table, host/ (the desktop phone side); they come from the game's own content"))
        << transcript(run);
    // host/ came from the game's own content, so the desktop accounts were found.
    EXPECT_FALSE(has(run, "mystory/host/")) << transcript(run);
}

TEST_F(StoryFolderGame, AFolderThatCannotBePlayedAsWrittenStopsWithTheCheckersLine)
{
    struct Case {
        const char* name;
        std::map<std::string, std::string> files;
        const char* line;
    };
    const Case cases[] = {
        {"no scenario list", {{"GameData/Tutorial.scro", "{}"}}, "GameData/scenariolist: error: the scenario list is missing [missing-file]"},
        // The game's own content holds a june.scro: the story must not borrow it.
        {"a listed file missing", {{"GameData/scenariolist", "[\"Tutorial\", \"june\"]"}, {"GameData/Tutorial.scro", "{\"profile\": {}, \"body\": []}"}},
            "the scenario file \"june.scro\" of listed character \"june\" is missing"},
        {"no tutorial", {{"GameData/scenariolist", "[\"noor\"]"}, {"GameData/noor.scro", "{\"profile\": {}, \"body\": []}"}},
            "GameData/scenariolist:1:1: error: no character \"Tutorial\": a new story starts by befriending it [no-tutorial]"},
        {"a duplicate idx", {{"GameData/scenariolist", "[\"Tutorial\"]"},
                                {"GameData/Tutorial.scro", "{\"profile\": {}, \"body\": [{\"idx\": 0, \"message\": \"a\", \"wait\": 1},\n"
                                                           " {\"idx\": 0, \"message\": \"b\", \"end\": 1}]}"}},
            "GameData/Tutorial.scro:2:10: error: idx 0: idx 0 is also used on line 1"},
    };
    for (const Case& c : cases) {
        const std::string story = root + "/broken";
        fs::remove_all(story);
        for (const auto& [path, text] : c.files) {
            fs::create_directories(fs::path(story + "/" + path).parent_path());
            std::ofstream(story + "/" + path) << text;
        }
        CommandRun run = play(story, "wait 6\nquit\n");
        EXPECT_EQ(run.status, 1) << c.name << "\n" << transcript(run);
        EXPECT_TRUE(has(run, c.line)) << c.name << "\n" << transcript(run);
        EXPECT_TRUE(has(run, "cannot be played as written")) << c.name << "\n" << transcript(run);
    }
}

} // namespace
} // namespace qh::test
