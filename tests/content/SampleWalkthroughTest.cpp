// Plays the sample story with the headless story player, from the first tutorial message to the
// end of the story, following tests/story/sample-walkthrough.txt, whose expectations check the
// flags, friends and texts on the way.

#include "support/RunCommand.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <map>
#include <regex>
#include <sstream>
#include <string>

namespace qh::test {
namespace {

TEST(SampleStory, WalkthroughPlaysFromTheFirstTutorialMessageToTheEnd)
{
    char pattern[] = "/tmp/qh-walk-XXXXXX";
    std::string data = ::mkdtemp(pattern);
    std::string source = QH_SOURCE_DIR;
    // --strict: every action of the walkthrough is one the screens offer, and each one counts.
    CommandRun run = runCommand("'" + std::string(QH_STORY_PLAYER) + "' --content '" + source + "/content' --data '" + data
        + "' --strict --width 0 --script '" + source + "/tests/story/sample-walkthrough.txt' 2>/dev/null");
    std::filesystem::remove_all(data);
    ASSERT_EQ(run.status, 0) << "an expectation failed or an action was refused";

    // The story opens with Pip's first chat message, before anything else arrives.
    auto firstDelivery = std::find_if(run.lines.begin(), run.lines.end(), [](const std::string& line) {
        return line.find("] CHAT ") != std::string::npos || line.find("] WALL ") != std::string::npos;
    });
    ASSERT_NE(firstDelivery, run.lines.end());
    EXPECT_NE(firstDelivery->find("CHAT   Pip -> you"), std::string::npos) << *firstDelivery;

    // Tutorial finished, then the story cleared, then the share-locked epilogue.
    auto at = [&](const char* text) {
        return std::find_if(run.lines.begin(), run.lines.end(), [&](const std::string& line) { return line.find(text) != std::string::npos; });
    };
    auto tutorial = at("FLAG   109 (tutorial finished)");
    auto cleared = at("FLAG   110 (story cleared)");
    auto shared = at("FLAG   112 (shared)");
    ASSERT_NE(shared, run.lines.end());
    EXPECT_LT(tutorial, cleared);
    EXPECT_LT(cleared, shared);
}

// Every wall post is dated when it arrives: a post held back by a flag gate waits behind an
// invisible pause, so it is not dated at its old due time, below the post that released it.
TEST(SampleStory, EveryWallPostIsDatedWhenItArrives)
{
    char pattern[] = "/tmp/qh-walk-XXXXXX";
    std::string root = ::mkdtemp(pattern);
    std::string source = QH_SOURCE_DIR;
    std::ifstream walkthrough(source + "/tests/story/sample-walkthrough.txt");
    std::stringstream script;
    script << walkthrough.rdbuf() << "\ndump\n";
    std::ofstream(root + "/script.txt") << script.str();
    CommandRun run = runCommand("'" + std::string(QH_STORY_PLAYER) + "' --content '" + source + "/content' --width 0 --script '" + root
        + "/script.txt' 2>/dev/null");
    std::filesystem::remove_all(root);
    ASSERT_EQ(run.status, 0);
    ASSERT_FALSE(run.lines.empty());

    const long long start = 1718452800; // the walkthrough's "now"
    std::map<std::string, long long> arrived;
    const std::regex wall(R"(^\[\+(\d+):(\d+):(\d+)\] WALL .*\[wall \d+, (\w+:\d+)\])");
    for (const auto& line : run.lines) {
        std::smatch m;
        if (std::regex_search(line, m, wall))
            arrived.try_emplace(m[4], std::stoll(m[1]) * 3600 + std::stoll(m[2]) * 60 + std::stoll(m[3]));
    }
    const std::string& dump = run.lines.back();
    const std::regex entry(R"re(\{"aid":"(\w+)","idx":(\d+),"posttime":(\d+))re");
    size_t checked = 0;
    for (auto it = std::sregex_iterator(dump.begin(), dump.end(), entry); it != std::sregex_iterator(); ++it) {
        const std::string post = (*it)[1].str() + ":" + (*it)[2].str();
        auto found = arrived.find(post);
        if (found == arrived.end())
            continue; // invisible entries are not shown
        ++checked;
        EXPECT_EQ(std::stoll((*it)[3]) - start, found->second) << post << " is dated at another time than it arrived";
    }
    EXPECT_GT(checked, 10u);
}

} // namespace
} // namespace qh::test
