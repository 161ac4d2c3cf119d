#include "ImageFixtures.h"
#include "StageFixture.h"
#include "support/XvfbServer.h"

#include "platform/core/MainThreadQueue.h"
#include "platform/stage/AudioDevice.h"
#include "platform/stage/ColorLayer.h"
#include "platform/stage/EditBox.h"
#include "platform/stage/backends/SdlWindowBackend.h"

#include <chrono>
#include <thread>

#include <X11/Xlib.h>

using namespace qh;
using namespace qh::test;

// The desktop bus library keeps a connection SDL opens for the input method until exit.
extern "C" const char* __lsan_default_suppressions()
{
    return "leak:libdbus-1.so\n";
}

namespace {
XvfbServer& xvfb()
{
    // Built on the first call and destroyed at process exit, so one server outlasts the fixtures
    // that use it.
    static XvfbServer server;
    return server;
}

class WindowBackendTest : public StageFixture {
protected:
    void SetUp() override
    {
        // The static initialiser runs start() once; later tests reuse the stored result, so a
        // failed start fails them too without another attempt.
        static bool started = xvfb().start();
        if (!started)
            GTEST_FAIL() << "Xvfb did not start";
        StageFixture::SetUp();
        SdlWindowBackend::Options options;
        options.windowSize = Size(320, 480);
        options.softwareRenderer = true; // no GL driver: nothing loaded that outlives the test
        auto backend = std::make_unique<SdlWindowBackend>(options);
        // Keep the raw pointer before the move hands ownership over. It must not be used once the
        // director lets go of the backend.
        window = backend.get();
        ASSERT_TRUE(director().setBackend(std::move(backend)));
    }
    void push(SDL_Event event)
    {
        // SDL copies the event into its queue. Polling right after means its effects can be
        // checked as soon as push() returns.
        SDL_PushEvent(&event);
        window->pollEvents(director());
    }
    SDL_Event mouse(uint32_t type, int x, int y)
    {
        SDL_Event e {};
        e.type = type;
        // Button down and button up share this union member, so one helper serves both.
        // Coordinates are window pixels counted from the top left.
        e.button.button = SDL_BUTTON_LEFT;
        e.button.x = x;
        e.button.y = y;
        e.button.windowID = SDL_GetWindowID(window->window());
        return e;
    }
    SdlWindowBackend* window = nullptr;
};
} // namespace

TEST_F(WindowBackendTest, ShowsTheSceneLetterboxedAndTakesAScreenshot)
{
    // The scene is 640 x 960 units with y pointing up, so the layer at y 480 fills the upper half.
    auto top = ColorLayer::create(Color4B { 255, 0, 0, 255 }, Size(640, 480));
    top->setPosition(0, 480);
    scene->addChild(top);
    scene->addChild(ColorLayer::create(Color4B { 0, 0, 255, 255 }, Size(640, 480)));
    frames(2);
    TempDir dir;
    ASSERT_TRUE(director().saveScreenshot(dir.file("window.png")));
    auto shot = ImageDecoder::decodeFile(dir.file("window.png"));
    ASSERT_TRUE(shot);
    Size frame = window->frameSize();
    EXPECT_EQ(shot->w, static_cast<int>(frame.width));
    // Pixels read as 0xAARRGGBB. Sampling at a quarter and three quarters of the height (rows 120
    // and 360 of 480) keeps clear of the seam between the colours.
    EXPECT_EQ(pixelAt(shot.get(), shot->w / 2, shot->h / 4), 0xFFFF0000u);
    EXPECT_EQ(pixelAt(shot.get(), shot->w / 2, shot->h * 3 / 4), 0xFF0000FFu);

    // A wider window: the picture keeps its shape with borders at the sides.
    SDL_SetWindowSize(window->window(), 640, 480);
    // The resize goes through the X server and may take effect later, so wait for it, but for 200
    // ms at most.
    for (int i = 0; i < 20 && window->frameSize().width != 640; ++i)
        SDL_Delay(10);
    window->pollEvents(director());
    director().frameResized(window->frameSize());
    // At 640 x 480 the height decides: scale 480 / 960 = 0.5, the picture is 320 wide, and 160
    // pixels stay free on either side.
    EXPECT_FLOAT_EQ(director().viewport().scale(), window->frameSize().height / 960);
    EXPECT_GT(director().viewport().pixelRect().minX(), 0);
}

