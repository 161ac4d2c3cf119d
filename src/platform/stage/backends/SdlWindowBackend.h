#pragma once

#include "platform/stage/backends/Backend.h"
#include "platform/stage/backends/SdlRenderer.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

namespace qh {

// A resizable desktop window. The design area is letterboxed into it at any size and pixel
// density; the mouse acts as one finger, the wheel scrolls, keys and the input method go to
// the edit box being edited.
class SdlWindowBackend final : public Backend {
public:
    struct Options {
        std::string title = "Quietholm";
        Size windowSize; // in window points; 0 x 0 = the design size, scaled down to fit the screen
        bool vsync = true;
        bool softwareRenderer = false;
    };
    // Minimising and restoring the window (the app goes to the background and comes back), and
    // with FocusLoss::Backgrounds also losing the keyboard focus and getting it back.
    enum class FocusLoss { Ignored, Backgrounds };
    struct Lifecycle {
        std::function<void()> background;
        std::function<void()> foreground;
        FocusLoss focusLoss = FocusLoss::Ignored;
    };

    // Room kept above a window for the title bar the window manager adds.
    static constexpr int kTitleBarAllowance = 40;

    SdlWindowBackend();
    explicit SdlWindowBackend(Options options);

    // The design size at its natural size, or scaled down with its shape kept so that it and its
    // title bar fit the usable area of the display (never larger than natural).
    static Size fittedWindowSize(Size design, Size usable);
    ~SdlWindowBackend() override;

    const char* name() const override { return "sdl-window"; }
    bool init(Size framePixels) override;
    Size frameSize() const override;
    bool pollEvents(InputSink& sink) override;
    Renderer* beginFrame(const Viewport& viewport) override;
    void present() override;
    void setTextInput(bool active, const Rect& pixelRect) override;
    float nextFrameDelta() override;
    double waitForEvents(double seconds) override;
    bool saveScreenshot(const std::string& path) override;

    void setLifecycle(Lifecycle lifecycle) { m_lifecycle = std::move(lifecycle); }
    SDL_Window* window() const { return m_window; }

private:
    Vec2 toPixels(int x, int y) const;
    void handleKey(const SDL_KeyboardEvent& key, InputSink& sink);

    Options m_options;
    Lifecycle m_lifecycle;
    SDL_Window* m_window = nullptr;
    SDL_Renderer* m_sdl = nullptr;
    std::unique_ptr<SdlRenderer> m_renderer;
    bool m_mouseDown = false;
    bool m_vsyncActive = false;
    // Whether a picture was presented since the last delta: only then does vsync pace the loop.
    bool m_presented = false;
    uint64_t m_lastFrame = 0;
    // The event a task posted to the main thread sends to wake a waiting loop.
    uint32_t m_wakeEvent = 0;
};

} // namespace qh
