/*
 * Draws into a memory surface through SDL's software renderer, so a frame can be read back or
 * saved without a display. init builds the chain of surface, SDL renderer and SdlRenderer, each
 * drawing into the one before. beginFrame gives null until that chain is complete, and
 * saveScreenshot needs only the surface.
 */
#include "platform/stage/backends/HeadlessBackend.h"

#include "platform/core/Log.h"

#include <cmath>

namespace qh {

HeadlessBackend::HeadlessBackend(Size frameSize)
    : m_wanted(frameSize)
{
}

HeadlessBackend::~HeadlessBackend()
{
    // m_renderer must let go of m_sdl before that is destroyed. The surface is a member and is
    // freed after this body, so it outlives the SDL renderer that draws into it.
    if (m_renderer)
        m_renderer->detach();
    m_renderer.reset();
    if (m_sdl)
        SDL_DestroyRenderer(m_sdl);
}

bool HeadlessBackend::init(Size framePixels)
{
    Size size = m_wanted.width > 0 && m_wanted.height > 0 ? m_wanted : framePixels;
    int w = static_cast<int>(std::lround(size.width));
    int h = static_cast<int>(std::lround(size.height));
    m_surface = ImageDecoder::createSurface(w, h);
    if (!m_surface)
        return false;
    m_sdl = SDL_CreateSoftwareRenderer(m_surface.get());
    if (!m_sdl) {
        logLine("HeadlessBackend: no software renderer: %s", SDL_GetError());
        return false;
    }
    m_renderer = std::make_unique<SdlRenderer>(m_sdl);
    return true;
}

Size HeadlessBackend::frameSize() const
{
    if (!m_surface)
        return m_wanted;
    return Size(static_cast<float>(m_surface->w), static_cast<float>(m_surface->h));
}

bool HeadlessBackend::pollEvents(InputSink&)
{
    return !m_quit;
}

Renderer* HeadlessBackend::beginFrame(const Viewport& viewport)
{
    if (!m_renderer)
        return nullptr;
    m_renderer->beginFrame(viewport);
    return m_renderer.get();
}

void HeadlessBackend::present()
{
    if (m_sdl)
        SDL_RenderPresent(m_sdl); // runs the queued draws into the surface
}

void HeadlessBackend::setTextInput(bool active, const Rect& pixelRect)
{
    m_textInput = active;
    m_textInputRect = active ? pixelRect : Rect();
    if (active && !m_toldAboutKeyboard) {
        m_toldAboutKeyboard = true;
        logLine("HeadlessBackend: no keyboard or input method; text comes only from injected input");
    }
}

bool HeadlessBackend::saveScreenshot(const std::string& path)
{
    if (!m_surface)
        return false;
    // Draws may still be queued when present has not run; flushing puts them into the surface
    // before it is encoded.
    if (m_sdl)
        SDL_RenderFlush(m_sdl);
    return ImageDecoder::savePng(m_surface.get(), path);
}

} // namespace qh
