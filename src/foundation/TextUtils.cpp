/*
 * Edits, measures, filters and URL-codes text held as UTF-8 bytes. Counting and cutting step from
 * lead byte to lead byte through utf8CharLength and do not validate, while the input filter
 * decodes strictly to UTF-16 and compares each unit with a list of accepted ranges. The
 * placeholder functions all go through replaceString. URL decoding copies malformed escapes as
 * they stand and turns encoded line breaks into markup.
 */
#include "foundation/TextUtils.h"

#include "platform/core/String.h"

#include <algorithm>
#include <cstdio>
#include <vector>

namespace qh {

namespace {

// The -1 lets urlDecode tell a malformed escape from a real digit 0.
int hexDigitValue(char c) noexcept
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    return -1;
}

bool isUnreserved(unsigned char c) noexcept
{
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' || c == '.' || c == '_' || c == '~';
}

// Byte offset just past the first count characters (lead-byte rule), clamped to the text.
size_t offsetAfterCharacters(std::string_view text, long long count) noexcept
{
    size_t position = 0;
    for (long long i = 0; i < count && position < text.size(); ++i)
        position += static_cast<size_t>(utf8CharLength(static_cast<unsigned char>(text[position])));
    // A character cut off at the end of the text can carry position past it, since its length
    // comes from the lead byte alone.
    return std::min(position, text.size());
}

bool isContinuation(unsigned char c) noexcept { return (c & 0xC0) == 0x80; }

// Standard UTF-8 to UTF-16 conversion; malformed sequences become U+FFFD.
std::vector<char16_t> toUtf16(std::string_view text)
{
    std::vector<char16_t> units;
    // Enough for any input: a unit always uses up at least one byte, and a four-byte character
    // makes only two units.
    units.reserve(text.size());
    size_t i = 0;
    const size_t n = text.size();
    auto byteAt = [&](size_t k) { return static_cast<unsigned char>(text[k]); };
    while (i < n) {
        unsigned char lead = byteAt(i);
        if (lead < 0x80) {
            units.push_back(lead);
            ++i;
            continue;
        }
        size_t length = 0;
        uint32_t codePoint = 0;
        uint32_t minimum = 0;
        // Leads 0xC0, 0xC1 and those above 0xF4 match no branch and leave length at 0, which marks
        // the sequence invalid. The minimum catches overlong forms, such as E0 80 80, which would
        // decode to 0.
        if (lead >= 0xC2 && lead <= 0xDF) {
            length = 2;
            codePoint = lead & 0x1F;
            minimum = 0x80;
        } else if (lead >= 0xE0 && lead <= 0xEF) {
            length = 3;
            codePoint = lead & 0x0F;
            minimum = 0x800;
        } else if (lead >= 0xF0 && lead <= 0xF4) {
            length = 4;
            codePoint = lead & 0x07;
            minimum = 0x10000;
        }
        bool valid = length != 0 && i + length <= n;
        for (size_t k = 1; valid && k < length; ++k) {
            if (!isContinuation(byteAt(i + k)))
                valid = false;
            else
                codePoint = (codePoint << 6) | (byteAt(i + k) & 0x3F);
        }
        if (valid && (codePoint < minimum || codePoint > 0x10FFFF || (codePoint >= 0xD800 && codePoint <= 0xDFFF)))
            valid = false;
        // A bad lead and the continuation bytes after it collapse into one U+FFFD. That unit lies
        // outside the accepted ranges, so isEmoji refuses malformed text.
        if (!valid) {
            units.push_back(0xFFFD);
            ++i;
            while (i < n && isContinuation(byteAt(i)))
                ++i;
            continue;
        }
        // Splits into a surrogate pair: U+1F600 less 0x10000 is 0xF600, whose upper bits 0x3D give
        // 0xD83D and lower bits 0x200 give 0xDE00.
        if (codePoint >= 0x10000) {
            codePoint -= 0x10000;
            units.push_back(static_cast<char16_t>(0xD800 + (codePoint >> 10)));
            units.push_back(static_cast<char16_t>(0xDC00 + (codePoint & 0x3FF)));
        } else {
            units.push_back(static_cast<char16_t>(codePoint));
        }
        i += length;
    }
    return units;
}

// Accepts kana and their phonetic extensions, the main ideograph blocks, compatibility ideographs,
// and half-width and full-width forms. Surrogates fall outside, so a character beyond the basic
// plane is refused by its first unit; so does the block U+3000 to U+303F, with the ideographic
// space.
bool isAcceptedWideUnit(char16_t u) noexcept
{
    return (u >= 0x3040 && u <= 0x30FF) || (u >= 0x31F0 && u <= 0x31FF) || (u >= 0x3400 && u <= 0x9FFF)
        || (u >= 0xF900 && u <= 0xFAFF) || (u >= 0xFF00 && u <= 0xFFEF);
}

} // namespace

void replaceString(std::string& text, std::string_view from, std::string_view to)
{
    // An empty pattern matches where the search stands, so the loop below would never advance.
    if (from.empty())
        return;
    size_t position = text.find(from);
    if (position == std::string::npos)
        return;
    // One pass into a new string: replacing in place moves the rest of the text at every match.
    std::string out;
    out.reserve(text.size());
    size_t done = 0;
    while (position != std::string::npos) {
        out.append(text, done, position - done);
        out.append(to);
        // Searching goes on after the match in the old text: "aaa" with "aa" replaced by "b" gives
        // "ba".
        done = position + from.size();
        position = text.find(from, done);
    }
    out.append(text, done);
    // The text is unchanged up to this point, so from and to may even be views into it.
    text = std::move(out);
}

