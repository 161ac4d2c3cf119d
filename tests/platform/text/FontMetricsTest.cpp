/*
 * Tests font lookup, text measuring and glyph bitmaps of TextLayout against fonts installed on the
 * machine. Expected widths and line heights come from FreeType directly, through the face file
 * that the layout says it resolved, so the layout is not checked against its own numbers. Log
 * capture verifies that a fallback is reported once and an ordinary match not at all. One test
 * replaces the fontconfig setup to simulate a system without fonts.
 */
#include "platform/core/Log.h"
#include "platform/text/TextLayout.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <ft2build.h>
#include FT_FREETYPE_H
#include <unistd.h>

using namespace qh;

namespace {

// Opens a face file straight with FreeType, to check the layout against numbers it did not make.
class ReferenceFace {
public:
    // Uses EXPECT because gtest's fatal assertions return from the function and cannot be used in
    // a constructor.
    explicit ReferenceFace(const FontFaceInfo& info)
    {
        EXPECT_EQ(FT_Init_FreeType(&m_library), 0);
        EXPECT_EQ(FT_New_Face(m_library, info.file.c_str(), info.faceIndex, &m_face), 0) << info.file;
    }
    ~ReferenceFace()
    {
        // The face goes first: closing the library also frees the faces that belong to it.
        FT_Done_Face(m_face);
        FT_Done_FreeType(m_library);
    }
    // Sum of unhinted advances at size pixels.
    double advanceSum(const std::u32string& text, float size)
    {
        // FreeType takes sizes in 1/64 point, so 26 becomes 1664. At 72 dpi a point is a pixel,
        // and width 0 means the same as the height.
        FT_Set_Char_Size(m_face, 0, static_cast<FT_F26Dot6>(size * 64), 72, 72);
        double sum = 0;
        for (char32_t c : text) {
            EXPECT_EQ(FT_Load_Char(m_face, c, FT_LOAD_NO_HINTING), 0);
            // The linear advance is 16.16 fixed point, so dividing by 65536 gives pixels with
            // their fraction.
            sum += m_face->glyph->linearHoriAdvance / 65536.0;
        }
        return sum;
    }
    double hintedAdvance(char32_t c, float size)
    {
        FT_Set_Char_Size(m_face, 0, static_cast<FT_F26Dot6>(size * 64), 72, 72);
        FT_Load_Char(m_face, c, FT_LOAD_DEFAULT);
        // This advance is in 1/64 pixel and, with the default load flags, already adjusted by
        // hinting.
        return m_face->glyph->advance.x / 64.0;
    }
    float lineHeight(float size) const
    {
        // The face height is in font units. Dividing by the units per em scales it to the pixel
        // size, and rounding gives whole pixels.
        return static_cast<float>(std::round(static_cast<double>(m_face->height) * size / m_face->units_per_EM));
    }

private:
    FT_Library m_library = nullptr;
    FT_Face m_face = nullptr;
};

// Tests declare this before the TextLayout, so it is destroyed after it and also catches what the
// layout logs while it is built or torn down.
struct CapturedLog {
    CapturedLog()
    {
        previous = setLogSink([this](std::string_view line) { lines.emplace_back(line); });
    }
    ~CapturedLog() { setLogSink(previous); }
    std::vector<std::string> lines;
    LogSink previous;
};

} // namespace

TEST(FontResolution, CourierNamesResolveToMetricCompatibleFaces)
{
    struct Case {
        const char* name;
        const char* style;
    };
    // A display name, a PostScript name that carries the weight, and a spelling in lower case,
    // since case must not matter.
    const Case cases[] = { { "Courier New", "Regular" }, { "CourierNewPS-BoldMT", "Bold" }, { "courier new", "Regular" } };
    CapturedLog log;
    TextLayout layout;
    for (const Case& c : cases) {
        FontFaceInfo face = layout.resolvedFace(c.name);
        EXPECT_EQ(face.family, "Liberation Mono") << c.name;
        EXPECT_EQ(face.style, c.style) << c.name;
    }
    // gtest evaluates the streamed part just on failure, so front() is not called on an empty
    // list.
    EXPECT_TRUE(log.lines.empty()) << log.lines.front();
}

