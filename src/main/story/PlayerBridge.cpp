/*
 * Decides what the engine's calls to the platform's bridge class get back when a story is played
 * without a device, and turns the recorded calls into JSON. The constructor registers fixed
 * answers from a table when the platform is recorded, and two computed ones in either mode. Calls
 * then pile up in m_bridge until takeCallsText or forget clears it, so a report covers just the
 * time since the last clearing.
 */
#include "PlayerBridge.h"

#include "BuildConfig.h"
#include "JsonText.h"
#include "app/DeviceAccess.h"
#include "host/WordNormalizer.h"

#include <cstdint>

namespace qh::story {

namespace {

constexpr const char* kNothing = "()V";
constexpr const char* kText = "()Ljava/lang/String;";
constexpr const char* kOneText = "(Ljava/lang/String;)V";
constexpr const char* kOneInt = "(I)V";
constexpr const char* kTextInt = "(Ljava/lang/String;I)V";
constexpr const char* kYesNo = "()I";

// One row of the table below. An answer of {} is a default-built BridgeValue, used for the methods
// that return V.
struct Method {
    const char* name;
    const char* signature;
    BridgeValue answer;
};

} // namespace

PlayerBridge::PlayerBridge(Platform platform)
{
    const char* bridgeClass = DeviceAccess::kBridgeClass;
    const Method methods[] = {
        { "getUUID", kText, std::string() },
        { "getUnixEpoch", "()J", int64_t { 0 } },
        { "launchUrl", kOneText, {} },
        { "tweetRequest2", "(Ljava/lang/String;Ljava/lang/String;Ljava/lang/String;Ljava/lang/String;)V", {} },
        { "facebookPost3", "(Ljava/lang/String;Ljava/lang/String;Ljava/lang/String;)V", {} },
        { "onFacebookLogout", kNothing, {} },
        { "onTwitterLogout", kNothing, {} },
        { "showDialogOK", kTextInt, {} },
        { "showDialogYesNo", kTextInt, {} },
        { "showInterstitial", kNothing, {} },
        { "showMoreApps", kNothing, {} },
        { "sendShowPage", kOneText, {} },
        { "sendEvent", "(Ljava/lang/String;Ljava/lang/String;Ljava/lang/String;Ljava/lang/String;I)V", {} },
        { "resetNotifications", kNothing, {} },
        { "resetNotification", kOneInt, {} },
        { "showLocalNotification", "(Ljava/lang/String;ILjava/lang/String;I)V", {} },
        { "downloadWritablePath", kText, std::string() },
        { "mkdirs", kOneText, {} },
        { "hasRewardVideo", "(Ljava/lang/String;)I", int32_t { 0 } },
        { "cacheRewardVideo", kNothing, {} },
        { "showRewardVideo", kOneText, {} },
        { "hasVungleVideo", kYesNo, int32_t { 0 } },
        { "playVungleVideo", kNothing, {} },
        { "showInPlay", kOneInt, {} },
        { "clickInPlay", kOneInt, {} },
        { "checkConnect", kYesNo, int32_t { 0 } },
        { "facebookLogin", kNothing, {} },
        { "onTwitterButton", kNothing, {} },
    };
    if (platform == Platform::Recorded) {
        for (const auto& method : methods)
            m_bridge.answer(bridgeClass, method.name, method.signature, method.answer);
        m_bridge.answer(bridgeClass, "getGameVersion", kText, std::string(build::kGameVersion));
    }
    // A missing or non-text argument counts as empty text. The empty check comes first because
    // front() on an empty vector is undefined.
    m_bridge.onCall(bridgeClass, "convertWord", "(Ljava/lang/String;)Ljava/lang/String;", [](const std::vector<BridgeValue>& args) -> BridgeValue {
        const auto* text = args.empty() ? nullptr : std::get_if<std::string>(&args.front());
        return normalizeWord(text ? *text : std::string());
    });
    m_bridge.onCall(bridgeClass, "trim", "(Ljava/lang/String;)Ljava/lang/String;", [](const std::vector<BridgeValue>& args) -> BridgeValue {
        const auto* text = args.empty() ? nullptr : std::get_if<std::string>(&args.front());
        return text ? trim(*text) : std::string();
    });
}

std::string PlayerBridge::trim(std::string_view text)
{
    // The casts keep UTF-8 text whole: where char is signed, bytes from 0x80 up are negative and
    // would pass as blanks. For "\t hi \n" start stops at 2 and end at 4, leaving "hi"; text of
    // blanks alone ends with start == end and gives "".
    size_t start = 0, end = text.size();
    while (start < end && static_cast<unsigned char>(text[start]) <= ' ')
        ++start;
    while (end > start && static_cast<unsigned char>(text[end - 1]) <= ' ')
        --end;
    return std::string(text.substr(start, end - start));
}

std::string PlayerBridge::takeCallsText()
{
    JsonText json;
    json.raw("[");
    bool first = true;
    for (const auto& call : m_bridge.calls()) {
        if (!first)
            json.raw(",");
        first = false;
        json.raw("{").key("method").string(call.name).raw(",").key("args").raw("[");
        for (size_t i = 0; i < call.args.size(); ++i) {
            if (i)
                json.raw(",");
            const BridgeValue& value = call.args[i];
            // Byte arrays are reduced to their size, and a value of no listed type becomes null,
            // so each argument keeps its position in args.
            if (const auto* text = std::get_if<std::string>(&value))
                json.string(*text);
            else if (const auto* number = std::get_if<int32_t>(&value))
                json.number(static_cast<long long>(*number));
            else if (const auto* wide = std::get_if<int64_t>(&value))
                json.number(static_cast<long long>(*wide));
            else if (const auto* bytes = std::get_if<std::vector<uint8_t>>(&value))
                json.raw("{").key("bytes").number(static_cast<long long>(bytes->size())).raw("}");
            else
                json.raw("null");
        }
        json.raw("]}");
    }
    json.raw("]");
    // Cleared only after the loop has read the calls; a second request straight afterwards yields
    // an empty array.
    m_bridge.clear();
    return json.text();
}

} // namespace qh::story
