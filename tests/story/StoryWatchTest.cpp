// quietholm-story watch on a small story (the sample's tutorial alone, so that exploring it takes
// moments even under the sanitizers): a round on start, and one for every save, read from its
// output as it comes (each round ends with the checker's summary line).

#include "story/ChildProcess.h"

#include <gtest/gtest.h>

#include <csignal>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace qh::test {
namespace {

std::string readText(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

std::string replaced(std::string text, const std::string& from, const std::string& to)
{
    size_t at = text.find(from);
    EXPECT_NE(at, std::string::npos) << from;
    if (at != std::string::npos)
        text.replace(at, from.size(), to);
    return text;
}

// The round's last line: the checker's summary.
std::string summaryOf(const std::string& round)
{
    size_t start = round.rfind('\n', round.size() >= 2 ? round.size() - 2 : 0);
    return round.substr(start == std::string::npos ? 0 : start + 1);
}

class StoryWatchTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        char pattern[] = "/tmp/qh-watch-XXXXXX";
        m_root = ::mkdtemp(pattern);
        m_story = m_root / "story";
        fs::copy(fs::path(QH_SOURCE_DIR) / "content", m_story, fs::copy_options::recursive);
        for (const char* other : {"bea", "june", "ledger", "sal", "teodor", "wren"})
            fs::remove(m_story / "GameData" / (std::string(other) + ".scro"));
        std::ofstream(m_story / "GameData/scenariolist", std::ios::trunc) << "[\"Tutorial\"]\n";
        // The tutorial wakes no one now, and its last messages follow on without the story's end.
        std::string tutorial = readText(m_story / "GameData/Tutorial.scro");
        tutorial = replaced(tutorial, "      \"chkids\": [\"june\", \"ledger\"],\n", "");
        tutorial = replaced(tutorial, "      \"lfgcon\": 1,\n      \"lfg\": [110],\n", "      \"labelno\": 110,\n");
        std::ofstream(m_story / "GameData/Tutorial.scro", std::ios::trunc) << tutorial;
        std::ofstream(m_root / "script.txt") << "friend Tutorial\nrun 7\nexpect flag 110\n";
    }
    void TearDown() override { fs::remove_all(m_root); }

    // The lines of the next round, up to its summary line.
    std::string round(ChildProcess& watch)
    {
        std::string lines;
        while (std::optional<std::string> line = watch.readLine()) {
            lines += *line + "\n";
            if (line->rfind("story-check: ", 0) == 0)
                return lines;
        }
        ADD_FAILURE() << "the round did not end; so far:\n" << lines << "stderr:\n" << readText(m_root / "errors.txt");
        return lines;
    }

    fs::path m_root;
    fs::path m_story;
};

TEST_F(StoryWatchTest, ChecksExploresAndReplaysAgainOnEverySave)
{
    ChildProcess watch({QH_STORY_PLAYER, "watch", "--content", m_story.string(), "--script", (m_root / "script.txt").string()},
        (m_root / "errors.txt").string());
    ASSERT_TRUE(watch.started());
    const fs::path tutorial = m_story / "GameData/Tutorial.scro";
    const std::string clean = readText(tutorial);

    std::string first = round(watch);
    EXPECT_NE(first.find("watch: round 1\n"), std::string::npos) << first;
    EXPECT_NE(first.find("\nMessages reached: "), std::string::npos) << "explored:\n" << first;
    EXPECT_NE(first.find("Pip is now a friend"), std::string::npos) << "the script was played:\n" << first;
    EXPECT_NE(first.find("EXPECT FAILED: expect flag 110"), std::string::npos) << "its failed expectation is shown:\n" << first;
    EXPECT_NE(summaryOf(first).find(", 0 errors, "), std::string::npos) << first;

    // A save with a mistake: the check says where, and nothing is explored past it.
    const std::string typo = replaced(clean, "\"label\": \"tut_who\"", "\"label\": \"tut_whoo\"");
    std::ofstream(tutorial, std::ios::trunc) << typo;
    std::string second = round(watch);
    EXPECT_NE(second.find("watch: round 2: GameData/Tutorial.scro changed\n"), std::string::npos) << second;
    EXPECT_NE(second.find("GameData/Tutorial.scro:34:"), std::string::npos) << second;
    EXPECT_NE(second.find("[unknown-label]\n"), std::string::npos) << second;
    EXPECT_EQ(second.find("Messages reached: "), std::string::npos) << second;
    EXPECT_NE(summaryOf(second).find(", 1 errors, "), std::string::npos) << second;

    // Editors' scratch files start no round; a finished file moved into place does.
    std::ofstream(m_story / "GameData/.Tutorial.scro.swp") << "swap";
    std::ofstream(m_story / "GameData/4913") << "";
    std::ofstream(m_story / "GameData/Tutorial.scro~") << typo;
    std::ofstream(m_root / "Tutorial.scro.new") << clean;
    fs::rename(m_root / "Tutorial.scro.new", tutorial);
    std::string third = round(watch);
    EXPECT_NE(third.find("watch: round 3: GameData/Tutorial.scro changed\n"), std::string::npos) << third;
    EXPECT_NE(third.find("\nMessages reached: "), std::string::npos) << third;
    EXPECT_NE(summaryOf(third).find(", 0 errors, "), std::string::npos) << third;

    watch.signal(SIGTERM);
    EXPECT_EQ(watch.readLine().value_or(""), "watch: stopped");
    EXPECT_EQ(watch.wait(), 0);
}

} // namespace
} // namespace qh::test
