/*
 * Opens an SDL window with a renderer and turns SDL's event queue into InputSink calls, with mouse
 * positions converted from window points to frame pixels. init comes first; without a renderer
 * beginFrame gives null. nextFrameDelta and waitForEvents share the clock m_lastFrame, so time
 * counted by one is not counted again by the other. present sets m_presented and nextFrameDelta
 * clears it, using it to decide whether vsync has already paced the loop or it must sleep itself.
 * A handler on the main thread queue pushes an SDL event, which ends a blocking wait.
 */
#include "platform/stage/backends/SdlWindowBackend.h"

#include "platform/core/Log.h"
#include "platform/core/MainThreadQueue.h"
#include "platform/stage/ImageDecoder.h"

#include <algorithm>
#include <cmath>

namespace qh {

namespace {
constexpr float kWheelStep = 60; // design points per wheel notch
// Upper limit of one step: after a stall of 2 s the next frame advances by 0.1 s and the rest is
// dropped.
constexpr float kMaxFrameDelta = 0.1f;
constexpr float kTargetFrame = 1.0f / 60;
} // namespace

SdlWindowBackend::SdlWindowBackend()
    : SdlWindowBackend(Options {})
{
}

SdlWindowBackend::SdlWindowBackend(Options options)
    : m_options(std::move(options))
{
}

SdlWindowBackend::~SdlWindowBackend()
{
    // The handler is taken off the queue first, so that a task posted later does not push events
    // for a window that is gone. What follows releases things in the reverse order of their
    // creation.
    if (m_wakeEvent)
        MainThreadQueue::instance().setWakeHandler(nullptr);
    if (m_renderer)
        m_renderer->detach();
    m_renderer.reset();
    if (m_sdl)
        SDL_DestroyRenderer(m_sdl);
    if (m_window)
        SDL_DestroyWindow(m_window);
    if (m_window || m_sdl)
        SDL_QuitSubSystem(SDL_INIT_VIDEO);
}

bool SdlWindowBackend::init(Size framePixels)
{
    // The hints are set before video starts and the window exists, so that the input method and
    // the renderer are set up with them.
    SDL_SetHint(SDL_HINT_IME_SHOW_UI, "1");
    SDL_SetHint(SDL_HINT_IME_SUPPORT_EXTENDED_TEXT, "1");
    // Touches reach pollEvents as mouse events, the only pointer events it handles; the mouse is
    // not reported as touches as well.
    SDL_SetHint(SDL_HINT_MOUSE_TOUCH_EVENTS, "0");
    SDL_SetHint(SDL_HINT_TOUCH_MOUSE_EVENTS, "1");
    if (m_options.softwareRenderer)
        SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0"); // really no GL, also for showing the frame
    if (SDL_InitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS) != 0) {
        logLine("SdlWindowBackend: no video: %s", SDL_GetError());
        return false;
    }
    Size size = m_options.windowSize;
    int x = SDL_WINDOWPOS_CENTERED, y = SDL_WINDOWPOS_CENTERED;
    // One missing dimension is enough to drop the wished window size. If the usable bounds cannot
    // be read, the design size is used unscaled and SDL centres the window.
    if (size.width <= 0 || size.height <= 0) {
        size = framePixels;
        SDL_Rect usable;
        if (SDL_GetDisplayUsableBounds(0, &usable) == 0 && usable.w > 0 && usable.h > 0) {
            size = fittedWindowSize(framePixels, Size(float(usable.w), float(usable.h)));
            // Centred in the usable area with its title bar, not hidden under a panel.
            x = usable.x + std::max(0, (usable.w - int(size.width)) / 2);
            y = usable.y + kTitleBarAllowance + std::max(0, (usable.h - kTitleBarAllowance - int(size.height)) / 2);
        }
    }
    m_window = SDL_CreateWindow(m_options.title.c_str(), x, y, static_cast<int>(size.width), static_cast<int>(size.height),
        SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI);
    if (!m_window) {
        logLine("SdlWindowBackend: cannot open a window: %s", SDL_GetError());
        return false;
    }
    uint32_t flags = m_options.softwareRenderer ? SDL_RENDERER_SOFTWARE : SDL_RENDERER_ACCELERATED;
    if (m_options.vsync && !m_options.softwareRenderer)
        flags |= SDL_RENDERER_PRESENTVSYNC;
    m_sdl = SDL_CreateRenderer(m_window, -1, flags);
    // A second attempt without acceleration or vsync. Only when this fails too does init give up.
    if (!m_sdl) {
        logLine("SdlWindowBackend: accelerated renderer unavailable (%s); using software", SDL_GetError());
        m_sdl = SDL_CreateRenderer(m_window, -1, SDL_RENDERER_SOFTWARE);
    }
    if (!m_sdl) {
        logLine("SdlWindowBackend: no renderer: %s", SDL_GetError());
        return false;
    }
    SDL_RendererInfo info;
    // Read back from the renderer rather than taken from the options, because the fallback above
    // does not ask for vsync. nextFrameDelta relies on this flag to know whether it has to sleep.
    m_vsyncActive = SDL_GetRendererInfo(m_sdl, &info) == 0 && (info.flags & SDL_RENDERER_PRESENTVSYNC);
    logLine("SdlWindowBackend: renderer %s, vsync %s", SDL_GetRendererInfo(m_sdl, &info) == 0 ? info.name : "?",
        m_vsyncActive ? "on" : "off");
    m_renderer = std::make_unique<SdlRenderer>(m_sdl);
    SDL_StopTextInput(); // SDL starts with the keyboard in text mode; only an edit box turns it on
    // SDL_RegisterEvents returns the largest uint32_t when no event number is left. That is turned
    // into 0 below, which means no handler was installed and the destructor has none to remove.
    m_wakeEvent = SDL_RegisterEvents(1);
    if (m_wakeEvent != static_cast<uint32_t>(-1)) {
        // The handler captures the number by value, not this, so it touches no member from the
        // thread that posts a task. pollEvents drops the event in its default case; its arrival
        // alone ends the wait.
        uint32_t type = m_wakeEvent;
        MainThreadQueue::instance().setWakeHandler([type] {
            SDL_Event wake {};
            wake.type = type;
            SDL_PushEvent(&wake); // thread-safe; wakes SDL_WaitEvent
        });
    } else {
        m_wakeEvent = 0;
    }
    m_lastFrame = SDL_GetPerformanceCounter();
    return true;
}

