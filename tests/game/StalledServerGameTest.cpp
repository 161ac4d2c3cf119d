// The game against a content server that stalls: one that takes connections and never answers,
// and one that answers the start file but holds every banner. The disclaimer must come within a
// few seconds of real time, and leaving must not wait for the server. And the banner downloads
// across a stay in the background.

#include "GameRun.h"

#include "support/ServerThread.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <gtest/gtest.h>
#include <httplib.h>
#include <mutex>
#include <netinet/in.h>
#include <sys/socket.h>
#include <thread>

namespace qh::test {
namespace {

constexpr int64_t kStart = 1700000000;

// The game's own bound is a few seconds; this leaves room for a slow, shared machine and is
// still far below the 30 s of a request's general time limit.
constexpr auto kPromptly = std::chrono::seconds(15);

// Listens on 127.0.0.1 and takes every connection, but never reads or answers.
class SilentServer {
public:
    SilentServer()
    {
        m_fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in address {};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        ::bind(m_fd, reinterpret_cast<sockaddr*>(&address), sizeof address);
        ::listen(m_fd, 64);
        socklen_t length = sizeof address;
        ::getsockname(m_fd, reinterpret_cast<sockaddr*>(&address), &length);
        port = ntohs(address.sin_port);
    }
    ~SilentServer() { ::close(m_fd); }
    int port = 0;

private:
    int m_fd = -1;
};

std::string script(const std::string& root, const std::string& text)
{
    const std::string path = root + "/script.txt";
    std::ofstream(path) << text;
    return path;
}

CommandRun play(const std::string& root, const std::string& url, const std::string& text, std::chrono::milliseconds& took)
{
    const auto began = std::chrono::steady_clock::now();
    CommandRun run = runCommand("TZ=UTC timeout 120 '" + std::string(QH_GAME_PATH) + "' --headless --now " + std::to_string(kStart)
        + " --data '" + root + "/data' --server '" + url + "' --script '" + script(root, text) + "' 2>&1");
    took = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - began);
    return run;
}

const std::string kToTheDisclaimer = "wait 5.5\nexpect text This application simulates\nquit\n";

TEST(StalledServerGame, AServerThatNeverAnswersHoldsNeitherTheDisclaimerNorTheQuit)
{
    GameFolder folder;
    SilentServer server;
    std::chrono::milliseconds took {};
    CommandRun run = play(folder.path, "http://127.0.0.1:" + std::to_string(server.port), kToTheDisclaimer, took);
    EXPECT_EQ(run.status, 0) << transcript(run);
    EXPECT_LT(took, kPromptly) << transcript(run);
    EXPECT_NE(transcript(run).find("InitScene: no start file"), std::string::npos) << transcript(run);
}

TEST(StalledServerGame, BannersThatNeverArriveHoldNeitherTheFirstScreenNorTheQuit)
{
    GameFolder folder;
    httplib::Server server;
    std::mutex mutex;
    std::condition_variable released;
    bool release = false;
    std::atomic<int> bannerRequests { 0 };
    server.Get("/download501/downloaddata.json", [](const httplib::Request&, httplib::Response& res) {
        std::string banners;
        for (int i = 1; i <= 4; ++i)
            banners += std::string(i > 1 ? "," : "") + R"({"id":")" + std::to_string(i) + R"(","file":"stalled)" + std::to_string(i)
                + R"(.png","ios":"","android":"","text":"t"})";
        res.set_content(R"({"smartbeat":0,"banner":[)" + banners + "]}", "application/json");
    });
    server.Get("/download501/banner/.*", [&](const httplib::Request&, httplib::Response& res) {
        ++bannerRequests;
        std::unique_lock lock(mutex);
        released.wait_for(lock, std::chrono::seconds(100), [&] { return release; });
        res.status = 404;
    });
    server.Post(".*", [](const httplib::Request&, httplib::Response& res) { res.set_content("ok", "text/plain"); });
    server.new_task_queue = [] { return new httplib::ThreadPool(8); };
    ServerThread thread(server);
    const int port = thread.start();
    ASSERT_GT(port, 0);

    std::chrono::milliseconds took {};
    CommandRun run = play(folder.path, "http://127.0.0.1:" + std::to_string(port), kToTheDisclaimer, took);
    EXPECT_EQ(run.status, 0) << transcript(run);
    EXPECT_LT(took, kPromptly) << transcript(run);
    EXPECT_GE(bannerRequests.load(), 1) << "the banners were asked for";
    {
        std::lock_guard lock(mutex);
        release = true;
    }
    released.notify_all();
}

// Leaving for the background pauses the banner downloads; coming back must go on with them.
TEST(StalledServerGame, DownloadsPausedInTheBackgroundGoOnInTheForeground)
{
    GameFolder folder;
    httplib::Server server;
    std::atomic<int> bannerRequests { 0 };
    server.Get("/download501/downloaddata.json", [](const httplib::Request&, httplib::Response& res) {
        res.set_content(R"({"smartbeat":0,"banner":[{"id":"1","file":"back.png","ios":"","android":"","text":"t"}]})", "application/json");
    });
    server.Get("/download501/banner/back.png", [&](const httplib::Request&, httplib::Response& res) {
        ++bannerRequests;
        res.set_content("banner bytes", "image/png");
    });
    server.Post(".*", [](const httplib::Request&, httplib::Response& res) { res.set_content("ok", "text/plain"); });
    ServerThread thread(server);
    const int port = thread.start();
    ASSERT_GT(port, 0);

    // Away before the start file is asked for: the banner is queued while downloads are paused.
    std::chrono::milliseconds took {};
    CommandRun run = play(folder.path, "http://127.0.0.1:" + std::to_string(port),
        "wait 0.1\nbackground\nwait 3\nforeground\nwait 8\nexpect text This application simulates\nquit\n", took);
    EXPECT_EQ(run.status, 0) << transcript(run);
    EXPECT_EQ(bannerRequests.load(), 1) << transcript(run);
    EXPECT_EQ(fileText(folder.path + "/data/download/banner/back.png"), "banner bytes") << transcript(run);
}

} // namespace
} // namespace qh::test
