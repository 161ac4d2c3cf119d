#pragma once

// The native entry points through which the platform layer answers: dialog buttons, tapped
// notifications, social logins, watched videos and in-play advert data. Each is exported under
// the platform's naming rule ("Java_", the owning class path with "/" as "_" and "_" inside a
// path element as "_1", "_", the method name). The platform layer must call them on the main
// thread; the desktop host queues them through MainThreadQueue. An answer whose screen is not on
// display is dropped.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

extern "C" {

void Java_zavo_vynapp_lumora_ndkSelectDialog(int32_t tag, int32_t button);
void Java_zavo_vynapp_lumora_ndkRewardComplete();
void Java_zavo_vynapp_lumora_ndkNotificationLaunch(const char* scenario);
void Java_zavo_vynapp_lumora_ndkNotificationLaunchNoWait(const char* scenario);
void Java_zavo_vynapp_lumora_nativeReceiveLocalNotification(const char* scenario);
void Java_zavo_vynapp_LocalNotificationReceiver_nativeReceiveLocalNotification(const char* scenario);
void Java_zavo_vynapp_lumora_ndkFacebookLoginSuccess(const char* userId);
void Java_zavo_vynapp_lumora_ndkFacebookLoginSuccess2(const char* name, const char* pictureUrl);
void Java_zavo_vynapp_lumora_ndkTwitterLoginSuccess(const char* userName, const char* iconUrl, const char* token,
    const char* secret);
// icon holds iconSize bytes; at most length of them are copied (never past the array).
void Java_zavo_vynapp_lumora_ndkSetInPlayData(const uint8_t* icon, size_t iconSize, int32_t length, const char* name,
    int32_t id);
}

namespace qh {

class NativeEntryPoints {
public:
    // Where a tapped notification's character id goes (the application's receiveLocalNotification).
    using NotificationHandler = std::function<void(const std::string& aid)>;
    // Where in-play advert data goes (the in-play banner's cache).
    using InPlayHandler = std::function<void(std::vector<uint8_t> icon, std::string name, int id)>;

    static void setNotificationHandler(NotificationHandler handler);
    static void setInPlayHandler(InPlayHandler handler);

    // The exported name of a method of a platform class, e.g. ("zavo/vynapp/lumora", "ndkSelectDialog").
    static std::string exportedName(std::string_view classPath, std::string_view method);
};

} // namespace qh
