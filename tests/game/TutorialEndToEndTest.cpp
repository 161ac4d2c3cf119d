// The sample story's whole tutorial played through the real game, headless, by the demo script
// a newcomer runs (demos/tutorial.txt): from the disclaimer and the nickname through Pip's chat,
// the riddle on the Wall and the Chats tab to the end of the tutorial. The game then quits
// through its background steps and is started again at the moment it left, and finds the same
// chat, wall and badges.

#include "GameRun.h"

#include "support/ClosedPort.h"
#include "tools/content-server/ServerProcess.h"

#include <filesystem>
#include <gtest/gtest.h>

namespace qh::test {
namespace {

namespace fs = std::filesystem;

constexpr int64_t kStart = 1700000000;

class TutorialEndToEnd : public ::testing::Test {
protected:
    CommandRun play(const std::string& server, const std::string& script, const std::string& name, int64_t now)
    {
        const std::string path = root + "/" + name + ".txt";
        std::ofstream(path) << script;
        return runCommand("TZ=UTC '" + std::string(QH_GAME_PATH) + "' --headless --now " + std::to_string(now) + " --data '" + root
            + "/data' --server '" + server + "' --script '" + path + "' 2>&1");
    }

    GameFolder folder;
    const std::string& root = folder.path;
};

TEST_F(TutorialEndToEnd, TheDemoPlaysTheTutorialToItsEndAndARestartFindsTheSameChatWallAndBadges)
{
    ServerProcess server({ "--port", "0", "--root", std::string(QH_SOURCE_ROOT) + "/content/server" }, root + "/server.log");
    ASSERT_GT(server.port(), 0);
    const std::string url = "http://127.0.0.1:" + std::to_string(server.port());

    // The demo, then the wall, where Pip's next message raises the chats badge; the wall shows
    // the riddle answered.
    const std::string demo = fileText(std::string(QH_SOURCE_ROOT) + "/demos/tutorial.txt");
    ASSERT_NE(demo.find("expect tutorial 12"), std::string::npos);
    const std::string first = withoutFinalQuit(demo) + "tap 64 910\n"
                                                        "wait 0.5\n"
                                                        "expect screen wall\n"
                                                        "drag 320 700 320 200 0.5\n"
                                                        "wait 6\n"
                                                        "expect text still\n"
                                                        "expect text Spot on!\n"
                                                        "screenshot " + root + "/wall-before.png\n"
                                                        "quit\n";
    CommandRun played = play(url, first, "first", kStart);
    ASSERT_EQ(played.status, 0) << transcript(played);
    EXPECT_TRUE(fs::exists(root + "/data/profile.svd"));
    EXPECT_TRUE(fs::exists(root + "/data/Tutorial.svd"));

    // The next start, a second after the first one left: no disclaimer, no nickname, the wall.
    const int64_t left = kStart + gameSeconds(first) + 1;
    const std::string again = "wait 5.5\n"
                              "expect screen wall\n"
                              "expect tutorial 12\n"
                              "drag 320 700 320 200 0.5\n"
                              "wait 1.5\n"
                              "expect text still\n"
                              "expect text Spot on!\n"
                              "screenshot " + root + "/wall-after.png\n"
                              "tap 320 915\n"
                              "wait 0.5\n"
                              "expect screen messages\n"
                              "expect text Oh! Something is\n"
                              "tap 320 210\n"
                              "wait 0.5\n"
                              "expect screen chat\n"
                              "expect text Something is going on in town\n"
                              "drag 320 300 320 600 0.5\n"
                              "wait 1\n"
                              "expect text Found it!\n"
                              "expect no-text Unread\n"
                              "quit\n";
    CommandRun restarted = play(url, again, "again", left);
    ASSERT_EQ(restarted.status, 0) << transcript(restarted);

    // The wall, friends and chats badges (chats: Pip's unread message) and the tabs under them,
    // pixel for pixel. The notices
    // badge is left out: a notice of a chat message that stopped the story (Pip's "Off you go!")
    // stays listed while the game runs, and a restored save lists private notices only for a
    // character that waits for the player, so it is gone after a restart.
    std::string why;
    EXPECT_TRUE(samePixels(root + "/wall-before.png", root + "/wall-after.png", SDL_Rect { 0, 866, 440, 94 }, why)) << why;
}

// With no phone side at all every call takes its default, and the defaults keep the game
// playable: the social buttons start nothing and leave no waiting overlay, typed answers are
// trimmed and compared here, and the demo plays the tutorial to its end.
TEST_F(TutorialEndToEnd, WithoutAPhoneSideTheDemoStillPlaysToTheEnd)
{
    std::string demo = fileText(std::string(QH_SOURCE_ROOT) + "/demos/tutorial.txt");
    const std::string nickname = "# The nickname:";
    ASSERT_NE(demo.find(nickname), std::string::npos);
    demo.insert(demo.find(nickname), "tap 320 615\nwait 0.3\nexpect no-text Loading\n"
                                     "tap 320 515\nwait 1.5\nexpect no-text Loading\n");
    const std::string path = root + "/no-platform.txt";
    std::ofstream(path) << demo;
    CommandRun run = runCommand("TZ=UTC '" + std::string(QH_GAME_PATH) + "' --headless --no-platform --now " + std::to_string(kStart)
        + " --data '" + root + "/data' --server 'http://127.0.0.1:" + std::to_string(closedPort()) + "' --script '" + path + "' 2>&1");
    EXPECT_EQ(run.status, 0) << transcript(run);
}

} // namespace
} // namespace qh::test
