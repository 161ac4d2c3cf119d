// The branch explorer: how many states a second it visits and how long a whole run takes, on
// the sample story and on the large generated story of the engine benchmarks; and restoring a
// state from a snapshot against the engine's own way back to a state, a save and a new engine.

#include "engine/LargeStory.h"

#include "analytics/KPIManager.h"
#include "engine/LmSenario.h"
#include "main/story/ArmedEntries.h"
#include "main/story/BranchExplorer.h"
#include "main/story/EngineLog.h"
#include "main/story/ExploreAction.h"
#include "main/story/PlayerBridge.h"
#include "main/story/StoryEnvironment.h"
#include "main/story/StorySnapshot.h"
#include "main/story/TimeZone.h"
#include "platform/core/Clock.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <functional>

namespace qh::bench {
namespace {

constexpr int32_t kStart = 1718452800;

double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

double secondsOf(const std::function<void()>& step)
{
    auto start = std::chrono::steady_clock::now();
    step();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// A story on a fresh save, as "quietholm-story explore" plays it.
class Session {
public:
    explicit Session(const std::string& content)
        : m_environment(content, "")
    {
        std::string ignored;
        story::TimeZone::use(story::TimeZone::kDefault, ignored);
        story::EngineLog::install(story::EngineLog::Target::Hidden);
        KPIManager::sharedInstance().setRecording(KPIManager::Recording::Off);
        m_engine = LmSenario::getInstance();
        m_engine->initNewsFeedSetting();
    }
    ~Session()
    {
        LmSenario::deleteInstance();
        resetStoryState();
    }
    LmSenario& engine() { return *m_engine; }
    VirtualClock& clock() { return m_clock; }
    story::PlayerBridge& bridge() { return m_bridge; }

private:
    story::StoryEnvironment m_environment;
    story::PlayerBridge m_bridge { story::PlayerBridge::Platform::StoryOnly };
    VirtualClock m_clock { kStart };
    ScopedClock m_installed { m_clock };
    LmSenario* m_engine = nullptr;
};

// Explores the story once per iteration; reports the medians (and the range of the run time).
void explore(benchmark::State& state, const std::string& content, story::BranchExplorer::Options options)
{
    std::vector<double> runs, rates;
    size_t states = 0, reached = 0, messages = 0;
    for (auto _ : state) {
        Session session(content);
        story::BranchExplorer explorer(session.engine(), session.clock(), options);
        double seconds = secondsOf([&] { explorer.run([&](const story::BranchExplorer::Progress&) { session.bridge().forget(); }); });
        states = explorer.states().size();
        messages = explorer.messages().size();
        reached = static_cast<size_t>(std::count_if(explorer.messages().begin(), explorer.messages().end(), [](const auto& m) { return m.reached; }));
        runs.push_back(seconds);
        rates.push_back(static_cast<double>(states) / seconds);
    }
    state.counters["states"] = static_cast<double>(states);
    state.counters["reached_percent"] = messages ? 100.0 * static_cast<double>(reached) / static_cast<double>(messages) : 100;
    state.counters["states_per_s"] = median(rates);
    state.counters["run_s"] = median(runs);
    state.counters["run_s_min"] = *std::min_element(runs.begin(), runs.end());
    state.counters["run_s_max"] = *std::max_element(runs.begin(), runs.end());
}

void BM_ExploreSampleStory(benchmark::State& state)
{
    explore(state, std::string(QH_SOURCE_DIR) + "/content", {});
}
BENCHMARK(BM_ExploreSampleStory)->Iterations(5)->Unit(benchmark::kSecond);

// The engine benchmarks' large story (40 characters of 500 messages each), from a fresh save:
// its content only. Its characters open at the login; its many plain posts and options make far
// more branches than any limit, so this measures the rate up to the limit.
const std::string& largeStory()
{
    static const std::string content = [] {
        std::string root = std::string(QH_BENCH_DATA_DIR) + "/large-story/";
        std::filesystem::remove_all(root);
        writeLargeStory(root + "content/", root + "unused-saves/", LargeStoryShape {});
        return root + "content/";
    }();
    return content;
}

void BM_ExploreLargeStory(benchmark::State& state)
{
    story::BranchExplorer::Options options;
    options.stateLimit = static_cast<size_t>(state.range(1));
    options.friends.clear();
    for (int n = 0; n < state.range(0); ++n)
        options.friends.push_back(characterId(n));
    explore(state, largeStory(), options);
    state.counters["characters"] = static_cast<double>(state.range(0));
}
BENCHMARK(BM_ExploreLargeStory)->Args({ 1, 100000 })->Args({ 40, 100000 })->Iterations(3)->Unit(benchmark::kSecond);

// Back to a state in the middle of the sample story: from a snapshot, against saving it and
// building the engine again from the save files (what an explorer without snapshots would do).
// Interleaved, so that load from elsewhere falls on both sides alike.
void BM_Ratio_SnapshotRestoreToSaveAndReload(benchmark::State& state)
{
    Session session(std::string(QH_SOURCE_DIR) + "/content");
    LmSenario* engine = &session.engine();
    _savedataProfile_->setString("player_name", "Robin");
    engine->addFriend("Tutorial");
    // Play the first half hour, replying with the first reply offered.
    while (session.clock().now() < kStart + 1800) {
        auto open = story::ExploreAction::open(*engine, "Robin");
        if (!open.empty() && !open.front().replies.empty()) {
            open.front().replies.front().perform(*engine, session.clock());
            continue;
        }
        auto due = story::ArmedEntries(*engine).nextDue();
        if (!due)
            break;
        session.clock().set(std::max(*due, session.clock().now() + 1));
        engine->checkAndAdvancedScenario();
    }
    story::StorySnapshot snapshot = story::StorySnapshot::capture(*engine, session.clock().now());
    std::vector<double> ratios, restores, reloads;
    for (auto _ : state) {
        double restore = secondsOf([&] { snapshot.restore(*engine); });
        double reload = secondsOf([&] {
            engine->save();
            LmSenario::deleteInstance();
            resetStoryState();
            engine = LmSenario::getInstance();
            engine->initNewsFeedSetting();
        });
        snapshot.restore(*engine);
        ratios.push_back(reload / restore);
        restores.push_back(restore * 1e6);
        reloads.push_back(reload * 1e6);
    }
    state.counters["reload_per_restore"] = median(ratios);
    state.counters["restore_us"] = median(restores);
    state.counters["reload_us"] = median(reloads);
    state.counters["wall"] = static_cast<double>(_newsfeeds_.size());
}
BENCHMARK(BM_Ratio_SnapshotRestoreToSaveAndReload)->Iterations(200)->Unit(benchmark::kMicrosecond);

} // namespace
} // namespace qh::bench
BENCHMARK_MAIN();
