// The story engine on large stories. Run it pinned to one core, e.g.
//   taskset -c 3 build/release/bench/engine/qh_engine_bench
// Ratios come from interleaved rounds (the measured step and its baseline back to back, taking
// turns at going first); each reports its median with the range over the rounds.
//
// - Construction against reading and parsing the same files, in a fresh process (as at a real
//   first start: new heap, untouched pages) and in a process that has loaded before (warm).
// - Resident memory of the fresh process against the bytes of story and save it loaded, after
//   construction and after the first save (target: at most 2 for the 26 MB story of 30,000 wall
//   entries), with what construction added and the resident megabytes.
// - A full save against writing the same bytes atomically.
// - A save after one change (a wall post, a chat message, an answer) against a full save, at 10
//   characters with walls of 280, 3,000 and 30,000 entries.
// - A check with nothing due and one delivery.

#include "LargeStory.h"

#include "engine/LmSenario.h"
#include "engine/SaveStore.h"
#include "engine/StoryState.h"
#include "foundation/DictionaryText.h"
#include "platform/core/Clock.h"
#include "platform/core/Log.h"
#include "platform/json/Document.h"
#include "platform/storage/FileUtils.h"
#include "platform/storage/SettingsStore.h"
#include "platform/text/TextLayout.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <sys/wait.h>
#include <unistd.h>

