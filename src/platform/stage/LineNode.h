#pragma once

#include "platform/stage/Node.h"

namespace qh {

// A straight segment of a colour and a radius (half its thickness), in node space: dividers.
class LineNode : public Node {
public:
    static RefPtr<LineNode> create(Vec2 from, Vec2 to, float radius, Color4B color)
    {
        return RefPtr<LineNode>(new LineNode(from, to, radius, color));
    }

    void setSegment(Vec2 from, Vec2 to, float radius);
    Vec2 from() const { return m_from; }
    Vec2 to() const { return m_to; }
    float radius() const { return m_radius; }

    void draw(Renderer& renderer, const DrawContext& context) override;

private:
    LineNode(Vec2 from, Vec2 to, float radius, Color4B color);
    Vec2 m_from;
    Vec2 m_to;
    float m_radius;
};

} // namespace qh
