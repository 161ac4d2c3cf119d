/*
 * Checks the text helpers for replacing, measuring, cutting, splitting, filtering and URL coding,
 * mostly with tables of inputs and expected results. Positions and lengths are counted in UTF-8
 * characters while the strings hold bytes, so many cases use three-byte kana or a character cut
 * off at the end. Other cases pin down what happens on empty, negative, oversized and malformed
 * input. Some helpers are also checked against each other: the one-character filter against the
 * whole-text filter, and URL decoding against encoding.
 */
#include "foundation/TextUtils.h"
#include "platform/core/String.h"

#include <gtest/gtest.h>

#include <climits>
#include <vector>

using namespace qh;

namespace {

// Three kana, nine bytes.
const std::string kKana = "\xE3\x81\x82\xE3\x81\x84\xE3\x81\x86";

// Copies the pieces into plain strings so that they compare with an expected list. Each item must
// be a String, because the cast result is used straight away.
std::vector<std::string> piecesOf(const Array& array)
{
    std::vector<std::string> pieces;
    for (const auto& item : array)
        pieces.push_back(objectCast<String>(item)->value());
    return pieces;
}

} // namespace

TEST(TextUtils, ReplaceStringReplacesEveryOccurrenceWithoutRescanning)
{
    struct Case {
        std::string text, from, to, result;
    };
    // The search goes on behind the inserted text. With "a" replaced by "aa", "aaa" gives six
    // letters and ends, while searching the inserted text again would never finish. An empty
    // search text leaves the string unchanged.
    const Case cases[] = {
        { "a-b-c", "-", "+", "a+b+c" },
        { "aaa", "a", "aa", "aaaaaa" },
        { "abab", "ab", "", "" },
        { "xyz", "q", "r", "xyz" },
        { "", "a", "b", "" },
        { "{x}{x}", "{x}", "{x}{x}", "{x}{x}{x}{x}" },
        { "text", "", "b", "text" },
    };
    for (const auto& c : cases) {
        std::string text = c.text;
        replaceString(text, c.from, c.to);
        EXPECT_EQ(text, c.result) << c.text << " / " << c.from << " -> " << c.to;
    }
}

TEST(TextUtils, ReplacesPlaceholders)
{
    struct Case {
        int wparam, mparam;
        std::string result;
    };
    // The placeholder becomes the sum of both numbers, so -10 and 3 give -7. The sum needs more
    // than 32 bits: twice INT_MAX is 4294967294, which an int cannot hold.
    const Case cases[] = {
        { 3, 4, "Points 7, again 7." },
        { 0, 0, "Points 0, again 0." },
        { -10, 3, "Points -7, again -7." },
        { INT_MAX, INT_MAX, "Points 4294967294, again 4294967294." },
    };
    for (const auto& c : cases) {
        std::string text = "Points {event_points}, again {event_points}.";
        replaceEventPoint(text, c.wparam, c.mparam);
        EXPECT_EQ(text, c.result);
    }

    // A player name that itself contains the placeholder is inserted as it is and not expanded
    // again.
    std::string line = "Hello {player_name}! {player_name}?";
    replacePlayerName(line, "Mio {player_name}");
    EXPECT_EQ(line, "Hello Mio {player_name}! Mio {player_name}?");
}

TEST(TextUtils, CountsAndCutsUtf8ByLeadByte)
{
    // The length depends on the lead byte alone: below 0x80 it is 1, below 0xE0 it is 2, below
    // 0xF0 it is 3, and otherwise 4. Nothing is validated, so 0x80, which cannot start a
    // character, still gives 2.
    const std::pair<int, int> lengths[] = { { 0x00, 1 }, { 0x41, 1 }, { 0x7F, 1 }, { 0x80, 2 }, { 0xC3, 2 }, { 0xDF, 2 },
        { 0xE0, 3 }, { 0xEF, 3 }, { 0xF0, 4 }, { 0xFF, 4 } };
    for (auto [lead, length] : lengths)
        EXPECT_EQ(utf8CharLength(static_cast<unsigned char>(lead)), length) << lead;

    EXPECT_EQ(utf8_strlen(kKana), 3);
    EXPECT_EQ(utf8_strlen(""), 0);
    // The literal is split before "b" because b is a hex digit and would otherwise become part of
    // the escape. The eight bytes make four characters.
    EXPECT_EQ(utf8_strlen("a\xC3\xA9" "b\xF0\x9F\x98\x80"), 4);
    EXPECT_EQ(utf8_strlen("\xE3\x81"), 1); // truncated character counts once

    struct Cut {
        std::string text;
        int count;
        std::string result;
    };
    // The count is in characters, so 2 keeps six bytes of kana. Zero and negative counts empty the
    // text, a count past the end keeps all of it, and a cut-off last character is kept with the
    // bytes it has.
    const Cut cuts[] = {
        { kKana, 2, kKana.substr(0, 6) },
        { kKana, 0, "" },
        { kKana, -1, "" },
        { kKana, 3, kKana },
        { kKana, 10, kKana },
        { "ab\xE3\x81", 3, "ab\xE3\x81" },
    };
    for (const auto& c : cuts) {
        std::string text = c.text;
        utf8_substr(text, c.count);
        EXPECT_EQ(text, c.result) << c.count;
    }
}

