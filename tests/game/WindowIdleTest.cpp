// The game in a real window on an X server of the test's own, with the renderer the game picks
// there (OpenGL with vsync). Gone to the background (its window lost the keyboard focus), the
// game must sleep, not spin through frames it does not draw, and when another window that
// covered it goes away, it must show its picture again. On a small screen the window fits.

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

constexpr const char* kScreen = "1280x1100x24";

TEST(WindowIdle, InTheBackgroundTheGameSleepsAndShowsItsPictureAgainWhenUncovered)
{
    GameFolder folder;
    const std::string& root = folder.path;
    ServerProcess server({ "--port", "0", "--root", std::string(QH_SOURCE_ROOT) + "/content/server" }, root + "/server.log");
    ASSERT_GT(server.port(), 0);
    XvfbServer x(kScreen);
    ASSERT_TRUE(x.start()) << "Xvfb did not start";
    // The desktop bus and the OpenGL driver keep what they load until exit.
    ::setenv("ASAN_OPTIONS", "detect_leaks=0", 1);
    ::setenv("TZ", "UTC", 1);

    // The script ends on the disclaimer, which waits for a tap; the window is then the player's.
    const std::string shot = root + "/disclaimer.png";
    std::ofstream(root + "/script.txt") << "wait 6\n"
                                           "expect text This application simulates a social networking website.\n"
                                           "screenshot " + shot + "\n";
    const std::string log = root + "/game.log";
    GameProcess game({ "--data", root + "/data", "--server", "http://127.0.0.1:" + std::to_string(server.port()), "--script",
                         root + "/script.txt" },
        log);
    CommandRun found = runCommand("timeout 30 xdotool search --sync --onlyvisible --name Quietholm 2>/dev/null");
    ASSERT_FALSE(found.lines.empty()) << "no game window";
    const Window window = std::stoul(found.lines.front());
    ASSERT_TRUE(within(60s, [&] { return fs::exists(shot); })) << fileText(log);
    const std::vector<uint32_t> picture = picturePixels(shot);
    ASSERT_EQ(picture.size(), 640u * 960u);
    EXPECT_NE(fileText(log).find("vsync on"), std::string::npos) << "the renderer whose vsync hid the spinning";

    Display* display = XOpenDisplay(nullptr);
    ASSERT_NE(display, nullptr);
    struct Closer {
        Display* display;
        ~Closer() { XCloseDisplay(display); }
    } closer { display };
    int left = 0, top = 0;
    Window child;
    XTranslateCoordinates(display, window, DefaultRootWindow(display), 0, 0, &left, &top, &child);

    // Another window over the game takes the keyboard focus: the game goes to the background.
    XSetWindowAttributes attributes {};
    attributes.override_redirect = True;
    attributes.background_pixel = 0xFF00FF;
    Window cover = XCreateWindow(display, DefaultRootWindow(display), left, top, 640, 960, 0, CopyFromParent, InputOutput,
        CopyFromParent, CWOverrideRedirect | CWBackPixel, &attributes);
    XSetInputFocus(display, window, RevertToParent, CurrentTime);
    XSync(display, False);
    std::this_thread::sleep_for(300ms);
    XMapRaised(display, cover);
    XSync(display, False);
    XSetInputFocus(display, cover, RevertToParent, CurrentTime);
    XSync(display, False);
    ASSERT_TRUE(within(30s, [&] { return fileText(log).find("to the background") != std::string::npos; })) << fileText(log);

    // Asleep: a game spinning through undrawn frames uses the whole of a core.
    std::this_thread::sleep_for(500ms);
    const double cpuBefore = game.cpuSeconds();
    const auto wallBefore = std::chrono::steady_clock::now();
    std::this_thread::sleep_for(2s);
    const double cpu = game.cpuSeconds() - cpuBefore;
    const double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - wallBefore).count();
    EXPECT_LT(cpu, 0.25 * wall) << "processor seconds in " << wall << " s in the background";

    // Uncovered, the window shows the game's picture again, not the other window's ghost.
    XUnmapWindow(display, cover);
    XSync(display, False);
    bool shown = within(30s, [&] { return windowPixels(display, window, { 0, 0, 640, 960 }) == picture; });
    EXPECT_TRUE(shown) << "the uncovered window was not drawn again";

    XDestroyWindow(display, cover);
    XSync(display, False);

    // Back in the foreground, asleep on a still screen: a real click wakes it, and what the click
    // changed is drawn (the disclaimer gives way to the nickname screen).
    XSetInputFocus(display, window, RevertToParent, CurrentTime);
    XSync(display, False);
    std::this_thread::sleep_for(500ms);
    EXPECT_TRUE(windowPixels(display, window, { 0, 0, 640, 960 }) == picture) << "nothing changed before the click";
    EXPECT_TRUE(runCommand("xdotool mousemove --window " + std::to_string(window) + " 320 480 click 1 2>&1").status == 0);
    bool changed = within(30s, [&] { return windowPixels(display, window, { 0, 0, 640, 960 }) != picture; });
    EXPECT_TRUE(changed) << "the click was not answered on screen: " << fileText(log);
    EXPECT_EQ(game.terminate(), 0) << fileText(log);
}

// On a 768-high laptop screen the 960-high window would not fit: it opens scaled down with the
// phone's shape, its title bar included, and the game plays in it.
TEST(WindowFit, OnA768HighScreenTheWindowOpensScaledToFit)
{
    GameFolder folder;
    const std::string& root = folder.path;
    ServerProcess server({ "--port", "0", "--root", std::string(QH_SOURCE_ROOT) + "/content/server" }, root + "/server.log");
    ASSERT_GT(server.port(), 0);
    XvfbServer x("1366x768x24");
    ASSERT_TRUE(x.start()) << "Xvfb did not start";
    ::setenv("ASAN_OPTIONS", "detect_leaks=0", 1);
    const std::string shot = root + "/disclaimer.png";
    std::ofstream(root + "/script.txt") << "wait 6\n"
                                           "expect text This application simulates a social networking website.\n"
                                           "screenshot " + shot + "\n";
    const std::string log = root + "/game.log";
    GameProcess game({ "--data", root + "/data", "--server", "http://127.0.0.1:" + std::to_string(server.port()), "--script",
                         root + "/script.txt" },
        log);
    CommandRun found = runCommand("timeout 30 xdotool search --sync --onlyvisible --name Quietholm 2>/dev/null");
    ASSERT_FALSE(found.lines.empty()) << "no game window";
    ASSERT_TRUE(within(60s, [&] { return fs::exists(shot); })) << fileText(log);
    CommandRun geometry = runCommand("xdotool getwindowgeometry " + found.lines.front());
    int width = 0, height = 0;
    for (const auto& line : geometry.lines)
        std::sscanf(line.c_str(), " Geometry: %dx%d", &width, &height);
    EXPECT_LE(height + 40, 768) << transcript(geometry);
    EXPECT_GE(height, 700) << "as large as fits, not halved";
    EXPECT_NEAR(double(width) / height, 640.0 / 960.0, 0.005) << transcript(geometry);
    SurfacePtr picture;
    // The file may still be being written when it appears.
    within(60s, [&] { return bool(picture = ImageDecoder::decodeFile(shot)); });
    ASSERT_TRUE(picture);
    EXPECT_EQ(picture->h, height) << "the picture fills the window";
    EXPECT_EQ(game.terminate(), 0) << fileText(log);
}

} // namespace
} // namespace qh::test
