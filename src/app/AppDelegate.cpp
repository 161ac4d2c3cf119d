/*
 * Runs the application's start-up and its moves to and from the background. Start-up prepares the
 * display and search paths, runs the installed first scene, then settles the device identifier and
 * starts analytics. The background and foreground handlers work as a pair through m_background, so
 * a repeated or unmatched call does nothing. Launch and return both end in the same revisit
 * report, which keeps its last time in SettingsStore.
 */
#include "app/AppDelegate.h"

#include "analytics/KPIManager.h"
#include "app/AppGlobals.h"
#include "app/DeviceAccess.h"
#include "download/ImageDownloadManager.h"
#include "engine/LmSenario.h"
#include "engine/StoryState.h"
#include "platform/core/Clock.h"
#include "platform/core/Log.h"
#include "platform/stage/AudioDevice.h"
#include "platform/stage/Director.h"
#include "platform/stage/Scene.h"
#include "platform/storage/FileUtils.h"
#include "platform/storage/SettingsStore.h"

#include <cstdio>

namespace qh {

namespace {

constexpr Size kDesignSize { 640, 960 };
constexpr int kSecondsPerDay = 86400;

} // namespace

AppDelegate& AppDelegate::instance()
{
    static AppDelegate delegate;
    return delegate;
}

void AppDelegate::setStartupSceneFactory(SceneFactory factory)
{
    m_startupFactory = std::move(factory);
}

bool AppDelegate::applicationDidFinishLaunching()
{
    auto& director = Director::instance();
    director.setDesignResolution(kDesignSize);
    FileUtils::instance().setSearchPaths(
        { "GameData/", "GameImages/", "GameImages/icon/", "GameImages/scenario/", "GameImages/banner/", "" });

    // Read after the design resolution is set and before the factory runs, so the first scene can
    // already use the centre.
    Size visible = director.visibleSize();
    WIN_CENTER_X = visible.width * 0.5f;
    WIN_CENTER_Y = visible.height * 0.5f;

    if (m_startupFactory)
        director.runWithScene(m_startupFactory());
    else
        logLine("AppDelegate: no start-up scene installed");

    auto& settings = SettingsStore::instance();
    std::string uuid = settings.getStringForKey(kUuidKey, "");
    bool isNew = false;
    // An empty stored value marks a first start; the new identifier is flushed at once so that the
    // next start finds it and sends no second "Make" event.
    if (uuid.empty()) {
        uuid = DeviceAccess::getUUID();
        settings.setStringForKey(kUuidKey, uuid);
        settings.flush();
        isNew = true;
    }
    auto& kpi = KPIManager::sharedInstance();
    kpi.init(uuid);
    if (isNew)
        kpi.sendMake();
    sendRevisit();

    // Replaces any value the scene factory assigned; receiveLocalNotification() ignores
    // notifications while this stays None.
    _nowscene_ = static_cast<int>(SceneIndexType::None);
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
    // Comes before the story checks, so the early returns below cannot skip writing the queued
    // events.
    KPIManager::sharedInstance().enterBackground();
    // Before the start-up has read the saves and decided what they are, there is no story to
    // save: building one here would write a fresh story over a broken save, and the next start
    // could no longer find it broken and offer the reset.
    if (!LmSenario::hasInstance() || LmSenario::getInstance()->saveBroken) {
        ImageDownloadManager::getInstance()->pause();
        return;
    }
    LmSenario* story = LmSenario::getInstance();
    // A story in the middle of an update is not saved; an event records the skip instead.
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
    if (LmSenario::hasInstance())
        LmSenario::getInstance()->updateRequestAll();
    sendRevisit();
    ImageDownloadManager::getInstance()->resume();
}

void AppDelegate::receiveLocalNotification(const std::string& id)
{
    if (id.empty() || _nowscene_ == static_cast<int>(SceneIndexType::None))
        return;
    LmSenario::getInstance()->updateRequestAvater(id);
}

// Measures from the previous launch or return, not from when the app was left. Whole days are
// counted: 200000 seconds give 2, and anything under 86400 gives 0 and is still reported. With no
// stored time there is no event, only a first time to store.
void AppDelegate::sendRevisit()
{
    auto& settings = SettingsStore::instance();
    int last = settings.getIntegerForKey(kLastLaunchKey, 0);
    int32_t now = Clock::current().now();
    if (last > 0) {
        long days = (static_cast<long>(now) - last) / kSecondsPerDay;
        char action[32];
        std::snprintf(action, sizeof action, "%ld日", days);
        DeviceAccess::sendEvent("", "revisit", action, "", static_cast<int>(days));
    }
    settings.setIntegerForKey(kLastLaunchKey, now);
    settings.flush();
}

// A foreground call after this is ignored until the app has gone to the background again.
void AppDelegate::resetForTesting()
{
    m_startupFactory = nullptr;
    m_background = false;
}

} // namespace qh
