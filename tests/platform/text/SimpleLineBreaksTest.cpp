/*
 * Holds SimpleLineBreaks to the results of ICU's strict Japanese line breaker. A text is turned
 * into one class per code point, findAll turns the classes into break positions, and these must
 * equal the positions ICU reports for the same text. The compared texts use only characters the
 * simple rules cover; a second test checks that others are marked as not covered.
 */
#include "platform/text/SimpleLineBreaks.h"

#include <gtest/gtest.h>

#include <algorithm>

#include <random>
#include <string>
#include <unicode/ubrk.h>
#include <unicode/utf16.h>

using qh::SimpleLineBreaks;

namespace {

// Every opportunity ICU's Japanese line breaker finds, as code point positions.
class IcuLineBreaks {
public:
    IcuLineBreaks()
    {
        UErrorCode status = U_ZERO_ERROR;
        // Opened without a text because find() sets a new one on each call and reuses the
        // iterator.
        m_iterator = ubrk_open(UBRK_LINE, "ja@lb=strict", nullptr, 0, &status);
    }
    ~IcuLineBreaks() { ubrk_close(m_iterator); }
    std::vector<std::uint32_t> find(const std::vector<char32_t>& text)
    {
        std::u16string units;
        std::vector<std::uint32_t> codePointOf;
        for (std::uint32_t i = 0; i < text.size(); ++i) {
            UChar32 c = static_cast<UChar32>(text[i]);
            units += c <= 0xFFFF ? std::u16string(1, static_cast<char16_t>(c)) : std::u16string { U16_LEAD(c), U16_TRAIL(c) };
            // ICU counts UTF-16 units, so each unit records the code point it came from. For
            // U+3042, U+1F600, "a" the map is 0, 1, 1, 2, since the second character takes two
            // units.
            codePointOf.resize(units.size(), i);
        }
        // The end of the text is a boundary one past the last unit and needs an entry too.
        codePointOf.push_back(static_cast<std::uint32_t>(text.size()));
        UErrorCode status = U_ZERO_ERROR;
        // The iterator refers to this buffer without copying it, so units must stay unchanged
        // until the loop ends.
        ubrk_setText(m_iterator, units.data(), static_cast<int32_t>(units.size()), &status);
        std::vector<std::uint32_t> out;
        // Moves to position 0, which is not reported as an opportunity; the loop starts at the
        // boundary after it.
        ubrk_first(m_iterator);
        for (int32_t unit = ubrk_next(m_iterator); unit != UBRK_DONE; unit = ubrk_next(m_iterator))
            out.push_back(codePointOf[static_cast<std::size_t>(unit)]);
        // The list ends with the text length even for an empty text, which gives { 0 }.
        if (out.empty() || out.back() != text.size())
            out.push_back(static_cast<std::uint32_t>(text.size()));
        return out;
    }

private:
    UBreakIterator* m_iterator = nullptr;
};

// One or more of every class the rules cover.
const std::u32string kCovered = U"aZ\u00e909 ,.:;!?\"'([{)]}\n\r\x0b\x0c\u0085\u2028\u2029"
                                U"漢字あいぁっかーアァッ々ゝゞヽヾ・〜：；、。」』】）「『【（！？…‥〆〇０Ａｚ，．";

std::string describe(const std::vector<char32_t>& text)
{
    std::string out;
    for (char32_t c : text) {
        char buffer[16];
        // Printable ASCII is shown as it is and the rest in hex, so U+3042 reads <3042> and
        // control characters stay visible.
        std::snprintf(buffer, sizeof buffer, c >= 0x20 && c < 0x7f ? "%c" : "<%X>", static_cast<unsigned>(c));
        out += buffer;
    }
    return out;
}

} // namespace

TEST(SimpleLineBreaks, FindsWhatIcuFindsOnEveryPairAndOnRandomTexts)
{
    IcuLineBreaks icu;
    size_t differences = 0;
    auto compare = [&](const std::vector<char32_t>& text) {
        std::vector<std::uint8_t> classes;
        for (char32_t c : text)
            classes.push_back(SimpleLineBreaks::classOf(c));
        ASSERT_EQ(std::count(classes.begin(), classes.end(), SimpleLineBreaks::kNotCovered), 0) << describe(text);
        std::vector<std::uint32_t> ours;
        SimpleLineBreaks::findAll(classes, ours);
        // Every mismatch is counted, but only the first five are printed, which keeps a broken
        // rule from flooding the output.
        if (ours != icu.find(text) && ++differences <= 5)
            ADD_FAILURE() << "differs from ICU on [" << describe(text) << "]";
    };
    for (char32_t a : kCovered) {
        for (char32_t b : kCovered) {
            compare({ a, b });
            // Spaces between two characters have line-breaking rules of their own, so each pair is
            // also tried with one in between.
            compare({ a, ' ', b });
        }
    }
    // The fixed seed gives the same texts on every run, so a failure can be repeated.
    std::mt19937 random(20250520);
    for (int n = 0; n < 20000; ++n) {
        std::vector<char32_t> text(1 + random() % 40);
        for (char32_t& c : text)
            c = kCovered[random() % kCovered.size()];
        compare(text);
    }
    EXPECT_EQ(differences, 0u);
}

TEST(SimpleLineBreaks, LeavesOtherCharactersToIcu)
{
    // The plain space is covered, but the tab and the ideographic space U+3000 are not.
    for (char32_t c : { U'-', U'/', U'\t', U'\u0301', U'\uFFFD', U'\U0001F600', U'한', U'%', U'\u3000' })
        EXPECT_EQ(SimpleLineBreaks::classOf(c), SimpleLineBreaks::kNotCovered) << static_cast<unsigned>(c);
}
