// The explorer's snapshots of the engine: a story put back from one is the story as it was,
// also when the snapshot shares entries with the one it was taken after.

#include "analytics/KPIManager.h"
#include "engine/LmSenario.h"
#include "main/story/ExploreAction.h"
#include "main/story/ArmedEntries.h"
#include "main/story/PlayerBridge.h"
#include "main/story/StateDump.h"
#include "main/story/StateKey.h"
#include "main/story/StoryEnvironment.h"
#include "main/story/StorySnapshot.h"
#include "platform/core/Clock.h"

#include <gtest/gtest.h>

#include <regex>
#include <string>

namespace qh::test {
namespace {

using story::ExploreAction;
using story::StorySnapshot;

class StorySnapshots : public ::testing::Test {
protected:
    void SetUp() override
    {
        KPIManager::sharedInstance().setRecording(KPIManager::Recording::Off);
        m_engine = LmSenario::getInstance();
        m_engine->initNewsFeedSetting();
        _savedataProfile_->setString("player_name", "Robin");
        m_engine->addFriend("Tutorial");
    }
    void TearDown() override
    {
        LmSenario::deleteInstance();
        resetStoryState();
        KPIManager::sharedInstance().setRecording(KPIManager::Recording::On);
    }

    // One step of a player who always takes the first reply offered, else waits for what comes.
    void step()
    {
        auto open = ExploreAction::open(*m_engine, "Robin");
        if (!open.empty() && !open.front().replies.empty()) {
            open.front().replies.front().perform(*m_engine, m_clock);
            return;
        }
        auto due = story::ArmedEntries(*m_engine).nextDue();
        ASSERT_TRUE(due) << "the story stopped";
        ExploreAction wait;
        wait.until = std::max(*due, m_clock.now() + 1);
        wait.perform(*m_engine, m_clock);
    }
    // The whole state as the player's dump shows it, without the measured heights (a copied
    // entry is measured again when it is next read).
    std::string state() const { return std::regex_replace(story::dumpState(*m_engine), std::regex("\"height\":[0-9.e+-]+"), ""); }

    story::StoryEnvironment m_environment { std::string(QH_SOURCE_DIR) + "/content", "" };
    story::PlayerBridge m_bridge { story::PlayerBridge::Platform::StoryOnly };
    VirtualClock m_clock { 1718452800 };
    ScopedClock m_installed { m_clock };
    LmSenario* m_engine = nullptr;
};

TEST_F(StorySnapshots, RestoringPutsTheStoryBackExactlyAndKeyedAlike)
{
    // Stop where a wall post and a chat wait for replies, which change entries in place.
    for (int i = 0; i < 20; ++i)
        step();
    auto openPost = [&] {
        auto open = ExploreAction::open(*m_engine, "Robin");
        return !open.empty() && open.front().name.find(':') != std::string::npos;
    };
    while (!openPost())
        step();
    const std::string before = state();
    StorySnapshot first = StorySnapshot::capture(*m_engine, m_clock.now());
    story::StateKey keys;
    const auto key = keys.of(*m_engine, m_clock.now());

    // Play on from the snapshot, take a second one that shares entries with it, play on again.
    first.restore(*m_engine);
    for (int i = 0; i < 15; ++i)
        step();
    const std::string middle = state();
    const int32_t middleTime = m_clock.now();
    StorySnapshot second = StorySnapshot::capture(*m_engine, middleTime, &first);
    for (int i = 0; i < 20; ++i)
        step();
    ASSERT_NE(state(), middle) << "the story went on";

    second.restore(*m_engine);
    m_clock.set(second.now());
    EXPECT_EQ(state(), middle);
    EXPECT_NE(keys.of(*m_engine, m_clock.now()), key);

    first.restore(*m_engine);
    m_clock.set(first.now());
    EXPECT_EQ(state(), before);
    EXPECT_EQ(keys.of(*m_engine, m_clock.now()), key);
}

} // namespace
} // namespace qh::test
