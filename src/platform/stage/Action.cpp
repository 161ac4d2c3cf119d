/*
 * Turns frame time into progress for one action and hands back whatever part of the frame it did
 * not need.
 */
#include "platform/stage/Action.h"

#include <algorithm>

namespace qh {

namespace {
constexpr double kTimeSlack = 1e-6;
} // namespace

float Action::advance(float dt)
{
    // With duration 0.5 and 0.49 elapsed, a dt of 0.03 finishes the action and returns about 0.02.
    if (m_done)
        return dt;
    m_elapsed += dt;
    if (m_elapsed + kTimeSlack >= m_duration) {
        apply(1);
        m_done = true;
        return static_cast<float>(std::max(0.0, m_elapsed - m_duration));
    }
    // A zero duration finishes above, so this never divides by zero.
    apply(static_cast<float>(m_elapsed / m_duration));
    return 0;
}

} // namespace qh
