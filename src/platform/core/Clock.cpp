/*
 * Keeps one process-wide clock pointer, where null means the system clock. Scoped overrides save
 * the pointer and put it back, so nested ones must end in reverse order of creation.
 */
#include "platform/core/Clock.h"

#include <ctime>

namespace qh {

namespace {
Clock*& installed()
{
    static Clock* clock = nullptr;
    return clock;
}
} // namespace

int32_t SystemClock::now() const
{
    return static_cast<int32_t>(std::time(nullptr));
}

Clock& Clock::current()
{
    static SystemClock system;
    Clock* clock = installed();
    return clock ? *clock : system;
}

void Clock::install(Clock* clock)
{
    installed() = clock;
}

ScopedClock::ScopedClock(Clock& clock)
    : m_previous(installed())
{
    installed() = &clock;
}

ScopedClock::~ScopedClock()
{
    installed() = m_previous;
}

} // namespace qh
