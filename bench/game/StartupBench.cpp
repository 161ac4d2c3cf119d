// Start-up of the real game: from the process start to the first frame of the first screen after
// the start-up screen (headless, the chain's timers on stepped game time, the start file from the
// local content server, the sample story, warm disk), against the floor of a start, a minimal SDL
// program that loads one face and draws one text headless (StartupFloor.cpp, spawn to its line),
// and against constructing the story engine alone on the same files in this process. Also the
// game's resident memory at that frame.
//
// Each round times one start, one floor and one construction back to back, the order turning
// from round to round, so load from other processes falls on all alike. Reported: the median
// ratios of start to floor (ratio_to_floor) and to construction (ratio) with their ranges, the
// times and the resident memory, as medians with ranges.

#include "engine/LmSenario.h"
#include "engine/StoryState.h"
#include "platform/core/Log.h"
#include "platform/storage/FileUtils.h"
#include "tools/content-server/ServerProcess.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <spawn.h>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace qh::bench {
namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

const std::string kContent = std::string(QH_SOURCE_ROOT) + "/content/";
const std::string kWork = std::string(QH_BENCH_DATA_DIR) + "/startup/";

double elapsedSince(Clock::time_point start)
{
    return std::chrono::duration<double>(Clock::now() - start).count();
}

struct Spread {
    double median = 0, min = 0, max = 0;
};

Spread spreadOf(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return { values[values.size() / 2], values.front(), values.back() };
}

void report(benchmark::State& state, const char* name, const std::vector<double>& values)
{
    Spread s = spreadOf(values);
    state.counters[name] = s.median;
    state.counters[std::string(name) + "_min"] = s.min;
    state.counters[std::string(name) + "_max"] = s.max;
}

// The local content server for the whole run, as a player's start meets it.
const std::string& serverUrl()
{
    static test::ServerProcess server({ "--port", "0", "--root", kContent + "server" }, kWork + "content-server.log");
    static const std::string url = "http://127.0.0.1:" + std::to_string(server.port());
    return url;
}

// A player's folder: empty for a first start, or the saves of the whole sample story played by
// the story player's walkthrough.
enum class Player { FirstStart, Returning };

const std::string& templateData(Player player)
{
    static std::string first, returning;
    std::string& folder = player == Player::FirstStart ? first : returning;
    if (!folder.empty())
        return folder;
    folder = kWork + (player == Player::FirstStart ? "first-start/" : "returning/");
    fs::remove_all(folder);
    fs::create_directories(folder);
    if (player == Player::Returning) {
        std::string command = "TZ=UTC '" + std::string(QH_STORY_PLAYER) + "' --content '" + kContent + "' --data '" + folder
            + "' --script '" + QH_SOURCE_ROOT + "/tests/story/sample-walkthrough.txt' > /dev/null 2>&1";
        if (std::system(command.c_str()) != 0 || !fs::exists(folder + "profile.svd"))
            std::fprintf(stderr, "StartupBench: the walkthrough left no save in %s\n", folder.c_str());
    }
    return folder;
}

struct Start {
    double seconds = 0;
    double residentKb = 0;
    int tag = -1;
};

// The face the game's text is drawn with, for the floor program.
const std::string& floorFace()
{
    static std::string face;
    if (face.empty()) {
        FILE* match = ::popen("fc-match -f '%{file}' 'Courier New'", "r");
        char path[4096] = {};
        if (match && std::fgets(path, sizeof path, match))
            face = path;
        if (match)
            ::pclose(match);
    }
    return face;
}

// Spawns args and reads its first line of standard output: the seconds to it and the line.
double spawnToFirstLine(std::vector<std::string> args, std::string& line);

// One start of the game in a copy of the player's folder: spawn to the first-screen line.
Start startGame(Player player)
{
    const std::string data = kWork + "run/";
    fs::remove_all(data);
    fs::copy(templateData(player), data, fs::copy_options::recursive);
    std::vector<std::string> args = { QH_GAME_PATH, "--headless", "--now", "1800000000", "--data", data, "--server", serverUrl(),
        "--until-first-screen" };
    Start start;
    std::string line;
    start.seconds = spawnToFirstLine(args, line);
    long kb = -1;
    if (std::sscanf(line.c_str(), "first screen %d, resident %ld kB", &start.tag, &kb) != 2)
        std::fprintf(stderr, "StartupBench: the game printed \"%s\"\n", line.c_str());
    start.residentKb = double(kb);
    return start;
}

