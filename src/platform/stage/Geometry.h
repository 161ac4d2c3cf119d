/*
 * Small value types for points, sizes, rectangles, colours and affine transforms, which the stage
 * code passes by value. A rectangle is stored as origin and size, and its edges, overlaps and
 * unions are derived from these, which assumes sizes that are not negative. Transforms chain with
 * operator*, parent on the left, and apply() then carries a point or a rectangle into the outer
 * space; inverse() leads back.
 */
#pragma once

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace qh {

// Points in design units, origin at the bottom left, y up.
struct Vec2 {
    float x = 0;
    float y = 0;

    constexpr Vec2() = default;
    constexpr Vec2(float x_, float y_)
        : x(x_)
        , y(y_)
    {
    }
    constexpr Vec2 operator+(Vec2 o) const { return { x + o.x, y + o.y }; }
    constexpr Vec2 operator-(Vec2 o) const { return { x - o.x, y - o.y }; }
    constexpr Vec2 operator*(float s) const { return { x * s, y * s }; }
    constexpr Vec2 operator/(float s) const { return { x / s, y / s }; }
    constexpr Vec2& operator+=(Vec2 o)
    {
        x += o.x;
        y += o.y;
        return *this;
    }
    constexpr Vec2& operator-=(Vec2 o)
    {
        x -= o.x;
        y -= o.y;
        return *this;
    }
    // Compares floats exactly, so values reached by different arithmetic may differ.
    constexpr bool operator==(const Vec2&) const = default;
    float length() const { return std::sqrt(x * x + y * y); }
    float distance(Vec2 o) const { return (*this - o).length(); }
};

struct Size {
    float width = 0;
    float height = 0;

    constexpr Size() = default;
    constexpr Size(float w, float h)
        : width(w)
        , height(h)
    {
    }
    constexpr bool operator==(const Size&) const = default;
    constexpr Size operator*(float s) const { return { width * s, height * s }; }
};

struct Rect {
    Vec2 origin;
    Size size;

    constexpr Rect() = default;
    constexpr Rect(float x, float y, float w, float h)
        : origin(x, y)
        , size(w, h)
    {
    }
    constexpr Rect(Vec2 o, Size s)
        : origin(o)
        , size(s)
    {
    }
    constexpr bool operator==(const Rect&) const = default;

    constexpr float minX() const { return origin.x; }
    constexpr float minY() const { return origin.y; }
    constexpr float maxX() const { return origin.x + size.width; }
    constexpr float maxY() const { return origin.y + size.height; }
    constexpr float midX() const { return origin.x + size.width / 2; }
    constexpr float midY() const { return origin.y + size.height / 2; }
    // One side of zero or less is enough, so a line-shaped rectangle is empty too.
    constexpr bool isEmpty() const { return size.width <= 0 || size.height <= 0; }
    // Edges included, like the engine's hit tests of tap areas.
    constexpr bool containsPoint(Vec2 p) const
    {
        return p.x >= minX() && p.x <= maxX() && p.y >= minY() && p.y <= maxY();
    }
    constexpr bool intersects(const Rect& o) const
    {
        // Rectangles that only touch count as intersecting, although intersection() is then empty:
        // (0, 0, 10, 10) and (10, 0, 5, 5) give true here and (10, 0, 0, 0) there.
        return !(maxX() < o.minX() || o.maxX() < minX() || maxY() < o.minY() || o.maxY() < minY());
    }
    constexpr Rect intersection(const Rect& o) const
    {
        float x0 = std::max(minX(), o.minX());
        float y0 = std::max(minY(), o.minY());
        float x1 = std::min(maxX(), o.maxX());
        float y1 = std::min(maxY(), o.maxY());
        // Without this, rectangles that lie apart would produce a negative size.
        if (x1 <= x0 || y1 <= y0)
            return Rect(x0, y0, 0, 0);
        return Rect(x0, y0, x1 - x0, y1 - y0);
    }
    constexpr Rect unionWith(const Rect& o) const
    {
        // An empty rectangle still counts through its origin: a default Rect joined with (5, 5, 1,
        // 1) gives (0, 0, 6, 6). To gather bounds, start from the first real rectangle.
        float x0 = std::min(minX(), o.minX());
        float y0 = std::min(minY(), o.minY());
        float x1 = std::max(maxX(), o.maxX());
        float y1 = std::max(maxY(), o.maxY());
        return Rect(x0, y0, x1 - x0, y1 - y0);
    }
};

struct Color3B {
    uint8_t r = 255;
    uint8_t g = 255;
    uint8_t b = 255;
    constexpr bool operator==(const Color3B&) const = default;

    static constexpr Color3B white() { return { 255, 255, 255 }; }
    static constexpr Color3B black() { return { 0, 0, 0 }; }
};

struct Color4B {
    uint8_t r = 255;
    uint8_t g = 255;
    uint8_t b = 255;
    uint8_t a = 255;
    constexpr bool operator==(const Color4B&) const = default;
    constexpr Color3B rgb() const { return { r, g, b }; }
};

// Multiplies two 0-255 channels, as cascading opacity and tint do.
constexpr uint8_t mulChannel(uint8_t a, uint8_t b)
{
    // Adding 127 rounds to the nearest value: 128 times 127 gives 64, where plain division would
    // give 63. With 255 the other channel comes back unchanged.
    return static_cast<uint8_t>((static_cast<unsigned>(a) * b + 127) / 255);
}

constexpr Color3B mulColor(Color3B a, Color3B b)
{
    // White therefore leaves the other colour as it is, and black turns it black.
    return { mulChannel(a.r, b.r), mulChannel(a.g, b.g), mulChannel(a.b, b.b) };
}

// An affine transform: x' = sx x + shx y + tx, y' = shy x + sy y + ty. Without rotation the
// shear terms are 0 and the transform keeps rectangles axis-aligned (the renderers' fast path).
struct Transform {
    // The field order matters: inverse() fills this struct by position and leaves out the shear
    // terms, which then stay 0.
    float sx = 1;
    float sy = 1;
    float tx = 0;
    float ty = 0;
    float shx = 0;
    float shy = 0;

    constexpr bool isAxisAligned() const { return shx == 0 && shy == 0; }
    constexpr Vec2 apply(Vec2 p) const { return { p.x * sx + p.y * shx + tx, p.x * shy + p.y * sy + ty }; }
    // The bounding box of the transformed rectangle.
    constexpr Rect apply(const Rect& r) const
    {
        Vec2 a = apply(r.origin);
        Vec2 b = apply(Vec2(r.maxX(), r.maxY()));
        // Two opposite corners suffice here. The min and max handle mirroring: with sx = -1, x
        // from 0 to 10 becomes origin -10 and width 10.
        if (isAxisAligned()) {
            return Rect(std::min(a.x, b.x), std::min(a.y, b.y), std::max(a.x, b.x) - std::min(a.x, b.x),
                std::max(a.y, b.y) - std::min(a.y, b.y));
        }
        // Under rotation or shear any corner can be the outermost, so all four are needed.
        Vec2 c = apply(Vec2(r.maxX(), r.minY()));
        Vec2 d = apply(Vec2(r.minX(), r.maxY()));
        float x0 = std::min(std::min(a.x, b.x), std::min(c.x, d.x));
        float y0 = std::min(std::min(a.y, b.y), std::min(c.y, d.y));
        float x1 = std::max(std::max(a.x, b.x), std::max(c.x, d.x));
        float y1 = std::max(std::max(a.y, b.y), std::max(c.y, d.y));
        return Rect(x0, y0, x1 - x0, y1 - y0);
    }
    // this after inner: (this * inner)(p) = this(inner(p)).
    constexpr Transform operator*(const Transform& inner) const
    {
        Transform t;
        t.sx = sx * inner.sx + shx * inner.shy;
        t.shx = sx * inner.shx + shx * inner.sy;
        t.shy = shy * inner.sx + sy * inner.shy;
        t.sy = shy * inner.shx + sy * inner.sy;
        // The inner offset passes through the outer scale: scaling by 2 after moving by 5 gives tx
        // = 10, while the opposite order gives 5.
        t.tx = sx * inner.tx + shx * inner.ty + tx;
        t.ty = shy * inner.tx + sy * inner.ty + ty;
        return t;
    }
    // A zero scale has no inverse; that axis maps to 0 instead of dividing by zero (a degenerate
    // rotated transform maps everything to 0).
    constexpr Transform inverse() const
    {
        if (isAxisAligned()) {
            float ix = sx != 0 ? 1 / sx : 0;
            float iy = sy != 0 ? 1 / sy : 0;
            // Undoes the scale, then the scaled offset: for sx = 2 and tx = 10 this is 0.5 and -5,
            // so 12 maps back to 1.
            return { ix, iy, -tx * ix, -ty * iy };
        }
        float det = sx * sy - shx * shy;
        if (det == 0)
            return { 0, 0, 0, 0 };
        Transform t;
        t.sx = sy / det;
        t.shx = -shx / det;
        t.shy = -shy / det;
        t.sy = sx / det;
        // Uses the inverted coefficients, so they must be set first. The offset is chosen so that
        // (tx, ty) maps back to the origin.
        t.tx = -(t.sx * tx + t.shx * ty);
        t.ty = -(t.shy * tx + t.sy * ty);
        return t;
    }
};

} // namespace qh
