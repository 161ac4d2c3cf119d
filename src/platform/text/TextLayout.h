#pragma once

#include "platform/text/GlyphCache.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace qh {

class FontLibrary;

enum class TextAlignment { Left, Center, Right };

struct TextSize {
    float width = 0;
    float height = 0;
};

// Font family or PostScript name ("Courier New", "CourierNewPS-BoldMT") and size in design points
// (pixels of the 640 x 960 layout at content scale 1).
struct TextStyle {
    std::string fontName = "Courier New";
    float fontSize = 26;
};

// One glyph placed by the layout. x is the pen position from the left edge of the layout box and
// y the baseline from its top edge (y grows downwards), both in design points. Only glyphs that
// draw ink are listed: spaces and line feeds advance the pen but have no entry.
struct PositionedGlyph {
    GlyphKey key;
    float x = 0;
    float y = 0;
    float advance = 0;
};

// One line of a layout: its alignment offset and width (trailing spaces excluded) in design
// points, the range of its glyphs in LaidOutText::glyphs(), and the bytes of the laid-out text it
// holds (its trailing spaces and line feed included).
struct TextLine {
    float x = 0;
    float width = 0;
    std::uint32_t firstGlyph = 0;
    std::uint32_t glyphCount = 0;
    std::uint32_t textBegin = 0;
    std::uint32_t textEnd = 0;
};

// The immutable result of one layout, shared by every caller that asks for the same text.
// size() is the widest line by line count x line height. Lines are aligned inside boxWidth(): the
// wrap width when wrapping (or the widest line if a single glyph is wider), else the widest line.
// Empty text has no lines and measures 0 x 0, so a cell without text adds no height; a text that
// is only a line feed has two empty lines.
//
// Drawing at content scale s with the box's top-left corner at device pixel (ox, oy):
//   for each glyph g: penX = ox + g.x * s, b = glyphCache().bitmap(g.key, fontSize(), s, penX)
//   and blit b's alpha at (floor(penX) + b->left, round(oy + g.y * s) - b->top).
class LaidOutText {
public:
    TextSize size() const { return m_size; }
    float boxWidth() const { return m_boxWidth; }
    std::size_t lineCount() const { return m_lines.size(); }
    // Distance between baselines and the height of every line, in whole design points.
    float lineHeight() const { return m_lineHeight; }
    // Baseline of the first line below the top of the box, in whole design points.
    float ascender() const { return m_ascender; }
    float fontSize() const { return m_fontSize; }
    TextAlignment alignment() const { return m_alignment; }
    const std::vector<TextLine>& lines() const { return m_lines; }
    const std::vector<PositionedGlyph>& glyphs() const { return m_glyphs; }

private:
    friend class TextLayout;
    TextSize m_size;
    float m_boxWidth = 0;
    float m_lineHeight = 0;
    float m_ascender = 0;
    float m_fontSize = 0;
    TextAlignment m_alignment = TextAlignment::Left;
    std::vector<TextLine> m_lines;
    std::vector<PositionedGlyph> m_glyphs;
};

// Name, style and file of a loaded face, for diagnostics and tests.
struct FontFaceInfo {
    std::string family;
    std::string style;
    std::string file;
    int faceIndex = 0;
};

struct LayoutCacheStats {
    std::size_t hits = 0;
    std::size_t misses = 0;
    std::size_t entries = 0;
};

// The shared text layout: labels draw with it and the story measures cell heights with it, so a
// stored height and the drawn cell always agree. Sizes are in design points.
//
// Main thread only: the layout, its caches and the glyph cache are not guarded by any lock.
//
// Fonts come from fontconfig ("Courier New" and the CourierNewPS-* PostScript names resolve to a
// metric-compatible face), glyphs missing from the primary face come from a fallback face
// (Japanese from IPA Gothic or Noto CJK). Metrics are unhinted, for measuring and drawing alike,
// so layouts are identical at every content scale. Lines break where ICU's line breaker allows
// (at spaces for Latin text, between characters for Japanese), always at line feeds, and between
// characters inside a word wider than the wrap width. Invalid UTF-8 is laid out as U+FFFD.
class TextLayout {
public:
    // The process-wide layout that labels and the story share.
    static TextLayout& instance();

    TextLayout();
    ~TextLayout();
    TextLayout(const TextLayout&) = delete;
    TextLayout& operator=(const TextLayout&) = delete;

    // Size of text in font (family or PostScript name, e.g. "Courier New") at fontSize points,
    // wrapped at wrapWidth (0 = no wrapping). The height of the wrapped text.
    TextSize measure(std::string_view text, std::string_view fontName, float fontSize, float wrapWidth);

    // Lays text out, or returns the cached layout of an identical request. Never null.
    std::shared_ptr<const LaidOutText> layout(std::string_view text, const TextStyle& style, float wrapWidth = 0,
        TextAlignment alignment = TextAlignment::Left);

    // Height of one line of font at fontSize: what measuring any single line of text gives.
    float lineHeight(std::string_view fontName, float fontSize);

    // Bitmaps of the glyphs layouts refer to; lives as long as this layout.
    GlyphCache& glyphCache();

    // Whether font or one of its fallback faces has a glyph for the code point, that is, whether
    // it is drawn as itself and not as the missing-glyph box.
    bool canDraw(char32_t codePoint, std::string_view fontName);

    // The face a font name resolves to, and the face behind a glyph key.
    FontFaceInfo resolvedFace(std::string_view fontName);
    FontFaceInfo faceInfo(std::uint32_t face) const;

    // Bounds the number of cached layouts (4096 by default; least recently used go first);
    // 0 disables caching.
    void setLayoutCacheCapacity(std::size_t entries);
    LayoutCacheStats layoutCacheStats() const;
    // Drops cached layouts, glyph lookups and bitmaps; loaded faces stay (glyph keys stay valid).
    void clearCaches();

private:
    std::shared_ptr<const LaidOutText> layout(std::string_view text, const TextStyle& style, float wrapWidth,
        TextAlignment alignment, std::string_view fontName);

    struct Impl;
    std::unique_ptr<FontLibrary> m_fonts;
    std::unique_ptr<GlyphCache> m_glyphCache;
    std::unique_ptr<Impl> m_impl;
};

} // namespace qh