// The tightest of three limits wins: natural size, height below the title bar, and width. For a
// 640 x 960 design on a usable 1280 x 760, the room is 720 and the scale min(1, 0.75, 2) = 0.75,
// giving 480 x 720. init then places it at x = 400, y = 40 within the usable area.
Size SdlWindowBackend::fittedWindowSize(Size design, Size usable)
{
    if (design.width <= 0 || design.height <= 0)
        return design;
    const float room = usable.height - float(kTitleBarAllowance);
    float scale = std::min({ 1.0f, room / design.height, usable.width / design.width });
    scale = std::max(scale, 0.25f); // a usable area too small to tell: still a window to see
    return Size(std::floor(design.width * scale), std::floor(design.height * scale));
}

Size SdlWindowBackend::frameSize() const
{
    int w = 0, h = 0;
    if (m_sdl)
        SDL_GetRendererOutputSize(m_sdl, &w, &h);
    return Size(static_cast<float>(w), static_cast<float>(h));
}

// On a high density display the window size in points is smaller than the renderer's output. With
// a 640 x 960 window and a 1280 x 1920 output, the point (100, 50) becomes pixel (200, 100). The
// lower limit of 1 prevents a division by zero.
Vec2 SdlWindowBackend::toPixels(int x, int y) const
{
    int ww = 1, wh = 1;
    SDL_GetWindowSize(m_window, &ww, &wh);
    Size pixels = frameSize();
    return { x * pixels.width / std::max(1, ww), y * pixels.height / std::max(1, wh) };
}

// Passes on only keys that edit or leave a text; typed characters arrive separately as
// SDL_TEXTINPUT. Ctrl+V is delivered as if the clipboard's text had been typed, so the sink needs
// no paste case.
void SdlWindowBackend::handleKey(const SDL_KeyboardEvent& key, InputSink& sink)
{
    KeyModifier modifier = (key.keysym.mod & KMOD_SHIFT) ? KeyModifier::Shift : KeyModifier::None;
    switch (key.keysym.sym) {
    case SDLK_BACKSPACE:
        sink.keyDown(Key::Backspace, modifier);
        break;
    case SDLK_RETURN:
    case SDLK_KP_ENTER:
        sink.keyDown(Key::Return, modifier);
        break;
    case SDLK_ESCAPE:
        sink.keyDown(Key::Escape, modifier);
        break;
    case SDLK_v:
        if ((key.keysym.mod & KMOD_CTRL) && SDL_HasClipboardText()) {
            char* text = SDL_GetClipboardText();
            if (text)
                sink.textInput(text);
            // SDL hands over a copy of the clipboard that the caller must free; SDL_free accepts
            // null.
            SDL_free(text);
        }
        break;
    default:
        break;
    }
}

