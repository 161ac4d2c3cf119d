/*
 * Runs the start-up work as a chain in which each step schedules its successor through after().
 * The download is the one link that continues from a network answer, and a broken save loops back
 * to the engine step a limited number of times. Results are left in globals and in the story
 * engine for the scenes that follow. The order matters: the banner list is created before the
 * answer can fill it and filtered a step later, and the save is checked before the last step reads
 * the story to choose the next scene.
 */
#include "scenes/InitScene.h"

#include "BuildConfig.h"
#include "app/AppGlobals.h"
#include "app/DeviceAccess.h"
#include "app/ServerSettings.h"
#include "app/ZAVOSmartBeatManager.h"
#include "download/ImageDownloadManager.h"
#include "engine/LabelFlags.h"
#include "engine/LmSenario.h"
#include "engine/StoryState.h"
#include "platform/core/Clock.h"
#include "platform/core/Dictionary.h"
#include "platform/core/Log.h"
#include "platform/core/String.h"
#include "platform/json/OutsideJson.h"
#include "platform/net/HttpClient.h"
#include "platform/stage/Director.h"
#include "platform/stage/Sprite.h"
#include "platform/storage/FileUtils.h"
#include "scenes/CoutionScene.h"
#include "scenes/PersonalScene.h"
#include "scenes/ProgressLayer.h"
#include "scenes/SceneGlobals.h"
#include "scenes/StartFile.h"
#include "scenes/WallScene.h"
#include "scenes/SceneArt.h"