namespace qh::bench {
namespace {

VirtualClock g_clock(1700500000);

// Bump when the generated stories change, so that stories written by an older build are redone.
constexpr const char* kStoryStamp = "complete-3";

struct Story {
    int characters = 0;
    std::string content;
    std::string data;
    // The save files as generated; the saving benchmarks change those in data.
    std::string pristine;
    // What construction reads: the scenario list and files, then the profile and character saves.
    std::vector<std::string> scenarioFiles;
    std::vector<std::string> saveFiles;
};

// The story of a shape, written once under the build tree (a real disk, as the player's writable
// directory is) and reused by later runs and by the fresh processes; made the current one.
const Story& useStory(int wallEntries, int characters = 40)
{
    static std::map<std::pair<int, int>, Story> stories;
    static std::pair<int, int> current { -1, -1 };
    const std::pair<int, int> key { wallEntries, characters };
    auto [it, created] = stories.try_emplace(key);
    Story& story = it->second;
    if (created) {
        std::string root = std::string(QH_BENCH_DATA_DIR) + "/engine-story-" + std::to_string(wallEntries) + "-" + std::to_string(characters)
            + "/";
        story.characters = characters;
        story.content = root + "content/";
        story.data = root + "data/";
        story.pristine = root + "pristine/";
        LargeStoryShape shape;
        shape.wallEntries = wallEntries;
        shape.characters = characters;
        shape.privateEntries = 100 * characters;
        if (!std::filesystem::exists(root + kStoryStamp)) {
            std::filesystem::remove_all(root);
            writeLargeStory(story.content, story.pristine, shape);
            std::ofstream(root + kStoryStamp) << "1";
        }
        std::filesystem::remove_all(story.data);
        std::filesystem::copy(story.pristine, story.data);
        story.scenarioFiles.push_back(story.content + "GameData/scenariolist");
        story.saveFiles = { story.data + "profile.svd" };
        for (int n = 0; n < characters; ++n) {
            story.scenarioFiles.push_back(story.content + "GameData/" + characterId(n) + ".scro");
            story.saveFiles.push_back(story.data + characterId(n) + ".svd");
        }
    }
    if (current != key) {
        LmSenario::deleteInstance();
        resetStoryState();
        FileUtils& files = FileUtils::instance();
        files.setResourceRoot(story.content);
        files.setSearchPaths({ "GameData/" });
        files.setWritablePath(story.data);
        SettingsStore::instance().setFilePath(story.data + "settings.json");
        Clock::install(&g_clock);
        setLogSink([](std::string_view) {});
        current = key;
    }
    return story;
}

// Puts the generated saves back, so that every measurement of loading reads the story it names
// whatever ran before it.
void restoreSaves(const Story& story)
{
    LmSenario::deleteInstance();
    resetStoryState();
    std::filesystem::remove_all(story.data);
    std::filesystem::copy(story.pristine, story.data);
}

LmSenario& engineFor(int wallEntries, int characters = 40)
{
    const Story& story = useStory(wallEntries, characters);
    if (!LmSenario::hasInstance()) {
        restoreSaves(story);
        LmSenario::getInstance()->initNewsFeedSetting();
    }
    return *LmSenario::getInstance();
}

double seconds(const std::function<void()>& step)
{
    auto start = std::chrono::steady_clock::now();
    step();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

double median(std::vector<double> values)
{
    if (values.empty())
        return 0;
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

// The median of values and their range, as counters name, name_min and name_max.
void report(benchmark::State& state, const std::string& name, const std::vector<double>& values)
{
    if (values.empty())
        return;
    state.counters[name] = median(values);
    state.counters[name + "_min"] = *std::min_element(values.begin(), values.end());
    state.counters[name + "_max"] = *std::max_element(values.begin(), values.end());
}

enum class Order { Alternate, MeasuredFirst };

// Ratios from interleaved runs: each round times the measured step and its baseline back to back,
// so that load from other processes falls on both alike; taking turns at going first, whatever
// one step leaves behind (caches, the heap, the disk) falls on both alike too. Each step returns
// the seconds of its timed part. Reports the ratio and both times (ms), each with its range.
void interleave(benchmark::State& state, const std::function<double()>& baseline, const std::function<double()>& measured,
    Order order = Order::Alternate)
{
    std::vector<double> ratios, baselines, measures;
    bool baselineFirst = order == Order::Alternate;
    for (auto _ : state) {
        double b = 0, m = 0;
        if (baselineFirst) {
            b = baseline();
            m = measured();
        } else {
            m = measured();
            b = baseline();
        }
        if (order == Order::Alternate)
            baselineFirst = !baselineFirst;
        ratios.push_back(m / b);
        baselines.push_back(b * 1000);
        measures.push_back(m * 1000);
    }
    report(state, "ratio", ratios);
    report(state, "baseline_ms", baselines);
    report(state, "measured_ms", measures);
}

// Reads and parses every file construction reads (the scenario list and files, the profile and
// character saves, unscrambled) with the JSON reader, and nothing else.
void parseEveryFile(const Story& story)
{
    for (const auto& path : story.scenarioFiles) {
        auto text = FileUtils::instance().getStringFromFile(path);
        json::Document document = json::Document::parse(*text);
        benchmark::DoNotOptimize(document.root().size());
    }
    for (const auto& path : story.saveFiles) {
        auto text = SaveStore::readScrambled(path);
        json::Document document = json::Document::parse(*text);
        benchmark::DoNotOptimize(document.root().size());
    }
}

double loadedBytes(const Story& story)
{
    double bytes = 0;
    for (const auto& path : story.scenarioFiles)
        bytes += static_cast<double>(std::filesystem::file_size(path));
    for (const auto& path : story.saveFiles)
        bytes += static_cast<double>(std::filesystem::file_size(path));
    return bytes;
}

// --- construction and memory

// Each step starts with no engine, just after one was destroyed, on the heap that left.
void prepareWarm()
{
    LmSenario::deleteInstance();
    resetStoryState();
    // Measure the layouts as a fresh process would, faces aside.
    TextLayout::instance().clearCaches();
}

void BM_ParseBaseline(benchmark::State& state)
{
    const Story& story = useStory(3000);
    restoreSaves(story);
    for (auto _ : state)
        parseEveryFile(story);
}
BENCHMARK(BM_ParseBaseline)->Unit(benchmark::kMillisecond);

void BM_Construction(benchmark::State& state)
{
    restoreSaves(useStory(3000));
    for (auto _ : state) {
        state.PauseTiming();
        prepareWarm();
        state.ResumeTiming();
        LmSenario::getInstance()->initNewsFeedSetting();
    }
    state.counters["wall"] = static_cast<double>(_newsfeeds_.size());
}
BENCHMARK(BM_Construction)->Unit(benchmark::kMillisecond);

// Construction against reading and parsing the same files in a process that has done both
// before: the heap holds the free memory the last engine left.
void BM_Ratio_ConstructionToParseWarm(benchmark::State& state)
{
    const Story& story = useStory(static_cast<int>(state.range(0)));
    restoreSaves(story);
    interleave(
        state,
        [&] {
            prepareWarm();
            return seconds([&] { parseEveryFile(story); });
        },
        [&] {
            prepareWarm();
            return seconds([] { LmSenario::getInstance()->initNewsFeedSetting(); });
        });
}
BENCHMARK(BM_Ratio_ConstructionToParseWarm)->Arg(3000)->Arg(30000)->Iterations(15)->Unit(benchmark::kMillisecond);

// Resident memory of this process in bytes.
double residentBytes()
{
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line)) {
        if (line.starts_with("VmRSS:"))
            return std::atof(line.c_str() + 6) * 1024;
    }
    return 0;
}

struct FreshRun {
    double seconds = 0;
    double loaded = 0;
    // Resident bytes at the start of the step, after it, and after a first save.
    double residentBefore = 0;
    double residentAfter = 0;
    double residentAfterSave = 0;
};

// The fresh process's side: one step, timed, on the heap of a process that has done nothing else
// yet; after construction, a first (full) save for the memory it keeps.
int runFreshStep(std::string_view step, int wallEntries)
{
    const Story& story = useStory(wallEntries);
    FreshRun run;
    run.loaded = loadedBytes(story);
    run.residentBefore = residentBytes();
    if (step == "construct") {
        run.seconds = seconds([] { LmSenario::getInstance()->initNewsFeedSetting(); });
        run.residentAfter = residentBytes();
        LmSenario::getInstance()->save();
        run.residentAfterSave = residentBytes();
    } else {
        run.seconds = seconds([&] { parseEveryFile(story); });
        run.residentAfter = run.residentAfterSave = residentBytes();
    }
    std::printf("%.9f %.0f %.0f %.0f %.0f\n", run.seconds, run.loaded, run.residentBefore, run.residentAfter, run.residentAfterSave);
    return 0;
}

// Runs this program again for one step, with the generated saves in place.
FreshRun freshRun(const char* step, int wallEntries)
{
    restoreSaves(useStory(wallEntries));
    int fds[2];
    if (::pipe(fds) != 0)
        return {};
    pid_t child = ::fork();
    if (child == 0) {
        ::dup2(fds[1], 1);
        ::close(fds[0]);
        ::close(fds[1]);
        std::string stepArg = std::string("--fresh=") + step;
        std::string wallArg = "--wall=" + std::to_string(wallEntries);
        ::execl("/proc/self/exe", "qh_engine_bench", stepArg.c_str(), wallArg.c_str(), static_cast<char*>(nullptr));
        ::_exit(127);
    }
    ::close(fds[1]);
    std::string out;
    char buffer[256];
    ssize_t got;
    while ((got = ::read(fds[0], buffer, sizeof buffer)) > 0)
        out.append(buffer, static_cast<size_t>(got));
    ::close(fds[0]);
    ::waitpid(child, nullptr, 0);
    FreshRun run;
    std::sscanf(out.c_str(), "%lf %lf %lf %lf %lf", &run.seconds, &run.loaded, &run.residentBefore, &run.residentAfter, &run.residentAfterSave);
    return run;
}

// Construction against reading and parsing the same files, each in a fresh process, as at a real
// first start; and the resident memory of the constructing process against the bytes it loaded:
// what construction added, and the whole process, after construction and after a first save.
void BM_Ratio_ConstructionToParseFresh(benchmark::State& state)
{
    const int wall = static_cast<int>(state.range(0));
    std::vector<double> growth, total, afterSave, before, resident, residentAfterSave;
    double loaded = 0;
    interleave(
        state, [&] { return freshRun("parse", wall).seconds; },
        [&] {
            FreshRun run = freshRun("construct", wall);
            loaded = run.loaded;
            growth.push_back((run.residentAfter - run.residentBefore) / run.loaded);
            total.push_back(run.residentAfter / run.loaded);
            afterSave.push_back(run.residentAfterSave / run.loaded);
            before.push_back(run.residentBefore / 1e6);
            resident.push_back(run.residentAfter / 1e6);
            residentAfterSave.push_back(run.residentAfterSave / 1e6);
            return run.seconds;
        });
    state.counters["loaded_MB"] = loaded / 1e6;
    // The whole process against what it loaded (target: at most 2 on the 30,000-entry wall), and
    // what construction added; the process's own start (its libraries) weighs more on small stories.
    report(state, "rss_per_loaded", total);
    report(state, "rss_after_save_per_loaded", afterSave);
    report(state, "rss_added_per_loaded", growth);
    report(state, "rss_start_MB", before);
    report(state, "rss_MB", resident);
    report(state, "rss_after_save_MB", residentAfterSave);
}
BENCHMARK(BM_Ratio_ConstructionToParseFresh)->Arg(3000)->Arg(30000)->Iterations(15)->Unit(benchmark::kMillisecond);

// --- saves

void changeEveryFile(LmSenario& engine)
{
    for (const auto& avatar : engine.avatarList())
        avatar->wparam += 1;
    engine.srtmx += 1;
}

// The files of a save as it left them on disk (each file and its backup), scrambled.
std::vector<std::pair<std::string, std::string>> savedFiles(LmSenario& engine, const Story& story)
{
    std::vector<std::string> names = { "profile.svd" };
    for (const auto& avatar : engine.avatarList())
        names.push_back(avatar->scenario + ".svd");
    std::vector<std::pair<std::string, std::string>> files;
    for (const auto& name : names) {
        for (const std::string& file : { name, name + SaveStore::kBackupSuffix })
            files.emplace_back(file, *FileUtils::instance().getStringFromFile(story.data + file));
    }
    return files;
}

// The same bytes as a full save, each file written to a temporary file, flushed to disk and
// renamed over its name; one directory flush at the end.
void writeAtomically(const std::string& dir, const std::vector<std::pair<std::string, std::string>>& files)
{
    for (const auto& [name, bytes] : files) {
        std::string target = dir + name;
        std::string temp = target + ".tmp";
        int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
        benchmark::DoNotOptimize(::write(fd, bytes.data(), bytes.size()));
        ::fsync(fd);
        ::close(fd);
        ::rename(temp.c_str(), target.c_str());
    }
    int fd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY);
    ::fsync(fd);
    ::close(fd);
}

void BM_FullSave(benchmark::State& state)
{
    LmSenario& engine = engineFor(3000);
    for (auto _ : state) {
        state.PauseTiming();
        changeEveryFile(engine);
        state.ResumeTiming();
        engine.save();
    }
}
BENCHMARK(BM_FullSave)->Unit(benchmark::kMillisecond);

void BM_Ratio_FullSaveToAtomicWrite(benchmark::State& state)
{
    LmSenario& engine = engineFor(3000);
    // The baseline writes the very files of the save, in their directory: file creation costs
    // depend on the directory's place on the disk. Its bytes are read back from the save, so that
    // nothing of the save's own work runs outside its timing; the save goes first.
    const Story& story = useStory(3000);
    interleave(
        state,
        [&] {
            auto files = savedFiles(engine, story);
            return seconds([&] { writeAtomically(story.data, files); });
        },
        [&] {
            changeEveryFile(engine);
            return seconds([&] { engine.save(); });
        },
        Order::MeasuredFirst);
}
BENCHMARK(BM_Ratio_FullSaveToAtomicWrite)->Iterations(40)->Unit(benchmark::kMillisecond);

enum class Change { PrivateDelivery, WallDelivery, Answer };

// One delivery by the next character in turn, or a delivery (saved) followed by an answer.
void makeChange(LmSenario& engine, Change change, int turn)
{
    const auto& avatars = engine.avatarList();
    LmAvatar& avatar = *avatars[static_cast<size_t>(turn) % avatars.size()];
    if (change == Change::WallDelivery) {
        engine.applyNextScenario(avatar.scenario, avatar.lastwallid + 2);
        return;
    }
    engine.applyNextScenario(avatar.scenario, avatar.lastmsgid + 2);
    if (change == Change::Answer) {
        engine.save();
        engine.inputPesonalComment(avatar.scenario, "lamp");
    }
}

enum class Baseline { FullSave, EveryFileChanged };

// A save after one change against a full save (every file written whole, as the first save of a
// session does), or against a save after a change to every file, interleaved, at 10 characters:
// the small save should cost what changed, whatever the size of the wall. Means are reported
// too: they carry the journal's checkpoints, which the medians leave out.
void smallSaveRatio(benchmark::State& state, Change change, Baseline baseline)
{
    const int wall = static_cast<int>(state.range(0));
    LmSenario& engine = engineFor(wall, 10);
    engine.save();
    int turn = 0;
    double fullTotal = 0, smallTotal = 0;
    interleave(
        state,
        [&] {
            if (baseline == Baseline::FullSave)
                engine.store().forgetWritten();
            else
                changeEveryFile(engine);
            double s = seconds([&] { engine.save(); });
            fullTotal += s;
            return s;
        },
        [&] {
            makeChange(engine, change, turn++);
            double s = seconds([&] { engine.save(); });
            smallTotal += s;
            return s;
        });
    state.counters["wall"] = static_cast<double>(_newsfeeds_.size());
    state.counters["mean_ratio"] = smallTotal / fullTotal;
    state.counters["measured_mean_ms"] = smallTotal * 1000 / static_cast<double>(state.iterations());
    state.counters["baseline_mean_ms"] = fullTotal * 1000 / static_cast<double>(state.iterations());
}

void BM_Ratio_SmallSaveToFullSave(benchmark::State& state, Change change)
{
    smallSaveRatio(state, change, Baseline::FullSave);
}
BENCHMARK_CAPTURE(BM_Ratio_SmallSaveToFullSave, wall_delivery, Change::WallDelivery)
    ->Arg(280)
    ->Arg(3000)
    ->Arg(30000)
    ->Iterations(30)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Ratio_SmallSaveToFullSave, private_delivery, Change::PrivateDelivery)
    ->Arg(280)
    ->Arg(3000)
    ->Arg(30000)
    ->Iterations(30)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Ratio_SmallSaveToFullSave, answer, Change::Answer)->Arg(280)->Arg(3000)->Arg(30000)->Iterations(30)->Unit(benchmark::kMillisecond);

