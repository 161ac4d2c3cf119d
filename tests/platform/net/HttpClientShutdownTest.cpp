/*
 * Holds one transfer open on a local server, shuts the client down while it is running, and then
 * sends again. The first completion must not run, and the second must arrive as a failure with an
 * error text.
 */
#include "platform/net/HttpClient.h"

#include "platform/core/MainThreadQueue.h"

#include <gtest/gtest.h>
#include <httplib.h>
#include "support/ServerThread.h"
#include <thread>

namespace qh {
namespace {

// Its own program: shutdown ends the process-wide client for good.
TEST(HttpClientShutdown, AbandonsARunningTransferAndRefusesLaterSends)
{
    httplib::Server server;
    // Atomic because the handler reads it on a server thread while the test sets it on this one.
    std::atomic<bool> release { false };
    server.Get("/stall", [&](const httplib::Request&, httplib::Response& res) {
        while (!release)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        res.set_content("late", "text/plain");
    });
    test::ServerThread serverThread(server);
    int port = serverThread.start();

    HttpClient& client = HttpClient::instance();
    bool stalledCompleted = false;
    HttpRequest stalled;
    stalled.url = "http://127.0.0.1:" + std::to_string(port) + "/stall";
    client.send(stalled, [&](const HttpResponse&) { stalledCompleted = true; });
    std::this_thread::sleep_for(std::chrono::milliseconds(200)); // let the transfer reach the server

    auto started = std::chrono::steady_clock::now();
    client.shutdown();
    EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(2));
    client.waitForIdle(); // must not hang on the abandoned transfer

    std::optional<HttpResponse> refused;
    client.send(stalled, [&](const HttpResponse& r) { refused = r; });
    // Completions arrive when the queue drains, so a late one from the stalled send would also
    // show up here.
    MainThreadQueue::instance().drain();
    EXPECT_FALSE(stalledCompleted);
    ASSERT_TRUE(refused);
    EXPECT_FALSE(refused->succeeded);
    EXPECT_FALSE(refused->error.empty());

    // The handler loops until this is set, so it has to come before the server is stopped.
    release = true;
    serverThread.stop();
}

} // namespace
} // namespace qh
