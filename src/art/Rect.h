#pragma once

namespace qh::art {

// A texture rectangle: x, y from the image's top-left corner, in pixels.
struct Rect {
    int x = 0, y = 0, w = 0, h = 0;

    constexpr int right() const { return x + w; }
    constexpr int bottom() const { return y + h; }
    constexpr bool intersects(const Rect& o) const
    {
        return x < o.right() && o.x < right() && y < o.bottom() && o.y < bottom();
    }
    constexpr bool contains(const Rect& o) const
    {
        return o.x >= x && o.y >= y && o.right() <= right() && o.bottom() <= bottom();
    }
    friend constexpr bool operator==(const Rect&, const Rect&) = default;
};

} // namespace qh::art
