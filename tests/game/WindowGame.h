#pragma once

// The game as a child process in a real window, and the pixels it shows there, for the tests
// that play it on an X server of their own.

#include "GameRun.h"

#include <chrono>
#include <csignal>
#include <fcntl.h>
#include <fstream>
#include <spawn.h>
#include <sstream>
#include <string>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

// Last: Xlib's macros (None, Status) would break the headers above.
#include <X11/Xlib.h>
#include <X11/Xutil.h>

extern char** environ;

namespace qh::test {

inline constexpr std::chrono::seconds kWindowPatience(60);

// Whether condition came true within patience, asked every 20 ms.
template<typename Condition>
bool within(std::chrono::seconds patience, Condition condition)
{
    auto until = std::chrono::steady_clock::now() + patience;
    while (!condition()) {
        if (std::chrono::steady_clock::now() > until)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return true;
}

// The game with args, its output in logPath; killed if still running when this goes.
class GameProcess {
public:
    GameProcess(std::vector<std::string> args, const std::string& logPath)
    {
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, logPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        posix_spawn_file_actions_adddup2(&actions, STDOUT_FILENO, STDERR_FILENO);
        args.insert(args.begin(), QH_GAME_PATH);
        std::vector<char*> argv;
        for (auto& arg : args)
            argv.push_back(arg.data());
        argv.push_back(nullptr);
        if (posix_spawn(&m_pid, QH_GAME_PATH, &actions, nullptr, argv.data(), environ) != 0)
            m_pid = -1;
        posix_spawn_file_actions_destroy(&actions);
    }
    ~GameProcess()
    {
        if (m_pid > 0) {
            ::kill(m_pid, SIGKILL);
            ::waitpid(m_pid, nullptr, 0);
        }
    }
    GameProcess(const GameProcess&) = delete;
    GameProcess& operator=(const GameProcess&) = delete;

    pid_t pid() const { return m_pid; }
    // The exit status once it ends by itself, or -1 when it had to be stopped.
    int wait() { return waitForExit(); }
    // SIGTERM is a quit, as closing the window is; the exit status, or -1.
    int terminate()
    {
        ::kill(m_pid, SIGTERM);
        return waitForExit();
    }
    // Seconds of processor time the game has used so far.
    double cpuSeconds() const
    {
        std::ifstream stat("/proc/" + std::to_string(m_pid) + "/stat");
        std::string text((std::istreambuf_iterator<char>(stat)), std::istreambuf_iterator<char>());
        size_t end = text.rfind(')'); // the name may hold spaces
        if (end == std::string::npos)
            return -1;
        std::istringstream fields(text.substr(end + 2));
        std::string field;
        double user = 0, system = 0;
        for (int i = 3; i <= 15 && fields >> field; ++i) {
            if (i == 14)
                user = std::stod(field);
            if (i == 15)
                system = std::stod(field);
        }
        return (user + system) / double(::sysconf(_SC_CLK_TCK));
    }

private:
    int waitForExit()
    {
        int status = 0;
        bool ended = m_pid > 0 && within(kWindowPatience, [&] { return ::waitpid(m_pid, &status, WNOHANG) == m_pid; });
        if (!ended)
            return -1;
        m_pid = -1;
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }
    pid_t m_pid = -1;
};

// The window's pixels inside rect, as 0xRRGGBB, row by row, read through X.
inline std::vector<uint32_t> windowPixels(Display* display, Window window, SDL_Rect rect)
{
    std::vector<uint32_t> out;
    if (XImage* image = XGetImage(display, window, rect.x, rect.y, unsigned(rect.w), unsigned(rect.h), AllPlanes, ZPixmap)) {
        for (int y = 0; y < rect.h; ++y) {
            for (int x = 0; x < rect.w; ++x)
                out.push_back(uint32_t(XGetPixel(image, x, y)) & 0xFFFFFF);
        }
        XDestroyImage(image);
    }
    return out;
}

// The same rectangle of a picture file the game writes (the whole picture for an empty rect),
// waited for while it may still be being written.
inline std::vector<uint32_t> picturePixels(const std::string& path, SDL_Rect rect = {})
{
    std::vector<uint32_t> out;
    SurfacePtr picture;
    within(kWindowPatience, [&] { return bool(picture = ImageDecoder::decodeFile(path)); });
    if (!picture)
        return out;
    if (rect.w <= 0 || rect.h <= 0)
        rect = SDL_Rect { 0, 0, picture->w, picture->h };
    for (int y = rect.y; y < rect.y + rect.h; ++y) {
        for (int x = rect.x; x < rect.x + rect.w; ++x) {
            uint8_t r, g, b;
            uint32_t pixel = *reinterpret_cast<const uint32_t*>(static_cast<const uint8_t*>(picture->pixels) + y * picture->pitch + x * 4);
            SDL_GetRGB(pixel, picture->format, &r, &g, &b);
            out.push_back(uint32_t(r) << 16 | uint32_t(g) << 8 | b);
        }
    }
    return out;
}

} // namespace qh::test
