/*
 * Draws a segment as a filled shape of twice the radius in thickness. Level and upright lines
 * become one rectangle, and slanted ones two triangles.
 */
#include "platform/stage/LineNode.h"

#include "platform/stage/Renderer.h"

#include <cmath>

namespace qh {

LineNode::LineNode(Vec2 from, Vec2 to, float radius, Color4B color)
{
    setColor(color.rgb());
    setOpacity(color.a);
    setSegment(from, to, radius);
}

void LineNode::setSegment(Vec2 from, Vec2 to, float radius)
{
    m_from = from;
    m_to = to;
    // A radius of zero or less falls back to 0.5, a line one unit thick.
    m_radius = radius > 0 ? radius : 0.5f;
    changed();
}

void LineNode::draw(Renderer& renderer, const DrawContext& context)
{
    Color4B color { context.color.r, context.color.g, context.color.b, context.opacity };
    Vec2 d = m_to - m_from;
    float length = d.length();
    // Equal end points draw nothing, which also keeps the division by length below away from zero.
    if (length <= 0)
        return;
    if (d.x == 0 || d.y == 0) {
        // Dividers are level or upright: one rectangle.
        float x0 = std::min(m_from.x, m_to.x) - (d.x == 0 ? m_radius : 0);
        // Only the axis across the line grows by the radius: (10, 20) to (110, 20) with radius 1
        // fills x 10, y 19, width 100, height 2.
        float y0 = std::min(m_from.y, m_to.y) - (d.y == 0 ? m_radius : 0);
        float w = d.x == 0 ? 2 * m_radius : std::fabs(d.x);
        float h = d.y == 0 ? 2 * m_radius : std::fabs(d.y);
        renderer.fillRect(context.world, Rect(x0, y0, w, h), color);
        return;
    }
    // The direction turned by a quarter and scaled to the radius: d (3, 4) with radius 2.5 gives
    // (-2, 1.5).
    Vec2 n(-d.y / length * m_radius, d.x / length * m_radius);
    const Transform& t = context.world;
    Vertex v[4] = {
        { t.apply(m_from + n), color, {} },
        { t.apply(m_to + n), color, {} },
        { t.apply(m_to - n), color, {} },
        { t.apply(m_from - n), color, {} },
    };
    const int indices[6] = { 0, 1, 2, 0, 2, 3 };
    renderer.drawTriangles(nullptr, v, 4, indices, 6);
}

} // namespace qh
