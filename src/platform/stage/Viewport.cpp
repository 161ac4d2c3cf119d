#include "platform/stage/Viewport.h"

#include <algorithm>
#include <cmath>

namespace qh {

void Viewport::update(Size design, Size framePixels)
{
    m_design = design;
    m_frame = framePixels;
    if (design.width <= 0 || design.height <= 0 || framePixels.width <= 0 || framePixels.height <= 0) {
        m_scale = 0;
        m_pixelRect = {};
        return;
    }
    m_scale = std::min(framePixels.width / design.width, framePixels.height / design.height);
    float w = design.width * m_scale;
    float h = design.height * m_scale;
    // Whole-pixel borders keep the picture from shimmering while a window is resized.
    m_pixelRect = Rect(std::floor((framePixels.width - w) / 2), std::floor((framePixels.height - h) / 2), w, h);
}

} // namespace qh
