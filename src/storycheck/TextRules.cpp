/*
 * Answers questions about story text: whether it is valid UTF-8, whether a player could type it,
 * whether it is blank and which placeholders it holds. The checks that look at characters beyond
 * ASCII first run decode, and each picks its own answer for malformed input. Trimming, lowercasing
 * and the placeholder scan work on bytes, which is sound because the ASCII bytes they look for
 * never occur inside a multi-byte UTF-8 sequence.
 */
#include "TextRules.h"

#include <algorithm>
#include <cstdint>

namespace qh::storycheck {

namespace {

// Decodes UTF-8 to code points; false on malformed input.
bool decode(const std::string& text, std::vector<uint32_t>& out)
{
    size_t i = 0;
    while (i < text.size()) {
        unsigned char b = static_cast<unsigned char>(text[i]);
        // The lead byte gives the sequence length; a stray continuation byte such as 0x80 matches
        // no pattern and gets 0, which is refused below.
        size_t len = b < 0x80 ? 1 : (b >> 5) == 0x6 ? 2 : (b >> 4) == 0xE ? 3 : (b >> 3) == 0x1E ? 4 : 0;
        if (len == 0 || i + len > text.size())
            return false;
        uint32_t cp = len == 1 ? b : len == 2 ? (b & 0x1F) : len == 3 ? (b & 0x0F) : (b & 0x07);
        for (size_t k = 1; k < len; ++k) {
            unsigned char c = static_cast<unsigned char>(text[i + k]);
            if ((c >> 6) != 0x2)
                return false;
            cp = (cp << 6) | (c & 0x3F);
        }
        // Smallest code point that needs each length, indexed by len. It refuses overlong forms:
        // the bytes C0 80 decode to 0, which is under the 0x80 minimum for two bytes. Surrogates
        // and values past U+10FFFF are refused too.
        static const uint32_t minimum[] = {0, 0, 0x80, 0x800, 0x10000};
        if (cp < minimum[len] || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF))
            return false;
        out.push_back(cp);
        i += len;
    }
    return true;
}

bool typableNonAscii(uint32_t cp)
{
    // Kana, CJK ideographs and the full-width and half-width forms. The block from U+3000 to
    // U+303F is left out, so the ideographic space and the ideographic full stop count as
    // untypable.
    return (cp >= 0x3040 && cp <= 0x30FF) || (cp >= 0x31F0 && cp <= 0x31FF) || (cp >= 0x3400 && cp <= 0x9FFF)
        || (cp >= 0xF900 && cp <= 0xFAFF) || (cp >= 0xFF00 && cp <= 0xFFEF);
}

} // namespace

bool isValidUtf8(const std::string& text)
{
    std::vector<uint32_t> cps;
    return decode(text, cps);
}

std::string trimSpaces(const std::string& text)
{
    size_t b = text.find_first_not_of(" \t\r\n");
    if (b == std::string::npos)
        return "";
    size_t e = text.find_last_not_of(" \t\r\n");
    return text.substr(b, e - b + 1);
}

std::string lowerAscii(std::string text)
{
    for (char& c : text) {
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
    }
    return text;
}

bool hasUntypableCharacter(const std::string& text)
{
    std::vector<uint32_t> cps;
    // Malformed text counts as untypable, whereas boxRefusal gives no reason for it and isBlank
    // says it is not blank.
    if (!decode(text, cps))
        return true;
    for (size_t i = 0; i < cps.size(); ++i) {
        uint32_t next = i + 1 < cps.size() ? cps[i + 1] : 0;
        if (next == 0x20E3 && cps[i] >= '0' && cps[i] <= '9')
            return true;
        // Characters above U+FFFF arrive as surrogate pairs, which are never typable.
        if (cps[i] >= 0x80 && (cps[i] > 0xFFFF || !typableNonAscii(cps[i])))
            return true;
    }
    return false;
}

std::string boxRefusal(int dinputcon, const std::string& text)
{
    std::vector<uint32_t> cps;
    if (!decode(text, cps))
        return "";
    // This test comes before the mode check because it applies to every mode.
    if (std::find(cps.begin(), cps.end(), uint32_t{'\n'}) != cps.end())
        return "no answer box takes a line break";
    if (dinputcon != 1 && dinputcon != 3)
        return "";
    // Full-width digits and the full-width point count like their ASCII forms. "1.5" passes,
    // "1.2.3" fails at its second point, and "-5" fails at the minus sign. Empty text passes.
    int points = 0;
    for (uint32_t cp : cps) {
        bool digit = (cp >= '0' && cp <= '9') || (cp >= 0xFF10 && cp <= 0xFF19);
        if (cp == '.' || cp == 0xFF0E) {
            if (++points > 1)
                return "the number box keeps only one point";
        } else if (!digit) {
            return "the number box of this answer mode keeps only digits and one point";
        }
    }
    return "";
}

bool isBlank(const std::string& text)
{
    std::vector<uint32_t> cps;
    if (!decode(text, cps))
        return false;
    // Empty text is blank too, since all_of holds for an empty range.
    return std::all_of(cps.begin(), cps.end(), [](uint32_t cp) {
        return (cp >= 0x09 && cp <= 0x0D) || cp == 0x20 || cp == 0x85 || cp == 0xA0 || cp == 0x1680 || (cp >= 0x2000 && cp <= 0x200A)
            || cp == 0x2028 || cp == 0x2029 || cp == 0x202F || cp == 0x205F || cp == 0x3000;
    });
}

std::vector<std::string> unknownPlaceholders(const std::string& text)
{
    std::vector<std::string> found;
    size_t pos = 0;
    while ((pos = text.find('{', pos)) != std::string::npos) {
        size_t close = text.find('}', pos);
        if (close == std::string::npos)
            break;
        std::string name = text.substr(pos, close - pos + 1);
        // The name includes its braces, so "{}" is too short and at most 30 bytes fit between
        // them. Text with a space inside the braces is taken for ordinary prose.
        bool plausible = name.size() > 2 && name.find(' ') == std::string::npos && name.size() <= 32;
        if (plausible && name != "{player_name}" && name != "{event_points}")
            found.push_back(name);
        // Scanning resumes after the closing brace, so "{a{b}" is reported once, as a whole. A
        // placeholder that occurs twice is listed twice.
        pos = close + 1;
    }
    return found;
}

} // namespace qh::storycheck
