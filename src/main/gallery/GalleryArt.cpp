/*
 * Draws small textures by computing each pixel instead of loading images. Each public method
 * builds a cache key and a shading function, and paint runs that function over a new surface
 * unless the key is already cached. Shapes are expressed as coverage from 0 to 1 and layered back
 * to front with over, which gives smooth edges. Colours stay floating point with unmultiplied
 * alpha until pack writes them as 32-bit ARGB.
 */
#include "GalleryArt.h"

#include "platform/stage/TextureCache.h"

#include <SDL.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <string>

namespace qh::gallery {

namespace {
struct Rgba {
    float r, g, b, a;
};

// Alpha sits in the top byte: 0x80FF0000 becomes red 1 with alpha 128 / 255, about 0.5.
Rgba unpack(uint32_t argb)
{
    return { ((argb >> 16) & 0xFF) / 255.0f, ((argb >> 8) & 0xFF) / 255.0f, (argb & 0xFF) / 255.0f, (argb >> 24) / 255.0f };
}

uint32_t pack(Rgba c)
{
    // Clamping matters because mix can overshoot 0 to 1; rounding makes unpack followed by pack
    // return the same value.
    auto channel = [](float v) { return static_cast<uint32_t>(std::lround(std::clamp(v, 0.0f, 1.0f) * 255)); };
    return channel(c.a) << 24 | channel(c.r) << 16 | channel(c.g) << 8 | channel(c.b);
}

// t is not limited: the sky in photo passes values up to 1.3 and so goes beyond b.
Rgba mix(Rgba a, Rgba b, float t)
{
    return { a.r + (b.r - a.r) * t, a.g + (b.g - a.g) * t, a.b + (b.b - a.b) * t, a.a + (b.a - a.a) * t };
}

// Paints "over": c with coverage on top of what is there.
Rgba over(Rgba below, Rgba c, float coverage)
{
    float a = c.a * std::clamp(coverage, 0.0f, 1.0f);
    // Half coverage of an opaque colour over an opaque one gives alpha 1 and the average of both;
    // over nothing it gives alpha 0.5 and the unchanged colour.
    float outA = a + below.a * (1 - a);
    // Avoids dividing by zero where neither layer is visible.
    if (outA <= 0)
        return { 0, 0, 0, 0 };
    auto ch = [&](float top, float bottom) { return (top * a + bottom * below.a * (1 - a)) / outA; };
    return { ch(c.r, below.r), ch(c.g, below.g), ch(c.b, below.b), outA };
}

// Coverage of a rounded rectangle at a pixel centre, one pixel of smoothing.
float roundedBox(float x, float y, float w, float h, float radius)
{
    // Distances are measured from the inner rectangle whose corners are the centres of the
    // rounding arcs. The result is negative inside the shape and 0 on its edge, which maps to
    // coverage 0.5. For a 48 pixel box with radius 16, the point (0.5, 24) gives 15.5 - 16 = -0.5,
    // so full coverage.
    float qx = std::fabs(x - w / 2) - (w / 2 - radius);
    float qy = std::fabs(y - h / 2) - (h / 2 - radius);
    float outside = std::hypot(std::max(qx, 0.0f), std::max(qy, 0.0f)) + std::min(std::max(qx, qy), 0.0f) - radius;
    return std::clamp(0.5f - outside, 0.0f, 1.0f);
}

float disc(float x, float y, float cx, float cy, float r)
{
    return std::clamp(r - std::hypot(x - cx, y - cy) + 0.5f, 0.0f, 1.0f);
}

RefPtr<Texture> paint(const std::string& key, int w, int h, const std::function<Rgba(float, float)>& shade)
{
    auto& cache = TextureCache::instance();
    // A cached texture is returned without calling shade, so the key must name every input that
    // changes the picture.
    if (auto cached = cache.textureForKey(key))
        return cached;
    auto surface = ImageDecoder::createSurface(w, h);
    if (!surface)
        return nullptr;
    for (int y = 0; y < h; ++y) {
        // Rows are stepped by pitch in bytes, since a surface may pad its rows beyond w * 4.
        auto* row = reinterpret_cast<uint32_t*>(static_cast<uint8_t*>(surface->pixels) + y * surface->pitch);
        for (int x = 0; x < w; ++x)
            row[x] = pack(shade(x + 0.5f, y + 0.5f));
    }
    auto texture = Texture::create(std::move(surface), key);
    cache.addTexture(key, texture);
    return texture;
}
} // namespace

RefPtr<Texture> GalleryArt::photo(int width, int height, uint32_t seed)
{
    // Takes seven values from 0 to 6/7. Seeds 1 and 8 share their tints, but their hills differ
    // because the full seed shifts the sine waves.
    float hueShift = static_cast<float>(seed % 7) / 7;
    return paint("gallery/photo-" + std::to_string(width) + "x" + std::to_string(height) + "-" + std::to_string(seed), width, height,
        [=](float x, float y) {
            float u = x / width;
            float v = y / height;
            Rgba sky = mix(Rgba { 0.35f + hueShift * 0.3f, 0.55f, 0.9f, 1 }, Rgba { 0.98f, 0.8f - hueShift * 0.2f, 0.6f, 1 }, v * 1.3f);
            Rgba c = sky;
            c = over(c, Rgba { 1, 0.95f, 0.7f, 1 }, disc(x, y, width * (0.25f + hueShift * 0.5f), height * 0.35f, height * 0.09f));
            // Crest heights are fractions of the picture measured from the top: 0.54 to 0.70 for
            // the far hill, 0.66 to 0.78 for the near one.
            float hill1 = 0.62f + 0.08f * std::sin(u * 6.0f + seed);
            float hill2 = 0.72f + 0.06f * std::sin(u * 9.0f + 1.7f * seed);
            // (v - hill1) * height is the depth below the crest in pixels, so the edge fades in
            // over one pixel.
            if (v > hill1)
                c = over(c, Rgba { 0.25f, 0.45f + hueShift * 0.2f, 0.3f, 1 }, std::min(1.0f, (v - hill1) * height));
            if (v > hill2)
                c = over(c, Rgba { 0.15f, 0.32f, 0.22f, 1 }, std::min(1.0f, (v - hill2) * height));
            // The lowest 14 percent is blended 60 to 80 percent towards blue, with the sine making
            // ripples.
            if (v > 0.86f)
                c = mix(c, Rgba { 0.3f, 0.5f, 0.75f, 1 }, 0.7f + 0.1f * std::sin(x * 0.4f + y));
            return c;
        });
}

RefPtr<Texture> GalleryArt::avatar(uint32_t colour)
{
    // The alpha given by the caller is replaced by full opacity.
    Rgba base = unpack(colour | 0xFF000000u);
    return paint("gallery/avatar-" + std::to_string(colour), 128, 128, [=](float x, float y) {
        Rgba c { 0, 0, 0, 0 };
        c = over(c, mix(base, Rgba { 1, 1, 1, 1 }, 0.55f), disc(x, y, 64, 64, 62));
        c = over(c, base, disc(x, y, 64, 50, 24)); // head
        c = over(c, base, disc(x, y, 64, 122, 44) * (y < 126 ? 1.0f : 0.0f)); // shoulders
        // Cuts off the parts of the shoulders that reach outside the round badge.
        c.a *= disc(x, y, 64, 64, 62);
        return c;
    });
}

RefPtr<Texture> GalleryArt::bubble(uint32_t fill, uint32_t border)
{
    Rgba f = unpack(fill);
    Rgba b = unpack(border);
    return paint("gallery/bubble-" + std::to_string(fill) + "-" + std::to_string(border), 48, 48, [=](float x, float y) {
        Rgba c { 0, 0, 0, 0 };
        c = over(c, b, roundedBox(x, y, 48, 48, 16));
        // Inset by 2 on each side with the radius reduced from 16 to 14, so the border is equally
        // wide around the corners. A translucent fill lets the border colour show through.
        c = over(c, f, roundedBox(x - 2, y - 2, 44, 44, 14));
        return c;
    });
}

RefPtr<Texture> GalleryArt::button(bool pressed)
{
    return paint(pressed ? "gallery/button-pressed" : "gallery/button", 240, 72, [=](float x, float y) {
        Rgba top = pressed ? Rgba { 0.16f, 0.33f, 0.62f, 1 } : Rgba { 0.33f, 0.56f, 0.92f, 1 };
        Rgba bottom = pressed ? Rgba { 0.1f, 0.22f, 0.45f, 1 } : Rgba { 0.2f, 0.4f, 0.78f, 1 };
        Rgba c { 0, 0, 0, 0 };
        c = over(c, Rgba { 0.08f, 0.15f, 0.3f, 1 }, roundedBox(x, y, 240, 72, 20));
        c = over(c, mix(top, bottom, y / 72), roundedBox(x - 2, y - 2, 236, 68, 18));
        return c;
    });
}

RefPtr<Texture> GalleryArt::shapes()
{
    return paint("gallery/shapes", 384, 64, [](float x, float y) {
        // Six cells of 64 pixels; the cap keeps the index inside the colour table.
        int cell = std::min(5, static_cast<int>(x / 64));
        float lx = x - cell * 64;
        Rgba colours[6] = { { 0.93f, 0.3f, 0.3f, 1 }, { 0.98f, 0.7f, 0.2f, 1 }, { 0.3f, 0.75f, 0.4f, 1 },
            { 0.25f, 0.55f, 0.9f, 1 }, { 0.6f, 0.4f, 0.85f, 1 }, { 0.2f, 0.2f, 0.25f, 1 } };
        float coverage = 0;
        switch (cell) {
        case 0:
            coverage = disc(lx, y, 32, 32, 26);
            break;
        case 1:
            coverage = roundedBox(lx - 6, y - 6, 52, 52, 10);
            break;
        case 2: { // diamond
            // The sum of both offsets is constant along a slanted edge, which puts the corners 28
            // from the centre.
            float d = std::fabs(lx - 32) + std::fabs(y - 32);
            coverage = std::clamp(28 - d + 0.5f, 0.0f, 1.0f);
            break;
        }
        case 3: { // ring
            float r = std::hypot(lx - 32, y - 32);
            // A band 6 pixels to either side of radius 20, so from 14 to 26.
            coverage = std::clamp(6 - std::fabs(r - 20) + 0.5f, 0.0f, 1.0f);
            break;
        }
        case 4: { // heart
            // Scaled to the heart curve (x² + y² - 1)³ = x²y³, with y flipped because rows run
            // downwards. The centre gives x 0 and y 0.25, a negative f, and is filled. This shape
            // has no smoothed edge.
            float px = (lx - 32) / 24, py = (32 - y) / 24 + 0.25f;
            float f = std::pow(px * px + py * py - 1, 3.0f) - px * px * py * py * py;
            coverage = f <= 0 ? 1.0f : 0.0f;
            break;
        }
        default: { // star
            float a = std::atan2(y - 32, lx - 32);
            float r = std::hypot(lx - 32, y - 32);
            // The cosine peaks at five angles 72 degrees apart, the first pointing right; the
            // outline swings between radius 14 and 26.
            float edge = 14 + 12 * std::pow(std::fabs(std::cos(a * 2.5f)), 3.0f);
            coverage = std::clamp(edge - r + 0.5f, 0.0f, 1.0f);
            break;
        }
        }
        Rgba c = colours[cell];
        // Coverage changes alpha alone, so edge pixels keep the full colour and do not darken.
        c.a *= coverage;
        return c;
    });
}

} // namespace qh::gallery
