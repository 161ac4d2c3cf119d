#include "JsonText.h"

#include <charconv>
#include <cmath>
#include <cstdio>

namespace qh::story {

JsonText& JsonText::string(std::string_view text)
{
    m_text += '"';
    for (unsigned char c : text) {
        switch (c) {
        case '"': m_text += "\\\""; break;
        case '\\': m_text += "\\\\"; break;
        case '\n': m_text += "\\n"; break;
        case '\r': m_text += "\\r"; break;
        case '\t': m_text += "\\t"; break;
        default:
            if (c < 0x20) {
                char escaped[8];
                std::snprintf(escaped, sizeof escaped, "\\u%04x", c);
                m_text += escaped;
            } else {
                m_text += static_cast<char>(c);
            }
        }
    }
    m_text += '"';
    return *this;
}

JsonText& JsonText::number(long long value)
{
    char digits[24];
    auto result = std::to_chars(digits, digits + sizeof digits, value);
    m_text.append(digits, result.ptr);
    return *this;
}

JsonText& JsonText::number(double value)
{
    if (!std::isfinite(value))
        return raw("null");
    if (value == std::trunc(value) && std::fabs(value) < 1e15)
        return number(static_cast<long long>(value));
    char digits[32];
    auto result = std::to_chars(digits, digits + sizeof digits, value);
    m_text.append(digits, result.ptr);
    return *this;
}

JsonText& JsonText::key(std::string_view name)
{
    string(name);
    m_text += ':';
    return *this;
}

} // namespace qh::story
