// The private chat on a story of 500 messages (notes, answered questions with their read marks,
// photos), headless:
// - a chat scrolling through all 500 messages, frame by frame, against the same frames' SDL calls
//   replayed straight to SDL (target <= 1.5);
// - loading 20 older messages in place (the chat built anew, its save included, and its first
//   frame drawn) against laying out those 20 rows (their layout records and cells) and drawing a
//   frame, with the text layout cold on both sides (as when a player first scrolls back) and warm;
//   the layout of the rows alone is reported beside it.
// Both sides of a ratio run back to back in each round, taking turns at going first; the median
// ratio and its range over the rounds are reported.

#include "support/ScreenBench.h"

#include "analytics/KPIManager.h"
#include "app/AppGlobals.h"
#include "engine/LmAvatar.h"
#include "engine/LmSenario.h"
#include "engine/StoryState.h"
#include "platform/core/Clock.h"
#include "platform/core/Log.h"
#include "platform/stage/Director.h"
#include "platform/stage/Scene.h"
#include "platform/stage/TableView.h"
#include "platform/stage/backends/HeadlessBackend.h"
#include "platform/storage/FileUtils.h"
#include "platform/storage/SettingsStore.h"
#include "platform/text/TextLayout.h"
#include "scenes/LmPersonalCellParam.h"
#include "scenes/PersonalScene.h"
#include "scenes/SceneGlobals.h"
#include "scenes/SceneRouter.h"

#include "BuildConfig.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <vector>

using namespace qh;
using namespace qh::bench;

namespace {

constexpr int kMessages = 500;
constexpr int kFrames = 600;
constexpr float kFrame = 1.0f / 60;

// Every 5th message a question (answered with its first option), every 9th a photo, every 13th
// a longer text.
std::string storyFile()
{
    std::string body;
    for (int i = 0; i < kMessages; ++i) {
        std::string message = "Note " + std::to_string(i) + " from Mira about the harbour.";
        if (i % 13 == 0)
            message += " The ferry was late again, the café ran out of buns and someone painted the old boat red overnight.";
        std::string entry = R"({"idx":)" + std::to_string(i) + R"(,"message":")" + message + "\"";
        if (i % 9 == 0)
            entry += R"(,"photo":"boat_reeds.png")";
        if (i % 5 == 4)
            entry += R"(,"read":-1,"select":[{"reply":"Tell me more about it, please."}])";
        else
            entry += i + 1 < kMessages ? R"(,"wait":1)" : R"(,"end":1)";
        body += (body.empty() ? "" : ",") + entry + "}";
    }
    return R"({"profile":{"scenario":"mira","name":"Mira","proficon":"june_icon.png","messageBg":"june_chat.png","fg":[113]},"body":[)"
        + body + "]}";
}

// The game's resources and a story of its own in a temporary folder, the engine built, every
// message delivered and the questions answered, a headless stage.
class World {
public:
    World()
        : m_clock(1700000000)
    {
        setLogSink([](std::string_view) { });
        Clock::install(&m_clock);
        char pattern[] = "/tmp/qh-chat-bench-XXXXXX";
        m_root = ::mkdtemp(pattern);
        std::filesystem::create_directories(m_root + "/content/GameData");
        std::filesystem::create_directories(m_root + "/data");
        std::ofstream(m_root + "/content/GameData/scenariolist") << R"(["mira"])";
        std::ofstream(m_root + "/content/GameData/mira.scro") << storyFile();
        const std::string images = std::string(build::kSourceDir) + "/content/";
        auto& files = FileUtils::instance();
        files.setResourceRoot(m_root + "/content/");
        files.setSearchPaths({ "GameData/", images + "GameImages/", images + "GameImages/icon/", images + "GameImages/scenario/",
            images + "GameData/" });
        files.setWritablePath(m_root + "/data/");
        SettingsStore::instance().setFilePath(m_root + "/data/settings.json");
        KPIManager::sharedInstance().setEndpoint("http://127.0.0.1:1/");

        m_headless = startHeadlessScreens();

        LmSenario* story = LmSenario::getInstance();
        story->initNewsFeedSetting();
        _tutorialProgress_ = kTutorialFinished;
        story->checkOpenScenario();
        LmAvatar* mira = story->getAvatar("mira");
        for (int guard = 0; mira->newsfeed.size() < size_t(kMessages) && guard < 4 * kMessages; ++guard) {
            m_clock.advance(1);
            story->checkAndAdvancedScenario();
            LmNewsFeed* latest = mira->latestEntry();
            if (latest && latest->selectIndex < 0 && mira->getMessage(latest->idx)->hasSelect())
                story->selectPesonalComment("mira", 0);
        }
        _personalId_ = "mira";
    }
    ~World() { std::filesystem::remove_all(m_root); }

