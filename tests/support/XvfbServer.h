#pragma once

#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <poll.h>
#include <string>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

namespace qh::test {

// An X server of our own on a free display, for the life of the object; start() points DISPLAY
// and SDL at it.
class XvfbServer {
public:
    // screen: "WIDTHxHEIGHTxDEPTH".
    explicit XvfbServer(std::string screen = "1280x1024x24")
        : m_screen(std::move(screen))
    {
    }
    XvfbServer(const XvfbServer&) = delete;
    XvfbServer& operator=(const XvfbServer&) = delete;

    bool start()
    {
        int fds[2];
        if (pipe(fds) != 0)
            return false;
        m_pid = fork();
        if (m_pid == 0) {
            prctl(PR_SET_PDEATHSIG, SIGTERM); // never outlives a test that crashed
            close(fds[0]);
            std::string fd = std::to_string(fds[1]);
            int devnull = open("/dev/null", O_WRONLY);
            dup2(devnull, STDERR_FILENO);
            // -noreset: by default the server resets when its last client leaves, and a test that
            // connects during the reset finds no display. -displayfd: the first free display.
            execlp("Xvfb", "Xvfb", "-displayfd", fd.c_str(), "-screen", "0", m_screen.c_str(), "-nolisten", "tcp", "-noreset",
                static_cast<char*>(nullptr));
            _exit(127);
        }
        close(fds[1]);
        std::string display;
        pollfd waiter { fds[0], POLLIN, 0 };
        char c;
        while (poll(&waiter, 1, 10000) > 0 && read(fds[0], &c, 1) == 1 && c != '\n')
            display.push_back(c);
        close(fds[0]);
        if (display.empty())
            return false;
        m_display = ":" + display;
        setenv("DISPLAY", m_display.c_str(), 1);
        setenv("SDL_VIDEODRIVER", "x11", 1);
        return true;
    }
    const std::string& display() const { return m_display; }
    ~XvfbServer()
    {
        if (m_pid > 0) {
            kill(m_pid, SIGTERM);
            waitpid(m_pid, nullptr, 0);
        }
    }

private:
    std::string m_screen;
    std::string m_display;
    pid_t m_pid = -1;
};

} // namespace qh::test
