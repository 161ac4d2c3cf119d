/*
 * Appends JSON values to one growing string, and each append returns the writer so that calls
 * chain; commas and brackets come from the caller through raw.
 */
#include "JsonText.h"

#include "platform/bridge/RecordingBridge.h"

#include <charconv>
#include <cmath>

namespace qh::story {

JsonText& JsonText::string(std::string_view text)
{
    appendJsonString(m_text, text);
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
    // JSON has no infinity or NaN, so both become null.
    if (!std::isfinite(value))
        return raw("null");
    // In this range the cast to long long is exact: 3.0 prints as 3, while 2.5 goes on to the
    // shortest form below.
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
