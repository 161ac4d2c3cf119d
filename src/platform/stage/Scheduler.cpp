/*
 * Calls targets back once per frame or at timed intervals, driven by update(dt). Entries sit in
 * two lists, per-frame updates ordered by priority and timers told apart by target and key.
 * Callbacks may add, replace, pause or remove entries while the lists are being walked, so
 * removing one only sets a flag, and compact() erases flagged entries once no update is in
 * progress. Lookups therefore have to skip flagged entries.
 */
#include "platform/stage/Scheduler.h"

#include "platform/core/RefPtr.h"

#include <algorithm>
#include <limits>

namespace qh {

namespace {
// Sums of float frame times drift; a timer due within this much counts as due.
constexpr double kTimeSlack = 1e-6;
} // namespace

// Finds the live entry, of which there is at most one per target and key, or per target for
// updates, where key is ignored.
Scheduler::Entry* Scheduler::find(const void* target, std::string_view key, bool isUpdate) const
{
    auto& list = isUpdate ? m_updates : m_timers;
    for (auto& entry : list) {
        if (!entry->removed && entry->target == target && (isUpdate || entry->key == key))
            return entry.get();
    }
    return nullptr;
}

void Scheduler::schedule(const void* target, std::string key, Callback callback, TimerSpec spec, TimerState state,
    Ref* keepAlive)
{
    // The old entry may be the one whose callback is making this call, so it is marked and not
    // destroyed. The lookup must come before key is moved from.
    if (auto* old = find(target, key, false)) {
        old->removed = true;
        m_needsCompact = true;
    }
    auto entry = std::make_unique<Entry>();
    entry->target = target;
    entry->key = std::move(key);
    entry->callback = std::move(callback);
    entry->keepAlive = keepAlive;
    entry->spec = spec;
    // Without a delay the first call comes after one full interval.
    entry->waitingForDelay = spec.delay > 0;
    entry->paused = state == TimerState::Paused;
    m_timers.push_back(std::move(entry));
}

void Scheduler::scheduleUpdate(const void* target, Callback callback, int priority, TimerState state, Ref* keepAlive)
{
    if (auto* old = find(target, {}, true)) {
        old->removed = true;
        m_needsCompact = true;
    }
    auto entry = std::make_unique<Entry>();
    entry->target = target;
    entry->callback = std::move(callback);
    entry->keepAlive = keepAlive;
    entry->paused = state == TimerState::Paused;
    entry->isUpdate = true;
    entry->priority = priority;
    // Stable insert by priority; while updating, new entries go last and are sorted at compaction.
    if (m_updateDepth > 0) {
        m_updates.push_back(std::move(entry));
        m_needsCompact = true;
        return;
    }
    // Lower priorities run first, and upper_bound puts a new entry behind those of equal priority.
    // This relies on the list being sorted whenever no update is running.
    auto pos = std::upper_bound(m_updates.begin(), m_updates.end(), priority,
        [](int p, const std::unique_ptr<Entry>& e) { return p < e->priority; });
    m_updates.insert(pos, std::move(entry));
}

void Scheduler::unschedule(const void* target, std::string_view key)
{
    if (auto* entry = find(target, key, false)) {
        entry->removed = true;
        m_needsCompact = true;
    }
}

void Scheduler::unscheduleUpdate(const void* target)
{
    if (auto* entry = find(target, {}, true)) {
        entry->removed = true;
        m_needsCompact = true;
    }
}

void Scheduler::unscheduleAll(const void* target)
{
    for (auto* list : { &m_updates, &m_timers }) {
        for (auto& entry : *list) {
            if (entry->target == target && !entry->removed) {
                entry->removed = true;
                m_needsCompact = true;
            }
        }
    }
}

void Scheduler::unscheduleEverything()
{
    for (auto* list : { &m_updates, &m_timers }) {
        for (auto& entry : *list)
            entry->removed = true;
    }
    // Inside an update the entries must outlive the callback that called this, so the outermost
    // update() erases them.
    m_needsCompact = true;
    if (m_updateDepth == 0)
        compact();
}

// Only entries present now are affected; one scheduled later takes its state from its own
// argument. A paused timer keeps the time it has gathered.
void Scheduler::pauseTarget(const void* target)
{
    for (auto* list : { &m_updates, &m_timers }) {
        for (auto& entry : *list) {
            if (entry->target == target)
                entry->paused = true;
        }
    }
}

void Scheduler::resumeTarget(const void* target)
{
    for (auto* list : { &m_updates, &m_timers }) {
        for (auto& entry : *list) {
            if (entry->target == target)
                entry->paused = false;
        }
    }
}

bool Scheduler::isScheduled(const void* target, std::string_view key) const
{
    return find(target, key, false) != nullptr;
}

bool Scheduler::hasUpdate(const void* target) const
{
    return find(target, {}, true) != nullptr;
}

size_t Scheduler::timerCount() const
{
    return static_cast<size_t>(std::count_if(m_timers.begin(), m_timers.end(), [](auto& e) { return !e->removed; }));
}

// Gives 0 while a per-frame update is active and infinity when nothing is waiting. A timer with
// interval 2 that has gathered 0.5 gives 1.5.
double Scheduler::secondsUntilNextRun() const
{
    for (auto& entry : m_updates) {
        if (!entry->removed && !entry->paused)
            return 0;
    }
    double soonest = std::numeric_limits<double>::infinity();
    for (auto& entry : m_timers) {
        if (entry->removed || entry->paused)
            continue;
        double due = entry->waitingForDelay ? entry->spec.delay : entry->spec.interval;
        soonest = std::min(soonest, std::max(0.0, due - entry->elapsed));
    }
    return soonest;
}

void Scheduler::runTimer(Entry& entry, float dt)
{
    entry.elapsed += dt;
    auto fire = [&](float argument) {
        ++entry.runs;
        // Keeps the object alive if the callback drops the last other reference to it.
        RefPtr<Ref> guard(entry.keepAlive);
        // Safe to call in place: a replaced or unscheduled entry is only marked until compact().
        entry.callback(argument);
        // The first call is not a repeat: repeat 0 fires once, repeat 2 three times. A call that
        // ends the delay counts too.
        if (entry.spec.repeat != kRepeatForever && entry.runs > entry.spec.repeat) {
            entry.removed = true;
            m_needsCompact = true;
        }
    };
    if (entry.waitingForDelay) {
        if (entry.elapsed + kTimeSlack < entry.spec.delay)
            return;
        entry.waitingForDelay = false;
        // The overshoot counts towards the first interval. With delay 0.5, interval 0.2 and a
        // frame of 0.95, the delay fires, 0.45 is left, two intervals fire and 0.05 stays. The
        // clamp is for timers that the slack lets fire slightly early.
        entry.elapsed = std::max(0.0, entry.elapsed - entry.spec.delay);
        fire(entry.spec.delay);
        if (entry.removed || entry.paused)
            return;
        if (entry.spec.interval <= 0)
            return; // a zero-interval timer runs at most once per frame
    }
    if (entry.spec.interval <= 0) {
        // Passes the time really gathered, including any left over from the delay, while interval
        // timers are given their nominal interval.
        float argument = static_cast<float>(entry.elapsed);
        entry.elapsed = 0;
        fire(argument);
        return;
    }
    // Catch up on every interval that fits into this frame.
    while (!entry.removed && !entry.paused && entry.elapsed + kTimeSlack >= entry.spec.interval) {
        entry.elapsed = std::max(0.0, entry.elapsed - entry.spec.interval);
        fire(entry.spec.interval);
    }
}

void Scheduler::update(float dt)
{
    ++m_updateDepth;
    // The count is fixed first, so updates added by callbacks wait for the next frame. Indexes
    // stay valid because nothing is erased during the walk.
    size_t updateCount = m_updates.size();
    for (size_t i = 0; i < updateCount; ++i) {
        // Refers to the heap object, not the list slot, so it survives the list growing during the
        // callback.
        Entry& entry = *m_updates[i];
        if (entry.removed || entry.paused)
            continue;
        RefPtr<Ref> guard(entry.keepAlive);
        entry.callback(dt);
    }
    // Counted after the updates have run, so a timer they schedule already receives this frame's
    // dt.
    size_t timerCount = m_timers.size();
    for (size_t i = 0; i < timerCount; ++i) {
        Entry& entry = *m_timers[i];
        if (entry.removed || entry.paused)
            continue;
        runTimer(entry, dt);
    }
    --m_updateDepth;
    // A nested update() leaves the erasing to the outermost one, which may still be using an
    // entry.
    if (m_updateDepth == 0 && m_needsCompact)
        compact();
}

// Must run only when no update is in progress, since it destroys entries and moves the rest.
void Scheduler::compact()
{
    auto dead = [](const std::unique_ptr<Entry>& e) { return e->removed; };
    std::erase_if(m_updates, dead);
    std::erase_if(m_timers, dead);
    // Puts updates appended during a frame in their place; being stable, it keeps equal priorities
    // in the order they were added.
    std::stable_sort(m_updates.begin(), m_updates.end(),
        [](const std::unique_ptr<Entry>& a, const std::unique_ptr<Entry>& b) { return a->priority < b->priority; });
    m_needsCompact = false;
}

} // namespace qh
