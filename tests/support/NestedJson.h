#pragma once

#include <cstddef>
#include <string>

namespace qh::test {

// open repeated levels times, then inner, then close as many times: "{\"a\":" and "}" give the
// deeply nested objects that once overflowed the stack of every picojson reader.
inline std::string nestedJson(const std::string& open, const std::string& close, size_t levels, const std::string& inner = "1")
{
    std::string text;
    text.reserve(levels * (open.size() + close.size()) + inner.size());
    for (size_t i = 0; i < levels; ++i)
        text += open;
    text += inner;
    for (size_t i = 0; i < levels; ++i)
        text += close;
    return text;
}

// Deep enough to overflow a thread's stack in picojson, Release or sanitized.
constexpr size_t kStackBreakingDepth = 200000;

} // namespace qh::test
