#pragma once

#include "platform/stage/Geometry.h"

#include <cstddef>
#include <cstdint>

namespace qh {

class Texture;

// One glyph of a text run: a rectangle in device pixels at the run's raster scale, relative
// to the top left of the text box (y down), and its place in the atlas texture (0..1).
struct GlyphQuad {
    float x = 0;
    float y = 0;
    float w = 0;
    float h = 0;
    float u0 = 0;
    float v0 = 0;
    float u1 = 0;
    float v1 = 0;
};

struct Vertex {
    Vec2 position; // design space
    Color4B color;
    Vec2 uv; // 0..1 across the texture, v down
};

// Where nodes draw. Rectangles of textures are in texture pixels with the origin at the top
// left (as in image files); everything else is in design space, y up.
class Renderer {
public:
    virtual ~Renderer() = default;

    // Draws the source rectangle of texture over the local rectangle mapped by world.
    // A modulate of opaque white draws without any modulation (the fast path).
    virtual void drawTexture(Texture& texture, const Rect& source, const Transform& world, const Rect& local,
        Color4B modulate)
        = 0;
    virtual void fillRect(const Transform& world, const Rect& local, Color4B color) = 0;
    // Triangles of indices into vertices; texture may be null for plain colour.
    virtual void drawTriangles(Texture* texture, const Vertex* vertices, size_t vertexCount, const int* indices,
        size_t indexCount)
        = 0;
    // Glyphs rasterised at rasterScale pixels per point, drawn with the box's top left corner
    // (localTopLeft mapped by world) on a whole pixel so they stay crisp.
    virtual void drawGlyphRun(Texture& atlas, const GlyphQuad* quads, size_t count, const Transform& world,
        Vec2 localTopLeft, float rasterScale, Color4B color)
        = 0;
    // Device pixels per design point.
    virtual float pixelScale() const = 0;
    // Clip rectangles nest: each is intersected with the one outside it.
    virtual void pushClip(const Rect& designRect) = 0;
    virtual void popClip() = 0;
    // The current clip in design space (the whole design area when none is set).
    virtual Rect clipRect() const = 0;

    // Draw calls issued since the last resetStats().
    uint64_t drawCalls() const { return m_drawCalls; }
    void resetStats() { m_drawCalls = 0; }

protected:
    uint64_t m_drawCalls = 0;
};

} // namespace qh
