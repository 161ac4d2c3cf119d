#pragma once

#include "platform/core/Ref.h"

#include <climits>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace qh {

enum class TimerState { Running, Paused };

// Timers and per-frame updates, advanced only by update(dt) from the director's frame time.
// Targets are opaque keys (usually nodes); a target's keepAlive object is retained while one of
// its callbacks runs, so a callback may remove its own node.
class Scheduler {
public:
    using Callback = std::function<void(float dt)>;
    static constexpr unsigned kRepeatForever = UINT_MAX;

    struct TimerSpec {
        float interval = 0; // 0 = every frame
        unsigned repeat = kRepeatForever; // runs after the first one
        float delay = 0; // first run after delay when > 0, else after interval
    };

    // Replaces a timer of the same target and key (callback and timing start afresh).
    void schedule(const void* target, std::string key, Callback callback, TimerSpec spec,
        TimerState state = TimerState::Running, Ref* keepAlive = nullptr);
    // Per-frame callback, one per target; lower priority runs first, equals in scheduling order.
    void scheduleUpdate(const void* target, Callback callback, int priority = 0,
        TimerState state = TimerState::Running, Ref* keepAlive = nullptr);

    void unschedule(const void* target, std::string_view key);
    void unscheduleUpdate(const void* target);
    void unscheduleAll(const void* target);
    // Drops every timer of every target (director reset).
    void unscheduleEverything();

    void pauseTarget(const void* target);
    void resumeTarget(const void* target);

    bool isScheduled(const void* target, std::string_view key) const;
    bool hasUpdate(const void* target) const;
    size_t timerCount() const;
    // Seconds of frame time until a callback that is not paused runs: 0 with a per-frame update
    // (or an every-frame timer), infinity with none.
    double secondsUntilNextRun() const;

    // Runs per-frame updates first, then timers, in the order they were scheduled. Entries added
    // during the call start with the next call.
    void update(float dt);

private:
    struct Entry {
        const void* target = nullptr;
        std::string key;
        Callback callback;
        Ref* keepAlive = nullptr;
        TimerSpec spec;
        double elapsed = 0;
        unsigned runs = 0;
        bool waitingForDelay = false;
        bool paused = false;
        bool removed = false;
        bool isUpdate = false;
        int priority = 0;
    };

    void runTimer(Entry& entry, float dt);
    void compact();
    Entry* find(const void* target, std::string_view key, bool isUpdate) const;

    std::vector<std::unique_ptr<Entry>> m_updates;
    std::vector<std::unique_ptr<Entry>> m_timers;
    int m_updateDepth = 0;
    bool m_needsCompact = false;
};

} // namespace qh
