/*
 * Packs glyph bitmaps into texture pages and remembers where each one went. glyph() looks in the
 * map first; on a miss it fetches the bitmap from the text layout's glyph cache, lets place() pack
 * and upload it, and stores the result. When the last allowed page is full, everything is dropped
 * and m_generation rises, so entries and page pointers obtained earlier must no longer be used.
 */
#include "platform/stage/GlyphAtlas.h"

#include "platform/core/Log.h"
#include "platform/text/TextLayout.h"

#include <cmath>
#include <cstring>

namespace qh {

namespace {
constexpr int kPadding = 1; // keeps linear filtering from bleeding between glyphs
constexpr size_t kMaxPages = 8;

uint32_t bitsOf(float value)
{
    // Copying the bits gives the key an exact integer to compare and hash in place of a float.
    uint32_t bits;
    std::memcpy(&bits, &value, sizeof bits);
    return bits;
}
} // namespace

GlyphAtlas& GlyphAtlas::instance()
{
    // Never deleted, so the textures are not torn down by static destruction at exit.
    static auto* atlas = new GlyphAtlas;
    return *atlas;
}

size_t GlyphAtlas::KeyHash::operator()(const Key& k) const
{
    size_t h = k.face;
    h = h * 1000003u ^ k.glyph;
    h = h * 1000003u ^ k.sizeBits;
    h = h * 1000003u ^ k.scaleBits;
    return h;
}

float GlyphAtlas::rasterScaleFor(float pixelScale)
{
    // A scale of 1.3 becomes 10.4 eighths, rounds to 10 and yields 1.25. Very small scales stop at
    // 0.25.
    float rounded = std::round(pixelScale * 8) / 8;
    return rounded < 0.25f ? 0.25f : rounded;
}

void GlyphAtlas::clear()
{
    m_entries.clear();
    m_pages.clear();
    ++m_generation;
}

std::optional<GlyphAtlas::Entry> GlyphAtlas::place(const GlyphBitmap& bitmap)
{
    int w = bitmap.width + kPadding;
    int h = bitmap.height + kPadding;
    if (w > kPageSize || h > kPageSize)
        return std::nullopt;
    // Has a side effect: when the row is full it moves the page on to a new shelf, below the
    // tallest glyph so far, before testing the height.
    auto fits = [&](Page& page) {
        if (page.shelfX + w > kPageSize) {
            page.shelfY += page.shelfHeight;
            page.shelfX = 0;
            page.shelfHeight = 0;
        }
        return page.shelfY + h <= kPageSize;
    };
    if (m_pages.empty() || !fits(m_pages.back())) {
        if (m_pages.size() >= kMaxPages) {
            logLine("GlyphAtlas: %zu pages full; starting over", m_pages.size());
            clear();
        }
        auto texture = Texture::createBlank(kPageSize, kPageSize, "glyph atlas");
        if (!texture)
            return std::nullopt;
        m_pages.push_back({ std::move(texture), 0, 0, 0 });
    }
    Page& page = m_pages.back();
    int x = page.shelfX;
    int y = page.shelfY;
    page.shelfX += w;
    page.shelfHeight = std::max(page.shelfHeight, h);

    m_scratch.resize(static_cast<size_t>(bitmap.width) * bitmap.height);
    // White with coverage in alpha: a coverage of 0x80 becomes 0x80FFFFFF.
    for (size_t i = 0; i < m_scratch.size(); ++i)
        m_scratch[i] = (static_cast<uint32_t>(bitmap.alpha[i]) << 24) | 0x00FFFFFFu;
    page.texture->updateRegion(x, y, bitmap.width, bitmap.height, m_scratch.data());
    ++m_uploads;

    Entry entry;
    entry.page = page.texture.get();
    entry.left = bitmap.left;
    entry.top = bitmap.top;
    entry.width = bitmap.width;
    entry.height = bitmap.height;
    entry.u0 = static_cast<float>(x) / kPageSize;
    entry.v0 = static_cast<float>(y) / kPageSize;
    entry.u1 = static_cast<float>(x + bitmap.width) / kPageSize;
    entry.v1 = static_cast<float>(y + bitmap.height) / kPageSize;
    return entry;
}

const GlyphAtlas::Entry& GlyphAtlas::glyph(GlyphKey key, float fontSize, float rasterScale)
{
    Key k { key.face, key.glyph, bitsOf(fontSize), bitsOf(rasterScale) };
    if (auto it = m_entries.find(k); it != m_entries.end())
        return it->second;
    const GlyphBitmap* bitmap = TextLayout::instance().glyphCache().bitmap(key, fontSize, rasterScale, 0);
    Entry entry;
    // place() reads width times height bytes of alpha, so a shorter buffer must not reach it.
    if (bitmap && bitmap->width > 0 && bitmap->height > 0
        && bitmap->alpha.size() >= static_cast<size_t>(bitmap->width) * bitmap->height) {
        if (auto placed = place(*bitmap))
            entry = *placed;
    }
    // Stored only after place(), which may clear the map. Empty entries are stored as well, so
    // glyphs without ink are not fetched again.
    return m_entries.emplace(k, entry).first->second;
}

} // namespace qh
