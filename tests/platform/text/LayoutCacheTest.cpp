/*
 * Checks that TextLayout returns the same laid-out object for a repeated request, drops the least
 * recently used one beyond its capacity and draws warm text without rasterising glyphs again. Hits
 * and misses are told apart by comparing raw pointers. The earlier result is still held at each
 * comparison, so a new layout cannot reuse its address and pass for a hit. Each test builds its
 * own TextLayout, which keeps the counts independent.
 */
#include "platform/text/TextLayout.h"

#include <gtest/gtest.h>

using namespace qh;

TEST(LayoutCache, RepeatedRequestReturnsTheSameLayout)
{
    TextLayout layout;
    TextStyle style { "Courier New", 26 };
    auto first = layout.layout("The bridge is closed tonight.", style, 380);
    auto again = layout.layout("The bridge is closed tonight.", style, 380);
    EXPECT_EQ(first.get(), again.get());
    EXPECT_EQ(layout.layoutCacheStats().hits, 1u);

    // Any part of the request that changes the result is part of the key.
    EXPECT_NE(layout.layout("The bridge is closed tonight.", style, 200).get(), first.get());
    EXPECT_NE(layout.layout("The bridge is closed tonight.", style, 380, TextAlignment::Center).get(), first.get());
    EXPECT_NE(layout.layout("The bridge is closed tonight.", TextStyle { "Courier New", 24 }, 380).get(), first.get());
    EXPECT_NE(layout.layout("The bridge is closed tonight.", TextStyle { "CourierNewPS-BoldMT", 26 }, 380).get(),
        first.get());
    // The four variants each missed, so the count is still the 1 left by the second request.
    EXPECT_EQ(layout.layoutCacheStats().hits, 1u);
    EXPECT_EQ(layout.measure("The bridge is closed tonight.", "Courier New", 26, 380).height, first->size().height);
}

TEST(LayoutCache, EvictsLeastRecentlyUsedBeyondCapacity)
{
    TextLayout layout;
    layout.setLayoutCacheCapacity(2);
    TextStyle style { "Courier New", 26 };
    auto a = layout.layout("a", style);
    auto b = layout.layout("b", style);
    EXPECT_EQ(layout.layout("a", style).get(), a.get()); // a is now the most recent
    layout.layout("c", style);                          // evicts b
    EXPECT_EQ(layout.layoutCacheStats().entries, 2u);
    EXPECT_EQ(layout.layout("a", style).get(), a.get());
    // The cache holds a and c here, with a used last, so bringing b back pushes c out. Holding the
    // old b keeps its address taken, which makes the pointer comparison meaningful.
    auto bAgain = layout.layout("b", style);
    EXPECT_NE(bAgain.get(), b.get());
    EXPECT_EQ(bAgain->size().width, b->size().width); // an evicted layout stays valid for its holders

    layout.setLayoutCacheCapacity(0);
    EXPECT_EQ(layout.layoutCacheStats().entries, 0u);
    // Both temporaries live until the comparison ends, so two uncached layouts must have different
    // addresses.
    EXPECT_NE(layout.layout("a", style).get(), layout.layout("a", style).get());
}

TEST(LayoutCache, WarmTextNeverRasterisesAgain)
{
    TextLayout layout;
    GlyphCache& glyphs = layout.glyphCache();
    auto draw = [&](float scale) {
        auto laidOut = layout.layout("Quiet night, 静かな夜", TextStyle { "Courier New", 26 }, 300);
        for (const PositionedGlyph& glyph : laidOut->glyphs())
            glyphs.bitmap(glyph.key, laidOut->fontSize(), scale, glyph.x * scale);
    };
    draw(1);
    size_t rendered = glyphs.rasterisedCount();
    EXPECT_GT(rendered, 0u);
    draw(1);
    EXPECT_EQ(glyphs.rasterisedCount(), rendered);
    // A new scale needs new bitmaps even though the layout itself is a cache hit.
    draw(2);
    EXPECT_GT(glyphs.rasterisedCount(), rendered);

    layout.clearCaches();
    EXPECT_EQ(glyphs.size(), 0u);
    EXPECT_EQ(layout.layoutCacheStats().entries, 0u);
}