TEST(FontResolution, UnknownNameFallsBackWithOneLogLine)
{
    CapturedLog log;
    TextLayout layout;
    EXPECT_FALSE(layout.resolvedFace("No Such Typeface 9").family.empty());
    EXPECT_GT(layout.measure("abc", "No Such Typeface 9", 26, 0).width, 0);
    // The third use of the unknown name, with new text so that an earlier result cannot be reused;
    // still one line in all.
    layout.measure("abcd", "No Such Typeface 9", 26, 0);
    ASSERT_EQ(log.lines.size(), 1u);
    EXPECT_NE(log.lines[0].find("TextLayout"), std::string::npos);
    EXPECT_NE(log.lines[0].find("No Such Typeface 9"), std::string::npos);

    // An installed family is found under its own name, without a log line.
    EXPECT_EQ(layout.resolvedFace("Liberation Serif").family, "Liberation Serif");
    EXPECT_EQ(log.lines.size(), 1u);
}

TEST(FontResolution, SystemWithoutFontsStillMeasuresAndLogsOnce)
{
    // The process id keeps test runs at the same time out of each other's directory.
    auto dir = std::filesystem::temp_directory_path() / ("qh-nofonts-" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir);
    // The configuration names no font directory, so fontconfig finds nothing. Its own cache
    // directory keeps the user's cache out of play.
    std::ofstream(dir / "fonts.conf") << "<?xml version=\"1.0\"?>\n<fontconfig><cachedir>" << (dir / "cache").string()
                                       << "</cachedir></fontconfig>\n";
    ::setenv("FONTCONFIG_FILE", (dir / "fonts.conf").c_str(), 1);
    CapturedLog log;
    {
        // The layout must be built while the variable is set. It is unset right after, ahead of
        // the ASSERT below, which could return early and leave it set for later tests.
        TextLayout layout;
        ::unsetenv("FONTCONFIG_FILE");
        auto laidOut = layout.layout("Hi\nあ", TextStyle { "Courier New", 26 });
        EXPECT_GT(laidOut->size().width, 0);
        // The line break makes two lines but no glyph, so "H", "i" and the kana give the 3 entries
        // expected below.
        EXPECT_EQ(laidOut->size().height, 2 * laidOut->lineHeight());
        EXPECT_GT(laidOut->lineHeight(), 0);
        ASSERT_EQ(laidOut->glyphs().size(), 3u);
        // Without a font there is still a bitmap to dereference; it is just empty.
        EXPECT_EQ(layout.glyphCache().bitmap(laidOut->glyphs()[0].key, 26)->width, 0);
        layout.measure("again", "Courier New", 26, 0);
    }
    // The inner scope has ended the layout by now, so its font setup is gone before the cache
    // directory is deleted.
    std::filesystem::remove_all(dir);
    ASSERT_EQ(log.lines.size(), 1u);
    EXPECT_NE(log.lines[0].find("no usable font"), std::string::npos) << log.lines[0];
}

TEST(TextMetrics, WidthsAreUnhintedAdvanceSumsAndHeightsWholeLines)
{
    // codePoints repeats text as UTF-32, because the reference loads one character at a time.
    struct Case {
        std::string text;
        std::u32string codePoints;
        const char* font;
        float size;
    };
    const Case cases[] = {
        { "Hello, world", U"Hello, world", "Courier New", 26 },
        { "A", U"A", "Courier New", 24 },
        { "Unread", U"Unread", "CourierNewPS-BoldMT", 26 },
        { "x = 42;", U"x = 42;", "Courier New", 28 },
    };
    TextLayout layout;
    for (const Case& c : cases) {
        ReferenceFace reference(layout.resolvedFace(c.font));
        TextSize size = layout.measure(c.text, c.font, c.size, 0);
        // Widths may differ by float rounding, whereas heights are whole pixels on both sides and
        // must match exactly.
        EXPECT_NEAR(size.width, reference.advanceSum(c.codePoints, c.size), 0.01) << c.text;
        EXPECT_EQ(size.height, reference.lineHeight(c.size)) << c.text;
    }

    // One mode for measuring and drawing: unhinted advances, not the hinted whole pixels.
    ReferenceFace courier(layout.resolvedFace("Courier New"));
    float a = layout.measure("A", "Courier New", 26, 0).width;
    // The face advances 0.6 em, and 0.6 x 26 = 15.6. Hinting would round that to a whole pixel,
    // which the last check rules out.
    EXPECT_NEAR(a, 15.6, 0.01);
    EXPECT_NE(a, courier.hintedAdvance('A', 26));
}

