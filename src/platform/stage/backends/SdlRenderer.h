#pragma once

#include "platform/stage/Renderer.h"
#include "platform/stage/Viewport.h"

#include <SDL.h>

#include <vector>

namespace qh {

// Renderer over an SDL_Renderer (a window's or the software renderer of an offscreen surface).
// Draws outside the current clip are dropped before they reach SDL.
class SdlRenderer final : public Renderer {
public:
    // Not owned; call detach() before the SDL renderer is destroyed.
    explicit SdlRenderer(SDL_Renderer* renderer);
    ~SdlRenderer() override;
    void detach();
    SDL_Renderer* sdl() const { return m_sdl; }

    // Clears the frame to black and clips everything to the design area.
    void beginFrame(const Viewport& viewport);

    void drawTexture(Texture& texture, const Rect& source, const Transform& world, const Rect& local,
        Color4B modulate) override;
    void fillRect(const Transform& world, const Rect& local, Color4B color) override;
    void drawTriangles(Texture* texture, const Vertex* vertices, size_t vertexCount, const int* indices,
        size_t indexCount) override;
    void drawGlyphRun(Texture& atlas, const GlyphQuad* quads, size_t count, const Transform& world, Vec2 localTopLeft,
        float rasterScale, Color4B color) override;
    float pixelScale() const override { return m_viewport.scale(); }
    void pushClip(const Rect& designRect) override;
    void popClip() override;
    Rect clipRect() const override;

private:
    void applyClip();
    SDL_FRect toPixels(const Rect& design) const;
    bool outsideClip(const SDL_FRect& pixels) const;
    // A turned rectangle as two triangles; uv is the source in 0..1, null handle = plain colour.
    void drawTurnedQuad(SDL_Texture* handle, const Transform& world, const Rect& local, const Rect& uv, Color4B color,
        SDL_BlendMode blend);

    SDL_Renderer* m_sdl;
    Viewport m_viewport;
    std::vector<SDL_Rect> m_clips; // pixel rectangles; the first is the design area
    std::vector<Rect> m_designClips;
    std::vector<SDL_Vertex> m_vertexBuffer;
    std::vector<int> m_indexBuffer;
};

} // namespace qh
