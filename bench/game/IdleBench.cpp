// What the game costs holding its window with nothing to do: the processor time per second of
// wall time of the game process (all its threads, the OpenGL rasteriser's included), against a
// minimal SDL program holding a window of the same size with the same renderer (HoldWindow.cpp),
// both on one X server of the benchmark's own and measured over the same seconds.
//
// States: the disclaimer of a first start (no timer at all); the chat of a returning player (the
// screens' one-second driver); the wall (a per-frame update as well); the wall in the background
// (another window took the keyboard focus). Each round samples both programs over one second.
// Reported: the game's and the floor's share of a core in percent, medians with ranges, and the
// median of the game's excess over the floor.

#include "support/XvfbServer.h"
#include "tools/content-server/ServerProcess.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <system_error>
#include <spawn.h>
#include <sstream>
#include <string>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

// Last: Xlib's macros (None, Status) would break the headers above.
#include <X11/Xlib.h>

extern char** environ;

namespace qh::bench {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using SteadyClock = std::chrono::steady_clock;

const std::string kSource = QH_SOURCE_ROOT;
const std::string kWork = std::string(QH_BENCH_DATA_DIR) + "/idle/";

template<typename Condition>
bool within(std::chrono::seconds patience, Condition condition)
{
    auto until = SteadyClock::now() + patience;
    while (!condition()) {
        if (SteadyClock::now() > until)
            return false;
        std::this_thread::sleep_for(20ms);
    }
    return true;
}

class Process {
public:
    Process(std::vector<std::string> args, const std::string& logPath)
    {
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, logPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        posix_spawn_file_actions_adddup2(&actions, STDOUT_FILENO, STDERR_FILENO);
        std::vector<char*> argv;
        for (auto& arg : args)
            argv.push_back(arg.data());
        argv.push_back(nullptr);
        if (posix_spawn(&m_pid, argv[0], &actions, nullptr, argv.data(), environ) != 0)
            m_pid = -1;
        posix_spawn_file_actions_destroy(&actions);
    }
    ~Process()
    {
        if (m_pid <= 0)
            return;
        ::kill(m_pid, SIGTERM);
        if (!within(10s, [&] { return ::waitpid(m_pid, nullptr, WNOHANG) == m_pid; })) {
            ::kill(m_pid, SIGKILL);
            ::waitpid(m_pid, nullptr, 0);
        }
    }
    bool alive() const { return m_pid > 0 && ::kill(m_pid, 0) == 0; }
    // Processor seconds used so far by the threads alive now, to the nanosecond (the scheduler's
    // own account; /proc/PID/stat counts in ticks of 10 ms).
    double cpuSeconds() const
    {
        double seconds = 0;
        std::error_code error;
        for (const auto& task : fs::directory_iterator("/proc/" + std::to_string(m_pid) + "/task", error)) {
            std::ifstream stat(task.path() / "schedstat");
            double nanoseconds = 0;
            if (stat >> nanoseconds)
                seconds += nanoseconds / 1e9;
        }
        return seconds;
    }

private:
    pid_t m_pid = -1;
};

std::string fileText(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

test::XvfbServer& display()
{
    static test::XvfbServer server("1280x1100x24");
    static bool started = server.start();
    if (!started)
        std::fprintf(stderr, "IdleBench: Xvfb did not start\n");
    return server;
}

const std::string& serverUrl()
{
    static test::ServerProcess server({ "--port", "0", "--root", kSource + "/content/server" }, kWork + "content-server.log");
    static const std::string url = "http://127.0.0.1:" + std::to_string(server.port());
    return url;
}

// A player who has played the tutorial (headless, on today's clock): the game opens on the chat.
const std::string& tutorialSave()
{
    static std::string folder;
    if (!folder.empty())
        return folder;
    folder = kWork + "tutorial/";
    fs::remove_all(folder);
    fs::create_directories(folder);
    std::string command = "TZ=UTC '" + std::string(QH_GAME_PATH) + "' --headless --data '" + folder + "' --server '" + serverUrl()
        + "' --script '" + kSource + "/demos/tutorial.txt' > '" + kWork + "tutorial.log' 2>&1";
    if (std::system(command.c_str()) != 0)
        std::fprintf(stderr, "IdleBench: the tutorial run failed (%s)\n", (kWork + "tutorial.log").c_str());
    return folder;
}

enum class Screen { Disclaimer, Chat, Wall, WallInBackground };

// Moves the keyboard focus to a window of its own over the game's, for the life of the object.
class FocusThief {
public:
    explicit FocusThief(const std::string& windowId)
    {
        m_display = XOpenDisplay(nullptr);
        if (!m_display)
            return;
        Window game = std::stoul(windowId);
        XSetWindowAttributes attributes {};
        attributes.override_redirect = True;
        m_window = XCreateWindow(m_display, DefaultRootWindow(m_display), 0, 0, 100, 100, 0, CopyFromParent, InputOutput,
            CopyFromParent, CWOverrideRedirect, &attributes);
        XSetInputFocus(m_display, game, RevertToParent, CurrentTime);
        XSync(m_display, False);
        std::this_thread::sleep_for(300ms);
        XMapRaised(m_display, m_window);
        XSync(m_display, False);
        XSetInputFocus(m_display, m_window, RevertToParent, CurrentTime);
        XSync(m_display, False);
    }
    ~FocusThief()
    {
        if (!m_display)
            return;
        XDestroyWindow(m_display, m_window);
        XCloseDisplay(m_display);
    }

private:
    Display* m_display = nullptr;
    Window m_window = 0;
};

struct Spread {
    double median = 0, min = 0, max = 0;
};

Spread spreadOf(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return { values[values.size() / 2], values.front(), values.back() };
}

void report(benchmark::State& state, const std::string& name, const std::vector<double>& values)
{
    Spread s = spreadOf(values);
    state.counters[name] = s.median;
    state.counters[name + "_min"] = s.min;
    state.counters[name + "_max"] = s.max;
}

void BM_IdleCpu(benchmark::State& state, Screen what)
{
    display();
    fs::create_directories(kWork);
    const std::string data = kWork + "run/";
    fs::remove_all(data);
    if (what == Screen::Disclaimer)
        fs::create_directories(data);
    else
        fs::copy(tutorialSave(), data, fs::copy_options::recursive);

    const std::string ready = kWork + "ready.png";
    fs::remove(ready);
    std::string script = what == Screen::Disclaimer ? "wait 6\nexpect text This application simulates a social networking website.\n"
        : what == Screen::Chat                      ? "wait 6\nexpect screen chat\n"
                                                   : "wait 6\ntap 70 920\nwait 3\nexpect screen wall\n";
    // The script ends on the screen; the window is then the player's, and the game idles.
    std::ofstream(kWork + "script.txt") << script << "screenshot " << ready << "\n";

    // The floor's window first: a window that opens later takes the keyboard focus.
    Process floor({ QH_HOLD_WINDOW_PATH }, kWork + "hold-window.log");
    if (!within(30s, [&] { return fileText(kWork + "hold-window.log").find("ready") != std::string::npos; })) {
        state.SkipWithError(("the floor program did not start: " + fileText(kWork + "hold-window.log")).c_str());
        return;
    }
    Process game({ QH_GAME_PATH, "--data", data, "--server", serverUrl(), "--script", kWork + "script.txt" }, kWork + "game.log");
    if (!within(60s, [&] { return fs::exists(ready) || !game.alive(); }) || !game.alive()) {
        state.SkipWithError(("the game did not reach its screen: " + fileText(kWork + "game.log")).c_str());
        return;
    }
    std::unique_ptr<FocusThief> thief;
    if (what == Screen::WallInBackground) {
        std::string found;
        FILE* search = ::popen("timeout 30 xdotool search --onlyvisible --name Quietholm 2>/dev/null", "r");
        char line[64] = {};
        if (search && std::fgets(line, sizeof line, search))
            found = line;
        if (search)
            ::pclose(search);
        if (found.empty()) {
            state.SkipWithError("no game window");
            return;
        }
        thief = std::make_unique<FocusThief>(found);
        if (!within(30s, [&] { return fileText(kWork + "game.log").find("to the background") != std::string::npos; })) {
            state.SkipWithError("the game did not go to the background");
            return;
        }
    }
    std::this_thread::sleep_for(1s); // settled: the last pictures drawn

    std::vector<double> gamePct, floorPct, excessPct;
    for (auto _ : state) {
        double game0 = game.cpuSeconds(), floor0 = floor.cpuSeconds();
        auto begin = SteadyClock::now();
        std::this_thread::sleep_for(1s);
        double wall = std::chrono::duration<double>(SteadyClock::now() - begin).count();
        double g = 100 * (game.cpuSeconds() - game0) / wall;
        double f = 100 * (floor.cpuSeconds() - floor0) / wall;
        gamePct.push_back(g);
        floorPct.push_back(f);
        excessPct.push_back(g - f);
    }
    if (!game.alive()) {
        state.SkipWithError("the game ended while measured");
        return;
    }
    report(state, "game_pct", gamePct);
    report(state, "floor_pct", floorPct);
    state.counters["excess_pct"] = spreadOf(excessPct).median;
}

BENCHMARK_CAPTURE(BM_IdleCpu, disclaimer, Screen::Disclaimer)->Iterations(9)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_IdleCpu, chat, Screen::Chat)->Iterations(9)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_IdleCpu, wall, Screen::Wall)->Iterations(9)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_IdleCpu, wall_in_background, Screen::WallInBackground)->Iterations(9)->Unit(benchmark::kMillisecond);

} // namespace
} // namespace qh::bench

BENCHMARK_MAIN();
