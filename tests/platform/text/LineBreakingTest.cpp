#include "platform/text/TextLayout.h"
#include "platform/text/Utf8Decoder.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace qh;

namespace {

// Cuts the original string by each line's byte range. Trailing spaces and newline characters
// belong to the line they end, so the pieces show exactly where each break fell.
std::vector<std::string> linesOf(const LaidOutText& laidOut, const std::string& text)
{
    std::vector<std::string> lines;
    for (const TextLine& line : laidOut.lines())
        lines.push_back(text.substr(line.textBegin, line.textEnd - line.textBegin));
    return lines;
}

class LineBreaking : public ::testing::Test {
protected:
    // Must be declared before the two widths: members are initialised in declaration order, and
    // both initialisers call measure on it. The instance is shared, so its caches carry over
    // between tests.
    TextLayout& layout = TextLayout::instance();
    // Liberation Mono is monospaced and the Japanese faces full width, so widths are counts.
    float latin = layout.measure("a", "Courier New", 26, 0).width;
    float kana = layout.measure("あ", "Courier New", 26, 0).width;
};

} // namespace

TEST_F(LineBreaking, BreaksWhereTheScriptAllows)
{
    struct Case {
        std::string text;
        float wrapLatin; // wrap width in Latin advances
        float wrapKana;  // added, in Japanese advances
        std::vector<std::string> lines;
    };
    const std::vector<Case> cases = {
        { "The quick brown fox", 10, 0, { "The quick ", "brown fox" } },
        { "aaa bbb", 3, 0, { "aaa ", "bbb" } },
        { "trailing   ", 8, 0, { "trailing   " } },
        { "abcdefghij", 4, 0, { "abcd", "efgh", "ij" } },
        { "xx abcdefghij", 4, 0, { "xx ", "abcd", "efgh", "ij" } },
        { "あいうえおかきくけこ", 0, 4, { "あいうえ", "おかきく", "けこ" } },
        // No line starts with a full stop: it stays with the character before it.
        { "あいう。", 0, 3, { "あい", "う。" } },
        // Nor with a comma, a closing bracket, a small kana or the prolonged sound mark (the
        // strict Japanese rules): each stays with the character before it.
        { "あい、う", 0, 2, { "あ", "い、", "う" } },
        { "あい」う", 0, 2, { "あ", "い」", "う" } },
        { "あいうゃ", 0, 3, { "あい", "うゃ" } },
        { "このチャット", 0, 3, { "この", "チャッ", "ト" } },
        { "ウォール", 0, 3, { "ウォー", "ル" } },
        { "Hi あいう", 3, 1, { "Hi あ", "いう" } },
        { "a\nb", 0, 0, { "a\n", "b" } },
        { "a\n", 0, 0, { "a\n", "" } },
        { "\n", 0, 0, { "\n", "" } },
        { "a\r\nb\n\nc", 0, 0, { "a\r\n", "b\n", "\n", "c" } },
        { "one two\nthree", 20, 0, { "one two\n", "three" } },
        // A mark on a tab that overflows goes to the next line rather than widen this one.
        { "abcde\t\u0305", 7, 0, { "abcde\t", "\u0305" } },
    };
    for (const Case& c : cases) {
        float wrap = c.wrapLatin * latin + c.wrapKana * kana;
        auto laidOut = layout.layout(c.text, TextStyle { "Courier New", 26 }, wrap);
        EXPECT_EQ(linesOf(*laidOut, c.text), c.lines) << c.text;
        EXPECT_EQ(laidOut->size().height, c.lines.size() * laidOut->lineHeight()) << c.text;
        EXPECT_LE(laidOut->size().width, wrap > 0 ? wrap + 0.01f : 1e9f) << c.text;
    }
}

