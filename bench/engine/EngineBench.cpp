// The story engine on a large story: construction against parsing the same files, a full save
// against writing the same bytes atomically, the usual small save after one delivery or answer,
// and a check with nothing due / one delivery on walls of two sizes.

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
#include <fcntl.h>
#include <filesystem>
#include <functional>
#include <malloc.h>
#include <map>
#include <unistd.h>

namespace qh::bench {
namespace {

VirtualClock g_clock(1700500000);

struct Story {
    std::string content;
    std::string data;
    // The save files as generated; the saving benchmarks change those in data.
    std::string pristine;
    // What construction reads: the scenario list and files, then the profile and character saves.
    std::vector<std::string> scenarioFiles;
    std::vector<std::string> saveFiles;
};

// The story of a shape, written once per process under the build tree (a real disk, as the
// player's writable directory is), and made the current one.
const Story& useStory(int wallEntries)
{
    static std::map<int, Story> stories;
    static int current = -1;
    auto [it, created] = stories.try_emplace(wallEntries);
    Story& story = it->second;
    if (created) {
        std::string root = std::string(QH_BENCH_DATA_DIR) + "/engine-story-" + std::to_string(wallEntries) + "/";
        std::filesystem::remove_all(root);
        story.content = root + "content/";
        story.data = root + "data/";
        story.pristine = root + "pristine/";
        LargeStoryShape shape;
        shape.wallEntries = wallEntries;
        writeLargeStory(story.content, story.pristine, shape);
        std::filesystem::copy(story.pristine, story.data);
        for (const auto& entry : std::filesystem::directory_iterator(story.content + "GameData"))
            story.scenarioFiles.push_back(entry.path().string());
        story.saveFiles = { story.data + "profile.svd" };
        for (int n = 0; n < shape.characters; ++n)
            story.saveFiles.push_back(story.data + characterId(n) + ".svd");
    }
    if (current != wallEntries) {
        LmSenario::deleteInstance();
        resetStoryState();
        FileUtils& files = FileUtils::instance();
        files.setResourceRoot(story.content);
        files.setSearchPaths({ "GameData/" });
        files.setWritablePath(story.data);
        SettingsStore::instance().setFilePath(story.data + "settings.json");
        Clock::install(&g_clock);
        setLogSink([](std::string_view) {});
        current = wallEntries;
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

LmSenario& engineFor(int wallEntries)
{
    const Story& story = useStory(wallEntries);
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
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

enum class Order { Alternate, MeasuredFirst };

// Ratios from interleaved runs: each round times the measured step and its baseline back to back,
// so that load from other processes falls on both alike; taking turns at going first, whatever
// one step leaves behind (caches, the heap, the disk) falls on both alike too. Each step returns
// the seconds of its timed part. Reports the median ratio and both medians.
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
    state.counters["ratio"] = median(ratios);
    state.counters["baseline_ms"] = median(baselines);
    state.counters["measured_ms"] = median(measures);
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

// The same files read into engine dictionaries (the reader's conversion to objects).
void parseEveryFileToDictionaries(const Story& story)
{
    for (const auto& path : story.scenarioFiles)
        benchmark::DoNotOptimize(JSONObjectWithString(std::string_view(*FileUtils::instance().getStringFromFile(path))));
    for (const auto& path : story.saveFiles)
        benchmark::DoNotOptimize(JSONObjectWithString(std::string_view(*SaveStore::readScrambled(path))));
}

enum class Heap { AsLeft, Fresh };

// Each step starts with no engine, just after one was destroyed. A fresh heap gives freed memory
// back first, as at a process start, where construction pays for touching every page it keeps.
void prepare(Heap heap)
{
    LmSenario::deleteInstance();
    resetStoryState();
    // Measure the layouts as a fresh process would, faces aside.
    TextLayout::instance().clearCaches();
    if (heap == Heap::Fresh)
        malloc_trim(0);
}

double timedConstruction(Heap heap)
{
    prepare(heap);
    return seconds([] { LmSenario::getInstance()->initNewsFeedSetting(); });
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
        prepare(Heap::AsLeft);
        state.ResumeTiming();
        LmSenario::getInstance()->initNewsFeedSetting();
    }
    state.counters["wall"] = static_cast<double>(_newsfeeds_.size());
}
BENCHMARK(BM_Construction)->Unit(benchmark::kMillisecond);

// Construction against reading the same files with one of the parse steps, both sides on the
// same kind of heap.
void constructionRatio(benchmark::State& state, Heap heap, void (*parse)(const Story&))
{
    const Story& story = useStory(3000);
    restoreSaves(story);
    interleave(
        state,
        [&] {
            prepare(heap);
            return seconds([&] { parse(story); });
        },
        [&] { return timedConstruction(heap); });
}

void BM_Ratio_ConstructionToParse(benchmark::State& state)
{
    constructionRatio(state, Heap::AsLeft, parseEveryFile);
}
BENCHMARK(BM_Ratio_ConstructionToParse)->Iterations(25)->Unit(benchmark::kMillisecond);

// For reference: both sides on a heap that gave its free memory back, as at a process start.
void BM_Ratio_ConstructionToParseOnFreshHeap(benchmark::State& state)
{
    constructionRatio(state, Heap::Fresh, parseEveryFile);
}
BENCHMARK(BM_Ratio_ConstructionToParseOnFreshHeap)->Iterations(15)->Unit(benchmark::kMillisecond);

// For reference: the same files read into engine dictionaries.
void BM_Ratio_ConstructionToDictionaryParse(benchmark::State& state)
{
    constructionRatio(state, Heap::AsLeft, parseEveryFileToDictionaries);
}
BENCHMARK(BM_Ratio_ConstructionToDictionaryParse)->Iterations(15)->Unit(benchmark::kMillisecond);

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

void BM_AtomicWriteBaseline(benchmark::State& state)
{
    LmSenario& engine = engineFor(3000);
    const Story& story = useStory(3000);
    changeEveryFile(engine);
    engine.save();
    auto files = savedFiles(engine, story);
    for (auto _ : state)
        writeAtomically(story.data, files);
}
BENCHMARK(BM_AtomicWriteBaseline)->Unit(benchmark::kMillisecond);

enum class Change { PrivateDelivery, WallDelivery, Answer };

// One delivery by the next character in turn, or a delivery (saved) followed by an answer.
void makeChange(LmSenario& engine, Change change, int turn)
{
    LmAvatar& avatar = *engine.avatarList()[static_cast<size_t>(turn % 40)];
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

void BM_SaveAfter(benchmark::State& state, Change change)
{
    LmSenario& engine = engineFor(3000);
    engine.save();
    int turn = 0;
    for (auto _ : state) {
        state.PauseTiming();
        makeChange(engine, change, turn++);
        state.ResumeTiming();
        engine.save();
    }
}
BENCHMARK_CAPTURE(BM_SaveAfter, private_delivery, Change::PrivateDelivery)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_SaveAfter, wall_delivery, Change::WallDelivery)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_SaveAfter, answer, Change::Answer)->Unit(benchmark::kMillisecond);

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

void BM_Ratio_SmallSaveToFullSave(benchmark::State& state, Change change)
{
    LmSenario& engine = engineFor(3000);
    engine.save();
    std::vector<double> ratios;
    int turn = 0;
    for (auto _ : state) {
        changeEveryFile(engine);
        double full = seconds([&] { engine.save(); });
        makeChange(engine, change, turn++);
        double small = seconds([&] { engine.save(); });
        ratios.push_back(small / full);
    }
    state.counters["ratio"] = median(ratios);
}
BENCHMARK_CAPTURE(BM_Ratio_SmallSaveToFullSave, private_delivery, Change::PrivateDelivery)->Iterations(25)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Ratio_SmallSaveToFullSave, wall_delivery, Change::WallDelivery)->Iterations(25)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Ratio_SmallSaveToFullSave, answer, Change::Answer)->Iterations(25)->Unit(benchmark::kMillisecond);

} // namespace
} // namespace qh::bench

BENCHMARK_MAIN();
