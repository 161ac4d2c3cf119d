#pragma once

#include <functional>
#include <thread>

namespace qh::contentserver {

// Calls stop once on SIGINT or SIGTERM, or when standard input ends if asked to, from a thread
// of its own: stop never runs inside a signal handler, and the thread is joined before the
// watcher goes, so nothing calls into a server that is being destroyed.
class StopWatcher {
public:
    enum class StandardInput { Ignored, StopsAtEnd };

    StopWatcher(StandardInput input, std::function<void()> stop);
    // Joins the thread; it has called stop already or never will.
    ~StopWatcher();
    StopWatcher(const StopWatcher&) = delete;
    StopWatcher& operator=(const StopWatcher&) = delete;

    // Blocks the two signals for this thread and every thread it starts from now on (they are
    // read from a descriptor instead), then starts watching; false, with one log line, when the
    // descriptors cannot be had. Call it before any other thread starts.
    bool start();

private:
    void watch();

    StandardInput m_input;
    std::function<void()> m_stop;
    int m_signals = -1;
    int m_done = -1; // written by the destructor when nothing stopped the server
    std::thread m_thread;
};

} // namespace qh::contentserver
