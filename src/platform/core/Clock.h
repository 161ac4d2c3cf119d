#pragma once

#include <cstdint>

namespace qh {

// "Now" in whole seconds since the Unix epoch. The game uses the system clock; tests and the
// story player install a VirtualClock so that days of story play in milliseconds.
class Clock {
public:
    virtual ~Clock() = default;
    virtual int32_t now() const = 0;

    // The installed clock (the system clock unless one was installed).
    static Clock& current();
    // Installs clock (not owned; must outlive its use); nullptr restores the system clock.
    static void install(Clock* clock);
};

class SystemClock final : public Clock {
public:
    int32_t now() const override;
};

class VirtualClock final : public Clock {
public:
    explicit VirtualClock(int32_t start = 0)
        : m_now(start)
    {
    }
    int32_t now() const override { return m_now; }
    void set(int32_t now) { m_now = now; }
    void advance(int32_t seconds) { m_now += seconds; }

private:
    int32_t m_now;
};

// Installs a clock for the lifetime of this object, then restores the previous one.
class ScopedClock {
public:
    explicit ScopedClock(Clock& clock);
    ~ScopedClock();
    ScopedClock(const ScopedClock&) = delete;
    ScopedClock& operator=(const ScopedClock&) = delete;

private:
    Clock* m_previous;
};

} // namespace qh
