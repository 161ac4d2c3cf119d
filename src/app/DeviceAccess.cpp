/*
 * Turns typed C++ requests into calls on static methods of one platform class. A request packs its
 * arguments as bridge values, names the method together with a descriptor of its types, and goes
 * through BridgeCall; when that brings back nothing, the default is chosen here. What the player
 * does in a dialog or login is not returned by these calls but arrives later through the native
 * entry points. The one piece of shared state is the cached download directory, which has no lock.
 */
#include "app/DeviceAccess.h"

#include "app/BridgeCall.h"
#include "app/SocialAccountManager.h"
#include "platform/core/Random.h"

#include "BuildConfig.h"
#include "foundation/UiText.h"

#include <utility>
#include <vector>

namespace qh {

namespace {

constexpr const char* kStringResult = "()Ljava/lang/String;";
constexpr const char* kNoArgs = "()V";
constexpr const char* kOneString = "(Ljava/lang/String;)V";
constexpr const char* kOneInt = "(I)V";
constexpr const char* kStringInt = "(Ljava/lang/String;I)V";
constexpr const char* kIntResult = "()I";

// Main thread only, like every outbound operation.
std::string s_downloadDirectory;

bool call(const char* name, const char* signature, std::vector<BridgeValue> args = {})
{
    return BridgeCall::callVoid(DeviceAccess::kBridgeClass, name, signature, std::move(args));
}

// Folds "no answer" and "empty answer" into one empty string. Operations that must tell them
// apart, such as trim and downloadWritablePath, call BridgeCall directly.
std::string callString(const char* name, const char* signature, std::vector<BridgeValue> args = {})
{
    return BridgeCall::callString(DeviceAccess::kBridgeClass, name, signature, std::move(args)).value_or(std::string());
}

// Only an exact 1 means yes: booleans never cross the bridge.
bool callYes(const char* name, const char* signature, std::vector<BridgeValue> args = {})
{
    return BridgeCall::callInt(DeviceAccess::kBridgeClass, name, signature, std::move(args)).value_or(0) == 1;
}

std::string text(std::string_view value)
{
    return std::string(value);
}

// The length of the white space or control character that starts (or, backwards, ends) text.
size_t spaceAt(std::string_view text, bool atEnd)
{
    static constexpr std::string_view kWideSpaces[] = { "\xC2\xA0", "\xE3\x80\x80" }; // no-break, ideographic
    if (text.empty())
        return 0;
    // The cast matters where char is signed: 0xE3, the first byte of the ideographic space, would
    // be negative, pass the <= 0x20 test and be cut off as a single byte, as would any other
    // non-ASCII character.
    unsigned char c = static_cast<unsigned char>(atEnd ? text.back() : text.front());
    if (c <= 0x20 || c == 0x7F)
        return 1;
    for (std::string_view wide : kWideSpaces) {
        if (atEnd ? text.ends_with(wide) : text.starts_with(wide))
            return wide.size();
    }
    return 0;
}

std::string localTrim(std::string_view value)
{
    // Each pass removes one whole character, so an ideographic space, a blank, "ok" and a newline
    // lose 3, 1 and then 1 bytes and leave "ok". Text of nothing but spaces shrinks to empty,
    // where spaceAt gives 0 and both loops stop.
    while (size_t n = spaceAt(value, false))
        value.remove_prefix(n);
    while (size_t n = spaceAt(value, true))
        value.remove_suffix(n);
    return std::string(value);
}

} // namespace

std::string_view DeviceAccess::storePageUrl()
{
    return build::kStorePageUrl;
}

std::string DeviceAccess::getUUID()
{
    return callString("getUUID", kStringResult);
}

int64_t DeviceAccess::getUnixEpoch()
{
    return BridgeCall::callLong(kBridgeClass, "getUnixEpoch", "()J").value_or(0);
}

std::string DeviceAccess::getGameVersion()
{
    return callString("getGameVersion", kStringResult);
}

void DeviceAccess::launchUrl(std::string_view url)
{
    call("launchUrl", kOneString, { text(url) });
}

void DeviceAccess::tweet2(std::string_view message, std::string_view image)
{
    std::string extended = text(message) + " " + text(storePageUrl());
    // The values must follow the descriptor's order: token, secret, message, image. With no
    // Twitter account stored, the first two come from the credential store without a check here.
    call("tweetRequest2", "(Ljava/lang/String;Ljava/lang/String;Ljava/lang/String;Ljava/lang/String;)V",
        { SocialAccountManager::getTwitterToken(), SocialAccountManager::getTwitterSecret(), std::move(extended), text(image) });
}

void DeviceAccess::facebookPost3(std::string_view message, std::string_view image)
{
    call("facebookPost3", "(Ljava/lang/String;Ljava/lang/String;Ljava/lang/String;)V",
        { text(message), text(image), text(storePageUrl()) });
}

void DeviceAccess::onFacebookLogout()
{
    call("onFacebookLogout", kNoArgs);
}

void DeviceAccess::onTwitterLogout()
{
    call("onTwitterLogout", kNoArgs);
}

void DeviceAccess::showDialogOK(std::string_view message, int tag)
{
    // The tag is handed back with the pressed button through ndkSelectDialog, which is how a
    // screen tells its dialogs apart.
    call("showDialogOK", kStringInt, { text(message), int32_t(tag) });
}

void DeviceAccess::showDialogYesNo(std::string_view message, int tag)
{
    call("showDialogYesNo", kStringInt, { text(message), int32_t(tag) });
}

void DeviceAccess::showAd(int kind)
{
    if (kind == 0)
        call("showInterstitial", kNoArgs);
    else if (kind == 1)
        call("showMoreApps", kNoArgs);
}

std::string DeviceAccess::trim(std::string_view value)
{
    // A missing method would answer "", and no typed answer could ever be sent.
    return BridgeCall::callString(kBridgeClass, "trim", "(Ljava/lang/String;)Ljava/lang/String;", { text(value) })
        .value_or(localTrim(value));
}

void DeviceAccess::sendShowPage(std::string_view page)
{
    call("sendShowPage", kOneString, { text(page) });
}

void DeviceAccess::sendEvent(std::string_view page, std::string_view category, std::string_view action, std::string_view label, int value)
{
    call("sendEvent", "(Ljava/lang/String;Ljava/lang/String;Ljava/lang/String;Ljava/lang/String;I)V",
        { text(page), text(category), text(action), text(label), int32_t(value) });
}

void DeviceAccess::resetNotifications(const std::vector<int>& characterIndices)
{
    call("resetNotifications", kNoArgs);
    // Runs even when the call above is missing: each character's notification is cancelled on its own.
    for (int index : characterIndices)
        call("resetNotification", kOneInt, { int32_t(index) });
}

std::string DeviceAccess::notificationText(std::string_view sender, bool wallPost)
{
    // The English texts are the lookup keys for uiText, so rewording one also loses its
    // translation. The variants that follow a sender start with their own space: "Ann" gives "Ann
    // has a new post on the wall!" for a post.
    if (wallPost)
        return sender.empty() ? uiText(kPostNoticeNoSender) : text(sender) + uiText(kPostNotice);
    if (sender.empty())
        return uiText("You've got a message");
    return text(sender) + uiText(" has sent you a new Message!");
}

void DeviceAccess::notification(std::string_view scenario, std::string_view sender, int delay, int index, bool wallPost)
{
    // The platform order differs from the C++ parameters: finished text, delay, scenario, index,
    // matching String, int, String, int in the descriptor.
    call("showLocalNotification", "(Ljava/lang/String;ILjava/lang/String;I)V",
        { notificationText(sender, wallPost), int32_t(delay), text(scenario), int32_t(index) });
}

std::optional<std::string> DeviceAccess::downloadWritablePath()
{
    if (!s_downloadDirectory.empty())
        return s_downloadDirectory;
    // A missing method gives nullopt, while an empty answer is passed on as an empty string.
    // Storing an empty answer leaves the cache looking unset, so the next call asks the platform
    // again.
    std::optional<std::string> answer = BridgeCall::callString(kBridgeClass, "downloadWritablePath", kStringResult);
    if (!answer)
        return std::nullopt;
    s_downloadDirectory = *answer;
    return answer;
}

void DeviceAccess::mkdirs(std::string_view path)
{
    call("mkdirs", kOneString, { text(path) });
}

bool DeviceAccess::hasRewardVideo(std::string_view placement)
{
    return callYes("hasRewardVideo", "(Ljava/lang/String;)I", { text(placement) });
}

void DeviceAccess::cacheRewardVideo()
{
    call("cacheRewardVideo", kNoArgs);
}

void DeviceAccess::showRewardVideo(std::string_view placement)
{
    call("showRewardVideo", kOneString, { text(placement) });
}

bool DeviceAccess::hasVungleVideo()
{
    return callYes("hasVungleVideo", kIntResult);
}

void DeviceAccess::playVungleVideo()
{
    call("playVungleVideo", kNoArgs);
}

bool DeviceAccess::hasAnyTalkVideo()
{
    // Both providers are asked, so the platform sees the same questions whatever the answers.
    bool reward = hasRewardVideo(kTalkVideoPlacement);
    bool vungle = hasVungleVideo();
    return reward || vungle;
}

void DeviceAccess::playAnyTalkVideo()
{
    enum class Provider { RewardVideo, Vungle };
    std::vector<Provider> available;
    // Availability is asked afresh, as it may have changed since hasAnyTalkVideo was called.
    if (hasRewardVideo(kTalkVideoPlacement))
        available.push_back(Provider::RewardVideo);
    if (hasVungleVideo())
        available.push_back(Provider::Vungle);
    if (available.empty())
        return;
    // The early return above keeps the divisor from being zero. With both providers ready an even
    // draw picks index 0, the reward video, and an odd one Vungle; with one ready the remainder is
    // 0 whatever was drawn.
    Provider chosen = available[Random::current().next() % available.size()];
    if (chosen == Provider::RewardVideo)
        showRewardVideo(kTalkVideoPlacement);
    else
        playVungleVideo();
}

void DeviceAccess::showInPlay(int id)
{
    call("showInPlay", kOneInt, { int32_t(id) });
}

void DeviceAccess::clickInPlay(int id)
{
    call("clickInPlay", kOneInt, { int32_t(id) });
}

std::string DeviceAccess::convertWord(std::string_view value)
{
    // value_or replaces only an absent result, so an empty answer from the platform is kept. The
    // local trim is computed on each call, even when its result is not used.
    return BridgeCall::callString(kBridgeClass, "convertWord", "(Ljava/lang/String;)Ljava/lang/String;", { text(value) })
        .value_or(localTrim(value));
}

bool DeviceAccess::checkConnect()
{
    return callYes("checkConnect", kIntResult);
}

bool DeviceAccess::onFacebookButton()
{
    // The && stops at a failed connection check, so no login is started offline. The second half
    // is true once the login method was called, not once the player has logged in.
    return checkConnect() && call("facebookLogin", kNoArgs);
}

bool DeviceAccess::onTwitterButton(int /*account*/)
{
    // The platform layer keeps its own account choice; the number stays on this side.
    return checkConnect() && call("onTwitterButton", kNoArgs);
}

void DeviceAccess::resetCacheForTesting()
{
    s_downloadDirectory.clear();
}

} // namespace qh
