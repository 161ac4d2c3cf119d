// Runs the branch explorer (quietholm-story explore) on small stories with planted faults and on
// the sample story, and replays the scripts it writes with the story player.

#include "StoryRun.h"
#include "foundation/DictionaryText.h"
#include "platform/core/Array.h"
#include "platform/core/Dictionary.h"
#include "platform/core/Float.h"
#include "platform/core/String.h"

#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <utility>
#include <vector>

namespace qh::test {
namespace {

class StoryExplorer : public StoryRunTest {
protected:
    ToolRun explore(const std::string& content, const std::string& extra = "")
    {
        return runTool("explore --content '" + source(content) + "' --now 1718452800 --no-progress " + extra);
    }
    // The script after the report's last heading, as the explorer printed it.
    static std::string printedScript(const ToolRun& run)
    {
        std::string text = run.text();
        size_t at = text.find("# The quickest way to");
        return at == std::string::npos ? std::string() : text.substr(at);
    }
    // Plays a script the explorer wrote; the player must accept every action.
    ToolRun replay(const std::string& content, const std::string& script)
    {
        return player(content, script, "--strict --quiet");
    }
};

double number(const Dictionary& d, const char* key)
{
    auto* value = d.objectForKeyAs<Float>(key);
    EXPECT_NE(value, nullptr) << key;
    return value ? value->doubleValue() : -1;
}

TEST_F(StoryExplorer, ACleanStoryReachesEveryMessageAndItsQuickestPathReplays)
{
    ToolRun run = explore("tests/story/explore/clean");
    ASSERT_EQ(run.status, 0) << run.text() << run.errors;
    const std::string text = run.text();
    EXPECT_NE(text.find("Messages reached: 6 of 6 (100%)."), std::string::npos) << text;
    EXPECT_NE(text.find("flag 110 (story cleared): reached; the quickest way takes 00:00:11 of story time"), std::string::npos) << text;
    EXPECT_NE(text.find("Dead ends (nothing can ever arrive again and no ending was reached: soft locks): none."), std::string::npos);
    // The 20-second pause after "Left" is the longest the player waits with nothing to do.
    EXPECT_NE(text.find("Longest wait with nothing to do: 00:00:20, after Tutorial:1 \"Left it is.\" until Tutorial:3"), std::string::npos) << text;

    std::string script = printedScript(run);
    ASSERT_FALSE(script.empty());
    EXPECT_NE(script.find("\nexpect flag 110\n"), std::string::npos);
    ToolRun replayed = replay("tests/story/explore/clean", script);
    EXPECT_EQ(replayed.status, 0) << script << replayed.errors;

    // The words the player reads, in the whole story and on the quickest and the slowest branch
    // into the ending ("Right", then the owl; or the owl missed twice).
    for (const char* line : { "  the whole story: 23 words (Tutorial 23)\n",
             "  the quickest way to an ending: 00:00:11 of story time, 6 steps, 14 words (Tutorial 14)\n",
             "  the slowest way to an ending: 00:00:11 of story time, 8 steps, 18 words (Tutorial 18)\n" })
        EXPECT_NE(run.text().find(line), std::string::npos) << line << run.text();

    // --script writes the same path to a file instead.
    ToolRun toFile = explore("tests/story/explore/clean", "--script '" + m_root + "/quickest.txt'");
    std::ifstream file(m_root + "/quickest.txt");
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(file), {}), script);
    EXPECT_EQ(printedScript(toFile), "");
}

TEST_F(StoryExplorer, PlantedSoftLocksAndAnUnreachableMessageFailTheRun)
{
    // Choosing "Wait here" leaves Pip stopped for good; a comment on the P.S. post, whose
    // branch ends there, disarms the news post that was armed to follow; Tutorial:5 is never
    // the target of anything.
    ToolRun run = explore("tests/story/explore/locks");
    ASSERT_EQ(run.status, 1) << run.text();
    const std::string text = run.text();
    EXPECT_NE(text.find("Never reached (1):\n  Tutorial:5 chat  \"Nothing ever jumps here.\"\n"), std::string::npos) << text;
    EXPECT_NE(text.find("1. after \"choose Tutorial 1\" at 00:00:02 (2 stuck states); nothing is armed; stopped at Tutorial:1 \"Then I will wait here with you. Forever.\""),
        std::string::npos) << text;
    EXPECT_NE(text.find("2. after \"wall-answer Tutorial:3 xyzzy\" at 00:00:03"), std::string::npos) << text;

    ToolRun json = explore("tests/story/explore/locks", "--json");
    ASSERT_EQ(json.status, 1);
    ASSERT_EQ(json.lines.size(), 1u) << json.text();
    RefPtr<Object> parsed = JSONObjectWithString(std::string_view(json.lines[0]));
    auto* report = objectCast<Dictionary>(parsed);
    ASSERT_NE(report, nullptr) << json.lines[0];
    EXPECT_EQ(number(*report, "messages"), 6);
    EXPECT_EQ(number(*report, "reached"), 5);
    auto* unreached = report->objectForKeyAs<Array>("unreached");
    ASSERT_EQ(unreached->count(), 1u);
    EXPECT_EQ(number(*unreached->objectAtIndexAs<Dictionary>(0), "idx"), 5);
    auto* deadEnds = report->objectForKeyAs<Array>("deadEnds");
    ASSERT_EQ(deadEnds->count(), 2u);
    // Each dead end's script takes the player there, where nothing will ever arrive.
    for (const auto& item : *deadEnds) {
        auto* dead = objectCast<Dictionary>(item.get());
        std::string script = dead->stringForKey("script");
        ToolRun stuck = replay("tests/story/explore/locks", script + "run 3600\nexpect nothing-due\nexpect not flag 110\n");
        EXPECT_EQ(stuck.status, 0) << script << stuck.errors;
    }
    auto* endings = report->objectForKeyAs<Array>("endings");
    EXPECT_EQ(number(*endings->objectAtIndexAs<Dictionary>(0), "quickestSeconds"), 63);
}

