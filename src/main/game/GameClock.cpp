/*
 * Keeps story time apart from real time, either stepped by the caller or scaled from a monotonic
 * clock, and carries it from one run to the next. Both clocks count from a fixed start and pin
 * story time into the int32 range. A stored mark passes through resumedStoryTime to give the start
 * for the next clock.
 */
#include "GameClock.h"

#include "platform/storage/SettingsStore.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <string>

namespace qh::game {

namespace {

constexpr const char* kMarkStoryKey = "story_clock_story";
constexpr const char* kMarkRealKey = "story_clock_real";

int32_t saturate(double seconds)
{
    // A fast story that reaches 2147483647 stays there instead of wrapping; fractions are cut off.
    return static_cast<int32_t>(std::clamp(seconds, 0.0, double(INT32_MAX)));
}

std::optional<int64_t> storedSeconds(const char* key)
{
    const std::string text = SettingsStore::instance().getStringForKey(key, "");
    if (text.empty())
        return std::nullopt;
    int64_t value = 0;
    auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    // The whole text must be a number in range: "12x", "-1" or an overflowing value counts as no
    // mark.
    if (error != std::errc() || end != text.data() + text.size() || value < 0 || value > INT32_MAX)
        return std::nullopt;
    return value;
}

} // namespace

SteppedClock::SteppedClock(int64_t realStart, int64_t storyStart, double speed)
    : m_realStart(realStart)
    , m_storyStart(storyStart)
    , m_speed(speed)
{
}

int32_t SteppedClock::now() const
{
    return saturate(double(m_storyStart) + double(m_storyMicroseconds / 1000000));
}

int64_t SteppedClock::realNow() const
{
    return m_realStart + m_realMicroseconds / 1000000;
}

void SteppedClock::advance(double gameSeconds)
{
    // Neither time may run backwards.
    if (gameSeconds <= 0)
        return;
    // At speed 60, a 1/60 s step adds 1000000 story microseconds but 16667 real ones.
    m_storyMicroseconds += std::llround(gameSeconds * m_speed * 1e6);
    m_realMicroseconds += std::llround(gameSeconds * 1e6);
}

ScaledClock::ScaledClock(int64_t storyStart, double speed)
    : m_storyStart(storyStart)
    , m_startTick(std::chrono::steady_clock::now())
    , m_speed(speed)
{
}

int32_t ScaledClock::now() const
{
    // The steady clock keeps story time from jumping when the system time is changed.
    double elapsed = std::chrono::duration<double>(std::chrono::steady_clock::now() - m_startTick).count();
    return saturate(double(m_storyStart) + std::floor(elapsed * m_speed));
}

int64_t ScaledClock::realNow() const
{
    return SystemClock().now();
}

std::optional<StoryClockMark> readStoryClockMark()
{
    std::optional<int64_t> story = storedSeconds(kMarkStoryKey);
    std::optional<int64_t> real = storedSeconds(kMarkRealKey);
    if (!story || !real)
        return std::nullopt;
    return StoryClockMark { *story, *real };
}

void writeStoryClockMark(StoryClockMark mark)
{
    auto& settings = SettingsStore::instance();
    settings.setStringForKey(kMarkStoryKey, std::to_string(mark.story));
    settings.setStringForKey(kMarkRealKey, std::to_string(mark.real));
    settings.flush();
}

// With a mark of story 5000 at real 1000, real 1200 resumes at 5200, and real 900 at 5000.
int64_t resumedStoryTime(int64_t realNow, std::optional<StoryClockMark> mark)
{
    if (!mark)
        return realNow;
    // A real clock set back since then counts as no time passed.
    return std::max(realNow, mark->story + std::max<int64_t>(0, realNow - mark->real));
}

} // namespace qh::game
