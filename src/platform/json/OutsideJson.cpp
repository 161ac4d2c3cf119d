#include "platform/json/OutsideJson.h"

#include "platform/json/ByteScan.h"

#include <exception>

namespace qh::json {

namespace {

bool isSpace(char c)
{
    return c == ' ' || c == '\t' || c == '\r' || c == '\n';
}

// picojson's message quotes the rest of the line, which can be megabytes long, hold a secret's
// bytes or broken UTF-8: keep a short printable ASCII excerpt only.
std::string shortened(const std::string& error)
{
    constexpr size_t kExcerpt = 24;
    constexpr std::string_view near = "near: ";
    size_t at = error.find(near);
    if (at == std::string::npos)
        return error;
    std::string out = error.substr(0, at + near.size());
    std::string_view rest = std::string_view(error).substr(at + near.size());
    for (size_t i = 0; i < rest.size() && i < kExcerpt; ++i) {
        unsigned char c = static_cast<unsigned char>(rest[i]);
        out += c >= 0x20 && c < 0x7f ? static_cast<char>(c) : '?';
    }
    if (rest.size() > kExcerpt)
        out += "...";
    return out;
}

} // namespace

bool OutsideJson::depthWithin(std::string_view text, size_t maxDepth) noexcept
{
    const char* p = text.data();
    const char* end = p + text.size();
    size_t depth = 0;
    while (p < end) {
        char c = *p++;
        if (c == '"') {
            // Skip the string; an escaped byte never ends it.
            for (;;) {
                p = findQuoteOrBackslash(p, end);
                if (p >= end)
                    return true; // unterminated: the parser will refuse it
                if (*p == '"') {
                    ++p;
                    break;
                }
                p += 2;
            }
        } else if (c == '[' || c == '{') {
            if (++depth > maxDepth)
                return false;
        } else if ((c == ']' || c == '}') && depth > 0) {
            --depth;
        }
    }
    return true;
}

std::string OutsideJson::parse(std::string_view text, picojson::value& out, size_t maxDepth)
{
    out = picojson::value();
    if (!depthWithin(text, maxDepth))
        return "nested deeper than " + std::to_string(maxDepth) + " levels";
    std::string error;
    const char* end = text.data() + text.size();
    const char* stop = nullptr;
    try {
        stop = picojson::parse(out, text.data(), end, &error);
        error = shortened(error);
    } catch (const std::exception&) {
        error = "a number beyond double range"; // picojson throws on those
    }
    if (error.empty()) {
        while (stop < end && isSpace(*stop))
            ++stop;
        if (stop != end)
            error = "text after the value";
    }
    if (!error.empty())
        out = picojson::value();
    return error;
}

} // namespace qh::json
