// The sample story's wall in the real game, headless, once the tutorial is over (played by the
// demo script): the town's first posts, a photo opened and closed, a reply chosen in the option
// panel and sent, the wall rebuilt with it as the player's comment, and a pull that measures the
// post again so the neighbours' answers to the choice show.

#include "GameRun.h"

#include "tools/content-server/ServerProcess.h"

#include <filesystem>
#include <gtest/gtest.h>

namespace qh::test {
namespace {

namespace fs = std::filesystem;

constexpr int64_t kStart = 1700000000;

TEST(WallEndToEnd, AfterTheTutorialAPlayerReadsTheTownsPostsAndRepliesToOne)
{
    GameFolder folder;
    const std::string& root = folder.path;
    ServerProcess server({ "--port", "0", "--root", std::string(QH_SOURCE_ROOT) + "/content/server" }, root + "/server.log");
    ASSERT_GT(server.port(), 0);
    const std::string url = "http://127.0.0.1:" + std::to_string(server.port());

    const std::string demo = fileText(std::string(QH_SOURCE_ROOT) + "/demos/tutorial.txt");
    ASSERT_NE(demo.find("type Robin"), std::string::npos);
    CommandRun tutorial = playGame(root, url, demo, "tutorial", kStart);
    ASSERT_EQ(tutorial.status, 0) << transcript(tutorial);

    // Back a second later, the story four times as fast (the town starts posting a few minutes
    // after the tutorial).
    const std::string wall = "wait 5.5\n"
                             "expect screen wall\n"
                             "wait 40\n"
                             "tap 64 910\n" // the wall built anew shows what arrived
                             "wait 0.5\n"
                             "expect screen wall\n"
                             "expect text LANTERN NIGHT IS BACK!\n"
                             "expect text The Quietholm Ledger\n"
                             "tap 320 700\n" // the poster
                             "wait 0.5\n"
                             "expect text Back\n"
                             "tap 60 84\n"
                             "wait 0.3\n"
                             "expect no-text Back\n"
                             "drag 320 800 320 300 0.5\n"
                             "wait 4\n" // the list comes to rest with the post's Comment button at 242
                             "screenshot " + root + "/before-reply.png\n"
                             "tap 320 242\n"
                             "wait 0.4\n"
                             "expect text Wouldn't miss it!\n"
                             "expect text Is there cake?\n"
                             "tap 320 684\n" // the first option
                             "wait 0.1\n"
                             "tap 568 588\n" // Send
                             "wait 1.5\n"
                             "expect screen wall\n"
                             "drag 320 800 320 200 0.5\n"
                             "wait 4\n"
                             "expect text Wouldn't miss it!\n"
                             "expect text Robin\n"
                             "expect no-text Wonderful! See you all there.\n"
                             "wait 15\n"
                             "tap 320 60\n" // the header: back to the top
                             "wait 0.5\n"
                             "drag 320 300 320 700 0.8\n" // pulled down past the top
                             "wait 2\n"
                             "drag 320 800 320 200 0.5\n"
                             "wait 4\n"
                             "expect text Wonderful! See you all there.\n"
                             "screenshot " + root + "/after-reply.png\n"
                             "quit\n";
    CommandRun played = playGame(root, url, wall, "wall", kStart + gameSeconds(demo) + 1, 4);
    ASSERT_EQ(played.status, 0) << transcript(played);
    EXPECT_TRUE(std::any_of(played.lines.begin(), played.lines.end(), [](const std::string& line) { return line == "refrash"; }))
        << "the pull rebuilt the wall";
    EXPECT_TRUE(fs::exists(root + "/after-reply.png"));
}

} // namespace
} // namespace qh::test