TEST(TextUtils, GetStringInLengthTakesCharacterRanges)
{
    struct Case {
        std::string text;
        int start, count;
        std::string result;
    };
    // Start and count are in characters. For "a", three kana and "z", start 2 skips four bytes and
    // count 3 takes the next seven. A negative start is moved to 0 without shortening the count,
    // and a start past the end gives an empty text. With INT_MAX as count, adding start in an int
    // would overflow.
    const Case cases[] = {
        { "abcdef", 2, 3, "cde" },
        { "abcdef", 0, 6, "abcdef" },
        { "abcdef", 4, 10, "ef" },
        { "abcdef", 6, 1, "" },
        { "abcdef", 99, 1, "" },
        { "abcdef", 1, 0, "" },
        { "abcdef", -2, 2, "ab" },
        { kKana, 1, 1, "\xE3\x81\x84" },
        { "a" + kKana + "z", 2, 3, "\xE3\x81\x84\xE3\x81\x86z" },
        { "ab\xE3\x81", 2, 5, "\xE3\x81" },
        { "abc", 1, INT_MAX, "bc" },
    };
    for (const auto& c : cases)
        EXPECT_EQ(getStringInLength(c.text, c.start, c.count), c.result) << c.text << " " << c.start << " " << c.count;
}

TEST(TextUtils, SplitStringKeepsEmptyPiecesButNoTrailingOne)
{
    struct Case {
        std::string text;
        std::vector<std::string> pieces;
    };
    // A comma ends a piece, and what follows the last comma is a piece only if it is not empty. So
    // "," gives one empty piece and "a,,b," gives three, which means that joining the pieces does
    // not restore a final comma.
    const Case cases[] = {
        { "", {} },
        { "a", { "a" } },
        { "a,,b,", { "a", "", "b" } },
        { ",a", { "", "a" } },
        { ",", { "" } },
        { ",,", { "", "" } },
        { "red,\xE9\x9D\x92,blue", { "red", "\xE9\x9D\x92", "blue" } },
    };
    for (const auto& c : cases)
        EXPECT_EQ(piecesOf(*splitString(c.text)), c.pieces) << c.text;
}

TEST(TextUtils, IsEmojiRefusesAllButAsciiKanaKanjiAndFullWidth)
{
    struct Case {
        std::string text;
        bool refused;
    };
    // The rule is a list of what is allowed, so accented letters, the ideographic full stop and
    // malformed bytes are refused along with emoji. One refused character is enough: "1" passes
    // alone, but not with the keycap mark behind it.
    const Case cases[] = {
        { "", false },
        { "Hello, world! 123 ~", false },
        { kKana, false },
        { "\xE3\x82\xAB\xE3\x83\x8A\xE3\x83\xBC", false },           // katakana with long vowel mark
        { "\xE3\x87\xB0", false },                                   // kana extension U+31F0
        { "\xE6\xBC\xA2\xE5\xAD\x97\xE3\x90\x80", false },           // kanji and U+3400
        { "\xEF\xA4\x80", false },                                   // compatibility ideograph U+F900
        { "\xEF\xBC\xA1\xEF\xBD\x9A\xEF\xBF\xAF", false },           // full-width A, z and U+FFEF
        { "1\xE2\x83\xA3", true },                                   // keycap one
        { "#\xE2\x83\xA3", true },
        { "\xC3\xA9", true },                                        // e with acute accent
        { "\xE3\x80\x82", true },                                    // ideographic full stop
        { "\xF0\x9F\x98\x80", true },                                // emoji beyond U+FFFF
        { "ok \xE2\x9D\xA4", true },                                 // heart U+2764
        { "\xEF\xBF\xB0", true },                                    // U+FFF0, just past full-width forms
        { "\xE3\x80\xBF", true },                                    // U+303F, just before kana
        { "\xC2\x80", true },                                        // U+0080
        { "\xFF", true },                                            // not UTF-8
        { "\xED\xA0\x80", true },                                    // encoded surrogate
        { "\xE3\x81", true },                                        // truncated kana
    };
    for (const auto& c : cases)
        EXPECT_EQ(isEmoji(c.text), c.refused) << c.text;
}

