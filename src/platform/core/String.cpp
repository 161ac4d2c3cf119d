/*
 * Reads numbers with the C parsers, which skip leading whitespace and stop at the first character
 * that does not fit: "12abc" gives 12.
 */
#include "platform/core/String.h"

#include <cstdlib>

namespace qh {

int String::intValue() const noexcept
{
    return static_cast<int>(std::strtol(m_value.c_str(), nullptr, 10));
}

long long String::longValue() const noexcept
{
    return std::strtoll(m_value.c_str(), nullptr, 10);
}

double String::doubleValue() const noexcept
{
    return std::strtod(m_value.c_str(), nullptr);
}

bool String::boolValue() const noexcept
{
    if (m_value.empty())
        return false;
    // Only the first byte counts: "0.5" and " 1" are false, "10" is true.
    char c = m_value[0];
    return (c >= '1' && c <= '9') || c == 't' || c == 'T' || c == 'y' || c == 'Y';
}

} // namespace qh
