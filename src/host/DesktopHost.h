#pragma once

#include "host/HostOptions.h"
#include "platform/core/RefPtr.h"

#include <memory>
#include <string>
#include <vector>

namespace qh {

class DialogQueue;
class HostDevice;
class HostLog;
class HostNotifications;
class InPlayFeed;
class RewardVideoLayer;
class SocialSimulator;
class UrlLauncher;

// The desktop stand-in for the phone-side application layer. install() registers, in the
// MethodTable, every static method of "zavo/vynapp/lumora" that DeviceAccess resolves (with
// the same descriptors) and "initSmartBeat" of "zavo/smartbeat/SmartBeatManager"; every
// answer comes back through the native entry points, queued on the main thread. Its panels
// (dialogs, notification banners, videos) live in the director's overlay, above any scene.
//
// Use from the game:
//   DesktopHost::install(options);   // before the first bridge call (the launch asks getUUID)
//   ... the application's launch ...
//   DesktopHost::instance()->onLaunch();   // in-play adverts, notifications that fell due
// With HostOptions::Platform::None nothing is registered and onLaunch does nothing.
//
// Files in the writable directory: "host_notifications.json" (scheduled notifications),
// "host.log" (page views, events, adverts and shares as the platform would have sent them),
// "download/" (the download directory). The device identifier is the settings key
// "host_device_uuid".
class DesktopHost {
public:
    static constexpr const char* kBridgeClass = "zavo/vynapp/lumora";
    static constexpr const char* kCrashReportClass = "zavo/smartbeat/SmartBeatManager";
    static constexpr int kVideoOverlayZ = 20;

    // Replaces the host installed before, if any. Main thread.
    static DesktopHost& install(const HostOptions& options);
    // Unregisters every method and takes the host's panels away (tests, tools).
    static void uninstall();
    // The installed host, or null.
    static DesktopHost* instance();

    // After the application's launch: pushes the in-play adverts and delivers, as launch
    // notifications, the local notifications that fell due while the game was closed.
    void onLaunch();

    ~DesktopHost();
    DesktopHost(const DesktopHost&) = delete;
    DesktopHost& operator=(const DesktopHost&) = delete;

    const HostOptions& options() const { return m_options; }
    // The parts below exist only with the desktop platform (not with Platform::None).
    // The registered methods as "class.name(descriptor)", in registration order.
    const std::vector<std::string>& registeredMethods() const { return m_registered; }
    DialogQueue& dialogs() { return *m_dialogs; }
    HostNotifications& notifications() { return *m_notifications; }
    SocialSimulator& social() { return *m_social; }
    UrlLauncher& launcher() { return *m_launcher; }
    HostLog& log() { return *m_log; }
    // The rewarded video playing, or null.
    RewardVideoLayer* video() const { return m_video.get(); }

private:
    explicit DesktopHost(const HostOptions& options);
    void registerMethods();
    void playVideo(const char* provider);

    HostOptions m_options;
    std::string m_hostFolder;
    std::vector<std::string> m_registered;
    struct Registration {
        std::string classPath, name, signature;
    };
    std::vector<Registration> m_registrations;
    std::unique_ptr<HostLog> m_log;
    std::unique_ptr<HostDevice> m_device;
    std::unique_ptr<UrlLauncher> m_launcher;
    std::unique_ptr<DialogQueue> m_dialogs;
    std::unique_ptr<HostNotifications> m_notifications;
    std::unique_ptr<SocialSimulator> m_social;
    std::unique_ptr<InPlayFeed> m_inPlay;
    RefPtr<RewardVideoLayer> m_video;
};

} // namespace qh