TEST_F(WindowBackendTest, MouseActsAsATouchAndKeysReachTheEditBox)
{
    std::vector<Vec2> touches;
    auto layer = Layer::create();
    layer->setTouchBegan([&](Touch& t) {
        touches.push_back(t.location);
        return false;
    });
    layer->setTouchEnabled(true);
    scene->addChild(layer);
    push(mouse(SDL_MOUSEBUTTONDOWN, 160, 240)); // centre of a 320 x 480 window
    push(mouse(SDL_MOUSEBUTTONUP, 160, 240));
    ASSERT_EQ(touches.size(), 1u);
    // At scale 0.5, x is 160 / 0.5 = 320 and y, flipped, is (480 - 240) / 0.5 = 480. The tolerance
    // of 2 units is one window pixel.
    EXPECT_NEAR(touches[0].x, 320, 2);
    EXPECT_NEAR(touches[0].y, 480, 2);

    auto box = EditBox::create(Size(400, 60));
    box->setPosition(320, 480);
    scene->addChild(box);
    push(mouse(SDL_MOUSEBUTTONDOWN, 160, 240));
    push(mouse(SDL_MOUSEBUTTONUP, 160, 240));
    ASSERT_TRUE(box->isEditing());
    EXPECT_TRUE(SDL_IsTextInputActive());
    // SDL delivers typed text as its own event, apart from key presses, so the character and the
    // Return that ends editing are sent separately.
    SDL_Event text {};
    text.type = SDL_TEXTINPUT;
    SDL_strlcpy(text.text.text, "謎", sizeof text.text.text);
    push(text);
    SDL_Event key {};
    key.type = SDL_KEYDOWN;
    key.key.keysym.sym = SDLK_RETURN;
    push(key);
    EXPECT_EQ(box->text(), "謎");
    EXPECT_FALSE(box->isEditing());
    EXPECT_FALSE(SDL_IsTextInputActive());
}

TEST_F(WindowBackendTest, AWaitingLoopWakesForATaskPostedFromAnotherThread)
{
    // Quiet first: the window's own events of its opening are taken.
    do
        window->pollEvents(director());
    while (SDL_WaitEventTimeout(nullptr, 200) == 1);
    std::thread worker([] {
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
        MainThreadQueue::instance().post([] { });
    });
    double waited = window->waitForEvents(30);
    worker.join();
    EXPECT_LT(waited, 15) << "slept through the task";
    EXPECT_EQ(MainThreadQueue::instance().pendingCount(), 1u);
    window->pollEvents(director()); // the wake-up event is no input
    director().step(0);
    EXPECT_EQ(MainThreadQueue::instance().pendingCount(), 0u);
}

// Each window test connects to the display and disconnects at its end. The next must find the
// display ready, also right after the last client went away (when an X server resets).
TEST_F(WindowBackendTest, TheDisplayAcceptsEveryConnectionRightAfterTheLastOneClosed)
{
    // From here on the window pointer of the fixture must not be used.
    director().setBackend(nullptr); // this process's own connection closes
    int refused = 0;
    for (int i = 0; i < 300; ++i) {
        Display* display = XOpenDisplay(nullptr);
        if (!display) {
            ++refused;
            continue;
        }
        // Waits until the server has answered, which shows that the connection works and did not
        // merely open.
        XSync(display, False);
        XCloseDisplay(display);
    }
    EXPECT_EQ(refused, 0);
}

TEST(WindowSize, TheWindowAndItsTitleBarFitTheDisplayWithThePhonesShape)
{
    struct Case {
        Size usable;
        Size expected;
    };
    const Case cases[] = {
        { Size(1920, 1040), Size(640, 960) }, // room enough: the natural size, never larger
        { Size(1440, 868), Size(552, 828) }, // a 900-high laptop under a 32-pixel panel
        { Size(1366, 768), Size(485, 728) }, // a 768-high laptop
        { Size(400, 1200), Size(400, 600) }, // narrow: the width decides
        { Size(100, 60), Size(160, 240) }, // too small to tell: a quarter, still a window to see
    };
    for (const auto& c : cases) {
        Size fitted = SdlWindowBackend::fittedWindowSize(Size(640, 960), c.usable);
        EXPECT_EQ(fitted, c.expected) << c.usable.width << " x " << c.usable.height;
        EXPECT_NEAR(fitted.width / fitted.height, 640.0f / 960.0f, 0.005f);
    }
}

TEST(AudioDevice, PausesAndResumesTheOutput)
{
    // SDL reads this when it initialises audio, so it has to be set before open(). The dummy
    // driver needs no sound hardware.
    setenv("SDL_AUDIODRIVER", "dummy", 1);
    auto& audio = AudioDevice::instance();
    ASSERT_TRUE(audio.open());
    audio.pause();
    EXPECT_TRUE(audio.isPaused());
    audio.resume();
    EXPECT_FALSE(audio.isPaused());
    audio.pause();
    audio.close();
    ASSERT_TRUE(audio.open()); // a device opened while paused starts paused
    EXPECT_TRUE(audio.isPaused());
    // The device is a singleton whose paused state outlives close(), so clear it for whoever opens
    // it next.
    audio.resume();
    audio.close();
}
