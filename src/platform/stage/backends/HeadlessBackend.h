#pragma once

#include "platform/stage/ImageDecoder.h"
#include "platform/stage/backends/Backend.h"
#include "platform/stage/backends/SdlRenderer.h"

#include <memory>

namespace qh {

// No window and no display: SDL's software renderer draws into an offscreen surface, which can
// be written as PNG. Frames advance by a fixed dt; there are no events of its own (tests and
// tools inject input through the director).
class HeadlessBackend final : public Backend {
public:
    static constexpr float kFrameDelta = 1.0f / 60;

    // frameSize 0 x 0 takes the size init is given (the design size).
    explicit HeadlessBackend(Size frameSize = {});
    ~HeadlessBackend() override;

    const char* name() const override { return "headless"; }
    bool init(Size framePixels) override;
    Size frameSize() const override;
    bool pollEvents(InputSink& sink) override;
    Renderer* beginFrame(const Viewport& viewport) override;
    void present() override;
    void setTextInput(bool active, const Rect& pixelRect) override;
    float nextFrameDelta() override { return kFrameDelta; }
    bool saveScreenshot(const std::string& path) override;

    // The drawn frame (32-bit ARGB), for tests that look at pixels.
    SDL_Surface* frame() const { return m_surface.get(); }
    // Makes pollEvents report quit (tools that run the loop for a number of frames).
    void requestQuit() { m_quit = true; }
    bool textInputActive() const { return m_textInput; }
    // The last rectangle text input was placed at (frame pixels), for tests of the candidate window.
    const Rect& textInputRect() const { return m_textInputRect; }
    // The renderer and SDL's, for tools that draw or count beside the stage.
    SdlRenderer* renderer() const { return m_renderer.get(); }
    SDL_Renderer* sdlRenderer() const { return m_sdl; }

private:
    Size m_wanted;
    SurfacePtr m_surface;
    SDL_Renderer* m_sdl = nullptr;
    std::unique_ptr<SdlRenderer> m_renderer;
    bool m_quit = false;
    bool m_textInput = false;
    Rect m_textInputRect;
    bool m_toldAboutKeyboard = false;
};

} // namespace qh