// Empties the queue in order, calling the sink synchronously for each event it handles. SDL_QUIT
// returns at once, leaving later events queued.
bool SdlWindowBackend::pollEvents(InputSink& sink)
{
    SDL_Event event;
    while (SDL_PollEvent(&event)) {
        switch (event.type) {
        case SDL_QUIT:
            return false;
        case SDL_MOUSEBUTTONDOWN:
            if (event.button.button == SDL_BUTTON_LEFT) {
                m_mouseDown = true;
                sink.pointerDown(0, toPixels(event.button.x, event.button.y));
            }
            break;
        case SDL_MOUSEMOTION:
            // Movement counts only while the left button is held, so the sink gets moves only
            // between a down and its up or cancel.
            if (m_mouseDown)
                sink.pointerMoved(0, toPixels(event.motion.x, event.motion.y));
            break;
        case SDL_MOUSEBUTTONUP:
            if (event.button.button == SDL_BUTTON_LEFT && m_mouseDown) {
                m_mouseDown = false;
                sink.pointerUp(0, toPixels(event.button.x, event.button.y));
            }
            break;
        case SDL_MOUSEWHEEL: {
            int mx = 0, my = 0;
            // The position is asked for separately and is in window points like the other mouse
            // positions, so it goes through toPixels too.
            SDL_GetMouseState(&mx, &my);
            bool zoom = (SDL_GetModState() & KMOD_CTRL) != 0;
            // Wheel up shows what is above: the content moves down.
            Vec2 delta(-event.wheel.preciseX * kWheelStep, -event.wheel.preciseY * kWheelStep);
            if (event.wheel.direction == SDL_MOUSEWHEEL_FLIPPED)
                delta = delta * -1;
            // Zooming drops the sideways part and turns the sign round: one unflipped notch up
            // gives delta.y = -60 when scrolling, but +60 with Ctrl held.
            sink.wheel(toPixels(mx, my), zoom ? Vec2(0, -delta.y) : delta, zoom);
            break;
        }
        case SDL_TEXTINPUT:
            sink.textInput(event.text.text);
            break;
        case SDL_TEXTEDITING:
            sink.textEditing(event.edit.text, event.edit.start);
            break;
        // Long compositions come in this form because of the extended text hint set in init. Its
        // text is allocated by SDL and belongs to the receiver, so it is freed once the sink has
        // returned.
        case SDL_TEXTEDITING_EXT:
            sink.textEditing(event.editExt.text ? event.editExt.text : "", event.editExt.start);
            SDL_free(event.editExt.text);
            break;
        case SDL_KEYDOWN:
            handleKey(event.key, sink);
            break;
        case SDL_WINDOWEVENT:
            switch (event.window.event) {
            case SDL_WINDOWEVENT_SIZE_CHANGED:
                // Asks the renderer for its size in pixels; the event itself carries window
                // points.
                sink.frameResized(frameSize());
                break;
            case SDL_WINDOWEVENT_EXPOSED:
            case SDL_WINDOWEVENT_SHOWN:
                sink.frameExposed();
                break;
            case SDL_WINDOWEVENT_FOCUS_LOST:
                // The button may be released over another window, so the press is cancelled here.
                // With m_mouseDown cleared, a release that still arrives is ignored and the sink
                // does not see the pointer end twice.
                if (m_mouseDown) {
                    m_mouseDown = false;
                    sink.pointerCancelled(0);
                }
                if (m_lifecycle.focusLoss == FocusLoss::Backgrounds && m_lifecycle.background) {
                    logLine("SdlWindowBackend: focus lost; to the background");
                    m_lifecycle.background();
                }
                break;
            case SDL_WINDOWEVENT_FOCUS_GAINED:
                if (m_lifecycle.focusLoss == FocusLoss::Backgrounds && m_lifecycle.foreground)
                    m_lifecycle.foreground();
                break;
            case SDL_WINDOWEVENT_MINIMIZED:
                // Minimising and restoring call the lifecycle whatever focusLoss says; only the
                // two focus events depend on it.
                if (m_lifecycle.background) {
                    logLine("SdlWindowBackend: minimised; to the background");
                    m_lifecycle.background();
                }
                break;
            case SDL_WINDOWEVENT_RESTORED:
                sink.frameExposed();
                if (m_lifecycle.foreground)
                    m_lifecycle.foreground();
                break;
            default:
                break;
            }
            break;
        case SDL_RENDER_TARGETS_RESET:
        case SDL_RENDER_DEVICE_RESET:
            sink.frameExposed(); // the textures' contents are gone
            break;
        default:
            break;
        }
    }
    return true;
}

