#pragma once

#include "platform/core/Clock.h"

#include <chrono>
#include <cstdint>
#include <optional>

namespace qh::game {

// The story's clock of a game run, which may run ahead of the real one (--speed, or a story that
// ran faster in an earlier run): now() is story time, realNow() the time outside.
class StoryClock : public Clock {
public:
    virtual int64_t realNow() const = 0;
};

// The story's clock for a headless run: story and real time start at chosen seconds and move only
// with the stepped frames, the story speed seconds per second of game time, so a run repeats
// exactly.
class SteppedClock final : public StoryClock {
public:
    SteppedClock(int64_t realStart, int64_t storyStart, double speed);
    int32_t now() const override;
    int64_t realNow() const override;
    void advance(double gameSeconds);

private:
    int64_t m_realStart;
    int64_t m_storyStart;
    double m_speed;
    int64_t m_storyMicroseconds = 0; // whole microseconds, so 60 frames of 1/60 s make a second
    int64_t m_realMicroseconds = 0;
};

// The story's clock for a window: from storyStart on, speed times faster than the real clock.
class ScaledClock final : public StoryClock {
public:
    ScaledClock(int64_t storyStart, double speed);
    int32_t now() const override;
    int64_t realNow() const override;

private:
    int64_t m_storyStart;
    std::chrono::steady_clock::time_point m_startTick;
    double m_speed;
};

// Where the story's clock stood when the game last left, and the real time then; kept in the
// settings, so that a story told faster than real time does not fall back to the real clock at
// the next start (its saves would hold times still to come).
struct StoryClockMark {
    int64_t story = 0;
    int64_t real = 0;
};
std::optional<StoryClockMark> readStoryClockMark();
void writeStoryClockMark(StoryClockMark mark);

// The story time a game started at real time realNow resumes from: the mark's story time plus
// the real time since it was written, never behind the real clock.
int64_t resumedStoryTime(int64_t realNow, std::optional<StoryClockMark> mark);

} // namespace qh::game
