/*
 * Turns one visit of a node tree into a flat list of SDL calls, then plays that list back without
 * the tree. recordFrame sends a Recorder through the tree; its draw methods convert design units
 * to pixels, drop what the current clip hides and append Commands. The list is in painting order
 * and a clip entry governs the entries after it, so replay must run it whole and in order. Texture
 * handles are resolved while recording, for one SDL renderer, so a list is only good for that
 * renderer and while those textures live.
 */
#pragma once

// The strongest honest baseline for a frame of the stage: the very SDL calls the stage's renderer
// issues for it, recorded once and replayed straight to SDL. Benchmarks compare a frame of a
// screen against the replay of the same frame.

#include "platform/stage/Node.h"
#include "platform/stage/Renderer.h"
#include "platform/stage/Texture.h"
#include "platform/stage/Viewport.h"

#include <SDL.h>

#include <cmath>
#include <vector>

namespace qh::bench {

// One SDL call as the stage's renderer would issue it.
struct Command {
    // The kind decides which fields count. Copy reads texture, source, target, colour and blend;
    // Fill reads target, colour and blend; Geometry reads texture, vertices and indices; Clip
    // reads clip alone.
    enum class Kind { Copy, Fill, Geometry, Clip };
    explicit Command(Kind k, SDL_Rect clipRect = {})
        : kind(k)
        , clip(clipRect)
    {
    }
    Kind kind;
    // A borrowed handle: the command neither keeps the texture alive nor destroys it.
    SDL_Texture* texture = nullptr;
    SDL_Rect source {};
    SDL_FRect target {};
    SDL_Color colour {};
    SDL_BlendMode blend = SDL_BLENDMODE_BLEND;
    SDL_Rect clip {};
    std::vector<SDL_Vertex> vertices;
    std::vector<int> indices;
};

// Records what the stage draws, translated to SDL calls exactly as SdlRenderer does.
class Recorder final : public Renderer {
public:
    // The viewport's pixel area is the bottom of the clip stack, so the draw methods have a clip
    // to test against from the start. It is also the first command, because replay begins with no
    // clip set. The out list is held by reference and must outlive the recorder.
    Recorder(SDL_Renderer* sdl, const Viewport& viewport, std::vector<Command>& out)
        : m_sdl(sdl)
        , m_viewport(viewport)
        , m_out(out)
    {
        Rect area = viewport.pixelRect();
        m_clips.push_back(SDL_Rect { static_cast<int>(area.minX()), static_cast<int>(area.minY()),
            static_cast<int>(area.size.width), static_cast<int>(area.size.height) });
        m_out.emplace_back(Command::Kind::Clip, m_clips.back());
    }
    void drawTexture(Texture& texture, const Rect& source, const Transform& world, const Rect& local, Color4B m) override
    {
        SDL_FRect dst = pixels(world.apply(local));
        if (m.a == 0 || outside(dst))
            return;
        Command c(Command::Kind::Copy);
        c.texture = texture.handleFor(m_sdl);
        c.source = SDL_Rect { static_cast<int>(source.minX()), static_cast<int>(source.minY()),
            static_cast<int>(source.size.width), static_cast<int>(source.size.height) };
        c.target = dst;
        c.colour = SDL_Color { m.r, m.g, m.b, m.a };
        // Blending is needed if either the tint or the texture can let the background through.
        // Tint alpha 255 on a texture without alpha gives NONE; tint alpha 254 gives BLEND.
        c.blend = m.a < 255 || texture.hasAlpha() ? SDL_BLENDMODE_BLEND : SDL_BLENDMODE_NONE;
        m_out.push_back(std::move(c));
    }
    void fillRect(const Transform& world, const Rect& local, Color4B colour) override
    {
        SDL_FRect dst = pixels(world.apply(local));
        if (colour.a == 0 || outside(dst))
            return;
        Command c(Command::Kind::Fill);
        c.target = dst;
        c.colour = SDL_Color { colour.r, colour.g, colour.b, colour.a };
        c.blend = colour.a < 255 ? SDL_BLENDMODE_BLEND : SDL_BLENDMODE_NONE;
        m_out.push_back(std::move(c));
    }
    void drawTriangles(Texture*, const Vertex*, size_t, const int*, size_t) override { }
    // Puts a whole run of glyphs into one Geometry command, hence one draw call. Only the run's
    // corner is rounded to a whole pixel; the glyphs keep their spacing relative to it. With
    // world.sx 1, viewport scale 2 and rasterScale 2, kx is 1 and each atlas texel covers one
    // pixel.
    void drawGlyphRun(Texture& atlas, const GlyphQuad* quads, size_t count, const Transform& world, Vec2 topLeft,
        float rasterScale, Color4B colour) override
    {
        Vec2 corner = m_viewport.designToPixel(world.apply(topLeft));
        float ox = std::round(corner.x), oy = std::round(corner.y);
        float kx = world.sx * m_viewport.scale() / rasterScale, ky = world.sy * m_viewport.scale() / rasterScale;
        const SDL_Rect& clip = m_clips.back();
        Command c(Command::Kind::Geometry);
        SDL_Color v { colour.r, colour.g, colour.b, colour.a };
        for (size_t i = 0; i < count; ++i) {
            const GlyphQuad& q = quads[i];
            float x0 = ox + q.x * kx, y0 = oy + q.y * ky, x1 = x0 + q.w * kx, y1 = y0 + q.h * ky;
            if (x1 <= clip.x || y1 <= clip.y || x0 >= clip.x + clip.w || y0 >= clip.y + clip.h)
                continue;
            // Counts the vertices kept so far and not the glyphs seen, since a clipped glyph adds
            // none. The second glyph kept starts at 4 and gets the indices 4, 5, 6, 4, 6, 7.
            int base = static_cast<int>(c.vertices.size());
            c.vertices.push_back({ { x0, y0 }, v, { q.u0, q.v0 } });
            c.vertices.push_back({ { x1, y0 }, v, { q.u1, q.v0 } });
            c.vertices.push_back({ { x1, y1 }, v, { q.u1, q.v1 } });
            c.vertices.push_back({ { x0, y1 }, v, { q.u0, q.v1 } });
            for (int k : { 0, 1, 2, 0, 2, 3 })
                c.indices.push_back(base + k);
        }
        if (c.vertices.empty())
            return;
        c.texture = atlas.handleFor(m_sdl);
        m_out.push_back(std::move(c));
    }
    float pixelScale() const override { return m_viewport.scale(); }
    void pushClip(const Rect& design) override
    {
        SDL_FRect p = pixels(design);
        // Rounds outwards so that partly covered edge pixels stay inside: x 10.4 and width 20.2
        // end at 30.6, which gives x 10 and width 31 - 10 = 21.
        SDL_Rect wanted { static_cast<int>(std::floor(p.x)), static_cast<int>(std::floor(p.y)),
            static_cast<int>(std::ceil(p.x + p.w) - std::floor(p.x)), static_cast<int>(std::ceil(p.y + p.h) - std::floor(p.y)) };
        SDL_Rect clipped;
        // Without any overlap an empty clip is still pushed, so that the matching popClip removes
        // this entry and not its parent.
        if (!SDL_IntersectRect(&wanted, &m_clips.back(), &clipped))
            clipped = SDL_Rect { wanted.x, wanted.y, 0, 0 };
        m_clips.push_back(clipped);
        m_out.emplace_back(Command::Kind::Clip, clipped);
    }
    void popClip() override
    {
        // Needs an earlier pushClip, as the entry from the constructor must remain. SDL holds one
        // clip rectangle and no stack, so the outer one has to be issued again.
        m_clips.pop_back();
        m_out.emplace_back(Command::Kind::Clip, m_clips.back());
    }
    Rect clipRect() const override { return Rect(Vec2(), m_viewport.designSize()); }

private:
    SDL_FRect pixels(const Rect& design) const
    {
        Rect p = m_viewport.designToPixel(design);
        return { p.minX(), p.minY(), p.size.width, p.size.height };
    }
    // Edges that only touch count as outside: with a clip from 0 to 640, a rectangle starting at
    // 640 is dropped and one starting at 639.5 is kept.
    bool outside(const SDL_FRect& p) const
    {
        const SDL_Rect& clip = m_clips.back();
        return p.w <= 0 || p.h <= 0 || p.x >= clip.x + clip.w || p.y >= clip.y + clip.h || p.x + p.w <= clip.x || p.y + p.h <= clip.y;
    }
    SDL_Renderer* m_sdl;
    Viewport m_viewport;
    std::vector<Command>& m_out;
    std::vector<SDL_Rect> m_clips;
};

// The SDL calls of drawing root as the stage would draw it now.
inline std::vector<Command> recordFrame(SDL_Renderer* sdl, const Viewport& viewport, Node& root)
{
    std::vector<Command> frame;
    Recorder recorder(sdl, viewport, frame);
    DrawContext context;
    root.visit(recorder, context);
    return frame;
}

inline void replay(SDL_Renderer* r, const std::vector<Command>& frame)
{
    SDL_RenderSetClipRect(r, nullptr);
    SDL_SetRenderDrawColor(r, 0, 0, 0, 255);
    SDL_RenderClear(r);
    for (const Command& c : frame) {
        switch (c.kind) {
        case Command::Kind::Clip:
            SDL_RenderSetClipRect(r, &c.clip);
            break;
        case Command::Kind::Copy:
            // Tint, opacity and blend mode are stored in the texture and persist, so they are set
            // before each copy; the same texture may come up again with other values.
            SDL_SetTextureColorMod(c.texture, c.colour.r, c.colour.g, c.colour.b);
            SDL_SetTextureAlphaMod(c.texture, c.colour.a);
            SDL_SetTextureBlendMode(c.texture, c.blend);
            SDL_RenderCopyF(r, c.texture, &c.source, &c.target);
            break;
        case Command::Kind::Fill:
            SDL_SetRenderDrawBlendMode(r, c.blend);
            SDL_SetRenderDrawColor(r, c.colour.r, c.colour.g, c.colour.b, c.colour.a);
            SDL_RenderFillRectF(r, &c.target);
            break;
        case Command::Kind::Geometry:
            // Colour and opacity are already in the vertices, so the texture's own modulation is
            // set to neutral.
            SDL_SetTextureColorMod(c.texture, 255, 255, 255);
            SDL_SetTextureAlphaMod(c.texture, 255);
            SDL_SetTextureBlendMode(c.texture, SDL_BLENDMODE_BLEND);
            SDL_RenderGeometry(r, c.texture, c.vertices.data(), static_cast<int>(c.vertices.size()), c.indices.data(),
                static_cast<int>(c.indices.size()));
            break;
        }
    }
    // SDL may queue draw calls until the frame is presented, so presenting here brings that work
    // into the measured time.
    SDL_RenderPresent(r);
}

inline size_t drawCallsIn(const std::vector<Command>& frame)
{
    size_t n = 0;
    // The comparison adds 1 or 0. A list of Clip, Fill, Copy, Clip counts 2, as clips change state
    // and draw nothing.
    for (auto& c : frame)
        n += c.kind != Command::Kind::Clip;
    return n;
}

} // namespace qh::bench
