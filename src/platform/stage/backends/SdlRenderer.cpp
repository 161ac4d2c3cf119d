/*
 * Turns design-space drawing into SDL calls, using the viewport to scale and to flip y. beginFrame
 * has to come first in a frame: it stores the viewport and puts the base entry on the clip stack
 * that the draw methods test against. Upright pictures and rectangles use SDL's copy and fill
 * calls, while turned ones, triangles and text go through SDL_RenderGeometry. Blend and colour
 * settings persist in SDL between calls, so each draw sets the ones it depends on.
 */
#include "platform/stage/backends/SdlRenderer.h"

#include "platform/stage/Texture.h"

#include <algorithm>
#include <cmath>

namespace qh {

SdlRenderer::SdlRenderer(SDL_Renderer* renderer)
    : m_sdl(renderer)
{
}

SdlRenderer::~SdlRenderer()
{
    detach();
}

// Can be called more than once, since the second call finds m_sdl null. The owner calls it before
// destroying the SDL renderer, which this class does not destroy itself.
void SdlRenderer::detach()
{
    if (m_sdl)
        Texture::releaseHandlesOf(m_sdl);
    m_sdl = nullptr;
}

void SdlRenderer::beginFrame(const Viewport& viewport)
{
    m_viewport = viewport;
    SDL_RenderSetClipRect(m_sdl, nullptr);
    SDL_SetRenderDrawColor(m_sdl, 0, 0, 0, 255);
    SDL_RenderClear(m_sdl);
    Rect area = viewport.pixelRect();
    // Starting both stacks afresh drops any clip left over from the last frame. The base entry
    // keeps drawing off the borders: a 640 x 960 design in a 1000 x 960 frame has scale 1 and gets
    // the clip 180, 0, 640, 960.
    m_clips.assign(1, SDL_Rect { static_cast<int>(std::lround(area.minX())), static_cast<int>(std::lround(area.minY())),
                          static_cast<int>(std::lround(area.size.width)), static_cast<int>(std::lround(area.size.height)) });
    m_designClips.assign(1, Rect(Vec2(), viewport.designSize()));
    applyClip();
}

void SdlRenderer::applyClip()
{
    SDL_RenderSetClipRect(m_sdl, &m_clips.back());
}

SDL_FRect SdlRenderer::toPixels(const Rect& design) const
{
    // The rectangle's top edge in design space becomes its y in pixels: with scale 1, no borders
    // and a design height of 960, a rectangle at y 20 that is 50 high starts at pixel row 960 - 70
    // = 890.
    Rect pixels = m_viewport.designToPixel(design);
    return { pixels.minX(), pixels.minY(), pixels.size.width, pixels.size.height };
}

bool SdlRenderer::outsideClip(const SDL_FRect& p) const
{
    const SDL_Rect& clip = m_clips.back();
    // Merely touching the clip's edge counts as outside, and so does a rectangle without area.
    return p.w <= 0 || p.h <= 0 || p.x >= clip.x + clip.w || p.y >= clip.y + clip.h || p.x + p.w <= clip.x
        || p.y + p.h <= clip.y;
}

void SdlRenderer::drawTurnedQuad(SDL_Texture* handle, const Transform& world, const Rect& local, const Rect& uv, Color4B color,
    SDL_BlendMode blend)
{
    // Corners run from the top left round to the bottom left. Local y points up and texture v
    // points down, so local maxY is paired with uv minY.
    const Vec2 corners[4] = { { local.minX(), local.maxY() }, { local.maxX(), local.maxY() }, { local.maxX(), local.minY() },
        { local.minX(), local.minY() } };
    const SDL_FPoint uvs[4] = { { uv.minX(), uv.minY() }, { uv.maxX(), uv.minY() }, { uv.maxX(), uv.maxY() }, { uv.minX(), uv.maxY() } };
    SDL_Vertex vertices[4];
    for (int i = 0; i < 4; ++i) {
        Vec2 p = m_viewport.designToPixel(world.apply(corners[i]));
        vertices[i] = SDL_Vertex { { p.x, p.y }, { color.r, color.g, color.b, color.a }, uvs[i] };
    }
    // Two triangles that share the diagonal from corner 0 to corner 2.
    static const int kIndices[6] = { 0, 1, 2, 0, 2, 3 };
    if (handle) {
        // The colour is already in the vertices; a modulation left by an earlier drawTexture would
        // be multiplied in as well.
        SDL_SetTextureColorMod(handle, 255, 255, 255);
        SDL_SetTextureAlphaMod(handle, 255);
        SDL_SetTextureBlendMode(handle, blend);
    } else {
        // Without a texture, SDL_RenderGeometry takes its blend mode from the renderer.
        SDL_SetRenderDrawBlendMode(m_sdl, blend);
    }
    ++m_drawCalls;
    SDL_RenderGeometry(m_sdl, handle, vertices, 4, kIndices, 6);
}

void SdlRenderer::drawTexture(Texture& texture, const Rect& source, const Transform& world, const Rect& local,
    Color4B modulate)
{
    if (modulate.a == 0)
        return;
    SDL_FRect dst = toPixels(world.apply(local));
    // Tested before handleFor, so a picture that is out of view is not uploaded.
    if (outsideClip(dst))
        return;
    SDL_Texture* handle = texture.handleFor(m_sdl);
    if (!handle)
        return;
    if (!world.isAxisAligned()) {
        Size size = texture.size();
        // SDL_RenderGeometry wants texture coordinates from 0 to 1: a source of 64, 0, 32, 32 in a
        // 128 x 64 texture becomes 0.5, 0, 0.25, 0.5.
        Rect uv(source.minX() / size.width, source.minY() / size.height, source.size.width / size.width,
            source.size.height / size.height);
        drawTurnedQuad(handle, world, local, uv, modulate, SDL_BLENDMODE_BLEND);
        return;
    }
    SDL_SetTextureColorMod(handle, modulate.r, modulate.g, modulate.b);
    SDL_SetTextureAlphaMod(handle, modulate.a);
    // Blending is skipped only when both the picture and the modulation are fully opaque.
    SDL_SetTextureBlendMode(handle, modulate.a < 255 || texture.hasAlpha() ? SDL_BLENDMODE_BLEND : SDL_BLENDMODE_NONE);
    SDL_Rect src { static_cast<int>(source.minX()), static_cast<int>(source.minY()), static_cast<int>(source.size.width),
        static_cast<int>(source.size.height) };
    // A negative scale is drawn as a mirrored copy; with both scales negative the two flags
    // combine.
    int flip = SDL_FLIP_NONE;
    if (world.sx < 0)
        flip |= SDL_FLIP_HORIZONTAL;
    if (world.sy < 0)
        flip |= SDL_FLIP_VERTICAL;
    ++m_drawCalls;
    if (flip == SDL_FLIP_NONE)
        SDL_RenderCopyF(m_sdl, handle, &src, &dst);
    else
        SDL_RenderCopyExF(m_sdl, handle, &src, &dst, 0, nullptr, static_cast<SDL_RendererFlip>(flip));
}

void SdlRenderer::fillRect(const Transform& world, const Rect& local, Color4B color)
{
    if (color.a == 0)
        return;
    SDL_FRect dst = toPixels(world.apply(local));
    if (outsideClip(dst))
        return;
    if (!world.isAxisAligned()) {
        drawTurnedQuad(nullptr, world, local, Rect(), color, SDL_BLENDMODE_BLEND);
        return;
    }
    SDL_SetRenderDrawBlendMode(m_sdl, color.a < 255 ? SDL_BLENDMODE_BLEND : SDL_BLENDMODE_NONE);
    SDL_SetRenderDrawColor(m_sdl, color.r, color.g, color.b, color.a);
    ++m_drawCalls;
    SDL_RenderFillRectF(m_sdl, &dst);
}

void SdlRenderer::drawTriangles(Texture* texture, const Vertex* vertices, size_t vertexCount, const int* indices,
    size_t indexCount)
{
    if (vertexCount == 0)
        return;
    SDL_Texture* handle = nullptr;
    if (texture) {
        handle = texture->handleFor(m_sdl);
        if (!handle)
            return;
        // Vertex colours do the tinting here, so the texture's own modulation is reset.
        SDL_SetTextureColorMod(handle, 255, 255, 255);
        SDL_SetTextureAlphaMod(handle, 255);
        SDL_SetTextureBlendMode(handle, SDL_BLENDMODE_BLEND);
    }
    m_vertexBuffer.resize(vertexCount);
    // The infinities make the first vertex set all four sides. The resulting pixel box lets the
    // whole batch be skipped when it lies outside the clip.
    float left = INFINITY, top = INFINITY, right = -INFINITY, bottom = -INFINITY;
    for (size_t i = 0; i < vertexCount; ++i) {
        // Positions are already in design space, so only the viewport is applied, with no world
        // transform.
        Vec2 p = m_viewport.designToPixel(vertices[i].position);
        const Color4B& c = vertices[i].color;
        m_vertexBuffer[i] = SDL_Vertex { { p.x, p.y }, { c.r, c.g, c.b, c.a }, { vertices[i].uv.x, vertices[i].uv.y } };
        left = std::min(left, p.x);
        right = std::max(right, p.x);
        top = std::min(top, p.y);
        bottom = std::max(bottom, p.y);
    }
    if (outsideClip(SDL_FRect { left, top, right - left, bottom - top }))
        return;
    if (!texture)
        SDL_SetRenderDrawBlendMode(m_sdl, SDL_BLENDMODE_BLEND);
    ++m_drawCalls;
    SDL_RenderGeometry(m_sdl, handle, m_vertexBuffer.data(), static_cast<int>(vertexCount), indices,
        static_cast<int>(indexCount));
}

void SdlRenderer::drawGlyphRun(Texture& atlas, const GlyphQuad* quads, size_t count, const Transform& world,
    Vec2 localTopLeft, float rasterScale, Color4B color)
{
    if (count == 0 || color.a == 0 || rasterScale <= 0)
        return;
    if (!world.isAxisAligned()) {
        // Turned text: each glyph's quad mapped corner by corner (no whole-pixel snapping).
        SDL_Texture* handle = atlas.handleFor(m_sdl);
        if (!handle)
            return;
        for (size_t i = 0; i < count; ++i) {
            const GlyphQuad& q = quads[i];
            // Glyph offsets are raster pixels with y down, while local y points up, so the
            // rectangle's origin is the glyph's bottom edge. With a top of 100, q.y 4, q.h 20 and
            // rasterScale 2, it starts at 100 - 12 = 88 and is 10 high.
            Rect local(localTopLeft.x + q.x / rasterScale, localTopLeft.y - (q.y + q.h) / rasterScale, q.w / rasterScale, q.h / rasterScale);
            if (outsideClip(toPixels(world.apply(local))))
                continue;
            drawTurnedQuad(handle, world, local, Rect(q.u0, q.v0, q.u1 - q.u0, q.v1 - q.v0), color, SDL_BLENDMODE_BLEND);
        }
        return;
    }
    Vec2 corner = m_viewport.designToPixel(world.apply(localTopLeft));
    // Only the run's corner is rounded, and every glyph is placed from it, so the spacing inside
    // the run is not disturbed.
    float ox = std::round(corner.x);
    float oy = std::round(corner.y);
    // Frame pixels per raster pixel: glyphs rastered at 1.5 and shown at viewport scale 1.5 with
    // sx 1 give 1, so atlas pixels land one to one.
    float kx = world.sx * m_viewport.scale() / rasterScale;
    float ky = world.sy * m_viewport.scale() / rasterScale;
    const SDL_Rect& clip = m_clips.back();
    // The buffers are members so their memory is reused from run to run.
    m_vertexBuffer.clear();
    m_indexBuffer.clear();
    SDL_Color c { color.r, color.g, color.b, color.a };
    for (size_t i = 0; i < count; ++i) {
        const GlyphQuad& q = quads[i];
        float x0 = ox + q.x * kx;
        float y0 = oy + q.y * ky;
        float x1 = x0 + q.w * kx;
        float y1 = y0 + q.h * ky;
        if (x1 <= clip.x || y1 <= clip.y || x0 >= clip.x + clip.w || y0 >= clip.y + clip.h)
            continue;
        // Indices count from this glyph's first vertex: the second glyph kept has base 4 and adds
        // 4, 5, 6, 4, 6, 7.
        int base = static_cast<int>(m_vertexBuffer.size());
        m_vertexBuffer.push_back({ { x0, y0 }, c, { q.u0, q.v0 } });
        m_vertexBuffer.push_back({ { x1, y0 }, c, { q.u1, q.v0 } });
        m_vertexBuffer.push_back({ { x1, y1 }, c, { q.u1, q.v1 } });
        m_vertexBuffer.push_back({ { x0, y1 }, c, { q.u0, q.v1 } });
        for (int k : { 0, 1, 2, 0, 2, 3 })
            m_indexBuffer.push_back(base + k);
    }
    // With no glyph in view the atlas is not even uploaded. Otherwise the whole run goes out as
    // one draw call, where the turned path above makes one per glyph.
    if (m_vertexBuffer.empty())
        return;
    SDL_Texture* handle = atlas.handleFor(m_sdl);
    if (!handle)
        return;
    SDL_SetTextureColorMod(handle, 255, 255, 255);
    SDL_SetTextureAlphaMod(handle, 255);
    SDL_SetTextureBlendMode(handle, SDL_BLENDMODE_BLEND);
    ++m_drawCalls;
    SDL_RenderGeometry(m_sdl, handle, m_vertexBuffer.data(), static_cast<int>(m_vertexBuffer.size()),
        m_indexBuffer.data(), static_cast<int>(m_indexBuffer.size()));
}

void SdlRenderer::pushClip(const Rect& designRect)
{
    SDL_FRect p = toPixels(designRect);
    // Rounded outwards so that partly covered pixels stay inside: x 10.4 with width 20.2 ends at
    // 30.6, which gives 10 to 31, a width of 21.
    SDL_Rect wanted { static_cast<int>(std::floor(p.x)), static_cast<int>(std::floor(p.y)),
        static_cast<int>(std::ceil(p.x + p.w) - std::floor(p.x)), static_cast<int>(std::ceil(p.y + p.h) - std::floor(p.y)) };
    SDL_Rect clipped;
    // An empty overlap is still pushed as a clip of no size, so the matching popClip removes this
    // entry and not its parent's.
    if (!SDL_IntersectRect(&wanted, &m_clips.back(), &clipped))
        clipped = SDL_Rect { wanted.x, wanted.y, 0, 0 };
    m_clips.push_back(clipped);
    // Kept in step with the pixel stack so clipRect can answer in design units, free of the pixel
    // rounding.
    m_designClips.push_back(m_designClips.back().intersection(designRect));
    applyClip();
}

void SdlRenderer::popClip()
{
    // The base entry stays, so an extra pop does nothing and m_clips.back() remains valid.
    if (m_clips.size() <= 1)
        return;
    m_clips.pop_back();
    m_designClips.pop_back();
    applyClip();
}

Rect SdlRenderer::clipRect() const
{
    // Before the first clip is set, the whole design area counts as visible.
    return m_designClips.empty() ? Rect(Vec2(), m_viewport.designSize()) : m_designClips.back();
}

} // namespace qh
