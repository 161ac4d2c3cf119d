#pragma once

#include <array>
#include <cstdint>
#include <vector>

namespace qh {

// Line breaking by the rules of Unicode's line breaking algorithm for the characters most texts
// are made of: Latin letters and digits, spaces, common punctuation, kana and kanji with their
// punctuation. On text made only of these it finds exactly the opportunities ICU's strict Japanese line
// breaker finds (a test compares the two on every pair of these characters and on random texts),
// one position at a time, from classes the layout takes as it reads the text. Text with any
// other character is left to ICU.
class SimpleLineBreaks {
public:
    static constexpr std::uint8_t kNotCovered = 0;
    static constexpr std::uint8_t kSpace = 3;
    static constexpr std::uint8_t kCarriageReturn = 15;
    static constexpr std::uint8_t kLineFeed = 16;

    static constexpr std::uint8_t kMandatoryBreak = 14;

    // The line break class of c, kNotCovered for a character these rules leave to ICU.
    static std::uint8_t classOf(char32_t c) { return c < 0x80 ? kAscii[c] : classOfOther(c); }
    static bool isHardBreak(std::uint8_t lineBreakClass)
    {
        return lineBreakClass == kMandatoryBreak || lineBreakClass == kCarriageReturn || lineBreakClass == kLineFeed;
    }

    // Whether a line may end before position (0 < position < size) of a text whose classes are
    // all covered; the end of a text always is an opportunity.
    static bool breaksBefore(const std::uint8_t* classes, std::uint32_t size, std::uint32_t position);
    // Every opportunity of such a text in ascending order, its end last.
    static void findAll(const std::vector<std::uint8_t>& classes, std::vector<std::uint32_t>& out);

private:
    static const std::array<std::uint8_t, 128> kAscii;
    static std::uint8_t classOfOther(char32_t c);
};

} // namespace qh