namespace qh {

namespace {

constexpr int kTutorialWallFirst = 5;
constexpr int kTutorialWallLast = 8;
constexpr const char* kTutorialId = "Tutorial";
constexpr const char* kNicknameKey = "player_name";

// The crowd commenters of one "gayainfo.json" text; false when the text is not a JSON array.
// An element that is not an array of at least three strings is skipped; the others keep their
// place in the file as their index, which the story's comments name.
bool readGayaInfos(const std::string& text, const std::string& path, std::vector<RefPtr<LmGayaInfo>>& out)
{
    picojson::value root;
    std::string error = json::OutsideJson::parse(text, root);
    // Valid JSON can still be an object or a bare value, so the type is tested besides the parse
    // error.
    if (!error.empty() || !root.is<picojson::array>()) {
        logLine("InitScene: %s is not a JSON array (%s)", path.c_str(), error.empty() ? "another value" : error.c_str());
        return false;
    }
    const picojson::array& rows = root.get<picojson::array>();
    // Cleared only once the text has proved to be an array; a failed read leaves the caller's list
    // as it was.
    out.clear();
    out.reserve(rows.size());
    size_t skipped = 0;
    for (size_t i = 0; i < rows.size(); ++i) {
        const picojson::value& row = rows[i];
        // The array test comes first because size() and get(1) need an array. The first element is
        // never looked at, so its type does not matter.
        if (!row.is<picojson::array>() || row.get<picojson::array>().size() < 3 || !row.get(1).is<std::string>()
            || !row.get(2).is<std::string>()) {
            ++skipped;
            continue;
        }
        RefPtr<LmGayaInfo> info(new LmGayaInfo);
        // Counted from 1 by the place in the file, not by the size of the result: if the second of
        // three rows is skipped, the other two get 1 and 3.
        info->index = static_cast<int>(i + 1);
        info->icon = row.get(1).get<std::string>();
        info->text2 = row.get(2).get<std::string>();
        out.push_back(std::move(info));
    }
    if (skipped)
        logLine("InitScene: %s: %zu of %zu entries are not three texts and were skipped", path.c_str(), skipped, rows.size());
    return true;
}

} // namespace

RefPtr<Scene> InitScene::scene()
{
    return sceneWithLayer(create(), kTag);
}

RefPtr<InitScene> InitScene::create()
{
    RefPtr<InitScene> layer(new InitScene);
    layer->init();
    return layer;
}

bool InitScene::init()
{
    setContentSize(Director::instance().visibleSize());
    // Stays 0 unless a start file is parsed later in the chain.
    _smartbeat_ = 0;
    if (auto splash = Sprite::create(kSplashImage)) {
        splash->setAnchorPoint(Vec2(0.5f, 0.5f));
        splash->setPosition(WIN_CENTER_X, WIN_CENTER_Y);
        addChild(splash);
    }
    setTouchEnabled(false);
    showProgress(kProgressText);
    m_retry = false;
    after(kFirstStepDelay, "loadingDataProgress1", &InitScene::loadingDataProgress1);
    return true;
}

// The timer's callback holds a plain pointer to this layer, so the timer must not outlive it. The
// key names the timer, and each step passes its own.
void InitScene::after(float delay, const char* key, void (InitScene::*step)())
{
    scheduleOnce(key, [this, step](float) { (this->*step)(); }, delay);
}

void InitScene::showProgress(const std::string& text)
{
    // While an overlay is up, a second call is ignored together with its text.
    if (m_progress)
        return;
    m_progress = ProgressLayer::create(text, ProgressLayer::Spinner);
    addChild(m_progress, kProgressZ);
}

void InitScene::hideProgress()
{
    if (!m_progress)
        return;
    m_progress->removeFromParent();
    m_progress = nullptr;
}

// The copy in the writable folder wins; the packaged file is read only if that copy is missing,
// unreadable or not an array. An empty array counts as loaded and does not fall back.
void InitScene::loadingDataProgress1()
{
    FileUtils& files = FileUtils::instance();
    const std::string written = files.getWritablePath() + kGayaInfoFile;
    bool loaded = false;
    if (files.isFileExist(written)) {
        if (auto text = files.getStringFromFile(written))
            loaded = readGayaInfos(*text, written, _gayainfos_);
        if (!loaded)
            logLine("InitScene: reading the app's own %s instead", kGayaInfoFile);
    }
    if (!loaded) {
        const std::string packaged = files.fullPathForFilename(kGayaInfoFile);
        auto text = files.getStringFromFile(packaged);
        if (!text || !readGayaInfos(*text, packaged, _gayainfos_)) {
            logLine("InitScene: no crowd commenters (%s cannot be read)", kGayaInfoFile);
            // A failed read does not touch the list, so entries from an earlier run have to be
            // removed here.
            _gayainfos_.clear();
        }
    }
    after(kFontStepDelay, "loadingDataProgress2", &InitScene::loadingDataProgress2);
}

void InitScene::loadingDataProgress2()
{
    measureFontHeights();
    logLine("s:%d,m:%d,m2:%d,m3:%d", FONT_HEIGHT_SMALL, FONT_HEIGHT_MIDDLE, FONT_HEIGHT_MIDDLE_2, FONT_HEIGHT_MIDDLE_3);
    after(kDownloadStepDelay, "loadingDataProgress2_1", &InitScene::loadingDataProgress2_1);
}

void InitScene::loadingDataProgress2_1()
{
    // Must exist before the request is sent, since the answer appends to it. A new array also
    // drops the banners of an earlier start.
    _bannerlist_ = Array::create();
    startDownload();
}

void InitScene::startDownload()
{
    HttpRequest request;
    request.url = ServerSettings::contentFolderUrl() + kStartFileName;
    request.tag = kStartFileName;
    // Its own short limit: a stalled server must not hold the disclaimer back for long.
    request.connectTimeoutSeconds = 3;
    request.timeoutSeconds = 3;
    // The callback owns a reference to the layer, so the layer is still alive when the answer
    // arrives.
    HttpClient::instance().send(std::move(request),
        [self = RefPtr<InitScene>(this)](const HttpResponse& response) { self->callbackHttpRequest(response); });
}

// Success, failure and a malformed file all end in the same after() call, so the download can
// delay the start but not stop it.
void InitScene::callbackHttpRequest(const HttpResponse& response)
{
    if (!response.succeeded) {
        logLine("InitScene: no start file (status %ld); no banners and no crash reports this run", response.statusCode);
    } else {
        StartFile file = StartFile::parse(std::string_view(reinterpret_cast<const char*>(response.body.data()), response.body.size()));
        if (!file.problem.empty())
            logLine("InitScene: the start file is not as expected (%s); defaults used", file.problem.c_str());
        // This flag, not the problem text, decides whether the file is used; the text is only
        // logged.
        if (file.parsed) {
            _smartbeat_ = file.smartbeat;
            ZAVOSmartBeatManager::getInstance().startSmartBeat(build::kCrashReportKey, _smartbeat_);
            for (const StartFile::Banner& banner : file.banners) {
                // A banner without a file name queues no image but is still listed; the next step
                // removes it.
                if (!banner.file.empty())
                    ImageDownloadManager::getInstance()->addBannerImage(banner.file);
                auto entry = Dictionary::create();
                entry->setString("id", banner.id);
                entry->setString("file", banner.file);
                entry->setString("text", banner.text);
                entry->setString("url", banner.android);
                _bannerlist_->addObject(entry);
            }
        }
    }
    after(kBannerStepDelay, "loadingDataProgress2_2", &InitScene::loadingDataProgress2_2);
}

void InitScene::loadingDataProgress2_2()
{
    if (_bannerlist_) {
        // Goes from the back because a removal shifts the entries behind it. The test comes before
        // the decrement, so a count of 3 visits 2, 1, 0 and a count of 0 skips the loop without
        // wrapping the unsigned index.
        for (size_t i = _bannerlist_->count(); i-- > 0;) {
            auto* entry = _bannerlist_->objectAtIndexAs<Dictionary>(i);
            // There is no waiting for images: a banner whose file getBannerFilename() does not
            // find at this moment is dropped for the whole run.
            if (!entry || entry->stringForKey("file").empty() || !getBannerFilename(entry->stringForKey("file")))
                _bannerlist_->removeObjectAtIndex(i);
        }
    }
    after(kEngineStepDelay, "loadingDataProgress3", &InitScene::loadingDataProgress3);
}

void InitScene::loadingDataProgress3()
{
    LmSenario* engine = LmSenario::getInstance();
    if (engine->saveBroken) {
        // A copy, because the engine that owns the string is deleted below and the event still
        // reports the name.
        const std::string file = engine->brokenFile;
        // The count is 0, 1 and 2 on the visits that delete the save; a fourth visit with a broken
        // save finds 3 and falls through.
        if (m_saveResets < kMaxSaveResets) {
            ++m_saveResets;
            engine->deleteSaveData();
            // Comes after deleteSaveData(), which needs the instance. From here on the engine
            // pointer is dead, so this branch returns without using it; the next getInstance()
            // builds a new engine.
            LmSenario::deleteInstance();
            m_retry = true;
            after(kRetryDelay, "loadingDataProgress3_retry", &InitScene::loadingDataProgress3_retry);
            DeviceAccess::sendEvent("/login", "SCENARIO_RESET", file, "", 0);
            return;
        }
        // Deleting did not remove it (a device that refuses): a fresh story in memory beats a
        // splash that never ends. The reset below clears the broken state.
        logLine("InitScene: %s is still broken after %d resets; the story starts afresh without it", file.c_str(),
            m_saveResets);
    }
    // The mark is not cleared after a reset, so this runs both when a later load came out whole
    // and when the limit was reached.
    if (m_retry) {
        engine->reset();
        engine->wasReset = true;
    }
    _lastScheduleUpdateTime_ = Clock::current().now();
    after(kNewsFeedStepDelay, "loadingDataProgress4", &InitScene::loadingDataProgress4);
}

void InitScene::loadingDataProgress3_retry()
{
    after(kRetryRestartDelay, "loadingDataProgress3", &InitScene::loadingDataProgress3);
}

void InitScene::loadingDataProgress4()
{
    LmSenario::getInstance()->initNewsFeedSetting();
    after(kEndStepDelay, "loadingDataProgressEnd", &InitScene::loadingDataProgressEnd);
}

// The first match wins: a finished tutorial or a progress of 5 to 8 opens the wall, a stored
// nickname the tutorial chat, and anything else the disclaimer. With the flag unset and a nickname
// stored, progress 6 gives the wall but 4 or 9 gives the chat.
void InitScene::loadingDataProgressEnd()
{
    LmSenario* engine = LmSenario::getInstance();
    auto& director = Director::instance();
    if (engine->checkLabelFlag(FLAG_ID_TUTORIAL_END)
        || (_tutorialProgress_ >= kTutorialWallFirst && _tutorialProgress_ <= kTutorialWallLast)) {
        director.replaceScene(WallScene::scene());
    } else if (_savedataProfile_ && _savedataProfile_->contains(kNicknameKey)) {
        // Set before PersonalScene::scene() builds the screen, so the tutorial's id is already in
        // place.
        _personalId_ = kTutorialId;
        director.replaceScene(PersonalScene::scene());
    } else {
        director.replaceScene(CoutionScene::scene());
    }
}

} // namespace qh
