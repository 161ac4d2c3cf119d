// The game draws a frame only when something on the screen changed. Played headless through the
// sample story's tutorial and the side screens with every undrawn frame drawn anyway
// (QH_CHECK_STILL_FRAMES): a change that asked for no frame would have left a stale screen in
// the window, and the game fails the run naming the frame.

#include "GameRun.h"

#include "tools/content-server/ServerProcess.h"

#include <gtest/gtest.h>

namespace qh::test {
namespace {

TEST(StillFrames, NoChangeInTheTutorialAndTheSideScreensIsLeftUndrawn)
{
    GameFolder folder;
    ServerProcess server({ "--port", "0", "--root", std::string(QH_SOURCE_ROOT) + "/content/server" }, folder.path + "/server.log");
    ASSERT_GT(server.port(), 0);
    std::string script = withoutFinalQuit(fileText(std::string(QH_SOURCE_ROOT) + "/demos/tutorial.txt"))
        + fileText(std::string(QH_SOURCE_ROOT) + "/docs/screens/side-screens.script");
    ASSERT_NE(script.find("expect tutorial 12"), std::string::npos);
    // Its pictures go into the run's folder.
    for (size_t at; (at = script.find("docs/screens/")) != std::string::npos;)
        script.replace(at, 13, folder.path + "/");
    ::setenv("QH_CHECK_STILL_FRAMES", "1", 1);
    CommandRun run = playGame(folder.path, "http://127.0.0.1:" + std::to_string(server.port()), script, "side", 1700000000);
    ::unsetenv("QH_CHECK_STILL_FRAMES");
    std::string stale;
    for (const auto& line : run.lines) {
        if (line.find("without marking") != std::string::npos)
            stale += line + "\n";
    }
    EXPECT_EQ(stale, "");
    EXPECT_EQ(run.status, 0) << transcript(run);
}

} // namespace
} // namespace qh::test
