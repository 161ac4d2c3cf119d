#pragma once

#include "platform/core/RefPtr.h"
#include "platform/stage/Texture.h"
#include "platform/text/GlyphCache.h"

#include <cstdint>
#include <optional>
#include <unordered_map>
#include <vector>

namespace qh {

// Glyph bitmaps uploaded once into atlas textures (white, the coverage in alpha), so a label
// draws its text as one run of rectangles from one texture. Bitmaps come from the shared text
// layout's glyph cache, rasterised at a raster scale (device pixels per point).
class GlyphAtlas {
public:
    static constexpr int kPageSize = 1024;

    struct Entry {
        Texture* page = nullptr;
        int left = 0; // bitmap offset from the pen position, pixels
        int top = 0; // bitmap top above the baseline, pixels
        int width = 0;
        int height = 0;
        float u0 = 0, v0 = 0, u1 = 0, v1 = 0;
    };

    static GlyphAtlas& instance();

    // The atlas entry, uploading the glyph on first use; width 0 for a glyph without ink.
    const Entry& glyph(GlyphKey key, float fontSize, float rasterScale);
    // Raster scales are rounded to an eighth so window resizes reuse glyphs.
    static float rasterScaleFor(float pixelScale);

    // Changes when pages are dropped; labels then ask for their glyphs again.
    uint64_t generation() const { return m_generation; }
    // Glyphs uploaded since the process started (the benchmark checks none while scrolling).
    uint64_t uploads() const { return m_uploads; }
    size_t pageCount() const { return m_pages.size(); }
    void clear();

private:
    struct Key {
        uint32_t face;
        uint32_t glyph;
        uint32_t sizeBits;
        uint32_t scaleBits;
        bool operator==(const Key&) const = default;
    };
    struct KeyHash {
        size_t operator()(const Key& k) const;
    };
    struct Page {
        RefPtr<Texture> texture;
        int shelfX = 0;
        int shelfY = 0;
        int shelfHeight = 0;
    };

    std::optional<Entry> place(const GlyphBitmap& bitmap);

    std::unordered_map<Key, Entry, KeyHash> m_entries;
    std::vector<Page> m_pages;
    std::vector<uint32_t> m_scratch;
    uint64_t m_generation = 1;
    uint64_t m_uploads = 0;
};

} // namespace qh
