#include "platform/text/Utf8Decoder.h"

#include <cstdint>

namespace qh {

void Utf8Decoder::decode(std::string_view text, std::vector<char32_t>& out, std::vector<std::uint32_t>* offsets)
{
    out.clear();
    out.reserve(text.size());
    if (offsets) {
        offsets->clear();
        offsets->reserve(text.size() + 1);
    }
    const auto* bytes = reinterpret_cast<const std::uint8_t*>(text.data());
    std::size_t size = text.size();
    std::size_t i = 0;
    while (i < size) {
        if (offsets)
            offsets->push_back(static_cast<std::uint32_t>(i));
        std::uint8_t lead = bytes[i];
        if (lead < 0x80) {
            out.push_back(lead);
            ++i;
            continue;
        }
        int length = 0;
        char32_t value = 0;
        // Bounds of the second byte exclude overlong forms, surrogates and values past U+10FFFF.
        std::uint8_t low = 0x80;
        std::uint8_t high = 0xBF;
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
            out.push_back(0xFFFD);
            ++i;
            continue;
        }
        std::size_t j = i + 1;
        bool valid = true;
        for (int k = 1; k < length; ++k, ++j) {
            std::uint8_t lo = k == 1 ? low : 0x80;
            std::uint8_t hi = k == 1 ? high : 0xBF;
            if (j >= size || bytes[j] < lo || bytes[j] > hi) {
                valid = false;
                break;
            }
            value = (value << 6) | (bytes[j] & 0x3F);
        }
        out.push_back(valid ? value : 0xFFFD);
        i = j;
    }
    if (offsets)
        offsets->push_back(static_cast<std::uint32_t>(size));
}

} // namespace qh
