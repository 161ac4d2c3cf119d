#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

namespace qh {

class FontLibrary;

// A glyph of one loaded face. Face ids stay valid for the life of the layout that issued them.
struct GlyphKey {
    std::uint32_t face = 0;
    std::uint32_t glyph = 0;
    bool operator==(const GlyphKey&) const = default;
};

// An 8-bit coverage bitmap in device pixels (rows top to bottom, pitch == width). Draw it with its
// top-left corner at (penX + left, baselineY - top) in device pixels, y growing downwards.
struct GlyphBitmap {
    int width = 0;
    int height = 0;
    int left = 0;
    int top = 0;
    std::vector<std::uint8_t> alpha;
};

// Rasterised glyphs, cached by face, glyph, size and scale so that drawing a text a second time
// never rasterises again. Bitmaps stay at their address until clear(). Main thread only.
class GlyphCache {
public:
    explicit GlyphCache(FontLibrary& fonts);
    ~GlyphCache();
    GlyphCache(const GlyphCache&) = delete;
    GlyphCache& operator=(const GlyphCache&) = delete;

    // The bitmap of key at fontSize design points rendered at scale device pixels per point
    // (2 on a HiDPI screen). subpixelX is the device pen position; only its fraction counts, to a
    // quarter pixel: pass it and draw at the pen position rounded down for even spacing, or pass
    // 0 and draw at the rounded position. Never null; a glyph without ink gives an empty bitmap.
    const GlyphBitmap* bitmap(GlyphKey key, float fontSize, float scale = 1, float subpixelX = 0);

    // How many bitmaps were rendered since the cache was made (cache misses).
    std::size_t rasterisedCount() const { return m_rasterised; }
    std::size_t size() const;
    void clear();

private:
    struct Table;
    FontLibrary& m_fonts;
    std::unique_ptr<Table> m_table;
    std::size_t m_rasterised = 0;
};

} // namespace qh
