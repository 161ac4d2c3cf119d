#pragma once

#include "platform/core/Clock.h"

#include <chrono>
#include <cstdint>

namespace qh::game {

// The story's clock for a headless run: it starts at a chosen second and moves only with the
// stepped frames, speed seconds of story per second of game time, so a run repeats exactly.
class SteppedClock final : public Clock {
public:
    SteppedClock(int64_t start, double speed);
    int32_t now() const override;
    void advance(double gameSeconds);

private:
    int64_t m_start;
    double m_speed;
    int64_t m_storyMicroseconds = 0; // whole microseconds, so 60 frames of 1/60 s make a second
};

// The story's clock for a window with --speed: the real clock at start, then speed times faster.
class ScaledClock final : public Clock {
public:
    explicit ScaledClock(double speed);
    int32_t now() const override;

private:
    int64_t m_startEpoch;
    std::chrono::steady_clock::time_point m_startTick;
    double m_speed;
};

} // namespace qh::game
