/*
 * Hands posted tasks to the main thread in batches, touching the shared list only under the mutex.
 */
#include "platform/core/MainThreadQueue.h"

namespace qh {

MainThreadQueue& MainThreadQueue::instance()
{
    static MainThreadQueue queue;
    return queue;
}

void MainThreadQueue::post(Task task)
{
    std::lock_guard lock(m_mutex);
    m_tasks.push_back(std::move(task));
    if (m_wake)
        m_wake();
}

void MainThreadQueue::setWakeHandler(std::function<void()> wake)
{
    std::lock_guard lock(m_mutex);
    m_wake = std::move(wake);
}

size_t MainThreadQueue::drain()
{
    std::vector<Task> tasks;
    {
        std::lock_guard lock(m_mutex);
        // Tasks run after the lock is released, so one may call post() without deadlock; its task
        // lands in the emptied list.
        tasks.swap(m_tasks);
    }
    for (auto& task : tasks)
        task();
    return tasks.size();
}

size_t MainThreadQueue::pendingCount() const
{
    std::lock_guard lock(m_mutex);
    return m_tasks.size();
}

} // namespace qh
