/*
 * Runs the game's own HTTP client and analytics queue against a real content server process, so
 * both ends of an upload are tested together. Each test starts a ServerProcess, builds its URLs
 * from the reported port, and stops it before reading its database or deleting its log. Responses
 * travel from HttpClient through MainThreadQueue, so a test has to wait for the network and then
 * drain the queue. The client, queue, settings and KPIManager are singletons shared by the tests.
 */
#include "EventDatabase.h"
#include "ServerProcess.h"

#include "analytics/KPIManager.h"
#include "platform/core/Clock.h"
#include "platform/core/MainThreadQueue.h"
#include "platform/net/HttpClient.h"
#include "platform/storage/FileUtils.h"
#include "platform/storage/SettingsStore.h"
#include "platform/storage/TempDir.h"

#include <filesystem>
#include <gtest/gtest.h>
#include <picojson.h>

namespace qh {
namespace {

// Runs one request through the game's client and hands back the completion's response.
HttpResponse fetch(HttpRequest request)
{
    std::optional<HttpResponse> got;
    HttpClient::instance().send(std::move(request), [&](const HttpResponse& response) { got = response; });
    // The order matters: the completion is queued for this thread when the request ends, so
    // draining first could find nothing to run. The lambda refers to a local variable, so it has
    // to run before this function returns.
    HttpClient::instance().waitForIdle();
    MainThreadQueue::instance().drain();
    return got.value_or(HttpResponse {});
}

// The body goes out as given, with no form encoding, so the caller supplies the "log=" prefix
// itself.
HttpRequest upload(int port, const std::string& body)
{
    HttpRequest request;
    request.method = HttpRequest::Method::Post;
    request.url = "http://127.0.0.1:" + std::to_string(port) + "/log.php";
    request.body.assign(body.begin(), body.end());
    return request;
}

TEST(GameClientAgainstContentServer, FetchesTheStartFileAndUploadsABatchAsTheGameSendsIt)
{
    std::string log = std::filesystem::temp_directory_path() / ("qh-game-client-" + std::to_string(::getpid()) + ".log");
    // Port 0 lets the system pick a free port, and the server prints the one it got; port() stays
    // 0 if that line never came.
    test::ServerProcess server({ "--port", "0", "--root", std::string(QH_SOURCE_ROOT) + "/content/server" }, log);
    ASSERT_GT(server.port(), 0);
    std::string base = "http://127.0.0.1:" + std::to_string(server.port());

    HttpRequest start;
    start.url = base + "/download501/downloaddata.json";
    HttpResponse response = fetch(start);
    EXPECT_TRUE(response.succeeded);
    picojson::value parsed;
    EXPECT_EQ(picojson::parse(parsed, std::string(response.body.begin(), response.body.end())), "");

    // The client posts "log=" and the JSON unencoded; a "+" in an answer must survive.
    std::string batch = R"(log={"data":[{"action":"Event","answer":"1+1","date":1700000000,"result":false,"riddle":"sum","type":"riddle"}],)"
                        R"("platform":"1","title_id":"501","uuid":"device-9"})";
    response = fetch(upload(server.port(), batch));
    EXPECT_TRUE(response.succeeded) << response.statusCode;
    // The JSON is cut off, so the server answers 400, and the client has to report that as a
    // failure although a response arrived.
    response = fetch(upload(server.port(), "log={\"broken\""));
    EXPECT_FALSE(response.succeeded);
    EXPECT_EQ(response.statusCode, 400);

    HttpRequest stats;
    stats.url = base + "/stats";
    response = fetch(stats);
    ASSERT_EQ(picojson::parse(parsed, std::string(response.body.begin(), response.body.end())), "");
    EXPECT_EQ(parsed.get("types").get("riddle").get<double>(), 1);
    server.stop();
    std::filesystem::remove(log);
}

// With a fail rate of 1 even a well-formed batch is answered with 503, and the client must pass on
// both the failure and the status.
TEST(GameClientAgainstContentServer, AFlakyServerIsSeenAsAFailedUpload)
{
    std::string log = std::filesystem::temp_directory_path() / ("qh-game-client-flaky-" + std::to_string(::getpid()) + ".log");
    test::ServerProcess server({ "--port", "0", "--root", std::string(QH_SOURCE_ROOT) + "/content/server", "--fail-rate", "1" }, log);
    ASSERT_GT(server.port(), 0);
    HttpResponse response = fetch(upload(server.port(), R"(log={"data":[],"platform":"1","title_id":"501","uuid":"u"})"));
    EXPECT_FALSE(response.succeeded);
    EXPECT_EQ(response.statusCode, 503);
    server.stop();
    std::filesystem::remove(log);
}

// A long play session through the game's own analytics queue and HTTP client: hundreds of
// events, riddle answers typed at length in Japanese, so most batches are well over 8 KiB.
TEST(GameClientAgainstContentServer, KPIManagerUploadsEveryBatchOfALongSession)
{
    test::TempDir dir;
    std::string database = dir.file("events.sqlite");
    test::ServerProcess server({ "--port", "0", "--root", std::string(QH_SOURCE_ROOT) + "/content/server", "--db", database },
        dir.file("server.log"));
    ASSERT_GT(server.port(), 0);
    FileUtils::instance().setWritablePath(dir.path() + "/");
    SettingsStore::instance().setFilePath(dir.file("settings.json"));
    VirtualClock clock(1700000000);
    ScopedClock scopedClock(clock);
    KPIManager& kpi = KPIManager::sharedInstance();
    kpi.resetForTesting();
    kpi.setEndpoint("http://127.0.0.1:" + std::to_string(server.port()) + "/");
    kpi.init("device-7");

    // One piece is 29 bytes, so 24 of them make 696, and twelve such answers already exceed 8192
    // bytes. The +, =, & and % would change meaning if either side treated the body as form
    // encoded.
    const std::string answer = "\xe7\x81\xaf\xe5\x8f\xb0\xe3\x81\xae\xe4\xb8\x8b\xe3\x81\xa7 a+b=c & 100% ";
    std::string longAnswer;
    for (int i = 0; i < 24; ++i)
        longAnswer += answer;
    size_t largest = 0; // of the batch files, each seen as it is written
    // The write count is the index of the next file, so the newest batch is one below it; a count
    // of 0 gives -1 and is skipped.
    auto noteNewestBatch = [&] {
        int newest = SettingsStore::instance().getIntegerForKey(KPIManager::kWriteCountKey) - 1;
        std::error_code ignored;
        if (newest >= 0 && std::filesystem::exists(KPIManager::batchFilePath(newest)))
            largest = std::max<size_t>(largest, std::filesystem::file_size(KPIManager::batchFilePath(newest), ignored));
    };
    int events = 0, riddles = 0;
    kpi.sendMake();
    ++events;
    // Even rounds send 200 riddles, odd multiples of five 40 selections and the rest 160 pages.
    // With one event before the loop and one after it, events ends at 402.
    for (int i = 0; i < 400; ++i) {
        clock.advance(7);
        if (i % 2 == 0) {
            kpi.sendRiddle("riddle-" + std::to_string(i), i % 6 == 0, longAnswer + std::to_string(i));
            ++riddles;
        } else if (i % 5 == 0) {
            kpi.sendSelect("chat/" + std::to_string(i), "\xe3\x81\xaf\xe3\x81\x84");
        } else {
            kpi.sendPage("/personal/Aki", "");
        }
        ++events;
        noteNewestBatch();
        if (i % 97 == 96) {
            kpi.enterBackground();
            kpi.enterForeground();
        }
        MainThreadQueue::instance().drain(); // completions arrive as the session goes on
    }
    kpi.sendProgress(3, "bo");
    ++events;

    EXPECT_GT(largest, 8192u);
    // One file per send, as the game's triggers would go on doing.
    for (int round = 0; round < 100 && (kpi.isSending() || SettingsStore::instance().getIntegerForKey(KPIManager::kReadCountKey)
                                                             < SettingsStore::instance().getIntegerForKey(KPIManager::kWriteCountKey));
         ++round) {
        // Each round finishes the running upload, delivers its completion and then starts the next
        // send. The limit of 100 rounds keeps a stuck queue from hanging the test; the comparison
        // after the loop then fails.
        HttpClient::instance().waitForIdle();
        MainThreadQueue::instance().drain();
        kpi.send();
    }
    EXPECT_EQ(SettingsStore::instance().getIntegerForKey(KPIManager::kReadCountKey),
        SettingsStore::instance().getIntegerForKey(KPIManager::kWriteCountKey));

    HttpRequest stats;
    stats.url = "http://127.0.0.1:" + std::to_string(server.port()) + "/stats";
    HttpResponse response = fetch(stats);
    picojson::value parsed;
    ASSERT_EQ(picojson::parse(parsed, std::string(response.body.begin(), response.body.end())), "");
    EXPECT_EQ(parsed.get("events").get<double>(), events);
    EXPECT_EQ(parsed.get("types").get("riddle").get<double>(), riddles);
    // The server has to exit first so that the database is read after its writer is done. Round
    // 398 sent the last riddle, and its id must match a single row.
    server.stop();
    auto stored = test::column(database, "SELECT json FROM events WHERE json LIKE '%riddle-398%'");
    ASSERT_EQ(stored.size(), 1u);
    EXPECT_NE(stored[0].find(longAnswer + "398"), std::string::npos);

    // Both singletons outlive this test, while the directory they point at is deleted when dir
    // goes out of scope.
    kpi.resetForTesting();
    SettingsStore::instance().setFilePath("");
}

} // namespace
} // namespace qh
