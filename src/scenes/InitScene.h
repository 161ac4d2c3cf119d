#pragma once

#include "engine/ScreenRouter.h"
#include "platform/stage/Layer.h"
#include "platform/stage/Scene.h"

#include <string>

namespace qh {

class ProgressLayer;
struct HttpResponse;

// The start-up screen: behind the splash and the waiting overlay a chain of one-shot timers loads
// the crowd commenters, measures the list fonts, fetches the start file (crash-report sampling,
// banners), builds the story engine with every save (one automatic reset of a broken save), and
// replaces itself with the wall, the tutorial chat or the disclaimer. Touches are off throughout.
class InitScene final : public Layer {
public:
    static constexpr int kTag = ScreenRouter::TagOther;
    static constexpr int kProgressZ = 13;
    static constexpr const char* kSplashImage = "lumorasplash02.png";
    static constexpr const char* kProgressText = "接続中";
    static constexpr const char* kGayaInfoFile = "gayainfo.json";
    static constexpr const char* kStartFileName = "downloaddata.json";

    // Delays before each step, in the chain's order.
    static constexpr float kFirstStepDelay = 1.0f; // building to step 1
    static constexpr float kFontStepDelay = 0.5f; // step 1 to 2
    static constexpr float kDownloadStepDelay = 0.5f; // step 2 to 3
    static constexpr float kBannerStepDelay = 1.0f; // the start file's answer to step 5
    static constexpr float kEngineStepDelay = 1.0f; // step 5 to 6
    static constexpr float kRetryDelay = 1.0f; // a broken save to the retry step
    static constexpr float kRetryRestartDelay = 0.1f; // the retry step to step 6 again
    static constexpr float kNewsFeedStepDelay = 1.0f; // step 6 to 7
    static constexpr float kEndStepDelay = 0.2f; // step 7 to 8

    // A save whose files cannot be deleted stays broken; after this many resets the start goes on
    // with a fresh story rather than wait at the splash for ever.
    static constexpr int kMaxSaveResets = 3;

    // Builds the screen in a new scene; both carry kTag.
    static RefPtr<Scene> scene();
    static RefPtr<InitScene> create();

    bool init();

    // The chain; each step schedules the next, so exactly one is pending at any time.
    void loadingDataProgress1();
    void loadingDataProgress2();
    void loadingDataProgress2_1();
    void startDownload();
    void callbackHttpRequest(const HttpResponse& response);
    void loadingDataProgress2_2();
    void loadingDataProgress3();
    void loadingDataProgress3_retry();
    void loadingDataProgress4();
    void loadingDataProgressEnd();

    // The waiting overlay in its opaque spinner look, unless one is shown.
    void showProgress(const std::string& text);
    void hideProgress();
    ProgressLayer* progressLayer() const { return m_progress.get(); }
    // Set once a broken save forced a reset.
    bool retryMark() const { return m_retry; }

private:
    InitScene() = default;
    void after(float delay, const char* key, void (InitScene::*step)());

    RefPtr<ProgressLayer> m_progress;
    bool m_retry = false;
    int m_saveResets = 0;
};

} // namespace qh
