#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

namespace qh {

// Decodes UTF-8 into code points, replacing each ill-formed sequence (overlong forms, surrogates,
// values above U+10FFFF, stray or missing continuation bytes) by one U+FFFD per maximal invalid
// subpart, the way text views show broken text.
class Utf8Decoder {
public:
    // offsets, when given, receives the byte offset of each code point and then text.size().
    static void decode(std::string_view text, std::vector<char32_t>& out, std::vector<std::uint32_t>* offsets = nullptr);
};

} // namespace qh
