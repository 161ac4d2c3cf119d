// The wall on the large generated story (40 characters, thousands of delivered posts), headless:
// - the wall scrolling through its 301 newest posts, frame by frame, against the same frames'
//   SDL calls replayed straight to SDL (target <= 1.5);
// - one tick of the periodic driver with the wall on display and nothing due, on walls of 300
//   and 3,000 posts (the tick must not grow with the wall: the two within 1.2 of each other);
// - building the wall as the story does after an answer, against laying out its visible cells
//   alone (reported; aim <= 2).
// Both sides of a ratio run back to back in each round, taking turns at going first; the median
// ratio and its range over the rounds are reported.

#include "engine/LargeStory.h"
#include "support/ScreenBench.h"

#include "analytics/KPIManager.h"
#include "app/AppGlobals.h"
#include "engine/LmSenario.h"
#include "engine/StoryState.h"
#include "platform/core/Clock.h"
#include "platform/core/Log.h"
#include "platform/stage/Director.h"
#include "platform/stage/Label.h"
#include "platform/stage/Scene.h"
#include "platform/stage/TableView.h"
#include "platform/stage/backends/HeadlessBackend.h"
#include "platform/storage/FileUtils.h"
#include "platform/storage/SettingsStore.h"
#include "platform/text/TextLayout.h"
#include "scenes/SceneGlobals.h"
#include "scenes/SceneRouter.h"
#include "scenes/WallScene.h"

#include "BuildConfig.h"

#include <benchmark/benchmark.h>

#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <vector>

using namespace qh;
using namespace qh::bench;

namespace {

constexpr int kFrames = 600;
constexpr float kFrame = 1.0f / 60;
// 30 pages: the newest 301 posts are rows of the wall.
constexpr int kScrollPages = 29;
constexpr int kTicks = 20000;

// The game's resources, a large story of each size in a temporary folder, a headless stage.
class World {
public:
    World()
        : m_clock(1700500000)
    {
        setLogSink([](std::string_view) { });
        Clock::install(&m_clock);
        char pattern[] = "/tmp/qh-wall-bench-XXXXXX";
        m_root = ::mkdtemp(pattern);
        KPIManager::sharedInstance().setEndpoint("http://127.0.0.1:1/");
        m_headless = startHeadlessScreens();
    }
    ~World() { std::filesystem::remove_all(m_root); }

    // The story with that many wall posts, its engine built; written on first use.
    void useStory(int wallEntries)
    {
        if (m_current == wallEntries)
            return;
        const std::string dir = m_root + "/story-" + std::to_string(wallEntries) + "/";
        if (!std::filesystem::exists(dir)) {
            LargeStoryShape shape;
            shape.wallEntries = wallEntries;
            writeLargeStory(dir + "content/", dir + "data/", shape);
            // The story's photos: one picture of the game under each name.
            const std::string photo = std::string(build::kSourceDir) + "/content/GameImages/scenario/boat_reeds.png";
            for (int i = 0; i < 7; ++i)
                std::filesystem::copy_file(photo, dir + "content/GameData/photo" + std::to_string(i) + ".png");
        }
        Director::instance().replaceScene(Scene::create());
        step();
        LmSenario::deleteInstance();
        resetStoryState();
        const std::string images = std::string(build::kSourceDir) + "/content/";
        auto& files = FileUtils::instance();
        files.setResourceRoot(dir + "content/");
        files.setSearchPaths({ "GameData/", images + "GameImages/", images + "GameImages/icon/", images + "GameImages/scenario/",
            images + "GameData/" });
        files.setWritablePath(dir + "data/");
        SettingsStore::instance().setFilePath(dir + "data/settings.json");
        LmSenario::getInstance()->initNewsFeedSetting();
        _tutorialProgress_ = kTutorialFinished;
        m_current = wallEntries;
    }
    // A new wall on display, showing the given number of extra pages.
    WallScene& showWall(int pages)
    {
        _wallpage_ = pages;
        // As "Load more Feeds" leaves it: here, the top of the content at the top of the view.
        _wallScrollOffset_ = pages ? 2 * WIN_CENTER_Y - 220 : 0;
        Director::instance().replaceScene(WallScene::scene());
        step();
        return *wall();
    }
    WallScene* wall() const
    {
        Scene* scene = Director::instance().runningScene();
        return dynamic_cast<WallScene*>(scene->childByTag(scene->tag()).get());
    }
    void step() { Director::instance().step(kFrame); }
    HeadlessBackend& headless() const { return *m_headless; }

private:
    VirtualClock m_clock;
    std::string m_root;
    HeadlessBackend* m_headless = nullptr;
    int m_current = -1;
};

World& world()
{
    static World* shared = new World;
    return *shared;
}

void BM_WallScrollAgainstSdlReplay(benchmark::State& state)
{
    World& w = world();
    w.useStory(3000);
    WallScene& wall = w.showWall(kScrollPages);
    TableView& table = *wall.table();
    const double calls = scrollAgainstReplay(state, table, w.headless(), kFrames, [&] { w.step(); });
    // One more pass, warm as the measured ones: the cells brought into view lay no text out.
    auto& text = TextLayout::instance();
    const size_t missesBefore = text.layoutCacheStats().misses;
    const float top = table.minContainerOffset().y;
    for (int f = 0; f < kFrames; ++f) {
        table.setContentOffset(Vec2(0, top - top * float(f) / float(kFrames - 1)));
        w.step();
    }
    state.counters["rows"] = double(_walls_.size());
    state.counters["frames"] = kFrames;
    state.counters["draw_calls_per_frame"] = calls;
    state.counters["text_layouts_while_scrolling"] = double(text.layoutCacheStats().misses - missesBefore);
}

// The driver's tick, kTicks times, with the wall of that story on display.
double ticks(World& w, int wallEntries)
{
    w.useStory(wallEntries);
    WallScene& wall = w.showWall(0);
    wall.noNotificationScheduler2(); // warm
    if (LmSenario::getInstance()->isUpdateRequested())
        std::abort(); // something fell due: the tick would not be the idle one
    return seconds([&] {
               for (int i = 0; i < kTicks; ++i)
                   wall.noNotificationScheduler2();
           })
        / kTicks;
}

void BM_DriverTickOn3000PostsAgainst300(benchmark::State& state)
{
    World& w = world();
    interleave(state, [&] { return ticks(w, 300); }, [&] { return ticks(w, 3000); });
    state.counters["ticks_per_round"] = kTicks;
}

void BM_RebuildAfterAnswerAgainstVisibleCells(benchmark::State& state)
{
    World& w = world();
    w.useStory(3000);
    w.showWall(0);
    interleave(
        state,
        [&] {
            WallScene& wall = *w.wall();
            std::vector<size_t> shown;
            for (const auto& cell : wall.table()->visibleCells())
                shown.push_back(cell->index());
            return seconds([&] {
                for (size_t row : shown) {
                    auto cell = wall.cellAtIndex(*wall.table(), row);
                    benchmark::DoNotOptimize(cell.get());
                }
            });
        },
        [&] {
            double built = seconds([&] {
                auto scene = WallScene::scene();
                benchmark::DoNotOptimize(scene.get());
                Director::instance().replaceScene(std::move(scene));
            });
            w.step();
            return built;
        });
    state.counters["visible_rows"] = double(w.wall()->table()->visibleCells().size());
}

BENCHMARK(BM_WallScrollAgainstSdlReplay)->Iterations(8)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DriverTickOn3000PostsAgainst300)->Iterations(20)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RebuildAfterAnswerAgainstVisibleCells)->Iterations(60)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
