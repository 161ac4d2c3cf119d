/*
 * Runs the process-wide HTTP client against a real server on the loopback address and checks what
 * comes back for successes, HTTP errors, transport failures and parallel requests. The fixture
 * starts a fresh server for each test and releases its stalled handlers before stopping it. Most
 * tests go through one helper that sends, waits for the worker and then drains the main thread
 * queue, because completions are delivered by the drain and not by the worker. The parallel test
 * drives the client and the queue itself.
 */
#include "platform/net/HttpClient.h"

#include "platform/core/Log.h"
#include "platform/core/MainThreadQueue.h"

#include <condition_variable>
#include <gtest/gtest.h>
#include <httplib.h>
#include "support/ClosedPort.h"
#include "support/ServerThread.h"
#include <thread>

namespace qh {
namespace {

std::string text(const std::vector<uint8_t>& bytes) { return std::string(bytes.begin(), bytes.end()); }
// The view carries its length, so zero bytes inside the text survive the copy.
std::vector<uint8_t> bytes(std::string_view text) { return std::vector<uint8_t>(text.begin(), text.end()); }


// Owns the server, its thread and the latch that holds "/stall" back. The routes are set before
// the thread starts.
class HttpClientTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_server.Get("/hello", [](const httplib::Request&, httplib::Response& res) { res.set_content("hi there", "text/plain"); });
        m_server.Post("/echo", [](const httplib::Request& req, httplib::Response& res) {
            // Joins what the server received with bars, so one string comparison covers the
            // content type, a custom header and the body.
            res.set_content(req.get_header_value("Content-Type") + "|" + req.get_header_value("X-Tag") + "|" + req.body, "text/plain");
        });
        m_server.Get(R"(/status/(\d+))", [](const httplib::Request& req, httplib::Response& res) {
            // The number in the path becomes the answer's status: "/status/404" answers 404.
            res.status = std::stoi(req.matches[1]);
            // A 204 answer has no body by definition.
            if (res.status != 204)
                res.set_content("status body", "text/plain");
        });
        m_server.Get("/empty", [](const httplib::Request&, httplib::Response& res) { res.status = 200; });
        m_server.Get("/stall", [this](const httplib::Request&, httplib::Response& res) {
            std::unique_lock lock(m_stallMutex);
            // The predicate covers a release that came before the wait began as well as spurious
            // wakeups. After ten seconds the handler answers anyway, so a failing test cannot hold
            // the server for good.
            m_stallRelease.wait_for(lock, std::chrono::seconds(10), [this] { return m_released; });
            res.set_content("late", "text/plain");
        });
        // One request per connection: stop() then need not wait out idle keep-alive connections.
        m_server.set_keep_alive_max_count(1);
        m_port = m_serverThread.start();
        ASSERT_GT(m_port, 0);
        // The queue is shared by the whole process; this runs whatever an earlier test left in it
        // before the new test counts completions.
        MainThreadQueue::instance().drain();
    }
    void TearDown() override
    {
        {
            // Set under the mutex, so a handler cannot check the flag, miss the notification and
            // then sleep until its timeout. The release must come before stop(), or a handler
            // still in "/stall" would hold up the end of the test.
            std::lock_guard lock(m_stallMutex);
            m_released = true;
        }
        m_stallRelease.notify_all();
        m_serverThread.stop();
    }
    std::string url(const std::string& path) const { return "http://127.0.0.1:" + std::to_string(m_port) + path; }

    // Sends, waits for the worker and drains the queue, returning the one response.
    HttpResponse roundTrip(HttpRequest request)
    {
        std::optional<HttpResponse> got;
        // The completion writes to a local by reference, which works because the drain below runs
        // it before this method returns.
        HttpClient::instance().send(std::move(request), [&](const HttpResponse& response) { got = response; });
        HttpClient::instance().waitForIdle();
        EXPECT_FALSE(got) << "completion ran before the main thread drained the queue";
        MainThreadQueue::instance().drain();
        EXPECT_TRUE(got);
        // With no response the expectation above has already failed; an empty one lets the caller
        // go on to its own checks.
        return got.value_or(HttpResponse {});
    }

    // Declared before the thread object, which takes a reference to it: members are built in this
    // order and destroyed in reverse.
    httplib::Server m_server;
    test::ServerThread m_serverThread { m_server };
    int m_port = 0;
    std::mutex m_stallMutex;
    std::condition_variable m_stallRelease;
    bool m_released = false;
};

TEST_F(HttpClientTest, GetSucceedsWithBodyAndTag)
{
    HttpRequest request;
    request.url = url("/hello");
    request.tag = "start file";
    HttpResponse response = roundTrip(request);
    EXPECT_TRUE(response.succeeded);
    EXPECT_EQ(response.statusCode, 200);
    EXPECT_EQ(text(response.body), "hi there");
    EXPECT_EQ(response.tag, "start file");
    EXPECT_TRUE(response.error.empty());
}

