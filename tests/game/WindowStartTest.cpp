// A first start of the real game in a window, played with real X mouse clicks and key presses
// (xdotool) on an X server of the test's own: the disclaimer, the nickname, and Pip's first chat
// message. The game's script only waits and checks: each of its screenshots tells the test
// that the screen is ready for the next real input, and its checks fail the game when what the
// input should have done did not happen. The window's pixels are read back through X and
// compared with the game's own picture of the same frame.

#include "support/XvfbServer.h"
#include "tools/content-server/ServerProcess.h"

#include <chrono>
#include <filesystem>
#include <gtest/gtest.h>

// Last: it brings in Xlib, whose macros (None, Status) would break the headers above.
#include "WindowGame.h"

namespace qh::test {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

// Tall enough for the whole 640 x 960 window at its natural size, so window pixels are design points.
constexpr const char* kScreen = "1280x1100x24";

// Whether path appeared within the patience (the game writes it when a screen is ready).
bool appears(const std::string& path)
{
    return within(kWindowPatience, [&] { return fs::exists(path); });
}

// Real input: xdotool sends X events to the window as a person's mouse and keyboard would.
bool xdotool(const std::string& arguments)
{
    return runCommand("xdotool " + arguments + " 2>&1").status == 0;
}

// The window's pixels inside rect, as 0xRRGGBB, read through X.
std::vector<uint32_t> windowPixels(unsigned long window, SDL_Rect rect)
{
    Display* display = XOpenDisplay(nullptr);
    if (!display)
        return {};
    std::vector<uint32_t> out = qh::test::windowPixels(display, window, rect);
    XCloseDisplay(display);
    return out;
}

TEST(WindowStart, RealClicksAndKeysGoFromTheDisclaimerThroughTheNicknameToPipsFirstMessage)
{
    char pattern[] = "/tmp/qh-window-XXXXXX";
    const std::string root = ::mkdtemp(pattern);
    fs::create_directories(root + "/data");
    fs::create_directories(root + "/shots");
    struct Cleanup {
        std::string root;
        ~Cleanup() { fs::remove_all(root); }
    } cleanup { root };

    ServerProcess server({ "--port", "0", "--root", std::string(QH_SOURCE_ROOT) + "/content/server" }, root + "/server.log");
    ASSERT_GT(server.port(), 0);
    XvfbServer x(kScreen);
    ASSERT_TRUE(x.start()) << "Xvfb did not start";
    // SDL's input method keeps a desktop bus connection until exit.
    std::ofstream(root + "/lsan.supp") << "leak:libdbus-1.so\n";
    ::setenv("LSAN_OPTIONS", ("suppressions=" + root + "/lsan.supp").c_str(), 1);
    ::setenv("TZ", "UTC", 1);

    const std::string shots = root + "/shots/";
    std::ofstream(root + "/script.txt") << "wait 6\n"
                                           "expect text This application simulates a social networking website.\n"
                                           "screenshot " + shots + "1-disclaimer.png\n"
                                           "wait 5\n"
                                           "expect text Please enter a nickname\n"
                                           "screenshot " + shots + "2-nickname.png\n"
                                           "wait 3\n"
                                           "screenshot " + shots + "3-box-tapped.png\n"
                                           "wait 6\n"
                                           "expect screen chat\n"
                                           "expect tutorial 1\n"
                                           "wait 9\n"
                                           "expect text Hi Robin, welcome to Quietholm!\n"
                                           "screenshot " + shots + "4-first-message.png\n"
                                           "wait 3\n"
                                           "quit\n";
    GameProcess game({ "--software", "--data", root + "/data", "--server", "http://127.0.0.1:" + std::to_string(server.port()),
                         "--script", root + "/script.txt" },
        root + "/game.log");

    CommandRun found = runCommand("timeout 30 xdotool search --sync --onlyvisible --name Quietholm 2>/dev/null");
    ASSERT_FALSE(found.lines.empty()) << "no game window";
    const std::string window = found.lines.front();
    CommandRun geometry = runCommand("xdotool getwindowgeometry " + window);
    EXPECT_NE(transcript(geometry).find("Geometry: 640x960"), std::string::npos) << transcript(geometry);

    // The disclaimer: a click anywhere goes on.
    ASSERT_TRUE(appears(shots + "1-disclaimer.png")) << fileText(root + "/game.log");
    EXPECT_TRUE(xdotool("mousemove --window " + window + " 320 480 click 1"));

    // The nickname: a click in the box, the name typed, Return.
    ASSERT_TRUE(appears(shots + "2-nickname.png")) << fileText(root + "/game.log");
    EXPECT_FALSE(fs::exists(root + "/data/profile.svd")) << "nothing saved before the nickname";
    EXPECT_TRUE(xdotool("mousemove --window " + window + " 320 254 click 1"));
    // Typed once the game has taken the click and the box has the keyboard. Without a window
    // manager the keyboard goes to the window under the pointer.
    ASSERT_TRUE(appears(shots + "3-box-tapped.png")) << fileText(root + "/game.log");
    EXPECT_TRUE(xdotool("type --delay 30 Robin"));
    EXPECT_TRUE(xdotool("key Return"));

    // Pip's first message in the chat, in the window as in the game's own picture.
    ASSERT_TRUE(appears(shots + "4-first-message.png")) << fileText(root + "/game.log");
    EXPECT_TRUE(fs::exists(root + "/data/profile.svd")) << "the nickname was saved";
    const SDL_Rect tabs { 0, 870, 640, 90 }; // the covered tabs: nothing there moves
    std::vector<uint32_t> shown = windowPixels(std::stoul(window), tabs);
    std::vector<uint32_t> drawn = picturePixels(shots + "4-first-message.png", tabs);
    ASSERT_EQ(shown.size(), drawn.size());
    size_t differing = 0;
    for (size_t i = 0; i < shown.size(); ++i)
        differing += shown[i] != drawn[i];
    EXPECT_EQ(differing, 0u) << "pixels of the window that differ from the game's picture";

    EXPECT_EQ(game.wait(), 0) << "the game's checks after the real input: " << fileText(root + "/game.log");
}

} // namespace
} // namespace qh::test
