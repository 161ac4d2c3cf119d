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
    EXPECT_NE(text.find("1. after \"choose Tutorial 1\" at 00:00:02"), std::string::npos) << text;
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