double startFloor()
{
    std::string line;
    double seconds = spawnToFirstLine({ QH_STARTUP_FLOOR_PATH, floorFace() }, line);
    if (line.rfind("first screen", 0) != 0)
        std::fprintf(stderr, "StartupBench: the floor program printed \"%s\"\n", line.c_str());
    return seconds;
}

double spawnToFirstLine(std::vector<std::string> args, std::string& line)
{
    int out[2];
    if (::pipe(out) != 0)
        return {};
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addclose(&actions, out[0]);
    std::vector<char*> argv;
    for (auto& arg : args)
        argv.push_back(arg.data());
    argv.push_back(nullptr);

    pid_t pid = -1;
    auto begin = Clock::now();
    int spawned = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    ::close(out[1]);
    if (spawned != 0) {
        ::close(out[0]);
        return 0;
    }
    line.clear();
    char c;
    while (::read(out[0], &c, 1) == 1 && c != '\n')
        line += c;
    double seconds = elapsedSince(begin);
    ::close(out[0]);
    int status = 0;
    ::waitpid(pid, &status, 0);
    return seconds;
}

// The engine alone on the same files: the scenario list and files and the player's saves.
double constructEngine(Player player)
{
    FileUtils& files = FileUtils::instance();
    files.setResourceRoot(kContent);
    files.setSearchPaths({ "GameData/", "GameImages/", "GameImages/icon/", "GameImages/scenario/", "GameImages/banner/", "" });
    files.setWritablePath(templateData(player));
    resetStoryState();
    auto begin = Clock::now();
    LmSenario* engine = LmSenario::getInstance();
    double seconds = elapsedSince(begin);
    benchmark::DoNotOptimize(engine);
    LmSenario::deleteInstance();
    return seconds;
}

void BM_Ratio_StartupToEngineConstruction(benchmark::State& state, Player player, int expectedTag)
{
    setLogSink([](std::string_view) {});
    // Warm disk and caches: one untimed round of each.
    startGame(player);
    constructEngine(player);
    startFloor();

    std::vector<double> ratios, floorRatios, startMs, floorMs, engineMs, residentKb;
    int round = 0;
    for (auto _ : state) {
        Start start;
        double engine = 0, floor = 0;
        // Each of the three goes first, second and third in turn.
        for (int k = 0; k < 3; ++k) {
            switch ((round + k) % 3) {
            case 0:
                start = startGame(player);
                break;
            case 1:
                engine = constructEngine(player);
                break;
            default:
                floor = startFloor();
                break;
            }
        }
        ++round;
        if (start.tag != expectedTag) {
            state.SkipWithError("the game did not reach the expected first screen");
            return;
        }
        ratios.push_back(start.seconds / engine);
        floorRatios.push_back(start.seconds / floor);
        startMs.push_back(start.seconds * 1000);
        floorMs.push_back(floor * 1000);
        engineMs.push_back(engine * 1000);
        residentKb.push_back(start.residentKb);
    }
    report(state, "ratio_to_floor", floorRatios);
    report(state, "ratio", ratios);
    report(state, "startup_ms", startMs);
    report(state, "floor_ms", floorMs);
    report(state, "engine_ms", engineMs);
    report(state, "resident_kB", residentKb);
}

// A first start ends on the disclaimer (tag 42); the finished sample story on the wall (tag 37).
BENCHMARK_CAPTURE(BM_Ratio_StartupToEngineConstruction, first_start, Player::FirstStart, 42)
    ->Iterations(21)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Ratio_StartupToEngineConstruction, returning_player, Player::Returning, 37)
    ->Iterations(21)->Unit(benchmark::kMillisecond);

} // namespace
} // namespace qh::bench

BENCHMARK_MAIN();
