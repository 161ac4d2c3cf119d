#include "ServerProcess.h"

#include "platform/core/MainThreadQueue.h"
#include "platform/net/HttpClient.h"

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
    HttpClient::instance().waitForIdle();
    MainThreadQueue::instance().drain();
    return got.value_or(HttpResponse {});
}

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

} // namespace
} // namespace qh
