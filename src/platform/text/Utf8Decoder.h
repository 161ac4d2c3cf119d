#pragma once

#include <cstdint>
#include <string>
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
    // The same into buffers of at least text.size() code points and, when given, text.size() + 1
    // offsets (layout keeps them between texts); the number of code points.
    static std::size_t decode(std::string_view text, char32_t* out, std::uint32_t* offsets);
    // text with each ill-formed subpart replaced by U+FFFD, as decode() reads it: always well
    // formed, and equal to text when text already was.
    static std::string repaired(std::string_view text);
    static bool isWellFormed(std::string_view text);

private:
    // The code point at bytes[i] (U+FFFD for an ill-formed subpart); i moves past what it read.
    static char32_t next(const std::uint8_t* bytes, std::size_t size, std::size_t& i);
};

} // namespace qh
