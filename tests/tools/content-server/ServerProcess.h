#pragma once

#include <chrono>
#include <csignal>
#include <cstdio>
#include <fcntl.h>
#include <fstream>
#include <spawn.h>
#include <string>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

extern char** environ;

namespace qh::test {

// Runs the content server executable on an OS-chosen port. Its standard input is a pipe held
// open by this object, so the server also stops by itself if the test process dies.
class ServerProcess {
public:
    explicit ServerProcess(std::vector<std::string> args, std::string stderrPath)
        : m_stderrPath(std::move(stderrPath))
    {
        int in[2], out[2];
        if (::pipe2(in, O_CLOEXEC) != 0 || ::pipe2(out, O_CLOEXEC) != 0)
            return;
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, in[0], STDIN_FILENO);
        posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
        posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, m_stderrPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        args.insert(args.begin(), QH_CONTENT_SERVER_PATH);
        args.push_back("--exit-on-stdin-eof");
        std::vector<char*> argv;
        for (auto& arg : args)
            argv.push_back(arg.data());
        argv.push_back(nullptr);
        if (posix_spawn(&m_pid, QH_CONTENT_SERVER_PATH, &actions, nullptr, argv.data(), environ) != 0)
            m_pid = -1;
        posix_spawn_file_actions_destroy(&actions);
        ::close(in[0]);
        ::close(out[1]);
        m_stdin = in[1];
        m_stdout = out[0];
        m_firstLine = readLine();
        const std::string prefix = "listening on 127.0.0.1:";
        if (m_firstLine.rfind(prefix, 0) == 0)
            m_port = std::stoi(m_firstLine.substr(prefix.size()));
    }
    ~ServerProcess() { stop(); }

    // 0 when the server did not start.
    int port() const { return m_port; }
    const std::string& firstLine() const { return m_firstLine; }

    // Closes standard input and waits for the exit; the exit status, or -1 after a forced kill.
    int stop()
    {
        if (m_stdin >= 0)
            ::close(m_stdin);
        m_stdin = -1;
        return waitForExit();
    }
    void sendSignal(int signal)
    {
        if (m_pid > 0)
            ::kill(m_pid, signal);
    }
    // The exit status, or -1 after a forced kill when the server has not gone within 10 s.
    int waitForExit()
    {
        if (m_pid <= 0)
            return m_status;
        auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        int status = 0;
        while (::waitpid(m_pid, &status, WNOHANG) == 0) {
            if (std::chrono::steady_clock::now() > deadline) {
                ::kill(m_pid, SIGKILL);
                ::waitpid(m_pid, &status, 0);
                m_pid = -1;
                return m_status = -1;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        m_pid = -1;
        if (m_stdout >= 0)
            ::close(m_stdout);
        m_stdout = -1;
        return m_status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    }

    std::string stderrText() const
    {
        std::ifstream in(m_stderrPath);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }

private:
    std::string readLine()
    {
        std::string line;
        char c;
        while (m_stdout >= 0 && ::read(m_stdout, &c, 1) == 1 && c != '\n')
            line += c;
        return line;
    }

    std::string m_stderrPath;
    pid_t m_pid = -1;
    int m_stdin = -1;
    int m_stdout = -1;
    int m_port = 0;
    int m_status = -1;
    std::string m_firstLine;
};

} // namespace qh::test