TEST(TextUtils, OneCharacterIsRefusedExactlyWhenATextOfItIs)
{
    // The answer boxes refuse characters one by one by this rule; Send judges the whole text.
    for (char32_t c = 1; c <= 0x10FFFF; ++c) {
        // Surrogates are not characters of their own and have no valid UTF-8 form, so there is no
        // text to compare with.
        if (c >= 0xD800 && c <= 0xDFFF)
            continue;
        std::string text;
        if (c < 0x80) {
            text += char(c);
        } else if (c < 0x800) {
            text += { char(0xC0 | (c >> 6)), char(0x80 | (c & 0x3F)) };
        } else if (c < 0x10000) {
            // For example U+3042 gives 0xE3 from the top four bits, 0x81 from the middle six and
            // 0x82 from the low six.
            text += { char(0xE0 | (c >> 12)), char(0x80 | ((c >> 6) & 0x3F)), char(0x80 | (c & 0x3F)) };
        } else {
            text += { char(0xF0 | (c >> 18)), char(0x80 | ((c >> 12) & 0x3F)), char(0x80 | ((c >> 6) & 0x3F)), char(0x80 | (c & 0x3F)) };
        }
        // The assertion ends the loop at the first mismatch, so a broken range does not report
        // every character in it.
        ASSERT_EQ(isRefusedCharacter(c), isEmoji(text)) << "U+" << std::hex << unsigned(c);
    }
}

TEST(TextUtils, UrlEncodeCopiesUnreservedAndEscapesTheRestInLowerCase)
{
    // A space becomes %20 and not "+", and a real plus sign is escaped, so that urlDecode, which
    // reads "+" as a space, gives both back.
    EXPECT_EQ(urlEncode(" "), "%20");
    EXPECT_EQ(urlEncode("\xC3\xA9"), "%c3%a9");
    EXPECT_EQ(urlEncode("AZaz09-._~"), "AZaz09-._~");
    EXPECT_EQ(urlEncode("a+b=c&d/e?\n"), "a%2bb%3dc%26d%2fe%3f%0a");
    // The length is passed because the text starts with a zero byte, where a plain literal would
    // end.
    EXPECT_EQ(urlEncode(std::string("\0\xff", 2)), "%00%ff");
    EXPECT_EQ(urlEncode(""), "");
}

TEST(TextUtils, UrlDecodeTurnsEncodedLineBreaksIntoBr)
{
    struct Case {
        std::string text, decoded;
    };
    // An encoded CR LF pair is one break, but LF followed by CR is two. A percent sign without two
    // hex digits stays as it is and decoding goes on behind it, so "%zz%41" gives "%zzA". Decoded
    // characters are not decoded again: "%2B" stays a plus sign.
    const Case cases[] = {
        { "a%0D%0Ab", "a<br>b" },
        { "a%0d%0ab", "a<br>b" },
        { "a%0Ab%0Dc", "a<br>b<br>c" },
        { "a%0A%0Db", "a<br><br>b" },
        { "a+b", "a b" },
        { "100%", "100%" },
        { "%4", "%4" },
        { "%zz%41", "%zzA" },
        { "%e3%81%82", "\xE3\x81\x82" },
        { "%2B+%25", "+ %" },
        { "%41%4a%4A", "AJJ" },
        { "", "" },
    };
    for (const auto& c : cases)
        EXPECT_EQ(urlDecode(c.text), c.decoded) << c.text;
    // The round trip holds for text without line breaks. A line break would be encoded as %0a and
    // come back as <br>.
    EXPECT_EQ(urlDecode(urlEncode("x \xE3\x81\x82+&")), "x \xE3\x81\x82+&");
}

TEST(TextUtils, HexToCharAndIsLF)
{
    EXPECT_EQ(hexToChar('4', '1'), 0x41);
    EXPECT_EQ(hexToChar('f', 'F'), 0xFF);
    EXPECT_EQ(hexToChar('0', '0'), 0x00);
    EXPECT_EQ(hexToChar('A', 'b'), 0xAB);

    // The result is the number of characters the encoded break takes at that position, or 0 if
    // there is none. CR LF counts as one break of 6, which fits the single <br> above.
    EXPECT_EQ(isLF("%0A", 0), 3u);
    EXPECT_EQ(isLF("x%0a", 1), 3u);
    EXPECT_EQ(isLF("%0D%0A", 0), 6u);
    EXPECT_EQ(isLF("%0d%0a", 0), 6u);
    EXPECT_EQ(isLF("%0D%0B", 0), 3u);
    EXPECT_EQ(isLF("%0D", 0), 3u);
    EXPECT_EQ(isLF("%0B", 0), 0u);
    EXPECT_EQ(isLF("%0", 0), 0u);
    // A position past the end gives 0.
    EXPECT_EQ(isLF("%0A", 5), 0u);
}
