#pragma once

// Real screens on the headless backend: the game's own resources (content/), a fresh writable
// folder, a virtual clock, a recording bridge answering as the desktop platform layer does for
// the calls the story needs, the router installed. Tests build screens, step the director, inject
// touches and text, and look at what the player would see.

#include "analytics/KPIManager.h"
#include "shell/AppDelegate.h"
#include "app/AppGlobals.h"
#include "engine/LmSenario.h"
#include "engine/StoryState.h"
#include "host/WordNormalizer.h"
#include "platform/bridge/RecordingBridge.h"
#include "platform/core/Clock.h"
#include "platform/core/Log.h"
#include "platform/stage/Director.h"
#include "platform/stage/Label.h"
#include "platform/stage/Scene.h"
#include "platform/stage/TableView.h"
#include "platform/stage/TextureCache.h"
#include "platform/stage/backends/HeadlessBackend.h"
#include "platform/storage/CredentialStore.h"
#include "platform/storage/FileUtils.h"
#include "platform/storage/SettingsStore.h"
#include "scenes/BaseScene.h"
#include "scenes/SceneGlobals.h"
#include "scenes/SceneRouter.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

namespace qh::test {

inline constexpr const char* kSceneBridge = "zavo/vynapp/lumora";
// 2023-11-14 22:13:20 UTC; scene tests run with TZ=UTC.
inline constexpr int32_t kSceneStart = 1700000000;

class SceneTest : public ::testing::Test {
protected:
    SceneTest()
        : m_scopedClock(clock)
    {
    }

    // The game's sample content unless a test writes its own into content (see useOwnContent).
    void SetUp() override
    {
        ::setenv("TZ", "UTC", 1);
        ::tzset();
        char pattern[] = "/tmp/qh-scenes-XXXXXX";
        root = ::mkdtemp(pattern);
        data = root + "/data/";
        std::filesystem::create_directories(data);
        content = std::string(std::getenv("QH_SOURCE_DIR") ? std::getenv("QH_SOURCE_DIR") : ".") + "/content/";

        FileUtils& files = FileUtils::instance();
        files.setResourceRoot(content);
        files.setSearchPaths({ "GameData/", "GameImages/", "GameImages/icon/", "GameImages/scenario/", "GameImages/banner/", "" });
        files.setWritablePath(data);
        SettingsStore::instance().setFilePath(data + "settings.json");
        CredentialStore::instance().setDirectory(data);
        KPIManager::sharedInstance().resetForTesting();
        KPIManager::sharedInstance().setEndpoint("http://127.0.0.1:1/");

        LmSenario::deleteInstance();
        resetStoryState();
        resetSceneGlobals();
        AppDelegate::instance().resetForTesting();
        m_previousSink = setLogSink([this](std::string_view line) { logs.emplace_back(line); });

        auto& director = Director::instance();
        director.reset();
        director.setDesignResolution(Size(640, 960));
        ASSERT_TRUE(director.setBackend(std::make_unique<HeadlessBackend>()));
        WIN_CENTER_X = 320;
        WIN_CENTER_Y = 480;
        measureFontHeights();
        SceneRouter::install();

        bridge.answer(kSceneBridge, "getGameVersion", "()Ljava/lang/String;", std::string("1.0.0"));
        bridge.onCall(kSceneBridge, "convertWord", "(Ljava/lang/String;)Ljava/lang/String;",
            [](const std::vector<BridgeValue>& args) -> BridgeValue { return normalizeWord(std::get<std::string>(args.at(0))); });
        bridge.onCall(kSceneBridge, "trim", "(Ljava/lang/String;)Ljava/lang/String;", [](const std::vector<BridgeValue>& args) -> BridgeValue {
            const std::string& text = std::get<std::string>(args.at(0));
            size_t begin = text.find_first_not_of(" \t\r\n");
            if (begin == std::string::npos)
                return std::string();
            size_t end = text.find_last_not_of(" \t\r\n");
            return text.substr(begin, end - begin + 1);
        });
        bridge.onCall(kSceneBridge, "getUnixEpoch", "()J", [](const std::vector<BridgeValue>&) -> BridgeValue {
            return int64_t(Clock::current().now());
        });
        bridge.answer(kSceneBridge, "showLocalNotification", "(Ljava/lang/String;ILjava/lang/String;I)V");
        bridge.answer(kSceneBridge, "sendEvent", "(Ljava/lang/String;Ljava/lang/String;Ljava/lang/String;Ljava/lang/String;I)V");
        bridge.answer(kSceneBridge, "sendShowPage", "(Ljava/lang/String;)V");
        bridge.answer(kSceneBridge, "cacheRewardVideo", "()V");
    }

    void TearDown() override
    {
        Director::instance().reset();
        TextureCache::instance().removeAllTextures();
        ScreenRouter::install(nullptr);
        LmSenario::deleteInstance();
        resetStoryState();
        resetSceneGlobals();
        AppDelegate::instance().resetForTesting();
        setLogSink(m_previousSink);
        KPIManager::sharedInstance().resetForTesting();
        std::filesystem::remove_all(root);
    }