void replaceEventPoint(std::string& text, int wparam, int mparam)
{
    // Summed wide: two large counters must not overflow into undefined behaviour.
    char buffer[24];
    std::snprintf(buffer, sizeof buffer, "%lld", static_cast<long long>(wparam) + mparam);
    replaceString(text, "{event_points}", buffer);
}

void replacePlayerName(std::string& text, std::string_view name)
{
    replaceString(text, "{player_name}", name);
}

// Does not check that the byte is a lead: a stray continuation byte counts as 2. The result is
// never 0, which keeps the loops that step by it moving.
int utf8CharLength(unsigned char lead)
{
    if (lead < 0x80)
        return 1;
    if (lead < 0xE0)
        return 2;
    if (lead < 0xF0)
        return 3;
    return 4;
}

// A negative start counts as 0. The sum is made in long long, so a large start plus count cannot
// overflow. For "aéb" with start 1 and count 1 the offsets are 1 and 3, which gives "é".
std::string getStringInLength(std::string_view text, int start, int count)
{
    if (count <= 0)
        return {};
    long long first = std::max(start, 0);
    size_t from = offsetAfterCharacters(text, first);
    size_t to = offsetAfterCharacters(text, first + count);
    return std::string(text.substr(from, to - from));
}

int utf8_strlen(std::string_view text)
{
    int count = 0;
    for (size_t position = 0; position < text.size(); ++count)
        position += static_cast<size_t>(utf8CharLength(static_cast<unsigned char>(text[position])));
    return count;
}

void utf8_substr(std::string& text, int count)
{
    // The offset is clamped to the text's size, so this only shortens; a negative count empties
    // the text.
    text.resize(offsetAfterCharacters(text, std::max(count, 0)));
}

// Empty pieces inside the text are kept: "a,,b," gives "a", "" and "b". An empty text gives an
// empty array.
RefPtr<Array> splitString(std::string_view text)
{
    auto pieces = Array::create();
    size_t start = 0;
    for (size_t comma = text.find(','); comma != std::string_view::npos; comma = text.find(',', start)) {
        pieces->addObject(String::create(std::string(text.substr(start, comma - start))));
        start = comma + 1;
    }
    if (start < text.size())
        pieces->addObject(String::create(std::string(text.substr(start))));
    return pieces;
}

bool isEmoji(std::string_view text)
{
    std::vector<char16_t> units = toUtf16(text);
    for (size_t i = 0; i < units.size(); ++i) {
        char16_t u = units[i];
        char16_t v = i + 1 < units.size() ? units[i + 1] : 0;
        // A digit followed by the keycap mark U+20E3. The mark is also refused by itself, which is
        // why isRefusedCharacter can judge characters without their neighbours.
        if (v == 0x20E3 && u >= '0' && u <= '9')
            return true;
        if (u >= 0x80 && !isAcceptedWideUnit(u))
            return true;
    }
    return false;
}

bool isRefusedCharacter(char32_t c)
{
    // Past the basic plane a character is two surrogate units, which isEmoji refuses.
    if (c < 0x80)
        return false;
    // The range test comes first, so the cast to 16 bits cannot cut off a larger value.
    return c > 0xFFFF || !isAcceptedWideUnit(static_cast<char16_t>(c));
}

// Works on bytes, not characters: "é" becomes "%c3%a9" and a space "%20".
std::string urlEncode(std::string_view text)
{
    static constexpr char kHex[] = "0123456789abcdef";
    std::string out;
    out.reserve(text.size() * 3);
    for (char c : text) {
        auto byte = static_cast<unsigned char>(c);
        if (isUnreserved(byte)) {
            out.push_back(c);
        } else {
            out.push_back('%');
            out.push_back(kHex[byte >> 4]);
            out.push_back(kHex[byte & 0x0F]);
        }
    }
    return out;
}

size_t isLF(std::string_view text, size_t position)
{
    auto escapeAt = [&](size_t at, char letter) {
        return at + 3 <= text.size() && text[at] == '%' && text[at + 1] == '0' && (text[at + 2] == letter || text[at + 2] == letter + ('a' - 'A'));
    };
    if (escapeAt(position, 'A'))
        return 3;
    // A pair counts as one break only in the order %0D%0A; in "%0A%0D" each escape is a break of
    // its own.
    if (escapeAt(position, 'D'))
        return escapeAt(position + 3, 'A') ? 6 : 3;
    return 0;
}

std::string urlDecode(std::string_view text)
{
    std::string out;
    out.reserve(text.size());
    size_t i = 0;
    while (i < text.size()) {
        char c = text[i];
        if (c == '+') {
            out.push_back(' ');
            ++i;
            continue;
        }
        // A '%' without two hex digits after it falls through and is copied as it is.
        if (c == '%' && i + 2 < text.size() && hexDigitValue(text[i + 1]) >= 0 && hexDigitValue(text[i + 2]) >= 0) {
            // Asked before the general decoding, which would put out a raw control character
            // instead of "<br>".
            if (size_t lineBreak = isLF(text, i)) {
                out.append("<br>");
                i += lineBreak;
            } else {
                out.push_back(static_cast<char>(hexToChar(text[i + 1], text[i + 2])));
                i += 3;
            }
            continue;
        }
        out.push_back(c);
        ++i;
    }
    return out;
}

// A character that is not a hex digit counts as 0; '4' and '1' give 65, the letter A.
unsigned char hexToChar(char high, char low)
{
    return static_cast<unsigned char>(std::max(hexDigitValue(high), 0) * 16 + std::max(hexDigitValue(low), 0));
}

} // namespace qh
