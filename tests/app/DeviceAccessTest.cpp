/*
 * Checks that DeviceAccess turns native requests into the right platform calls and turns the
 * answers, or their absence, into values the game can use. Most tests register answers on the
 * recording bridge, run an operation and compare the full list of recorded calls, so an extra,
 * lost or reordered call fails as well as a wrong argument. Others leave methods unregistered,
 * make one throw, or steer the random source. State that the base fixture does not reset, such as
 * the search paths and the installed random source, is put back by the test that changes it.
 */
#include "app/DeviceAccess.h"

#include "app/BridgeFixture.h"
#include "app/SocialAccountManager.h"
#include "engine/LmSenario.h"
#include "platform/core/Random.h"
#include "platform/storage/LogCapture.h"

#include "BuildConfig.h"

#include <functional>
#include <stdexcept>

namespace qh {
namespace {

using test::callTexts;
using Strings = std::vector<std::string>;

class DeviceAccessTest : public test::BridgeTest { };

TEST_F(DeviceAccessTest, EachOperationCallsItsPlatformMethodWithItsArguments)
{
    registerAll();
    // tweet2() is given no credentials by its caller, so this pair has to turn up as the first two
    // arguments of tweetRequest2.
    SocialAccountManager::setTwitterCredentials("tok", "sec");
    const std::string store(build::kStorePageUrl);
    struct Case {
        const char* name;
        std::function<void()> operation;
        Strings calls;
    };
    const std::vector<Case> cases = {
        { "launchUrl", [] { DeviceAccess::launchUrl("https://a.example/x?y=1"); }, { R"(launchUrl("https://a.example/x?y=1"))" } },
        { "tweet2 appends the store page, credentials first", [] { DeviceAccess::tweet2("I solved it", "/tmp/shot.png"); },
            { R"(tweetRequest2("tok", "sec", "I solved it )" + store + R"(", "/tmp/shot.png"))" } },
        { "facebookPost3 passes the store page apart", [] { DeviceAccess::facebookPost3("I solved it", ""); },
            { R"(facebookPost3("I solved it", "", ")" + store + R"("))" } },
        { "logouts", [] { DeviceAccess::onFacebookLogout(); DeviceAccess::onTwitterLogout(); }, { "onFacebookLogout()", "onTwitterLogout()" } },
        { "dialogs", [] { DeviceAccess::showDialogOK("Saved", 7); DeviceAccess::showDialogYesNo("Reset?", -2); },
            { R"(showDialogOK("Saved", 7))", R"(showDialogYesNo("Reset?", -2))" } },
        { "showAd", [] { DeviceAccess::showAd(0); DeviceAccess::showAd(1); DeviceAccess::showAd(2); DeviceAccess::showAd(-1); },
            { "showInterstitial()", "showMoreApps()" } },
        { "page and event", [] { DeviceAccess::sendShowPage("/personal/Mara"); DeviceAccess::sendEvent("", "revisit", "1日", "", 1); },
            { R"(sendShowPage("/personal/Mara"))", R"(sendEvent("", "revisit", "1日", "", 1))" } },
        { "notification from a sender", [] { DeviceAccess::notification("mara", "Mara", 90, 3); },
            { R"(showLocalNotification("Mara has sent you a new Message!", 90, "mara", 3))" } },
        { "notification without a sender", [] { DeviceAccess::notification("mara", "", 0, 0); },
            { R"(showLocalNotification("You've got a message", 0, "mara", 0))" } },
        { "notification of a wall post", [] { DeviceAccess::notification("mara", "Mara", 5, 3, true); DeviceAccess::notification("mara", "", 5, 3, true); },
            { R"(showLocalNotification("Mara has a new post on the wall!", 5, "mara", 3))",
                R"(showLocalNotification("There is a new post on the wall", 5, "mara", 3))" } },
        { "mkdirs", [] { DeviceAccess::mkdirs("/data/banner"); }, { R"(mkdirs("/data/banner"))" } },
        { "reward video", [] { DeviceAccess::cacheRewardVideo(); DeviceAccess::showRewardVideo("TalkVideo"); DeviceAccess::playVungleVideo(); },
            { "cacheRewardVideo()", R"(showRewardVideo("TalkVideo"))", "playVungleVideo()" } },
        { "in-play", [] { DeviceAccess::showInPlay(12); DeviceAccess::clickInPlay(12); }, { "showInPlay(12)", "clickInPlay(12)" } },
        { "social buttons on a network", [] { DeviceAccess::onFacebookButton(); DeviceAccess::onTwitterButton(2); },
            { "checkConnect()", "facebookLogin()", "checkConnect()", "onTwitterButton()" } },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Drops the recorded calls but keeps the registered answers, which were set up once for
        // all cases.
        m_bridge.clear();
        c.operation();
        EXPECT_EQ(callTexts(m_bridge), c.calls);
    }
}

TEST_F(DeviceAccessTest, ResultsAreConverted)
{
    // The answer holds a three-byte UTF-8 character, so a conversion that handled the text byte by
    // byte or as plain ASCII would show up here.
    registerAll(std::string("text \xE3\x81\x82"), int32_t(1));
    EXPECT_EQ(DeviceAccess::getUUID(), "text \xE3\x81\x82");
    EXPECT_EQ(DeviceAccess::getGameVersion(), "text \xE3\x81\x82");
    // The value does not fit in 32 bits, so a narrowed result would differ.
    EXPECT_EQ(DeviceAccess::getUnixEpoch(), 1700000000123);
    EXPECT_EQ(DeviceAccess::trim(" x "), "text \xE3\x81\x82");
    EXPECT_EQ(DeviceAccess::convertWord("X"), "text \xE3\x81\x82");
    // The spaces in " x " must reach the platform untouched: with the method registered, the
    // trimming is left to it, and its answer is returned as it stands.
    EXPECT_EQ(callTexts(m_bridge), (Strings { "getUUID()", "getGameVersion()", "getUnixEpoch()", R"(trim(" x "))", R"(convertWord("X"))" }));
}

TEST_F(DeviceAccessTest, OnlyAnExactOneMeansYes)
{
    // 2 and -1 would pass a plain nonzero test, and 257 is 0x101, which would turn into 1 if the
    // answer were cut down to its low byte.
    for (int32_t answer : { 1, 0, 2, -1, 257 }) {
        SCOPED_TRACE(answer);
        registerAll(std::string(), answer);
        bool yes = answer == 1;
        EXPECT_EQ(DeviceAccess::hasRewardVideo("TalkVideo"), yes);
        EXPECT_EQ(DeviceAccess::hasVungleVideo(), yes);
        EXPECT_EQ(DeviceAccess::checkConnect(), yes);
    }
}

TEST_F(DeviceAccessTest, MissingMethodsGiveTheDefaultsAndCallNothing)
{
    // Gives the bridge class one entry that no operation below uses, so the lookups fail on the
    // method and not merely on an empty table.
    m_bridge.answer(DeviceAccess::kBridgeClass, "unrelated", "()V");
    EXPECT_EQ(DeviceAccess::getUUID(), "");
    EXPECT_EQ(DeviceAccess::getUnixEpoch(), 0);
    EXPECT_EQ(DeviceAccess::getGameVersion(), "");
    // Trimming and the word conversion fall back to a trim here: "" would make every typed
    // answer unsendable.
    EXPECT_EQ(DeviceAccess::trim(" \xE3\x80\x80" "a b\t\xC2\xA0"), "a b");
    EXPECT_EQ(DeviceAccess::convertWord(" a "), "a");
    // No method gives nullopt, which callers can tell apart from a platform that answered with an
    // empty path.
    EXPECT_EQ(DeviceAccess::downloadWritablePath(), std::nullopt);
    EXPECT_FALSE(DeviceAccess::hasRewardVideo("TalkVideo"));
    EXPECT_FALSE(DeviceAccess::hasVungleVideo());
    EXPECT_FALSE(DeviceAccess::hasAnyTalkVideo());
    EXPECT_FALSE(DeviceAccess::checkConnect());
    DeviceAccess::playAnyTalkVideo();
    DeviceAccess::onFacebookButton();
    DeviceAccess::onTwitterButton(1);
    DeviceAccess::tweet2("a", "");
    DeviceAccess::notification("a", "b", 1, 1);
    DeviceAccess::resetNotifications({});
    // Operations without a result must also pass quietly when their method is absent; reaching
    // this line shows that none of them threw.
    EXPECT_TRUE(m_bridge.calls().empty());
}

TEST_F(DeviceAccessTest, AThrowingPlatformMethodIsLoggedAndGivesTheDefault)
{
    m_bridge.onCall(DeviceAccess::kBridgeClass, "getUUID", "()Ljava/lang/String;",
        [](const std::vector<BridgeValue>&) -> BridgeValue { throw std::runtime_error("no identifier service"); });
    // The capture has to exist before the call, since the message is logged while getUUID() runs.
    test::LogCapture log;
    // The exception must be caught inside DeviceAccess; if it escaped, the test would fail here
    // instead of receiving the default.
    EXPECT_EQ(DeviceAccess::getUUID(), "");
    EXPECT_TRUE(log.anyContains("DeviceAccess: getUUID"));
    EXPECT_TRUE(log.anyContains("no identifier service"));
}

TEST_F(DeviceAccessTest, SocialButtonsWithoutNetworkOnlyAsk)
{
    // Every int method now answers 0, checkConnect() among them. The login methods are registered
    // too, so their absence from the recorded calls comes from the failed check and not from a
    // failed lookup.
    registerAll(std::string(), int32_t(0));
    DeviceAccess::onFacebookButton();
    DeviceAccess::onTwitterButton(1);
    EXPECT_EQ(callTexts(m_bridge), (Strings { "checkConnect()", "checkConnect()" }));
}

TEST_F(DeviceAccessTest, DownloadDirectoryIsCachedOnceNotEmpty)
{
    // The empty first answer must not be cached, so the second request asks again and gets
    // "/data/dl". That one is kept: "/other" would appear only if the platform were asked a third
    // time.
    std::vector<std::string> answers = { "", "/data/dl", "/other" };
    size_t asked = 0;
    m_bridge.onCall(DeviceAccess::kBridgeClass, "downloadWritablePath", "()Ljava/lang/String;",
        [&](const std::vector<BridgeValue>&) -> BridgeValue { return answers[asked++]; });
    EXPECT_EQ(DeviceAccess::downloadWritablePath(), std::optional<std::string>(""));
    EXPECT_EQ(DeviceAccess::downloadWritablePath(), std::optional<std::string>("/data/dl"));
    EXPECT_EQ(DeviceAccess::downloadWritablePath(), std::optional<std::string>("/data/dl"));
    // Three requests, two questions: the third request was served from the cache.
    EXPECT_EQ(asked, 2u);

    MethodTable::instance().unregisterAll(); // the cache outlives the platform method
    EXPECT_EQ(DeviceAccess::downloadWritablePath(), std::optional<std::string>("/data/dl"));
}

TEST_F(DeviceAccessTest, ResetNotificationsCancelsEachCharacterEvenWithoutTheGlobalCancel)
{
    registerAll();
    // The indices are deliberately unsorted and include 0, so the test shows that the given order
    // is kept and that 0 counts as a character like the others.
    DeviceAccess::resetNotifications({ 4, 0, 2 });
    EXPECT_EQ(callTexts(m_bridge), (Strings { "resetNotifications()", "resetNotification(4)", "resetNotification(0)", "resetNotification(2)" }));

    // Takes away just the global cancel. The cancels by character must not depend on it, or old
    // notifications would stay on a platform without that method.
    MethodTable::instance().unregisterMethod(DeviceAccess::kBridgeClass, "resetNotifications", "()V");
    m_bridge.clear();
    DeviceAccess::resetNotifications({ 4, 0, 2 });
    EXPECT_EQ(callTexts(m_bridge), (Strings { "resetNotification(4)", "resetNotification(0)", "resetNotification(2)" }));
}

TEST_F(DeviceAccessTest, TheEnginesCharacterIndicesAreInKeyOrder)
{
    test::TempDir resources;
    // The list order is bea, ash, cole, with indices 7, 101 and 300. The expected result therefore
    // differs from the order by name (101, 7, 300) and from the indices compared as text (101,
    // 300, 7).
    resources.write("scenariolist", R"(["bea", "ash", "cole"])");
    // The first entry spells out std::pair so that the element type of the braced list can be
    // deduced.
    for (auto [id, cidx] : { std::pair { "ash", 101 }, { "bea", 7 }, { "cole", 300 } })
        resources.write(std::string(id) + ".scro",
            R"({"profile": {"name": "N", "scenario": ")" + std::string(id) + R"(", "cidx": )" + std::to_string(cidx) + R"(}, "body": []})");
    // The base fixture does not reset the search paths, so they are saved here and restored at the
    // end for the tests that follow.
    std::vector<std::string> searchPaths = FileUtils::instance().searchPaths();
    FileUtils::instance().setSearchPaths({ resources.path() + "/" });
    registerAll();

    // The first getInstance() builds the engine from the files found on the search path, so the
    // temporary directory must already be in place.
    DeviceAccess::resetNotifications(LmSenario::getInstance()->characterIndices());
    Strings resets;
    for (const auto& call : m_bridge.calls()) {
        // Keeps the reset calls and leaves out whatever else the bridge recorded. The prefix
        // matches both the global cancel and the ones by character.
        if (call.name.starts_with("resetNotification"))
            resets.push_back(test::callText(call));
    }
    EXPECT_EQ(resets, (Strings { "resetNotifications()", "resetNotification(7)", "resetNotification(101)", "resetNotification(300)" }));

    // The instance was built from the temporary story, so it goes before the search paths change
    // back; a later getInstance() then loads afresh.
    LmSenario::deleteInstance();
    FileUtils::instance().setSearchPaths(searchPaths);
}

TEST_F(DeviceAccessTest, TalkVideoChoice)
{
    struct Case {
        const char* name;
        int32_t reward;
        int32_t vungle;
        uint32_t draw;
        bool hasAny;
        Strings played;
    };
    // The draw matters only when both providers have a video: an even one picks the reward video,
    // an odd one the other. 0xFFFFFFFF guards the parity test: read as a signed number it is -1,
    // whose remainder by 2 is -1 and not 1.
    const std::vector<Case> cases = {
        { "neither", 0, 0, 0, false, {} },
        { "only vungle", 0, 1, 0, true, { "playVungleVideo()" } },
        { "only reward", 1, 0, 7, true, { R"(showRewardVideo("TalkVideo"))" } },
        { "both, even draw", 1, 1, 4, true, { R"(showRewardVideo("TalkVideo"))" } },
        { "both, odd draw", 1, 1, 0xFFFFFFFF, true, { "playVungleVideo()" } },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        registerAll();
        // These two answers replace the ones from registerAll(), so they have to come after it.
        m_bridge.answer(DeviceAccess::kBridgeClass, "hasRewardVideo", "(Ljava/lang/String;)I", c.reward);
        m_bridge.answer(DeviceAccess::kBridgeClass, "hasVungleVideo", "()I", c.vungle);
        SequenceRandom random({ c.draw });
        Random::install(&random);

        m_bridge.clear();
        EXPECT_EQ(DeviceAccess::hasAnyTalkVideo(), c.hasAny);
        EXPECT_EQ(callTexts(m_bridge), (Strings { R"(hasRewardVideo("TalkVideo"))", "hasVungleVideo()" })); // both asked

        m_bridge.clear();
        DeviceAccess::playAnyTalkVideo();
        // Playing asks both providers again and then starts at most one video; with neither
        // available, the two questions are all that is recorded.
        Strings expected { R"(hasRewardVideo("TalkVideo"))", "hasVungleVideo()" };
        expected.insert(expected.end(), c.played.begin(), c.played.end());
        EXPECT_EQ(callTexts(m_bridge), expected);
        // The installed source is a local of this loop pass, so it is removed before it is
        // destroyed. The checks above are EXPECTs, which let the pass run on to this line.
        Random::install(nullptr);
    }
}

} // namespace
} // namespace qh