TEST_F(LineBreaking, TrailingSpacesDoNotCountTowardWidth)
{
    // The text is 8 advances long and the limit is 5. The three spaces stay on the first line but
    // add nothing, leaving widths of 3 and 2, and the block is as wide as the wider line.
    auto laidOut = layout.layout("aaa   bb", TextStyle { "Courier New", 26 }, 5 * latin);
    ASSERT_EQ(laidOut->lineCount(), 2u);
    EXPECT_NEAR(laidOut->lines()[0].width, 3 * latin, 0.01);
    EXPECT_NEAR(laidOut->lines()[1].width, 2 * latin, 0.01);
    EXPECT_NEAR(laidOut->size().width, 3 * latin, 0.01);
    EXPECT_NEAR(layout.measure("ab  ", "Courier New", 26, 0).width, 2 * latin, 0.01);

    // White space after a break opportunity (a tab or an ideographic space after spaces) hangs
    // at the end of the line too, instead of taking a line of its own.
    for (std::string text : { "aaa \tbbb", "aaa \xE3\x80\x80\xE3\x80\x80" "bbb" }) {
        SCOPED_TRACE(text);
        auto hanging = layout.layout(text, TextStyle { "Courier New", 26 }, 3.5f * latin);
        // Taking three bytes off the end removes exactly "bbb", so all the white space is expected
        // on the first line.
        EXPECT_EQ(linesOf(*hanging, text), (std::vector<std::string> { text.substr(0, text.size() - 3), "bbb" }));
        EXPECT_NEAR(hanging->lines()[0].width, 3 * latin, 0.01);
    }
}

TEST_F(LineBreaking, LayingOutAgainAtTheMeasuredWidthKeepsTheLines)
{
    // The wall measures a post, then sizes its label to the measured width: nothing may re-wrap.
    const std::string texts[] = {
        "Someone moved the stones in the garden again. Did you see who it was?",
        "港の灯りがまた消えていた。誰も塔に登った人を見ていないみたいだね。",
        "Meet me at the old mill, 七時に待ってるからね！ Bring the lantern.",
    };
    for (const std::string& text : texts) {
        auto first = layout.layout(text, TextStyle { "Courier New", 26 }, 380);
        ASSERT_GT(first->lineCount(), 1u) << text;
        // The widest line now equals the wrap width exactly. A line that just fits must be
        // accepted, or rounding would push its last word down and add a line.
        auto again = layout.layout(text, TextStyle { "Courier New", 26 }, first->size().width);
        EXPECT_EQ(linesOf(*again, text), linesOf(*first, text)) << text;
        EXPECT_EQ(again->size().height, first->size().height) << text;
    }
}

TEST_F(LineBreaking, LinesAlignInsideTheBox)
{
    struct Case {
        TextAlignment alignment;
        float wrap;
        float box;
        float shortLineX; // of "ab"; "abcd" is 4 advances wide
    };
    // Without a wrap width the box is as wide as the longest line, 4 advances, so centring "ab"
    // leaves (4 - 2) / 2 = 1 advance on its left. With a wrap width the box takes that width, 200,
    // even though the text is narrower.
    const Case cases[] = {
        { TextAlignment::Left, 0, 4 * latin, 0 },
        { TextAlignment::Center, 0, 4 * latin, latin },
        { TextAlignment::Right, 0, 4 * latin, 2 * latin },
        { TextAlignment::Center, 200, 200, (200 - 2 * latin) / 2 },
        { TextAlignment::Right, 200, 200, 200 - 2 * latin },
    };
    for (const Case& c : cases) {
        auto laidOut = layout.layout("ab\nabcd", TextStyle { "Courier New", 26 }, c.wrap, c.alignment);
        ASSERT_EQ(laidOut->lineCount(), 2u);
        EXPECT_NEAR(laidOut->boxWidth(), c.box, 0.01);
        EXPECT_NEAR(laidOut->size().width, 4 * latin, 0.01);
        const TextLine& shortLine = laidOut->lines()[0];
        EXPECT_NEAR(shortLine.x, c.shortLineX, 0.01);
        const auto& glyphs = laidOut->glyphs();
        // Two letters and four letters make six: the newline yields no glyph, so index 2 is the
        // first glyph of the second line.
        ASSERT_EQ(glyphs.size(), 6u);
        EXPECT_NEAR(glyphs[1].x, c.shortLineX + latin, 0.01);
        EXPECT_NEAR(glyphs[2].x, laidOut->lines()[1].x, 0.01);
        EXPECT_EQ(glyphs[2].y - glyphs[0].y, laidOut->lineHeight());
        EXPECT_EQ(glyphs[0].y, laidOut->ascender());
    }
}