TEST_F(HttpClientTest, PostSendsTheBodyBytesAndHeaders)
{
    HttpRequest request;
    request.method = HttpRequest::Method::Post;
    request.url = url("/echo");
    // The explicit length keeps the zero byte: 19 characters of text, the zero and 4 of "tail"
    // make 24. Without it the string would end at the zero. The plus, the blank and "%41" would
    // change if the client encoded or decoded the body.
    std::string body = std::string("log={\"a\":\"b+c %41\"}\0tail", 24);
    request.body = bytes(body);
    request.headers = { "X-Tag: kpi" };
    HttpResponse response = roundTrip(request);
    EXPECT_TRUE(response.succeeded);
    // Form posts go out as a form: the collector reads "log=" from that.
    EXPECT_EQ(text(response.body), "application/x-www-form-urlencoded|kpi|" + body);

    // An empty body must still go out as a form post with its headers, leaving nothing after the
    // last bar.
    request.body.clear();
    EXPECT_EQ(text(roundTrip(request).body), "application/x-www-form-urlencoded|kpi|");
}

TEST_F(HttpClientTest, HttpErrorsAndEmptyBodiesAreReportedAsSuch)
{
    struct Case {
        std::string path;
        bool succeeded;
        long status;
        std::string body;
    };
    // Success follows the status, not the presence of a body: 204 and an empty 200 succeed, while
    // 404 and 500 fail and still hand over their body. "/nowhere" has no route, so the server
    // itself answers 404.
    for (const Case& c : std::vector<Case> {
             { "/status/404", false, 404, "status body" },
             { "/status/500", false, 500, "status body" },
             { "/status/204", true, 204, "" },
             { "/empty", true, 200, "" },
             { "/nowhere", false, 404, "" },
         }) {
        SCOPED_TRACE(c.path);
        HttpRequest request;
        request.url = url(c.path);
        HttpResponse response = roundTrip(request);
        EXPECT_EQ(response.succeeded, c.succeeded);
        EXPECT_EQ(response.statusCode, c.status);
        EXPECT_EQ(text(response.body), c.body);
        // The error text is for transport failures; an HTTP error status leaves it empty.
        EXPECT_TRUE(response.error.empty());
    }
}

TEST_F(HttpClientTest, TransportFailuresGiveNoStatusAndAnErrorText)
{
    std::vector<std::string> lines;
    // The sink writes to a local vector, so the previous one goes back right after the request.
    LogSink previous = setLogSink([&](std::string_view line) { lines.emplace_back(line); });
    HttpRequest refused;
    refused.url = "http://127.0.0.1:" + std::to_string(test::closedPort()) + "/me?access_token=tok-SECRET";
    HttpResponse response = roundTrip(refused);
    setLogSink(std::move(previous));
    EXPECT_FALSE(response.succeeded);
    EXPECT_EQ(response.statusCode, 0);
    EXPECT_FALSE(response.error.empty());
    // One failure gives one log line, which names the path but leaves out the token from the
    // query.
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_NE(lines[0].find("/me"), std::string::npos);
    EXPECT_EQ(lines[0].find("tok-SECRET"), std::string::npos) << lines[0];

    HttpRequest slow;
    slow.url = url("/stall");
    // One second against a handler that holds for up to ten: an answer within five shows that the
    // client's own limit ended the transfer.
    slow.timeoutSeconds = 1;
    auto started = std::chrono::steady_clock::now();
    response = roundTrip(slow);
    EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(5));
    EXPECT_FALSE(response.succeeded);
    EXPECT_EQ(response.statusCode, 0);
    EXPECT_NE(response.error.find("timed out"), std::string::npos) << response.error;

    HttpRequest notWeb;
    // A scheme other than the web's must fail and hand over no file contents.
    notWeb.url = "file:///etc/passwd";
    response = roundTrip(notWeb);
    EXPECT_FALSE(response.succeeded);
    EXPECT_TRUE(response.body.empty());
}

TEST_F(HttpClientTest, ConcurrentRequestsDoNotWaitForAStalledOne)
{
    HttpClient& client = HttpClient::instance();
    // Needs no lock, since the completions that fill it run in drain() on this thread.
    std::vector<std::string> order;
    HttpRequest stalled;
    stalled.url = url("/stall");
    client.send(stalled, [&](const HttpResponse& r) { order.push_back(text(r.body)); });
    for (int i = 0; i < 5; ++i) {
        HttpRequest quick;
        quick.url = url("/hello");
        client.send(quick, [&](const HttpResponse& r) { order.push_back(text(r.body)); });
    }
    // The five quick answers arrive while the first request still waits on the server.
    while (order.size() < 5)
        MainThreadQueue::instance().drain();
    // "late" anywhere among the first five would mean the stalled request had been answered early.
    EXPECT_EQ(order, std::vector<std::string>(5, "hi there"));
    {
        std::lock_guard lock(m_stallMutex);
        m_released = true;
    }
    m_stallRelease.notify_all();
    // Only the stalled transfer is left; its answer is queued once it ends, and the next drain
    // delivers it as the sixth entry.
    client.waitForIdle();
    MainThreadQueue::instance().drain();
    ASSERT_EQ(order.size(), 6u);
    EXPECT_EQ(order.back(), "late");
}

} // namespace
} // namespace qh
