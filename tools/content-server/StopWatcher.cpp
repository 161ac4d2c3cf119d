/*
 * Waits on a thread of its own for a reason to stop and then calls the stop callback at most once.
 * The thread polls an eventfd written by the destructor, a signalfd for SIGINT and SIGTERM, and
 * standard input if that was asked for.
 */
#include "StopWatcher.h"

#include "platform/core/Log.h"

#include <cerrno>
#include <csignal>
#include <cstdint>
#include <iterator>
#include <poll.h>
#include <pthread.h>
#include <sys/eventfd.h>
#include <sys/signalfd.h>
#include <unistd.h>

namespace qh::contentserver {

StopWatcher::StopWatcher(StandardInput input, std::function<void()> stop)
    : m_input(input)
    , m_stop(std::move(stop))
{
}

StopWatcher::~StopWatcher()
{
    // Not joinable when start failed or was never called. If the thread has already ended, the
    // written value stays unread and join returns at once. The descriptors are closed after the
    // join because watch still uses them.
    if (m_thread.joinable()) {
        uint64_t one = 1;
        [[maybe_unused]] ssize_t ignored = ::write(m_done, &one, sizeof one);
        m_thread.join();
    }
    if (m_signals >= 0)
        ::close(m_signals);
    if (m_done >= 0)
        ::close(m_done);
}

bool StopWatcher::start()
{
    sigset_t signals;
    sigemptyset(&signals);
    sigaddset(&signals, SIGINT);
    sigaddset(&signals, SIGTERM);
    // A signal that is not blocked would take its normal action instead of waiting for the
    // signalfd. pthread_sigmask returns the error number rather than setting errno.
    if (int error = pthread_sigmask(SIG_BLOCK, &signals, nullptr); error != 0) {
        logLine("content-server: cannot block the stop signals: errno %d", error);
        return false;
    }
    m_signals = ::signalfd(-1, &signals, SFD_CLOEXEC);
    m_done = ::eventfd(0, EFD_CLOEXEC);
    if (m_signals < 0 || m_done < 0) {
        logLine("content-server: cannot watch for stop signals: errno %d", errno);
        return false;
    }
    m_thread = std::thread([this] { watch(); });
    return true;
}

void StopWatcher::watch()
{
    // poll ignores an entry with a negative descriptor and leaves its revents at 0, so -1 switches
    // standard input off.
    pollfd fds[] = {
        { m_done, POLLIN, 0 },
        { m_signals, POLLIN, 0 },
        { m_input == StandardInput::StopsAtEnd ? STDIN_FILENO : -1, POLLIN, 0 },
    };
    for (;;) {
        if (::poll(fds, std::size(fds), -1) < 0) {
            if (errno == EINTR)
                continue;
            // Signals stay blocked: a server left running could then only be killed.
            logLine("content-server: cannot wait for stop signals (errno %d), stopping", errno);
            break;
        }
        // Looked at first, so the callback is skipped when a signal arrives together with the
        // destructor's write.
        if (fds[0].revents)
            return; // the server stopped by itself
        if (fds[1].revents) {
            signalfd_siginfo info {};
            [[maybe_unused]] ssize_t ignored = ::read(m_signals, &info, sizeof info);
            logLine("content-server: stopping on signal %u", info.ssi_signo);
            break;
        }
        if (fds[2].revents) {
            char buffer[256];
            ssize_t got = ::read(STDIN_FILENO, buffer, sizeof buffer);
            // Typed input is read and thrown away; left unread, it would make poll return again at
            // once.
            if (got > 0 || (got < 0 && (errno == EINTR || errno == EAGAIN)))
                continue;
            logLine("content-server: standard input closed, stopping");
            break;
        }
    }
    m_stop();
}

} // namespace qh::contentserver
