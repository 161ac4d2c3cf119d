/*
 * Rasterises glyph outlines through FreeType and keeps the coverage bitmaps in a hash map, so a
 * repeated request is only a lookup. A request's size, scale and pen fraction become a rounded
 * key, an empty bitmap is filed under it, and the pixels are filled in if the face, load and
 * render steps succeed. A glyph that fails at one of them keeps its empty bitmap, and is not tried
 * again until clear().
 */
#include "platform/text/GlyphCache.h"

#include "platform/text/FontLibrary.h"

#include <cmath>
#include <cstring>
#include <unordered_map>

#include FT_OUTLINE_H
#include FT_SYNTHESIS_H

namespace qh {

namespace {

constexpr int kSubpixelSteps = 4;
// Sizes outside this range in device pixels are not rasterised (they come from broken input).
constexpr double kMaxPixelSize = 1024;

struct BitmapKey {
    std::uint32_t face;
    std::uint32_t glyph;
    std::uint32_t pixelSize64;
    std::uint32_t subpixel;
    bool operator==(const BitmapKey&) const = default;
};

struct BitmapKeyHash {
    std::size_t operator()(const BitmapKey& k) const
    {
        std::uint64_t a = (static_cast<std::uint64_t>(k.face) << 32) | k.glyph;
        // The size is at most 1024 * 64 = 65536 and the step is below 4, so 8 bits keep them
        // apart.
        std::uint64_t b = (static_cast<std::uint64_t>(k.pixelSize64) << 8) | k.subpixel;
        return std::hash<std::uint64_t>()(a * 0x9E3779B97F4A7C15ull ^ b);
    }
};

} // namespace

struct GlyphCache::Table {
    std::unordered_map<BitmapKey, std::unique_ptr<GlyphBitmap>, BitmapKeyHash> bitmaps;
    GlyphBitmap empty;
};

GlyphCache::GlyphCache(FontLibrary& fonts)
    : m_fonts(fonts)
    , m_table(std::make_unique<Table>())
{
}

GlyphCache::~GlyphCache() = default;

std::size_t GlyphCache::size() const
{
    return m_table->bitmaps.size();
}

void GlyphCache::clear()
{
    m_table->bitmaps.clear();
}

const GlyphBitmap* GlyphCache::bitmap(GlyphKey key, float fontSize, float scale, float subpixelX)
{
    double pixels = static_cast<double>(fontSize) * scale;
    // The negated test also turns away NaN, and the lower bound keeps the rounded size in 64ths at
    // 1 or more.
    if (!(pixels >= 1.0 / 64 && pixels <= kMaxPixelSize))
        return &m_table->empty;
    double fraction = subpixelX - std::floor(subpixelX);
    if (!std::isfinite(fraction))
        fraction = 0;
    auto subpixel = static_cast<std::uint32_t>(std::lround(fraction * kSubpixelSteps)) % kSubpixelSteps;
    // 12.5 points at scale 2 are 25 pixels, stored as 1600. The face is set to this rounded size,
    // so requests sharing a key would render alike.
    BitmapKey bitmapKey { key.face, key.glyph, static_cast<std::uint32_t>(std::lround(pixels * 64)), subpixel };
    auto& slot = m_table->bitmaps[bitmapKey];
    if (slot)
        return slot.get();
    slot = std::make_unique<GlyphBitmap>();
    ++m_rasterised;

    FontFace* face = m_fonts.face(key.face);
    if (!face || !face->setPixelSize(bitmapKey.pixelSize64))
        return slot.get();
    FT_Face ft = face->ftFace();
    // Unhinted, like the advances the layout measures with.
    if (FT_Load_Glyph(ft, key.glyph, FT_LOAD_NO_HINTING | FT_LOAD_NO_BITMAP) != 0)
        return slot.get();
    FT_GlyphSlot glyph = ft->glyph;
    if (glyph->format != FT_GLYPH_FORMAT_OUTLINE)
        return slot.get();
    if (face->embolden() == Embolden::Yes)
        FT_GlyphSlot_Embolden(glyph);
    // Outline units are 64ths of a pixel: step 1 moves the glyph by 1 * 64 / 4 = 16, a quarter
    // pixel. This has to precede rendering, which turns the outline into pixels.
    if (subpixel)
        FT_Outline_Translate(&glyph->outline, static_cast<FT_Pos>(subpixel * 64 / kSubpixelSteps), 0);
    if (FT_Render_Glyph(glyph, FT_RENDER_MODE_NORMAL) != 0)
        return slot.get();
    const FT_Bitmap& source = glyph->bitmap;
    GlyphBitmap& out = *slot;
    out.width = static_cast<int>(source.width);
    out.height = static_cast<int>(source.rows);
    out.left = glyph->bitmap_left;
    out.top = glyph->bitmap_top;
    out.alpha.resize(static_cast<std::size_t>(out.width) * static_cast<std::size_t>(out.height));
    for (int row = 0; row < out.height; ++row) {
        // With a negative pitch the top row lies last in memory: at height 3 and pitch -8, row 0
        // is read from offset 16.
        const unsigned char* from = source.pitch >= 0 ? source.buffer + row * source.pitch
                                                      : source.buffer + (out.height - 1 - row) * -source.pitch;
        std::memcpy(out.alpha.data() + static_cast<std::size_t>(row) * static_cast<std::size_t>(out.width), from,
            static_cast<std::size_t>(out.width));
    }
    return slot.get();
}

} // namespace qh