// A story folder written into the test's own folder: the clean story plus the given files.
std::string writeStory(const std::string& root, const std::vector<std::pair<std::string, std::string>>& files)
{
    const std::string dir = root + "/story";
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir + "/GameData");
    std::filesystem::copy(std::string(QH_SOURCE_DIR) + "/tests/story/explore/clean/GameData/Tutorial.scro", dir + "/GameData/Tutorial.scro");
    std::ofstream(dir + "/GameData/scenariolist") << "[\"Tutorial\"]";
    for (const auto& [path, text] : files)
        std::ofstream(dir + "/" + path) << text;
    return dir;
}

// A file that cannot be read is headlined with the checker's line before the report, and the
// player names it where it refuses; a duplicate idx stops both before anything is played.
TEST_F(StoryExplorer, FilesThatCannotBeReadComeFirstAndADuplicateIdxStopsTheRun)
{
    const std::string broken = writeStory(m_root, { { "GameData/scenariolist", "[\"Tutorial\", \"oona\"]" },
        { "GameData/oona.scro", "{\"profile\": {\"name\": \"Oona\"},\n \"body\": [{\"idx\": 0 \"message\": \"x\"}]}" } });
    const std::string line = "GameData/oona.scro:2:20: error: not valid JSON: expected ',' or '}' after a member (is a comma missing here?) [json-syntax]";
    ToolRun explored = runTool("explore --content '" + broken + "' --now 1718452800 --no-progress");
    ASSERT_FALSE(explored.lines.empty()) << explored.errors;
    EXPECT_EQ(explored.lines[0], "quietholm-story explore: " + line) << explored.text();

    std::ofstream(m_root + "/answer.txt") << "name Robin\nfriend Tutorial\nanswer oona hello\n";
    ToolRun played = runTool("--content '" + broken + "' --script '" + m_root + "/answer.txt'");
    EXPECT_EQ(played.errors.rfind("quietholm-story: " + line, 0), 0u) << played.errors;
    EXPECT_NE(played.text().find("there is no character \"oona\" (GameData/oona.scro cannot be read)"), std::string::npos) << played.text();

    const std::string twice = writeStory(m_root, { { "GameData/Tutorial.scro",
        "{\"profile\": {\"name\": \"Pip\", \"scenario\": \"Tutorial\"},\n \"body\": [{\"idx\": 0, \"message\": \"Hi\", \"wait\": 1},\n"
        "  {\"idx\": 0, \"message\": \"Bye\", \"labelno\": 110, \"end\": 1}]}" } });
    for (const std::string& command : { "explore --no-progress --content '" + twice + "'", "--content '" + twice + "' --script '" + m_root + "/answer.txt'" }) {
        ToolRun run = runTool(command);
        EXPECT_EQ(run.status, 2) << command;
        EXPECT_NE((run.text() + run.errors).find("GameData/Tutorial.scro:3:11: error: idx 0: idx 0 is also used on line 2"), std::string::npos)
            << command << "\n" << run.text() << run.errors;
        EXPECT_EQ(run.text().find("[+00:00"), std::string::npos) << command << ": nothing may be played\n" << run.text();
    }
}

