/*
 * Reads UTF-8 text as code points, and checks or repairs it by the same rules. Decoding, repairing
 * and checking share next(), which reads one sequence at an index and moves the index past it, so
 * they agree on where a broken part ends. The vector form of decode() only sizes its buffers
 * around the pointer form. No state is kept between calls.
 */
#include "platform/text/Utf8Decoder.h"

namespace qh {

// The caller ensures i < size, as the lead byte is read without a check. i moves by at least one
// byte on every path, which is what ends the callers' loops.
char32_t Utf8Decoder::next(const std::uint8_t* bytes, std::size_t size, std::size_t& i)
{
    std::uint8_t lead = bytes[i];
    if (lead < 0x80) {
        ++i;
        return lead;
    }
    int length = 0;
    char32_t value = 0;
    // Bounds of the second byte exclude overlong forms, surrogates and values past U+10FFFF.
    std::uint8_t low = 0x80;
    std::uint8_t high = 0xBF;
    // C0 and C1 could only start overlong forms, so they fall to the last branch with stray
    // continuation bytes and F5 to FF.
    if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2;
        value = lead & 0x1F;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3;
        value = lead & 0x0F;
        if (lead == 0xE0)
            low = 0xA0;
        else if (lead == 0xED)
            high = 0x9F;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4;
        value = lead & 0x07;
        if (lead == 0xF0)
            low = 0x90;
        else if (lead == 0xF4)
            high = 0x8F;
    } else {
        ++i;
        return 0xFFFD;
    }
    std::size_t j = i + 1;
    for (int k = 1; k < length; ++k, ++j) {
        std::uint8_t lo = k == 1 ? low : 0x80;
        std::uint8_t hi = k == 1 ? high : 0xBF;
        // The byte that does not fit is left for the next call: E2 82 41 gives one U+FFFD for the
        // first two bytes, then 'A'.
        if (j >= size || bytes[j] < lo || bytes[j] > hi) {
            i = j;
            return 0xFFFD;
        }
        // Six bits per continuation byte: E2 82 AC starts as 2, becomes 0x82 and ends as 0x20AC.
        value = (value << 6) | (bytes[j] & 0x3F);
    }
    i = j;
    return value;
}

void Utf8Decoder::decode(std::string_view text, std::vector<char32_t>& out, std::vector<std::uint32_t>* offsets)
{
    // A code point takes at least one byte, so text.size() slots suffice for any input.
    out.resize(text.size());
    if (offsets)
        offsets->resize(text.size() + 1);
    std::size_t count = decode(text, out.data(), offsets ? offsets->data() : nullptr);
    out.resize(count);
    if (offsets)
        offsets->resize(count + 1);
}

std::size_t Utf8Decoder::decode(std::string_view text, char32_t* out, std::uint32_t* offsets)
{
    const auto* bytes = reinterpret_cast<const std::uint8_t*>(text.data());
    std::size_t size = text.size();
    std::size_t count = 0;
    std::size_t i = 0;
    while (i < size) {
        if (bytes[i] < 0x80) {
            // Runs of ASCII, the common case, without the decoding steps.
            do {
                if (offsets)
                    offsets[count] = static_cast<std::uint32_t>(i);
                out[count++] = bytes[i++];
            } while (i < size && bytes[i] < 0x80);
            continue;
        }
        if (offsets)
            offsets[count] = static_cast<std::uint32_t>(i);
        out[count++] = next(bytes, size, i);
    }
    if (offsets)
        offsets[count] = static_cast<std::uint32_t>(size);
    return count;
}

namespace {

// False only where next() replaced an ill-formed subpart; a U+FFFD written in the text is fine.
bool wellFormed(std::string_view text, std::size_t start, std::size_t end, char32_t read)
{
    // Length alone cannot tell: a cut-off F0 9F 98 is also a three-byte subpart.
    return read != 0xFFFD || (end - start == 3 && text.compare(start, 3, "\xEF\xBF\xBD") == 0);
}

} // namespace

std::string Utf8Decoder::repaired(std::string_view text)
{
    const auto* bytes = reinterpret_cast<const std::uint8_t*>(text.data());
    std::size_t size = text.size();
    std::string out;
    out.reserve(size);
    std::size_t i = 0;
    while (i < size) {
        std::size_t start = i;
        char32_t read = next(bytes, size, i);
        if (wellFormed(text, start, i, read))
            out.append(text, start, i - start);
        else
            out += "\xEF\xBF\xBD";
    }
    return out;
}

bool Utf8Decoder::isWellFormed(std::string_view text)
{
    const auto* bytes = reinterpret_cast<const std::uint8_t*>(text.data());
    std::size_t size = text.size();
    std::size_t i = 0;
    while (i < size) {
        std::size_t start = i;
        char32_t read = next(bytes, size, i);
        if (!wellFormed(text, start, i, read))
            return false;
    }
    return true;
}

} // namespace qh
