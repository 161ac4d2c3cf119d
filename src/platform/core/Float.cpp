/*
 * Converts the stored double to integers without the undefined behaviour of an out-of-range cast:
 * NaN gives 0, values beyond the limits saturate, and -2.7 truncates to -2.
 */
#include "platform/core/Float.h"

#include <cmath>
#include <limits>

namespace qh {

int Float::intValue() const noexcept
{
    if (std::isnan(m_value))
        return 0;
    if (m_value >= static_cast<double>(std::numeric_limits<int>::max()))
        return std::numeric_limits<int>::max();
    if (m_value <= static_cast<double>(std::numeric_limits<int>::min()))
        return std::numeric_limits<int>::min();
    return static_cast<int>(m_value);
}

long long Float::longValue() const noexcept
{
    if (std::isnan(m_value))
        return 0;
    // The cutoff lies just below 2^63, so 9.2e18 already returns the maximum.
    if (m_value >= 9.2e18)
        return std::numeric_limits<long long>::max();
    if (m_value <= -9.2e18)
        return std::numeric_limits<long long>::min();
    return static_cast<long long>(m_value);
}

} // namespace qh