Renderer* SdlWindowBackend::beginFrame(const Viewport& viewport)
{
    if (!m_renderer)
        return nullptr;
    m_renderer->beginFrame(viewport);
    return m_renderer.get();
}

void SdlWindowBackend::present()
{
    if (m_sdl)
        SDL_RenderPresent(m_sdl);
    m_presented = true;
}

// SDL wants the rectangle in window points, so this scales the opposite way from toPixels. Calling
// it again while text input is active only moves the rectangle, without starting input anew.
void SdlWindowBackend::setTextInput(bool active, const Rect& pixelRect)
{
    if (!active) {
        SDL_StopTextInput();
        return;
    }
    int ww = 1, wh = 1;
    SDL_GetWindowSize(m_window, &ww, &wh);
    Size pixels = frameSize();
    float sx = pixels.width > 0 ? ww / pixels.width : 1;
    float sy = pixels.height > 0 ? wh / pixels.height : 1;
    SDL_Rect rect { static_cast<int>(pixelRect.minX() * sx), static_cast<int>(pixelRect.minY() * sy),
        static_cast<int>(pixelRect.size.width * sx), static_cast<int>(pixelRect.size.height * sy) };
    SDL_SetTextInputRect(&rect);
    if (!SDL_IsTextInputActive())
        SDL_StartTextInput();
}

float SdlWindowBackend::nextFrameDelta()
{
    uint64_t frequency = SDL_GetPerformanceFrequency();
    uint64_t now = SDL_GetPerformanceCounter();
    // The counters are subtracted as integers first; a large counter value turned into a float
    // would lose the small difference between two frames.
    float elapsed = static_cast<float>(now - m_lastFrame) / static_cast<float>(frequency);
    // Vsync paces only a frame that presented; a frame that drew nothing (a still screen, the
    // background) would otherwise spin.
    bool paced = m_vsyncActive && m_presented;
    m_presented = false;
    if (!paced && elapsed < kTargetFrame) {
        // The delay is cut to whole milliseconds: after 10 ms of work 6.67 ms are left and 6 are
        // slept. The time is then measured again, so the delta holds what really passed.
        SDL_Delay(static_cast<uint32_t>((kTargetFrame - elapsed) * 1000));
        now = SDL_GetPerformanceCounter();
        elapsed = static_cast<float>(now - m_lastFrame) / static_cast<float>(frequency);
    }
    m_lastFrame = now;
    return std::clamp(elapsed, 0.0f, kMaxFrameDelta);
}

double SdlWindowBackend::waitForEvents(double seconds)
{
    if (!m_window)
        return 0;
    // Waits beyond a day count as endless, which also keeps the millisecond value below within an
    // int: a day is 86,400,000.
    if (std::isinf(seconds) || seconds > 24 * 3600) {
        SDL_WaitEvent(nullptr); // null: the event stays queued for pollEvents
    } else if (seconds > 0) {
        // Rounded up, so that a wait of 0.4 ms becomes 1 ms and not 0, which would return at once
        // and keep the loop spinning.
        SDL_WaitEventTimeout(nullptr, static_cast<int>(std::ceil(seconds * 1000)));
    }
    uint64_t now = SDL_GetPerformanceCounter();
    double waited = static_cast<double>(now - m_lastFrame) / static_cast<double>(SDL_GetPerformanceFrequency());
    // Moving the clock also when seconds is 0 or less makes the next delta start here; the caller
    // gets the time up to now as the return value, without the limit that nextFrameDelta applies.
    m_lastFrame = now;
    return waited;
}

bool SdlWindowBackend::saveScreenshot(const std::string& path)
{
    if (!m_sdl)
        return false;
    Size size = frameSize();
    auto surface = ImageDecoder::createSurface(static_cast<int>(size.width), static_cast<int>(size.height));
    if (!surface)
        return false;
    SDL_RenderSetClipRect(m_sdl, nullptr);
    if (SDL_RenderReadPixels(m_sdl, nullptr, SDL_PIXELFORMAT_ARGB8888, surface->pixels, surface->pitch) != 0) {
        logLine("SdlWindowBackend: cannot read the frame: %s", SDL_GetError());
        return false;
    }
    return ImageDecoder::savePng(surface.get(), path);
}

} // namespace qh
