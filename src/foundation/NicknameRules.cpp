/*
 * Judges single code points by their Unicode category and trims names by code point, so white
 * space of any script can be cut from UTF-8 text. The trimmed name is a byte slice of the input,
 * not a fresh encoding, so what lies inside it stays as it was.
 */
#include "foundation/NicknameRules.h"

#include "platform/text/Utf8Decoder.h"

#include <cstdint>
#include <vector>

#include <unicode/uchar.h>

namespace qh {

bool isNicknameCharacter(char32_t c)
{
    // Printable ASCII passes before the category test; '+' and '$' are symbols and would otherwise
    // reach the default and be refused.
    if (c >= 0x20 && c < 0x7F)
        return true;
    switch (u_charType(static_cast<UChar32>(c))) {
    case U_UPPERCASE_LETTER:
    case U_LOWERCASE_LETTER:
    case U_TITLECASE_LETTER:
    case U_MODIFIER_LETTER:
    case U_OTHER_LETTER:
    case U_NON_SPACING_MARK:
    case U_COMBINING_SPACING_MARK:
    case U_DECIMAL_DIGIT_NUMBER:
    case U_LETTER_NUMBER:
    case U_OTHER_NUMBER:
    case U_CONNECTOR_PUNCTUATION:
    case U_DASH_PUNCTUATION:
    case U_START_PUNCTUATION:
    case U_END_PUNCTUATION:
    case U_INITIAL_PUNCTUATION:
    case U_FINAL_PUNCTUATION:
    case U_OTHER_PUNCTUATION:
    case U_SPACE_SEPARATOR:
        return !u_hasBinaryProperty(static_cast<UChar32>(c), UCHAR_EMOJI_PRESENTATION);
    default:
        return false;
    }
}

bool isNicknameSpace(char32_t c)
{
    return u_isUWhiteSpace(static_cast<UChar32>(c));
}

std::string trimmedNickname(std::string_view text)
{
    std::vector<char32_t> points;
    std::vector<std::uint32_t> offsets;
    Utf8Decoder::decode(text, points, &offsets);
    size_t first = 0;
    while (first < points.size() && isNicknameSpace(points[first]))
        ++first;
    size_t last = points.size();
    while (last > first && isNicknameSpace(points[last - 1]))
        --last;
    if (first == last)
        return {};
    // Indexes of points become byte positions: for a space, "é" and a space, first is 1 and last
    // is 2, giving bytes 1 to 3.
    size_t begin = offsets[first];
    size_t end = last < points.size() ? offsets[last] : text.size();
    return std::string(text.substr(begin, end - begin));
}

} // namespace qh