TEST_F(LineBreaking, MarkAfterASpaceCountsTowardTheLineWidth)
{
    // ICU gives the accent on the space a segment of its own; right alignment must still keep it
    // inside the box.
    auto laidOut = layout.layout("aaa \u0301 bbbbbbbb", TextStyle { "Courier New", 26 }, 6 * latin, TextAlignment::Right);
    ASSERT_EQ(laidOut->lineCount(), 3u);
    const TextLine& first = laidOut->lines()[0];
    // Three letters plus the space that carries the accent make 4 advances. The space after the
    // accent is trailing and is not counted.
    EXPECT_NEAR(first.width, 4 * latin, 0.01);
    ASSERT_EQ(first.glyphCount, 4u);
    EXPECT_LE(laidOut->glyphs()[3].x, first.x + first.width + 0.01f);
    EXPECT_LE(first.x + first.width, laidOut->boxWidth() + 0.01f);
}

TEST(Utf8Decoding, IllFormedSequencesBecomeReplacementCharacters)
{
    struct Case {
        std::string bytes;
        std::u32string expected;
        bool wellFormed = false;
    };
    // Literals are split after some escapes because a hex escape takes in all hex digits that
    // follow, and a following "a" or "b" would be read as part of it. A truncated but valid prefix
    // becomes one replacement, while bytes that can never begin or continue a valid sequence
    // become one each.
    const Case cases[] = {
        { "a\xff" "b", U"a\uFFFDb" },
        { "\xe3\x81" "a", U"\uFFFDa" },         // truncated
        { "\xc0\xaf", U"\uFFFD\uFFFD" },         // overlong
        { "\xed\xa0\x80", U"\uFFFD\uFFFD\uFFFD" }, // surrogate
        { "\xf4\x90\x80\x80", U"\uFFFD\uFFFD\uFFFD\uFFFD" }, // above U+10FFFF
        { "\xf0\x9f\x98", U"\uFFFD" },
        { "\x80\x80", U"\uFFFD\uFFFD" },
        { "\xe3\x81\x82\xf0\x9f\x98\x80", U"\u3042\U0001F600", true },
        { "\xef\xbf\xbd", U"\uFFFD", true }, // a replacement character written as such
    };
    for (const Case& c : cases) {
        std::vector<char32_t> decoded;
        std::vector<std::uint32_t> offsets;
        Utf8Decoder::decode(c.bytes, decoded, &offsets);
        EXPECT_EQ(std::u32string(decoded.begin(), decoded.end()), c.expected) << c.bytes;
        // There is one offset per code point plus a final one holding the byte length, so
        // neighbouring offsets bound each character. For E3 81 followed by "a" that is 2 code
        // points and 3 offsets, the last being 3.
        EXPECT_EQ(offsets.size(), decoded.size() + 1);
        EXPECT_EQ(offsets.back(), c.bytes.size());
        // Repairing writes out what decoding reads.
        EXPECT_EQ(Utf8Decoder::isWellFormed(c.bytes), c.wellFormed) << c.bytes;
        std::string repaired = Utf8Decoder::repaired(c.bytes);
        EXPECT_TRUE(Utf8Decoder::isWellFormed(repaired));
        std::vector<char32_t> again;
        Utf8Decoder::decode(repaired, again);
        EXPECT_EQ(again, decoded);
        if (c.wellFormed) {
            EXPECT_EQ(repaired, c.bytes);
        }
    }
}

TEST_F(LineBreaking, InvalidUtf8IsLaidOutAsReplacementGlyphs)
{
    std::string broken = "ok\xff\xfe\xe3\x81 end\xed";
    auto laidOut = layout.layout(broken, TextStyle { "Courier New", 26 }, 4 * latin);
    auto replacement = layout.layout("\xEF\xBF\xBD", TextStyle { "Courier New", 26 });
    ASSERT_EQ(replacement->glyphs().size(), 1u);
    size_t replacements = 0;
    for (const PositionedGlyph& glyph : laidOut->glyphs())
        replacements += glyph.key == replacement->glyphs()[0].key;
    // FF, FE, the truncated pair E3 81 and the lone ED at the end give one replacement each.
    EXPECT_EQ(replacements, 4u);
    // Offsets count the bytes passed in, not those of a repaired copy, which would be longer here.
    EXPECT_EQ(laidOut->lines().back().textEnd, broken.size());
    for (const PositionedGlyph& glyph : laidOut->glyphs())
        layout.glyphCache().bitmap(glyph.key, 26);
}
