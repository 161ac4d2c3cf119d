// Plays the sample story with the headless story player, from the first tutorial message to the
// end of the story, following tests/story/sample-walkthrough.txt, whose expectations check the
// flags, friends and texts on the way.

#include "support/RunCommand.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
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

} // namespace
} // namespace qh::test
