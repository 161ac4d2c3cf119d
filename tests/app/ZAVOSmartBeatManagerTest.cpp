/*
 * Checks that a start request reaches the platform bridge only when the stored sampling number
 * divides evenly by the caller's divisor. Each case prepares the setting, installs a scripted
 * random source, makes the call, then compares the recorded bridge calls and the stored number.
 * Settings live in a singleton, so the key is removed before every case.
 */
#include "app/ZAVOSmartBeatManager.h"

#include "app/BridgeFixture.h"
#include "platform/core/Random.h"

#include <optional>

namespace qh {
namespace {

using test::callTexts;
using Strings = std::vector<std::string>;

class ZAVOSmartBeatManagerTest : public test::BridgeTest {
protected:
    void SetUp() override
    {
        BridgeTest::SetUp();
        m_bridge.answer(ZAVOSmartBeatManager::kPlatformClass, "initSmartBeat", "(Ljava/lang/String;)V");
    }
    void TearDown() override
    {
        // The installed source is a local of the test body and is gone by now, so the pointer must
        // be dropped before anything else draws.
        Random::install(nullptr);
        BridgeTest::TearDown();
    }
    static std::string stored() { return SettingsStore::instance().getStringForKey(ZAVOSmartBeatManager::kRandomKey, "absent"); }
};

TEST_F(ZAVOSmartBeatManagerTest, SamplesByTheNumberDrawnOnce)
{
    struct Case {
        const char* name;
        std::optional<int> storedNumber;
        uint32_t draw;
        int divisor;
        bool starts;
        std::string storedAfter;
    };
    // A stored 0 counts as not drawn yet, so the last case replaces it. 0xFFFFFFFA read as signed
    // is -6: -6 % 3 is 0 and starts, while the unsigned value would leave 1.
    const std::vector<Case> cases = {
        { "6 by 3", 6, 9, 3, true, "6" },
        { "6 by 4", 6, 8, 4, false, "6" },
        { "divisor 0 reads and draws nothing", std::nullopt, 9, 0, false, "absent" },
        { "negative divisor", 0, 9, -3, false, "0" },
        { "divisor 1 samples everyone", 7, 9, 1, true, "7" },
        { "first draw stored as signed", std::nullopt, 0xFFFFFFFA, 3, true, "-6" },
        { "first draw, signed remainder not zero", 0, 0xFFFFFFFA, 4, false, "-6" },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SettingsStore::instance().removeKey(ZAVOSmartBeatManager::kRandomKey);
        if (c.storedNumber)
            SettingsStore::instance().setIntegerForKey(ZAVOSmartBeatManager::kRandomKey, *c.storedNumber);
        SequenceRandom random({ c.draw });
        Random::install(&random);
        m_bridge.clear();

        ZAVOSmartBeatManager::getInstance().startSmartBeat("app-key", c.divisor);

        EXPECT_EQ(callTexts(m_bridge), c.starts ? Strings { R"(initSmartBeat("app-key"))" } : Strings {});
        EXPECT_EQ(stored(), c.storedAfter);
    }
}

TEST_F(ZAVOSmartBeatManagerTest, TheDrawSurvivesARestart)
{
    // The second number exposes a redraw: 12 % 4 is 0 and starts both times, but 13 % 4 is 1 and
    // would leave the count at one.
    SequenceRandom random({ 12, 13 });
    Random::install(&random);
    ZAVOSmartBeatManager::getInstance().startSmartBeat("k", 4);
    SettingsStore::instance().reload();
    ZAVOSmartBeatManager::getInstance().startSmartBeat("k", 4);
    EXPECT_EQ(stored(), "12");
    EXPECT_EQ(m_bridge.countOf("initSmartBeat"), 2u);
}

} // namespace
} // namespace qh
