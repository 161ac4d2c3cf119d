/*
 * Receives the platform's answers and passes each to the screen on display or to an installed
 * handler. Dialog, reward and login answers look up a hook interface at the moment they arrive, so
 * they reach whichever screen is showing then. Notifications and in-play data go to handlers that
 * must be installed beforehand; without one they are dropped. Text arrives as C strings and is
 * copied before it is handed on.
 */
#include "app/NativeEntryPoints.h"

#include "app/ScreenHooks.h"
#include "platform/core/Log.h"

#include <algorithm>
#include <utility>

namespace qh {

namespace {

NativeEntryPoints::NotificationHandler s_notificationHandler;
NativeEntryPoints::InPlayHandler s_inPlayHandler;

// Null becomes empty text, because building a std::string from a null pointer is undefined.
std::string text(const char* value)
{
    return value ? std::string(value) : std::string();
}

// The four notification entry points all end here, so the handler cannot tell which one was
// called.
void notificationArrived(const char* scenario)
{
    if (s_notificationHandler)
        s_notificationHandler(text(scenario));
}

} // namespace

void NativeEntryPoints::setNotificationHandler(NotificationHandler handler)
{
    s_notificationHandler = std::move(handler);
}

void NativeEntryPoints::setInPlayHandler(InPlayHandler handler)
{
    s_inPlayHandler = std::move(handler);
}

// For "zavo/vynapp/lumora" and "ndkSelectDialog" the result is
// Java_zavo_vynapp_lumora_ndkSelectDialog. Escaping keeps paths distinct: "a_b/c" gives a_1b_c,
// while "a/b/c" gives a_b_c.
std::string NativeEntryPoints::exportedName(std::string_view classPath, std::string_view method)
{
    std::string name = "Java_";
    for (char c : classPath) {
        if (c == '/')
            name += '_';
        else if (c == '_')
            name += "_1";
        else
            name += c;
    }
    name += '_';
    name += method;
    return name;
}

} // namespace qh

using namespace qh;

extern "C" {

void Java_zavo_vynapp_lumora_ndkSelectDialog(int32_t tag, int32_t button)
{
    // At most one of the two is on display.
    if (auto* story = screenOnDisplayAs<StoryScreenHooks>())
        story->onAlertSelected(tag, button);
    else if (auto* login = screenOnDisplayAs<LoginScreenHooks>())
        login->onAlertSelected(tag, button);
}

void Java_zavo_vynapp_lumora_ndkRewardComplete()
{
    if (auto* story = screenOnDisplayAs<StoryScreenHooks>())
        story->onRewardComplete();
}

void Java_zavo_vynapp_lumora_ndkNotificationLaunch(const char* scenario)
{
    notificationArrived(scenario);
}

void Java_zavo_vynapp_lumora_ndkNotificationLaunchNoWait(const char* scenario)
{
    notificationArrived(scenario);
}

void Java_zavo_vynapp_lumora_nativeReceiveLocalNotification(const char* scenario)
{
    notificationArrived(scenario);
}

void Java_zavo_vynapp_LocalNotificationReceiver_nativeReceiveLocalNotification(const char* scenario)
{
    notificationArrived(scenario);
}

void Java_zavo_vynapp_lumora_ndkFacebookLoginSuccess(const char* userId)
{
    // The login screen and the settings screen both take it; only one can be on display.
    if (auto* screen = screenOnDisplayAs<SocialLoginHooks>())
        screen->onFacebookCheckID(text(userId), std::string());
}

void Java_zavo_vynapp_lumora_ndkFacebookLoginSuccess2(const char* name, const char* pictureUrl)
{
    if (auto* screen = screenOnDisplayAs<SocialLoginHooks>())
        screen->onFacebookLoginSuccess(text(name), text(pictureUrl));
}

void Java_zavo_vynapp_lumora_ndkTwitterLoginSuccess(const char* userName, const char* iconUrl, const char* token,
    const char* secret)
{
    if (auto* screen = screenOnDisplayAs<SocialLoginHooks>())
        screen->onSuccessTwitterLogin(text(userName), text(iconUrl), text(token), text(secret));
}

void Java_zavo_vynapp_lumora_ndkSetInPlayData(const uint8_t* icon, size_t iconSize, int32_t length, const char* name,
    int32_t id)
{
    // A negative length counts as 0; cast directly, it would become a huge size.
    size_t wanted = length > 0 ? static_cast<size_t>(length) : 0;
    if (wanted > iconSize)
        logLine("ndkSetInPlayData: length %d is past the icon's %zu bytes; copying %zu", length, iconSize, iconSize);
    // The smaller size wins: length 100 with a 64-byte icon copies 64, length 10 copies 10. A null
    // icon copies nothing, whatever the sizes say.
    size_t count = icon ? std::min(wanted, iconSize) : 0;
    std::vector<uint8_t> bytes(icon, icon + count);
    // The handler runs even when no icon bytes were copied, so the name and id still arrive.
    if (s_inPlayHandler)
        s_inPlayHandler(std::move(bytes), text(name), id);
}
}