// A dead end names the message it is stuck at: the one held by a flag nobody sets, with its text.
TEST_F(StoryExplorer, ADeadEndNamesTheStuckMessageAndTheFlagItWaitsFor)
{
    const std::string gated = writeStory(m_root, { { "GameData/Tutorial.scro",
        "{\"profile\": {\"name\": \"Pip\", \"scenario\": \"Tutorial\", \"cidx\": 0},\n \"body\": [\n"
        "  {\"idx\": 0, \"message\": \"Wait for the bell.\", \"wait\": 5},\n"
        "  {\"idx\": 1, \"message\": \"The bell rang!\", \"lfgcon\": 1, \"lfg\": [42], \"labelno\": 110, \"end\": 1}]}" } });
    ToolRun run = runTool("explore --no-progress --now 1718452800 --content '" + gated + "'");
    EXPECT_EQ(run.status, 1) << run.text();
    EXPECT_NE(run.text().find("still armed: Tutorial:1 \"The bell rang!\" (held by its flag gate: flag 42 not set)"), std::string::npos) << run.text();
}

// The explorer types only what the answer box of the mode takes: the number keyboard drops the
// comma of "3,5", so the right branch is never reached, as in the game.
TEST_F(StoryExplorer, AnAnswerTheNumberBoxCannotTakeIsNeverTyped)
{
    const std::string story = writeStory(m_root, { { "GameData/Tutorial.scro",
        "{\"profile\": {\"name\": \"Pip\", \"scenario\": \"Tutorial\", \"cidx\": 0}, \"body\": [\n"
        "  {\"idx\": 0, \"message\": \"How much?\", \"dinputcon\": 1, \"dinput\": [\"3,5\"], \"dinputnum\": 1, \"dilabel\": \"won\", \"dilabel2\": \"lost\"},\n"
        "  {\"idx\": 1, \"label\": \"won\", \"message\": \"Yes!\", \"labelno\": 110, \"end\": 1},\n"
        "  {\"idx\": 2, \"label\": \"lost\", \"message\": \"No.\", \"end\": 1}]}" } });
    ToolRun run = runTool("explore --no-progress --now 1718452800 --content '" + story + "'");
    EXPECT_EQ(run.status, 1) << run.text();
    EXPECT_NE(run.text().find("Never reached (1):\n  Tutorial:1 [won] chat  \"Yes!\""), std::string::npos) << run.text();
}

TEST_F(StoryExplorer, TheStateLimitStopsTheRunWithAClearMessage)
{
    ToolRun run = explore("tests/story/explore/clean", "--limit 5");
    EXPECT_EQ(run.status, 3) << run.text();
    EXPECT_NE(run.text().find("STOPPED at the limit of 5 states (--limit N): the story has more branches"), std::string::npos) << run.text();

    struct Case {
        const char* arguments;
        const char* error;
    } cases[] = {
        { "--share sometimes", "--share takes any, start or never" },
        { "--friend nobody", "there is no character \"nobody\" to add as a friend" },
        { "--limit 0", "--limit needs a whole number above 0" },
        { "--ending 600", "--ending needs a label flag from 1 to 499" },
        { "--colour", "unknown option --colour" },
    };
    for (const auto& c : cases) {
        ToolRun bad = explore("tests/story/explore/clean", c.arguments);
        EXPECT_EQ(bad.status, 2) << c.arguments;
        EXPECT_NE(bad.errors.find(c.error), std::string::npos) << c.arguments << "\n" << bad.errors;
    }
}

#ifndef QH_SLOW_UNDER_SANITIZERS
// The whole sample story, every branch: a few seconds in a Release build, several minutes under
// the sanitizers, so it runs in the Release suite only.
TEST_F(StoryExplorer, TheSampleStoryIsCleanAndItsQuickestPathReplays)
{
    ToolRun run = explore("content");
    ASSERT_EQ(run.status, 0) << run.text() << run.errors;
    const std::string text = run.text();
    EXPECT_NE(text.find("(100%)"), std::string::npos) << text;
    EXPECT_NE(text.find("soft locks): none."), std::string::npos) << text;
    std::string script = printedScript(run);
    ToolRun replayed = replay("content", script);
    EXPECT_EQ(replayed.status, 0) << script << replayed.errors;
}

// The Japanese story through its language layer: every branch, the ending, and its quickest way
// (typed Japanese answers) replayed by the story player in the same language.
TEST_F(StoryExplorer, TheJapaneseSampleStoryReachesItsEndingInJapanese)
{
    ToolRun run = explore("content", "--lang ja");
    ASSERT_EQ(run.status, 0) << run.text() << run.errors;
    const std::string text = run.text();
    EXPECT_NE(text.find("(100%)"), std::string::npos) << text;
    EXPECT_NE(text.find("flag 110 (story cleared): reached"), std::string::npos) << text;
    EXPECT_NE(text.find("soft locks): none."), std::string::npos) << text;
    std::string script = printedScript(run);
    EXPECT_NE(script.find("answer june ウミスズメ"), std::string::npos) << script;
    ToolRun replayed = player("content", script, "--strict --quiet --lang ja");
    EXPECT_EQ(replayed.status, 0) << script << replayed.errors;
}
#endif

} // namespace
} // namespace qh::test
