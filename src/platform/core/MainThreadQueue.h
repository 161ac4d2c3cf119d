#pragma once

#include <functional>
#include <mutex>
#include <vector>

namespace qh {

// Tasks posted from any thread and run on the main thread when it drains the queue
// (the director drains it every frame; tests and tools drain it themselves).
class MainThreadQueue {
public:
    using Task = std::function<void()>;

    static MainThreadQueue& instance();

    // Thread-safe.
    void post(Task task);
    // Runs every task posted before the call, in posting order; tasks posted while draining
    // wait for the next drain. Main thread only. Returns the number of tasks run.
    size_t drain();
    size_t pendingCount() const;
    // Called on the posting thread after each post, so a main loop that sleeps until its next
    // event wakes for the task (null: none). Must be thread-safe and must not post.
    void setWakeHandler(std::function<void()> wake);

private:
    mutable std::mutex m_mutex;
    std::vector<Task> m_tasks;
    std::function<void()> m_wake;
};

} // namespace qh
