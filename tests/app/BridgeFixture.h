/*
 * Lets tests run the native side against a recorded platform. registerAll() walks the table from
 * bridgeMethods() and gives every entry a canned answer on the recording bridge; the test then
 * runs its operation and compares callTexts() with the calls it expects, in order. The method
 * table, the DeviceAccess cache and the stores are shared by the whole process, so SetUp() empties
 * or redirects them before the test body and TearDown() takes the registrations away again.
 */
#pragma once

#include "app/DeviceAccess.h"
#include "engine/LmSenario.h"
#include "platform/bridge/RecordingBridge.h"
#include "platform/storage/CredentialStore.h"
#include "platform/storage/FileUtils.h"
#include "platform/storage/SettingsStore.h"
#include "platform/storage/TempDir.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace qh::test {

// Every platform method the native side may call, with its descriptor.
struct PlatformMethod {
    const char* name;
    const char* signature;
};

inline const std::vector<PlatformMethod>& bridgeMethods()
{
    static const std::vector<PlatformMethod> methods = {
        { "getUUID", "()Ljava/lang/String;" },
        { "getUnixEpoch", "()J" },
        { "getGameVersion", "()Ljava/lang/String;" },
        { "launchUrl", "(Ljava/lang/String;)V" },
        { "tweetRequest2", "(Ljava/lang/String;Ljava/lang/String;Ljava/lang/String;Ljava/lang/String;)V" },
        { "facebookPost3", "(Ljava/lang/String;Ljava/lang/String;Ljava/lang/String;)V" },
        { "onFacebookLogout", "()V" },
        { "onTwitterLogout", "()V" },
        { "showDialogOK", "(Ljava/lang/String;I)V" },
        { "showDialogYesNo", "(Ljava/lang/String;I)V" },
        { "showInterstitial", "()V" },
        { "showMoreApps", "()V" },
        { "trim", "(Ljava/lang/String;)Ljava/lang/String;" },
        { "sendShowPage", "(Ljava/lang/String;)V" },
        { "sendEvent", "(Ljava/lang/String;Ljava/lang/String;Ljava/lang/String;Ljava/lang/String;I)V" },
        { "resetNotifications", "()V" },
        { "resetNotification", "(I)V" },
        { "showLocalNotification", "(Ljava/lang/String;ILjava/lang/String;I)V" },
        { "downloadWritablePath", "()Ljava/lang/String;" },
        { "mkdirs", "(Ljava/lang/String;)V" },
        { "hasRewardVideo", "(Ljava/lang/String;)I" },
        { "cacheRewardVideo", "()V" },
        { "showRewardVideo", "(Ljava/lang/String;)V" },
        { "hasVungleVideo", "()I" },
        { "playVungleVideo", "()V" },
        { "showInPlay", "(I)V" },
        { "clickInPlay", "(I)V" },
        { "convertWord", "(Ljava/lang/String;)Ljava/lang/String;" },
        { "checkConnect", "()I" },
        { "facebookLogin", "()V" },
        { "onTwitterButton", "()V" },
    };
    return methods;
}

// One call as "name(arg, arg)".
inline std::string callText(const RecordingBridge::Call& call)
{
    std::string text = call.name + "(";
    // No comma goes before the first argument, so an empty list gives showMoreApps() and two
    // arguments give showDialogOK("Saved", 7), with strings quoted and numbers bare.
    for (size_t i = 0; i < call.args.size(); ++i)
        text += (i ? ", " : "") + RecordingBridge::valueText(call.args[i]);
    return text + ")";
}

inline std::vector<std::string> callTexts(const RecordingBridge& bridge)
{
    std::vector<std::string> texts;
    for (const auto& call : bridge.calls())
        texts.push_back(callText(call));
    return texts;
}

// A clean bridge, settings store, credential store and writable directory for each test.
class BridgeTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        MethodTable::instance().unregisterAll();
        // The cached download directory outlives the method that supplied it, so unregistering
        // alone would let one test's answer reach the next.
        DeviceAccess::resetCacheForTesting();
        FileUtils::instance().setWritablePath(m_dir.path() + "/");
        SettingsStore::instance().setFilePath(m_dir.file("settings.json"));
        CredentialStore::instance().setDirectory(m_dir.path() + "/");
    }
    void TearDown() override
    {
        LmSenario::deleteInstance(); // resetNotifications builds it
        MethodTable::instance().unregisterAll();
    }
    // Registers every bridge method answering "nothing" (void) or the given defaults.
    void registerAll(BridgeValue stringAnswer = std::string("answer"), BridgeValue intAnswer = int32_t(1))
    {
        for (const PlatformMethod& m : bridgeMethods()) {
            std::string_view sig(m.signature);
            BridgeValue value;
            // The closing parenthesis in the suffix ties the match to the return type: "(I)V"
            // takes an int yet keeps the empty value, while "(Ljava/lang/String;)I" gets
            // intAnswer.
            if (sig.ends_with(")Ljava/lang/String;"))
                value = stringAnswer;
            else if (sig.ends_with(")I"))
                value = intAnswer;
            else if (sig.ends_with(")J"))
                value = int64_t(1700000000123);
            // A failed assertion leaves this helper, not the calling test, so the methods after
            // the failing one stay unregistered. Calling registerAll() again replaces the earlier
            // answers.
            ASSERT_TRUE(m_bridge.answer(DeviceAccess::kBridgeClass, m.name, m.signature, value)) << m.name;
        }
    }

    TempDir m_dir;
    // TearDown() runs before the members are destroyed, so the method table is emptied while the
    // bridge behind its entries still exists.
    RecordingBridge m_bridge;
};

} // namespace qh::test
