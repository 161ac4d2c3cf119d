#pragma once

#include "platform/stage/Geometry.h"

namespace qh {

// "Show all": the whole design area is shown as large as the frame allows, centred, with
// borders on the sides that do not fit. Pixels have the origin at the top left, y down.
class Viewport {
public:
    Viewport() = default;
    Viewport(Size design, Size framePixels) { update(design, framePixels); }

    void update(Size design, Size framePixels);

    Size designSize() const { return m_design; }
    Size frameSize() const { return m_frame; }
    // Pixels per design point.
    float scale() const { return m_scale; }
    // The design area in frame pixels.
    Rect pixelRect() const { return m_pixelRect; }

    Vec2 designToPixel(Vec2 design) const
    {
        return { m_pixelRect.origin.x + design.x * m_scale, m_pixelRect.origin.y + (m_design.height - design.y) * m_scale };
    }
    Vec2 pixelToDesign(Vec2 pixel) const
    {
        if (m_scale <= 0)
            return {};
        return { (pixel.x - m_pixelRect.origin.x) / m_scale, m_design.height - (pixel.y - m_pixelRect.origin.y) / m_scale };
    }
    // A design rectangle (y up) as a pixel rectangle (y down).
    Rect designToPixel(const Rect& design) const
    {
        Vec2 topLeft = designToPixel(Vec2(design.minX(), design.maxY()));
        return Rect(topLeft, design.size * m_scale);
    }
    bool containsPixel(Vec2 pixel) const
    {
        return pixel.x >= m_pixelRect.minX() && pixel.x < m_pixelRect.maxX() && pixel.y >= m_pixelRect.minY()
            && pixel.y < m_pixelRect.maxY();
    }

private:
    Size m_design { 640, 960 };
    Size m_frame { 640, 960 };
    float m_scale = 1;
    Rect m_pixelRect { 0, 0, 640, 960 };
};

} // namespace qh
