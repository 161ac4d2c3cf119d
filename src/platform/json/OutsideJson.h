#pragma once

#include <cstddef>
#include <picojson.h>
#include <string>
#include <string_view>

namespace qh::json {

// picojson for text that comes from outside the program: the settings file, the credential
// table, analytics batches, the start file. picojson recurses once per nesting level and bounds
// arrays only, so a deeply nested object overflows the stack; such text is refused here before
// picojson sees it. Every picojson reader of outside input goes through parse().
class OutsideJson {
public:
    // Far deeper than anything we read (a batch nests three levels), far below any stack's reach.
    static constexpr size_t kMaxDepth = 64;

    // True when no array or object of text opens deeper than maxDepth. Brackets inside strings do
    // not count. One linear pass without recursion; text need not be JSON at all.
    static bool depthWithin(std::string_view text, size_t maxDepth = kMaxDepth) noexcept;

    // The whole of text as one JSON value (white space around it allowed) into out: "" on
    // success, else the reason in a few words. Never throws; out is null after a failure.
    static std::string parse(std::string_view text, picojson::value& out, size_t maxDepth = kMaxDepth);
};

} // namespace qh::json
