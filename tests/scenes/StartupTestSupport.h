#pragma once

// The start-up and nickname screens against real servers: the local content server as a child
// process (start file, banners), a download folder the phone side names, the HTTP client's
// answers delivered between two frames so that every run takes the same frames.

#include "SceneTestSupport.h"

#include "app/DeviceAccess.h"
#include "app/ServerSettings.h"
#include "download/ImageDownloadManager.h"
#include "platform/core/MainThreadQueue.h"
#include "platform/net/HttpClient.h"
#include "support/ClosedPort.h"
#include "tools/content-server/ServerProcess.h"

#include <chrono>
#include <memory>
#include <unistd.h>

namespace qh::test {

inline constexpr const char* kSmartBeatClass = "zavo/smartbeat/SmartBeatManager";

class StartupTest : public SceneTest {
protected:
    void SetUp() override
    {
        SceneTest::SetUp();
        // One folder for the whole process: the download manager is one per process and keeps
        // the folder it was made with. Emptied for every test.
        downloads = std::filesystem::temp_directory_path() / ("qh-startup-downloads-" + std::to_string(::getpid()));
        std::filesystem::remove_all(downloads);
        std::filesystem::create_directories(downloads);
        DeviceAccess::resetCacheForTesting();
        bridge.answer(kSceneBridge, "downloadWritablePath", "()Ljava/lang/String;", downloads);
        bridge.onCall(kSceneBridge, "mkdirs", "(Ljava/lang/String;)V", [](const std::vector<BridgeValue>& args) -> BridgeValue {
            std::error_code ignored;
            std::filesystem::create_directories(std::get<std::string>(args.at(0)), ignored);
            return {};
        });
        bridge.answer(kSceneBridge, "showDialogOK", "(Ljava/lang/String;I)V");
        bridge.answer(kSceneBridge, "onFacebookLogout", "()V");
        bridge.answer(kSceneBridge, "onTwitterLogout", "()V");
        bridge.answer(kSmartBeatClass, "initSmartBeat", "(Ljava/lang/String;)V");
    }

    void TearDown() override
    {
        settleDownloads();
        m_server.reset();
        ServerSettings::setContentServerUrl("");
        ServerSettings::setGraphEndpoint("");
        DeviceAccess::resetCacheForTesting();
        std::filesystem::remove_all(downloads);
        SceneTest::TearDown();
    }

    // The content server on the folder root (holding download501/); the game is pointed at it.
    void startContentServer(const std::string& serverRoot)
    {
        m_server = std::make_unique<ServerProcess>(
            std::vector<std::string> { "--port", "0", "--root", serverRoot }, root + "/content-server.log");
        ASSERT_GT(m_server->port(), 0) << m_server->stderrText();
        ServerSettings::setContentServerUrl("http://127.0.0.1:" + std::to_string(m_server->port()));
    }
    void startWithServerDown() { ServerSettings::setContentServerUrl("http://127.0.0.1:" + std::to_string(closedPort())); }
    // A server folder of the test's own with this start file.
    std::string ownServerRoot(const std::string& startFile)
    {
        std::string folder = root + "/server";
        std::filesystem::create_directories(folder + "/download501/banner");
        std::ofstream(folder + "/download501/downloaddata.json", std::ios::binary) << startFile;
        return folder;
    }

    // Frames of game time; before each frame every HTTP answer has arrived, as in a headless run.
    void runFor(float seconds)
    {
        int frames = int(std::lround(seconds * 60));
        for (int i = 0; i < frames; ++i) {
            HttpClient::instance().waitForIdle();
            step(1);
        }
    }

    size_t logsContaining(const std::string& text) const
    {
        return size_t(std::count_if(logs.begin(), logs.end(), [&](const std::string& line) { return line.find(text) != std::string::npos; }));
    }

    std::filesystem::path downloads;

private:
    // Banner downloads of this test run out before its server and folder go away.
    void settleDownloads()
    {
        ImageDownloadManager* manager = ImageDownloadManager::getInstance();
        auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        while (std::chrono::steady_clock::now() < deadline) {
            uint64_t seen = manager->changeCount();
            HttpClient::instance().waitForIdle();
            MainThreadQueue::instance().drain();
            if (manager->queueLength() == 0 && !manager->currentEntry())
                return;
            manager->waitForChange(seen, std::chrono::milliseconds(50));
        }
        ADD_FAILURE() << "banner downloads did not finish";
    }

    std::unique_ptr<ServerProcess> m_server;
};

} // namespace qh::test