TEST(TextMetrics, SingleLineHeightIsTheFontLineHeight)
{
    TextLayout layout;
    for (float size : { 24.0f, 26.0f, 28.0f, 32.0f }) {
        float line = layout.lineHeight("Courier New", size);
        // Already a whole number, so stacked lines start on whole pixels.
        EXPECT_EQ(line, std::round(line));
        EXPECT_EQ(layout.measure("A", "Courier New", size, 0).height, line) << size;
        EXPECT_EQ(layout.measure("1", "Courier New", size, 0).height, line) << size;
        // Japanese from a fallback face keeps the primary face's line height.
        EXPECT_EQ(layout.measure("あ漢", "Courier New", size, 0).height, line) << size;
        EXPECT_EQ(layout.measure("a\nb", "Courier New", size, 0).height, 2 * line) << size;
    }
}

TEST(TextMetrics, EmptyTextIsZeroBySpaceIsOneLine)
{
    TextLayout layout;
    auto empty = layout.layout("", TextStyle { "Courier New", 26 });
    EXPECT_EQ(empty->size().width, 0);
    EXPECT_EQ(empty->size().height, 0);
    EXPECT_EQ(empty->lineCount(), 0u);
    TextSize space = layout.measure(" ", "Courier New", 26, 380);
    // A space with nothing after it adds no width, yet the line it stands on counts.
    EXPECT_EQ(space.width, 0);
    EXPECT_EQ(space.height, layout.lineHeight("Courier New", 26));
}

TEST(GlyphFallback, KanaComesFromAJapaneseFaceAndDraws)
{
    TextLayout layout;
    for (const char* font : { "Courier New", "CourierNewPS-BoldMT" }) {
        auto laidOut = layout.layout("かな", TextStyle { font, 26 });
        ASSERT_EQ(laidOut->glyphs().size(), 2u) << font;
        const PositionedGlyph& ka = laidOut->glyphs()[0];
        // Glyph 0 is the font's missing-glyph box.
        EXPECT_NE(ka.key.glyph, 0u) << font;
        std::string family = layout.faceInfo(ka.key.face).family;
        // rfind with position 0 is a prefix test, so regional variants of the family pass as well.
        EXPECT_TRUE(family == "IPAGothic" || family.rfind("Noto Sans", 0) == 0) << family;
        // The threshold lies between the 15.6 pixels of a monospace Latin glyph at this size and
        // the 26 of a full-width one.
        EXPECT_GT(ka.advance, 20) << font; // full width, not the missing-glyph box
        const GlyphBitmap* bitmap = layout.glyphCache().bitmap(ka.key, 26);
        EXPECT_GT(bitmap->width, 10);
        EXPECT_GT(bitmap->height, 10);
    }
}

TEST(GlyphBitmaps, HiDpiScaleRendersLargerWithTheSameLayout)
{
    TextLayout layout;
    auto laidOut = layout.layout("W", TextStyle { "Courier New", 26 });
    ASSERT_EQ(laidOut->glyphs().size(), 1u);
    GlyphKey w = laidOut->glyphs()[0].key;
    // Still read after the next call, so the cache must not move or drop a bitmap when it adds
    // another.
    const GlyphBitmap* one = layout.glyphCache().bitmap(w, 26, 1);
    const GlyphBitmap* two = layout.glyphCache().bitmap(w, 26, 2);
    ASSERT_GT(one->width, 0);
    // Each bitmap's edges are rounded to whole pixels on their own, so doubling is exact to within
    // 2 pixels.
    EXPECT_NEAR(two->width, 2 * one->width, 2);
    EXPECT_NEAR(two->height, 2 * one->height, 2);
    EXPECT_NEAR(two->top, 2 * one->top, 2);
    // One alpha value per pixel, with no padding at the row ends.
    EXPECT_EQ(two->alpha.size(), static_cast<size_t>(two->width * two->height));
    int inked = 0;
    for (auto alpha : two->alpha)
        inked += alpha > 128;
    // The letter must have real ink: more pixels above half coverage than two full rows would
    // hold.
    EXPECT_GT(inked, two->width * 2);
    // Spaces have no ink and no glyph entry, but they advance the pen.
    auto spaced = layout.layout("a b", TextStyle { "Courier New", 26 });
    ASSERT_EQ(spaced->glyphs().size(), 2u);
    // The "b" is the second entry but the third pen step, so it starts at two advances: 2 x 15.6 =
    // 31.2 pixels.
    EXPECT_NEAR(spaced->glyphs()[1].x, 2 * spaced->glyphs()[0].advance, 0.001);
}