// For reference: against a save after a small change to every file (a counter in each).
void BM_Ratio_SmallSaveToEveryFileChanged(benchmark::State& state)
{
    smallSaveRatio(state, Change::WallDelivery, Baseline::EveryFileChanged);
}
BENCHMARK(BM_Ratio_SmallSaveToEveryFileChanged)->Arg(280)->Arg(3000)->Arg(30000)->Iterations(30)->Unit(benchmark::kMillisecond);

// --- checks

void BM_CheckNothingDue(benchmark::State& state)
{
    LmSenario& engine = engineFor(static_cast<int>(state.range(0)));
    for (auto _ : state)
        benchmark::DoNotOptimize(engine.checkAndAdvancedScenario());
    state.counters["wall"] = static_cast<double>(_newsfeeds_.size());
}
BENCHMARK(BM_CheckNothingDue)->Arg(300)->Arg(3000)->Unit(benchmark::kMicrosecond);

void BM_OneWallDelivery(benchmark::State& state)
{
    LmSenario& engine = engineFor(static_cast<int>(state.range(0)));
    int turn = 0;
    for (auto _ : state)
        makeChange(engine, Change::WallDelivery, turn++);
    state.counters["wall"] = static_cast<double>(_newsfeeds_.size());
}
BENCHMARK(BM_OneWallDelivery)->Arg(300)->Arg(3000)->Unit(benchmark::kMicrosecond)->Iterations(2000);

void BM_OnePrivateDelivery(benchmark::State& state)
{
    LmSenario& engine = engineFor(static_cast<int>(state.range(0)));
    int turn = 0;
    for (auto _ : state)
        makeChange(engine, Change::PrivateDelivery, turn++);
}
BENCHMARK(BM_OnePrivateDelivery)->Arg(300)->Arg(3000)->Unit(benchmark::kMicrosecond)->Iterations(2000);

} // namespace
} // namespace qh::bench

int main(int argc, char** argv)
{
    // One step in a fresh process (the benchmark starts these itself): --fresh=construct|parse --wall=N.
    if (argc == 3 && std::string_view(argv[1]).starts_with("--fresh=") && std::string_view(argv[2]).starts_with("--wall="))
        return qh::bench::runFreshStep(argv[1] + 8, std::atoi(argv[2] + 7));
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
