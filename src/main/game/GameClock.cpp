/*
 * Both clocks add sped-up elapsed time to a start second and clamp the sum to 0 to INT32_MAX, one
 * fed by advance and the other by the steady clock, which changes to the system time do not move.
 */
#include "GameClock.h"

#include <algorithm>
#include <cmath>

namespace qh::game {

namespace {

int32_t saturate(double seconds)
{
    return static_cast<int32_t>(std::clamp(seconds, 0.0, double(INT32_MAX)));
}

} // namespace

SteppedClock::SteppedClock(int64_t start, double speed)
    : m_start(start)
    , m_speed(speed)
{
}

int32_t SteppedClock::now() const
{
    return saturate(double(m_start) + double(m_storyMicroseconds / 1000000));
}

void SteppedClock::advance(double gameSeconds)
{
    // At speed 1 a frame of 1/60 s adds 16667 microseconds, so the 60th frame reaches 1000020 and
    // the second turns over.
    if (gameSeconds > 0)
        m_storyMicroseconds += std::llround(gameSeconds * m_speed * 1e6);
}

ScaledClock::ScaledClock(double speed)
    : m_startEpoch(SystemClock().now())
    , m_startTick(std::chrono::steady_clock::now())
    , m_speed(speed)
{
}

int32_t ScaledClock::now() const
{
    double elapsed = std::chrono::duration<double>(std::chrono::steady_clock::now() - m_startTick).count();
    return saturate(double(m_startEpoch) + std::floor(elapsed * m_speed));
}

} // namespace qh::game
