// Plays the sample story with the headless story player, from the first tutorial message to the
// end of the story, following tests/story/sample-walkthrough.txt.

#include "support/RunCommand.h"

#include <gtest/gtest.h>
#include <picojson.h>

#include <algorithm>
#include <filesystem>
#include <string>

namespace qh::test {
namespace {

bool hasFlag(const picojson::value& dump, int flag)
{
    for (const auto& f : dump.get("flags").get<picojson::array>()) {
        if (f.get<double>() == flag)
            return true;
    }
    return false;
}

TEST(SampleStory, WalkthroughPlaysFromTheFirstTutorialMessageToTheEnd)
{
    char pattern[] = "/tmp/qh-walk-XXXXXX";
    std::string data = ::mkdtemp(pattern);
    std::string source = QH_SOURCE_DIR;
    CommandRun run = runCommand("TZ=UTC '" + std::string(QH_STORY_PLAYER) + "' --content '" + source + "/content' --data '" + data
        + "' --transcript --script '" + source + "/tests/story/sample-walkthrough.txt' 2>/dev/null");
    std::filesystem::remove_all(data);
    ASSERT_EQ(run.status, 0);

    std::vector<picojson::value> dumps;
    std::vector<std::string> transcript;
    for (const auto& line : run.lines) {
        if (line.rfind("[+", 0) == 0) {
            transcript.push_back(line);
        } else if (line.rfind("{", 0) == 0) {
            picojson::value dump;
            ASSERT_TRUE(picojson::parse(dump, line).empty()) << line.substr(0, 200);
            dumps.push_back(dump);
        }
    }
    ASSERT_EQ(dumps.size(), 3u);

    // The story opens with Pip's first chat message, before anything else arrives.
    auto firstDelivery = std::find_if(transcript.begin(), transcript.end(), [](const std::string& line) {
        return line.find("] CHAT ") != std::string::npos || line.find("] WALL ") != std::string::npos;
    });
    ASSERT_NE(firstDelivery, transcript.end());
    EXPECT_NE(firstDelivery->find("CHAT   Pip -> you"), std::string::npos) << *firstDelivery;

    // Tutorial finished, then the story cleared, then the share-locked epilogue.
    EXPECT_TRUE(hasFlag(dumps[0], 109));
    EXPECT_FALSE(hasFlag(dumps[0], 110));
    EXPECT_TRUE(hasFlag(dumps[1], 110));
    const picojson::value& last = dumps[2];
    for (int flag : { 109, 110, 112, 120 })
        EXPECT_TRUE(hasFlag(last, flag)) << flag;
    EXPECT_FALSE(last.get("saveBroken").get<bool>());
    const auto& friends = last.get("friends").get<picojson::array>();
    EXPECT_EQ(friends.size(), last.get("avatars").get<picojson::object>().size());
    for (const auto& [id, avatar] : last.get("avatars").get<picojson::object>())
        EXPECT_TRUE(avatar.get("friend").get<bool>()) << id;
}

} // namespace
} // namespace qh::test