    // Points the resources at root/content/ for a test's own small story (GameData/ inside it);
    // images still come from the game's content.
    void useOwnContent()
    {
        std::string images = content;
        content = root + "/content/";
        std::filesystem::create_directories(content + "GameData");
        FileUtils::instance().setResourceRoot(content);
        FileUtils::instance().setSearchPaths({ "GameData/", images + "GameImages/", images + "GameImages/icon/",
            images + "GameImages/scenario/", images + "GameImages/banner/", images + "GameData/" });
    }
    void writeContent(const std::string& name, const std::string& text)
    {
        std::ofstream(content + "GameData/" + name, std::ios::binary) << text;
    }
    // A scenario file for id: profile members (without braces) and the body array.
    void writeScenario(const std::string& id, const std::string& profileMembers, const std::string& body)
    {
        std::string profile = "\"scenario\":\"" + id + "\",\"name\":\"" + id + " Name\"";
        if (!profileMembers.empty())
            profile += "," + profileMembers;
        writeContent(id + ".scro", "{\"profile\":{" + profile + "},\"body\":" + body + "}");
    }
    void writeList(const std::vector<std::string>& ids)
    {
        std::string text = "[";
        for (const std::string& id : ids)
            text += (text.size() > 1 ? ",\"" : "\"") + id + "\"";
        writeContent("scenariolist", text + "]");
    }

    // The engine as the start-up screen leaves it.
    LmSenario& startStory()
    {
        LmSenario* engine = LmSenario::getInstance();
        engine->initNewsFeedSetting();
        return *engine;
    }

    // Runs a scene and steps one frame so it is on display.
    void show(RefPtr<Scene> scene)
    {
        Director::instance().runWithScene(std::move(scene));
        step(1);
    }
    // Steps whole frames of 1/60 s; the virtual clock follows game time second by second.
    void step(int frames)
    {
        for (int i = 0; i < frames; ++i) {
            m_subsecond += HeadlessBackend::kFrameDelta;
            if (m_subsecond + 1e-6f >= 1.0f) {
                m_subsecond -= 1.0f;
                clock.advance(1);
            }
            Director::instance().step(HeadlessBackend::kFrameDelta);
        }
    }
    void stepSeconds(float seconds) { step(int(std::lround(seconds * 60))); }

    // Input in screenshot coordinates (640 x 960, origin at the top left).
    static Vec2 atScreen(float x, float y) { return Vec2(x, 960 - y); }
    void tapAt(float x, float y)
    {
        Director::instance().touchBegan(atScreen(x, y));
        step(1);
        Director::instance().touchEnded(atScreen(x, y));
        step(1);
    }

    // Taps the middle of a table row.
    void tapRow(TableView& table, size_t row)
    {
        Rect r = table.cellRect(row);
        Vec2 world = table.container()->convertToWorldSpace(Vec2(r.midX(), r.midY()));
        tapAt(world.x, 960 - world.y);
    }

    // The screen layer on display, as T, or null.
    template<typename T>
    T* screen() const
    {
        Scene* scene = Director::instance().runningScene();
        return scene ? dynamic_cast<T*>(scene->childByTag(scene->tag()).get()) : nullptr;
    }
    int sceneTag() const
    {
        Scene* scene = Director::instance().runningScene();
        return scene ? scene->tag() : -1;
    }

    // Every visible label under node whose text contains text.
    static std::vector<Label*> labelsContaining(Node& node, const std::string& text)
    {
        std::vector<Label*> found;
        std::function<void(Node&)> walk = [&](Node& n) {
            if (!n.isVisible())
                return;
            if (auto* label = dynamic_cast<Label*>(&n); label && label->string().find(text) != std::string::npos)
                found.push_back(label);
            for (const auto& child : n.children())
                walk(*child);
        };
        walk(node);
        return found;
    }
    bool showsText(const std::string& text) const
    {
        Scene* scene = Director::instance().runningScene();
        return scene && !labelsContaining(*scene, text).empty();
    }

    // Writes the frame for people to look at (not compared).
    void screenshot(const std::string& path) { Director::instance().saveScreenshot(path); }
    // Where a picture for people goes: QH_SCREENS_OUT (docs/screens/ when the pictures are
    // made anew) when it is set, else the test's own folder.
    std::string picture(const std::string& name)
    {
        const char* out = std::getenv("QH_SCREENS_OUT");
        std::string dir = out && *out ? std::string(out) + "/" : root + "/";
        std::filesystem::create_directories(dir);
        return dir + name;
    }

    VirtualClock clock { kSceneStart };
    RecordingBridge bridge;
    std::vector<std::string> logs;
    std::string root;
    std::string content;
    std::string data;

private:
    ScopedClock m_scopedClock;
    LogSink m_previousSink;
    float m_subsecond = 0;
};

} // namespace qh::test
