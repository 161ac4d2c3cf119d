#pragma once

// Runs a tool with pipes on its standard input and output, as an editor or a terminal would, and
// reads what it writes as it comes. Reads wait for data, never for a time; a generous deadline
// only turns a hung tool into a failure instead of a stuck test.

#include <chrono>
#include <csignal>
#include <fcntl.h>
#include <optional>
#include <poll.h>
#include <spawn.h>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

extern char** environ;

namespace qh::test {

class ChildProcess {
public:
    ChildProcess(std::vector<std::string> args, const std::string& stderrPath)
    {
        int in[2], out[2];
        if (::pipe2(in, O_CLOEXEC) != 0 || ::pipe2(out, O_CLOEXEC) != 0)
            return;
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, in[0], STDIN_FILENO);
        posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
        posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, stderrPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        std::vector<char*> argv;
        for (auto& arg : args)
            argv.push_back(arg.data());
        argv.push_back(nullptr);
        if (posix_spawn(&m_pid, argv[0], &actions, nullptr, argv.data(), environ) != 0)
            m_pid = -1;
        posix_spawn_file_actions_destroy(&actions);
        ::close(in[0]);
        ::close(out[1]);
        m_stdin = in[1];
        m_stdout = out[0];
    }
    ChildProcess(const ChildProcess&) = delete;
    ChildProcess& operator=(const ChildProcess&) = delete;
    ~ChildProcess()
    {
        if (m_pid > 0 && ::waitpid(m_pid, nullptr, WNOHANG) == 0) {
            ::kill(m_pid, SIGKILL);
            ::waitpid(m_pid, nullptr, 0);
        }
        closeInput();
        if (m_stdout >= 0)
            ::close(m_stdout);
    }

    bool started() const { return m_pid > 0; }

    void write(const std::string& bytes)
    {
        for (size_t done = 0; m_stdin >= 0 && done < bytes.size();) {
            ssize_t n = ::write(m_stdin, bytes.data() + done, bytes.size() - done);
            if (n <= 0)
                return;
            done += static_cast<size_t>(n);
        }
    }
    void closeInput()
    {
        if (m_stdin >= 0)
            ::close(m_stdin);
        m_stdin = -1;
    }

    // Exactly count bytes of output; nothing at its end or past the deadline.
    std::optional<std::string> readBytes(size_t count)
    {
        while (m_buffer.size() < count) {
            if (!fill())
                return std::nullopt;
        }
        std::string bytes = m_buffer.substr(0, count);
        m_buffer.erase(0, count);
        return bytes;
    }
    // One line of output without its line feed.
    std::optional<std::string> readLine()
    {
        size_t end;
        while ((end = m_buffer.find('\n')) == std::string::npos) {
            if (!fill())
                return std::nullopt;
        }
        std::string line = m_buffer.substr(0, end);
        m_buffer.erase(0, end + 1);
        return line;
    }

    // The exit status once the tool has gone (-1 for a signal or past the deadline).
    int wait()
    {
        closeInput();
        auto deadline = std::chrono::steady_clock::now() + kDeadline;
        int status = 0;
        while (m_pid > 0 && ::waitpid(m_pid, &status, WNOHANG) == 0) {
            if (std::chrono::steady_clock::now() > deadline) {
                ::kill(m_pid, SIGKILL);
                ::waitpid(m_pid, nullptr, 0);
                m_pid = -1;
                return -1;
            }
            ::usleep(10000);
        }
        m_pid = -1;
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }
    void signal(int number)
    {
        if (m_pid > 0)
            ::kill(m_pid, number);
    }

private:
    static constexpr std::chrono::seconds kDeadline{60};

    bool fill()
    {
        pollfd p{m_stdout, POLLIN, 0};
        int ready = ::poll(&p, 1, static_cast<int>(std::chrono::milliseconds(kDeadline).count()));
        if (ready <= 0)
            return false;
        char chunk[65536];
        ssize_t n = ::read(m_stdout, chunk, sizeof chunk);
        if (n <= 0)
            return false;
        m_buffer.append(chunk, static_cast<size_t>(n));
        return true;
    }

    pid_t m_pid = -1;
    int m_stdin = -1;
    int m_stdout = -1;
    std::string m_buffer;
};

} // namespace qh::test
