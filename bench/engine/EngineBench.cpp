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
#include <functional>
#include <filesystem>
#include <map>
#include <unistd.h>

namespace qh::bench {
namespace {

VirtualClock g_clock(1700500000);

struct Story {
    std::string content;
    std::string data;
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
        LargeStoryShape shape;
        shape.wallEntries = wallEntries;
        writeLargeStory(story.content, story.data, shape);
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

LmSenario& engineFor(int wallEntries)
{
    useStory(wallEntries);
    if (!LmSenario::hasInstance())
        LmSenario::getInstance()->initNewsFeedSetting();
    return *LmSenario::getInstance();
}

std::vector<std::string> storyFiles(const Story& story)
{
    std::vector<std::string> files;
    for (const auto& entry : std::filesystem::directory_iterator(story.content + "GameData"))
        files.push_back(entry.path().string());
    return files;
}

// Reads and parses every file construction reads (the scenario list and files, the profile and
// character saves, unscrambled) with the JSON reader, and nothing else.
void parseEveryFile(const Story& story)
{
    static std::vector<std::string> scenarios;
    static std::vector<std::string> saves;
    if (scenarios.empty()) {
        scenarios = storyFiles(story);
        saves = { story.data + "profile.svd" };
        for (int n = 0; n < 40; ++n)
            saves.push_back(story.data + characterId(n) + ".svd");
    }
    for (const auto& path : scenarios) {
        auto text = FileUtils::instance().getStringFromFile(path);
        json::Document document = json::Document::parse(*text);
        benchmark::DoNotOptimize(document.root().size());
    }
    for (const auto& path : saves) {
        auto text = SaveStore::readScrambled(path);
        json::Document document = json::Document::parse(*text);
        benchmark::DoNotOptimize(document.root().size());
    }
}

void BM_ParseBaseline(benchmark::State& state)
{
    const Story& story = useStory(3000);
    for (auto _ : state)
        parseEveryFile(story);
}
BENCHMARK(BM_ParseBaseline)->Unit(benchmark::kMillisecond);

void BM_Construction(benchmark::State& state)
{
    useStory(3000);
    for (auto _ : state) {
        state.PauseTiming();
        LmSenario::deleteInstance();
        resetStoryState();
        // Measure the layouts as a fresh process would, faces aside.
        TextLayout::instance().clearCaches();
        state.ResumeTiming();
        LmSenario::getInstance()->initNewsFeedSetting();
    }
    state.counters["wall"] = static_cast<double>(_newsfeeds_.size());
}
BENCHMARK(BM_Construction)->Unit(benchmark::kMillisecond);

void changeEveryFile(LmSenario& engine)
{
    for (const auto& avatar : engine.avatarList())
        avatar->wparam += 1;
    engine.srtmx += 1;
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

// The same bytes as a full save (every file and its backup), each written to a temporary file,
// flushed to disk and renamed over its name; one directory flush at the end.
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

void BM_AtomicWriteBaseline(benchmark::State& state)
{
    LmSenario& engine = engineFor(3000);
    const Story& story = useStory(3000);
    std::vector<std::pair<std::string, std::string>> files;
    for (auto& [name, text] : engine.saveTexts()) {
        std::string bytes = text;
        SaveStore::scramble(bytes);
        files.emplace_back(name, bytes);
        files.emplace_back(name + ".bak", bytes);
    }
    for (auto _ : state)
        writeAtomically(story.data, files);
}
BENCHMARK(BM_AtomicWriteBaseline)->Unit(benchmark::kMillisecond);

enum class Change { PrivateDelivery, WallDelivery, Answer };

void BM_SaveAfter(benchmark::State& state, Change change)
{
    LmSenario& engine = engineFor(3000);
    engine.save();
    int turn = 0;
    for (auto _ : state) {
        state.PauseTiming();
        LmAvatar& avatar = *engine.avatarList()[static_cast<size_t>(turn++ % 40)];
        if (change == Change::WallDelivery) {
            engine.applyNextScenario(avatar.scenario, avatar.lastwallid + 2);
        } else {
            engine.applyNextScenario(avatar.scenario, avatar.lastmsgid + 2);
            if (change == Change::Answer) {
                engine.save();
                engine.inputPesonalComment(avatar.scenario, "lamp");
            }
        }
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
    for (auto _ : state) {
        LmAvatar& avatar = *engine.avatarList()[static_cast<size_t>(turn++ % 40)];
        engine.applyNextScenario(avatar.scenario, avatar.lastwallid + 2);
    }
    state.counters["wall"] = static_cast<double>(_newsfeeds_.size());
}
BENCHMARK(BM_OneWallDelivery)->Arg(300)->Arg(3000)->Unit(benchmark::kMicrosecond)->Iterations(2000);

void BM_OnePrivateDelivery(benchmark::State& state)
{
    LmSenario& engine = engineFor(static_cast<int>(state.range(0)));
    int turn = 0;
    for (auto _ : state) {
        LmAvatar& avatar = *engine.avatarList()[static_cast<size_t>(turn++ % 40)];
        engine.applyNextScenario(avatar.scenario, avatar.lastmsgid + 2);
    }
}
BENCHMARK(BM_OnePrivateDelivery)->Arg(300)->Arg(3000)->Unit(benchmark::kMicrosecond)->Iterations(2000);

// Ratios from interleaved runs: each round times the measured step right after its baseline,
// so load from other processes falls on both alike; the median ratio of the rounds is reported.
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

void BM_Ratio_ConstructionToParse(benchmark::State& state)
{
    const Story& story = useStory(3000);
    std::vector<double> ratios;
    for (auto _ : state) {
        double parse = seconds([&] { parseEveryFile(story); });
        LmSenario::deleteInstance();
        resetStoryState();
        TextLayout::instance().clearCaches();
        double construction = seconds([] { LmSenario::getInstance()->initNewsFeedSetting(); });
        ratios.push_back(construction / parse);
    }
    state.counters["ratio"] = median(ratios);
}
BENCHMARK(BM_Ratio_ConstructionToParse)->Iterations(25)->Unit(benchmark::kMillisecond);

// For reference: the same files read into engine dictionaries (the reader's conversion to objects).
void BM_Ratio_ConstructionToDictionaryParse(benchmark::State& state)
{
    const Story& story = useStory(3000);
    std::vector<std::string> files = storyFiles(story);
    std::vector<double> ratios;
    for (auto _ : state) {
        double parse = seconds([&] {
            for (const auto& path : files)
                benchmark::DoNotOptimize(JSONObjectWithString(std::string_view(*FileUtils::instance().getStringFromFile(path))));
            benchmark::DoNotOptimize(JSONObjectWithString(std::string_view(*SaveStore::readScrambled(story.data + "profile.svd"))));
            for (int n = 0; n < 40; ++n)
                benchmark::DoNotOptimize(JSONObjectWithString(std::string_view(*SaveStore::readScrambled(story.data + characterId(n) + ".svd"))));
        });
        LmSenario::deleteInstance();
        resetStoryState();
        TextLayout::instance().clearCaches();
        double construction = seconds([] { LmSenario::getInstance()->initNewsFeedSetting(); });
        ratios.push_back(construction / parse);
    }
    state.counters["ratio"] = median(ratios);
}
BENCHMARK(BM_Ratio_ConstructionToDictionaryParse)->Iterations(15)->Unit(benchmark::kMillisecond);

void BM_Ratio_FullSaveToAtomicWrite(benchmark::State& state)
{
    LmSenario& engine = engineFor(3000);
    // The baseline writes the very files of the save, in their directory: file creation costs
    // depend on the directory's place on the disk.
    const std::string dir = useStory(3000).data;
    std::vector<double> ratios, saves, baselines;
    for (auto _ : state) {
        changeEveryFile(engine);
        std::vector<std::pair<std::string, std::string>> files;
        for (auto& [name, text] : engine.saveTexts()) {
            std::string bytes = text;
            SaveStore::scramble(bytes);
            files.emplace_back(name, bytes);
            files.emplace_back(name + ".bak", bytes);
        }
        double baseline = seconds([&] { writeAtomically(dir, files); });
        double save = seconds([&] { engine.save(); });
        ratios.push_back(save / baseline);
        baselines.push_back(baseline * 1000);
        saves.push_back(save * 1000);
    }
    state.counters["ratio"] = median(ratios);
    state.counters["save_ms"] = median(saves);
    state.counters["baseline_ms"] = median(baselines);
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
        LmAvatar& avatar = *engine.avatarList()[static_cast<size_t>(turn++ % 40)];
        if (change == Change::WallDelivery) {
            engine.applyNextScenario(avatar.scenario, avatar.lastwallid + 2);
        } else {
            engine.applyNextScenario(avatar.scenario, avatar.lastmsgid + 2);
            if (change == Change::Answer) {
                engine.save();
                engine.inputPesonalComment(avatar.scenario, "lamp");
            }
        }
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
