/*
 * Carries the application through launch, background and foreground. Launch sets up the screen and
 * search paths, runs the first scene, then settles the device id that analytics need before any
 * event is sent. Going to the background and coming back are paired through m_background, so a
 * repeated event does nothing. Both launch and return report the days since the last visit through
 * sendRevisit().
 */
#include "shell/AppDelegate.h"

#include "analytics/KPIManager.h"
#include "app/AppGlobals.h"
#include "app/DeviceAccess.h"
#include "download/ImageDownloadManager.h"
#include "engine/LmSenario.h"
#include "engine/StoryState.h"
#include "foundation/UiText.h"
#include "platform/core/Clock.h"
#include "platform/core/Log.h"
#include "platform/core/Random.h"
#include "platform/stage/AudioDevice.h"
#include "platform/stage/Director.h"
#include "platform/stage/Scene.h"
#include "platform/storage/FileUtils.h"
#include "platform/storage/SettingsStore.h"

#include <cstdint>
#include <cstdio>
#include <string>

namespace qh {

namespace {

constexpr Size kDesignSize { 640, 960 };
constexpr int kSecondsPerDay = 86400;

// A random version-4 UUID in lower-case hex.
std::string makeDeviceId()
{
    uint8_t bytes[16];
    for (size_t i = 0; i < sizeof bytes; i += 4) {
        // Each 32-bit word fills four bytes, lowest first: 0x11223344 becomes 44 33 22 11.
        uint32_t word = Random::current().next();
        for (size_t k = 0; k < 4; ++k)
            bytes[i + k] = uint8_t(word >> (8 * k));
    }
    // The high half of byte 6 becomes the version, 4: 0xab turns into 0x4b.
    bytes[6] = uint8_t((bytes[6] & 0x0f) | 0x40);
    // The top two bits of byte 8 become binary 10, the UUID variant: 0xff turns into 0xbf.
    bytes[8] = uint8_t((bytes[8] & 0x3f) | 0x80);
    // 32 hex digits, 4 hyphens and the closing null.
    char text[37];
    std::snprintf(text, sizeof text, "%02x%02x%02x%02x-%02x%02x-%02x%02x-%02x%02x-%02x%02x%02x%02x%02x%02x", bytes[0], bytes[1],
        bytes[2], bytes[3], bytes[4], bytes[5], bytes[6], bytes[7], bytes[8], bytes[9], bytes[10], bytes[11], bytes[12], bytes[13],
        bytes[14], bytes[15]);
    return text;
}

} // namespace

AppDelegate& AppDelegate::instance()
{
    static AppDelegate delegate;
    return delegate;
}

void AppDelegate::setStartupSceneFactory(SceneFactory factory)
{
    // Has to be installed before launch; otherwise launch only logs a line and no scene runs.
    m_startupFactory = std::move(factory);
}

bool AppDelegate::applicationDidFinishLaunching()
{
    auto& director = Director::instance();
    director.setDesignResolution(kDesignSize);
    FileUtils::instance().setSearchPaths(
        { "GameData/", "GameImages/", "GameImages/icon/", "GameImages/scenario/", "GameImages/banner/", "" });
    // A text looked up before (the corner clock) was looked up without the layer's table.
    reloadUiTexts();

    // Read after the design resolution is set and before the first scene is made, since scenes lay
    // themselves out from these centres.
    Size visible = director.visibleSize();
    WIN_CENTER_X = visible.width * 0.5f;
    WIN_CENTER_Y = visible.height * 0.5f;

    if (m_startupFactory)
        director.runWithScene(m_startupFactory());
    else
        logLine("AppDelegate: no start-up scene installed");

    auto& settings = SettingsStore::instance();
    // The stored id wins, then the phone's, then a made one. Whichever is new is flushed at once,
    // so the next start finds it and isNew stays false.
    std::string uuid = settings.getStringForKey(kUuidKey, "");
    bool isNew = false;
    if (uuid.empty()) {
        uuid = DeviceAccess::getUUID();
        if (uuid.empty()) {
            // Without an id every start would count as a first one; ours is kept like the phone's.
            uuid = makeDeviceId();
            logLine("AppDelegate: the phone side has no device id; using %s", uuid.c_str());
        }
        settings.setStringForKey(kUuidKey, uuid);
        settings.flush();
        isNew = true;
    }
    auto& kpi = KPIManager::sharedInstance();
    kpi.init(uuid);
    if (isNew)
        kpi.sendMake();
    sendRevisit();

    _nowscene_ = static_cast<int>(SceneIndexType::None);
    // Called only to have the manager created at launch.
    ImageDownloadManager::getInstance();
    _isFacebookSdkInit_ = false;
    return true;
}

void AppDelegate::applicationDidEnterBackground()
{
    if (m_background)
        return;
    m_background = true;
    Director::instance().stopAnimation();
    AudioDevice::instance().pause();
    KPIManager::sharedInstance().enterBackground();
    // Before the start-up has read the saves and decided what they are, there is no story to
    // save: building one here would write a fresh story over a broken save, and the next start
    // could no longer find it broken and offer the reset.
    if (!LmSenario::hasInstance() || LmSenario::getInstance()->saveBroken) {
        ImageDownloadManager::getInstance()->pause();
        return;
    }
    LmSenario* story = LmSenario::getInstance();
    // While an update is running the story is not saved; an event records the skip.
    if (story->isUpdating()) {
        DeviceAccess::sendEvent("/personal", "SKIP_BACKGROUND_SAVE", "", "", 0);
        return;
    }
    story->save();
    ImageDownloadManager::getInstance()->pause();
}

void AppDelegate::applicationWillEnterForeground()
{
    if (!m_background)
        return;
    m_background = false;
    Director::instance().startAnimation();
    AudioDevice::instance().resume();
    KPIManager::sharedInstance().enterForeground();
    // Asking hasInstance() first keeps a return during start-up from building a story too early.
    if (LmSenario::hasInstance())
        LmSenario::getInstance()->updateRequestAll();
    sendRevisit();
    ImageDownloadManager::getInstance()->resume();
}

void AppDelegate::receiveLocalNotification(const std::string& id)
{
    // Returning here also keeps getInstance() from building the story before the start-up has
    // checked the saves.
    if (id.empty() || _nowscene_ == static_cast<int>(SceneIndexType::None))
        return;
    LmSenario::getInstance()->updateRequestAvater(id);
}

void AppDelegate::sendRevisit()
{
    auto& settings = SettingsStore::instance();
    // 0 means no earlier launch is stored, so nothing is reported, only the time kept.
    int last = settings.getIntegerForKey(kLastLaunchKey, 0);
    int32_t now = Clock::current().now();
    if (last > 0) {
        // Whole days only: 200000 seconds give 2, and a return within the same 24 hours reports 0.
        long days = (static_cast<long>(now) - last) / kSecondsPerDay;
        char action[32];
        std::snprintf(action, sizeof action, "%ld日", days);
        DeviceAccess::sendEvent("", "revisit", action, "", static_cast<int>(days));
    }
    settings.setIntegerForKey(kLastLaunchKey, now);
    settings.flush();
}

void AppDelegate::resetForTesting()
{
    // Only the fields of this object are reset; the stored id and last launch time stay in the
    // settings.
    m_startupFactory = nullptr;
    m_background = false;
}

} // namespace qh