    // A chat on entries first..499, on display.
    PersonalScene& showChat(int first)
    {
        _personal_list_first_index_ = first;
        _personal_list_offset_y_ = 0;
        Director::instance().replaceScene(PersonalScene::scene());
        step();
        return *chat();
    }
    PersonalScene* chat() const
    {
        Scene* scene = Director::instance().runningScene();
        return dynamic_cast<PersonalScene*>(scene->childByTag(scene->tag()).get());
    }
    void step()
    {
        Director::instance().step(kFrame);
    }
    LmAvatar& mira() const { return *LmSenario::getInstance()->getAvatar("mira"); }
    HeadlessBackend& headless() const { return *m_headless; }
    VirtualClock& clock() { return m_clock; }

private:
    VirtualClock m_clock;
    std::string m_root;
    HeadlessBackend* m_headless = nullptr;
};

World& world()
{
    static World* shared = new World;
    return *shared;
}

void BM_ChatScrollAgainstSdlReplay(benchmark::State& state)
{
    World& w = world();
    PersonalScene& chat = w.showChat(0);
    TableView& table = *chat.table();
    const double calls = scrollAgainstReplay(state, table, w.headless(), kFrames, [&] { w.step(); });
    state.counters["rows"] = double(chat.cellParams().size());
    state.counters["frames"] = kFrames;
    state.counters["draw_calls_per_frame"] = calls;
}

// Loading older rows: from the window on the newest 20 to the newest 40.
void loadOlder(benchmark::State& state, bool coldText)
{
    World& w = world();
    const int count = int(w.mira().newsfeed.size());
    const int first = count - int(PersonalScene::kWindowSize);
    const int older = first - int(PersonalScene::kWindowSize);
    std::vector<double> layouts;
    interleave(
        state,
        [&] {
            PersonalScene& chat = w.showChat(older);
            if (coldText)
                TextLayout::instance().clearCaches();
            const std::string name = "Robin";
            double layout = seconds([&] {
                for (int i = older; i < first; ++i) {
                    auto param = LmPersonalCellParam::create(*w.mira().newsfeed[size_t(i)], i, name);
                    benchmark::DoNotOptimize(param.get());
                    auto cell = chat.cellAtIndex(*chat.table(), size_t(i - older));
                    benchmark::DoNotOptimize(cell.get());
                }
            });
            layouts.push_back(layout * 1000);
            // Whatever shows the rows draws a frame.
            return layout + seconds([&] { w.step(); });
        },
        [&] {
            PersonalScene& chat = w.showChat(first);
            chat.table()->setContentOffset(chat.table()->minContainerOffset() - Vec2(0, 120));
            w.step();
            if (coldText)
                TextLayout::instance().clearCaches();
            return seconds([&] {
                chat.reflash();
                w.step();
            });
        });
    std::sort(layouts.begin(), layouts.end());
    state.counters["rows_layout_only_ms"] = layouts[layouts.size() / 2];
    if (w.chat()->cellParams().size() != size_t(count - older))
        state.SkipWithError("the older rows were not loaded");
}

void BM_LoadOlderAgainstLayingOutTheRowsColdText(benchmark::State& state)
{
    loadOlder(state, true);
}

void BM_LoadOlderAgainstLayingOutTheRowsWarmText(benchmark::State& state)
{
    loadOlder(state, false);
}

BENCHMARK(BM_ChatScrollAgainstSdlReplay)->Iterations(8)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LoadOlderAgainstLayingOutTheRowsColdText)->Iterations(30)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LoadOlderAgainstLayingOutTheRowsWarmText)->Iterations(30)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
