/*
 * Exercises HttpClient against a real httplib server running on a local port. send() passes a
 * request to a worker, and its completion waits in MainThreadQueue until drain() runs it on the
 * test's own thread; roundTrip() packs send, wait and drain into one call. Tests with several
 * requests in flight do those steps by hand. The /stall route holds its answer back until
 * m_released is set, which lets a test keep one request open as long as it needs.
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
#include <atomic>
#include <algorithm>

namespace qh {
namespace {

// Both helpers copy by range and not as C strings, so zero bytes inside a body survive the
// conversion.
std::string text(const std::vector<uint8_t>& bytes) { return std::string(bytes.begin(), bytes.end()); }
std::vector<uint8_t> bytes(std::string_view text) { return std::vector<uint8_t>(text.begin(), text.end()); }


// Starts a fresh server for each test and stops it afterwards. The client and the queue are
// singletons that outlive the fixture, so a test has to collect its own completions before its
// locals go away.
class HttpClientTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_server.Get("/hello", [](const httplib::Request&, httplib::Response& res) { res.set_content("hi there", "text/plain"); });
        // Puts content type, tag header and body into one string so a test can compare all three
        // at once; a header that was not sent leaves its place empty.
        m_server.Post("/echo", [](const httplib::Request& req, httplib::Response& res) {
            res.set_content(req.get_header_value("Content-Type") + "|" + req.get_header_value("X-Tag") + "|" + req.body, "text/plain");
        });
        // Answers with the status named in the path. A 204 must not carry a body, so it gets none.
        m_server.Get(R"(/status/(\d+))", [](const httplib::Request& req, httplib::Response& res) {
            res.status = std::stoi(req.matches[1]);
            if (res.status != 204)
                res.set_content("status body", "text/plain");
        });
        m_server.Get("/empty", [](const httplib::Request&, httplib::Response& res) { res.status = 200; });
        // Exactly 4000 bytes, which the size limit test meets with limits of 3999 and 4000.
        m_server.Get("/big", [](const httplib::Request&, httplib::Response& res) { res.set_content(std::string(4000, 'b'), "image/png"); });
        // A redirect to where the query says, with the status it names.
        auto redirect = [](const httplib::Request& req, httplib::Response& res) {
            res.status = std::stoi(req.get_param_value("status"));
            res.set_header("Location", req.get_param_value("to"));
        };
        m_server.Get("/redirect", redirect);
        m_server.Post("/redirect", redirect);
        // Redirects to itself, so following it can end only by the client giving up.
        m_server.Get("/loop", [](const httplib::Request&, httplib::Response& res) {
            res.status = 302;
            res.set_header("Location", "/loop");
        });
        // Waiting on a condition means that once m_released is set, later requests here are
        // answered at once. The ten second cap keeps a handler from hanging if no one releases it.
        m_server.Get("/stall", [this](const httplib::Request&, httplib::Response& res) {
            std::unique_lock lock(m_stallMutex);
            m_stallRelease.wait_for(lock, std::chrono::seconds(10), [this] { return m_released; });
            res.set_content("late", "text/plain");
        });
        // One request per connection: stop() then need not wait out idle keep-alive connections.
        m_server.set_keep_alive_max_count(1);
        m_port = m_serverThread.start();
        ASSERT_GT(m_port, 0);
        // Runs off anything still queued, so that it cannot turn up in this test's first drain.
        MainThreadQueue::instance().drain();
    }
    void TearDown() override
    {
        {
            // The flag changes under the mutex so that a handler between its check and its sleep
            // cannot miss the wake-up. This comes before stop(), which could otherwise be held up
            // by a waiting handler.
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
        // The completion writes to a local by reference, so it has to run before this function
        // returns; the wait and the drain below see to that.
        HttpClient::instance().send(std::move(request), [&](const HttpResponse& response) { got = response; });
        HttpClient::instance().waitForIdle();
        // The worker has finished by now, yet the completion must not have run: it belongs to the
        // thread that drains.
        EXPECT_FALSE(got) << "completion ran before the main thread drained the queue";
        MainThreadQueue::instance().drain();
        EXPECT_TRUE(got);
        // With no answer, an empty response makes the caller's checks fail instead of reading an
        // unset optional.
        return got.value_or(HttpResponse {});
    }

    httplib::Server m_server;
    // Holds a reference to m_server and therefore has to be declared after it.
    test::ServerThread m_serverThread { m_server };
    int m_port = 0;
    std::mutex m_stallMutex;
    std::condition_variable m_stallRelease;
    // Guarded by m_stallMutex, as server threads read it while the test sets it.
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
    // The explicit length keeps the zero byte: a plain C string would end after 19 characters, and
    // this one has 19 + 1 + 4 = 24. The plus, the space and the %41 would show any encoding or
    // decoding on the way.
    std::string body = std::string("log={\"a\":\"b+c %41\"}\0tail", 24);
    request.body = bytes(body);
    request.headers = { "X-Tag: kpi" };
    HttpResponse response = roundTrip(request);
    EXPECT_TRUE(response.succeeded);
    // Form posts go out as a form: the collector reads "log=" from that.
    EXPECT_EQ(text(response.body), "application/x-www-form-urlencoded|kpi|" + body);

    // An empty post still goes out as a form with its headers.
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
    // Success follows the status and not the body: 204 and an empty 200 succeed, while 404 and 500
    // fail but still deliver the body the server sent.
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
        // The error text stays empty even for a 404 or 500, because the server did answer; the
        // status tells what went wrong.
        EXPECT_TRUE(response.error.empty());
    }
}

TEST_F(HttpClientTest, TransportFailuresGiveNoStatusAndAnErrorText)
{
    std::vector<std::string> lines;
    // The sink writes to a local, so the previous one is put back right after this request. That
    // also keeps the later failures out of the line count.
    LogSink previous = setLogSink([&](std::string_view line) { lines.emplace_back(line); });
    HttpRequest refused;
    refused.url = "http://127.0.0.1:" + std::to_string(test::closedPort()) + "/me?access_token=tok-SECRET";
    HttpResponse response = roundTrip(refused);
    setLogSink(std::move(previous));
    EXPECT_FALSE(response.succeeded);
    // Status 0 means that no HTTP answer came at all.
    EXPECT_EQ(response.statusCode, 0);
    EXPECT_FALSE(response.error.empty());
    ASSERT_EQ(lines.size(), 1u);
    // The log line names the path for diagnosis but must leave out the query, where the access
    // token is.
    EXPECT_NE(lines[0].find("/me"), std::string::npos);
    EXPECT_EQ(lines[0].find("tok-SECRET"), std::string::npos) << lines[0];

    HttpRequest slow;
    slow.url = url("/stall");
    // The server would hold this for ten seconds, so finishing in under five shows that the
    // request's own one second limit ended it.
    slow.timeoutSeconds = 1;
    auto started = std::chrono::steady_clock::now();
    response = roundTrip(slow);
    EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(5));
    EXPECT_FALSE(response.succeeded);
    EXPECT_EQ(response.statusCode, 0);
    EXPECT_NE(response.error.find("timed out"), std::string::npos) << response.error;

    HttpRequest notWeb;
    // Other schemes are refused. The empty body shows that the client did not read the local file.
    notWeb.url = "file:///etc/passwd";
    response = roundTrip(notWeb);
    EXPECT_FALSE(response.succeeded);
    EXPECT_TRUE(response.body.empty());
}

TEST_F(HttpClientTest, ConcurrentRequestsDoNotWaitForAStalledOne)
{
    HttpClient& client = HttpClient::instance();
    std::vector<std::string> order;
    HttpRequest stalled;
    stalled.url = url("/stall");
    // Sent first, so that anything handling requests strictly in turn would put "late" at the
    // front. Completions run on this thread during drain(), so `order` needs no lock.
    client.send(stalled, [&](const HttpResponse& r) { order.push_back(text(r.body)); });
    for (int i = 0; i < 5; ++i) {
        HttpRequest quick;
        quick.url = url("/hello");
        client.send(quick, [&](const HttpResponse& r) { order.push_back(text(r.body)); });
    }
    // The five quick answers arrive while the first request still waits on the server.
    while (order.size() < 5)
        MainThreadQueue::instance().drain();
    EXPECT_EQ(order, std::vector<std::string>(5, "hi there"));
    {
        // Let go only after the five quick answers have been checked, which makes the order
        // certain without relying on timing.
        std::lock_guard lock(m_stallMutex);
        m_released = true;
    }
    m_stallRelease.notify_all();
    client.waitForIdle();
    MainThreadQueue::instance().drain();
    ASSERT_EQ(order.size(), 6u);
    EXPECT_EQ(order.back(), "late");
}

TEST_F(HttpClientTest, RedirectsAreFollowedOnlyByAGetToTheSameSchemeHostAndPort)
{
    // A second server, another port on the same machine: what a redirect must not reach.
    httplib::Server other;
    // Counted on the server's threads and read by the test, hence atomic.
    std::atomic<int> otherHits { 0 };
    // Matches every path, so a GET that strays here is counted wherever it points.
    other.Get(".*", [&](const httplib::Request&, httplib::Response& res) {
        ++otherHits;
        res.set_content("elsewhere", "text/plain");
    });
    other.Post(".*", [&](const httplib::Request&, httplib::Response& res) {
        ++otherHits;
        res.set_content("elsewhere", "text/plain");
    });
    other.set_keep_alive_max_count(1);
    test::ServerThread otherThread(other);
    const int otherPort = otherThread.start();
    ASSERT_GT(otherPort, 0);
    const std::string here = "http://127.0.0.1:" + std::to_string(m_port);
    const std::string there = "http://127.0.0.1:" + std::to_string(otherPort);
    const struct {
        const char* what;
        HttpRequest::Method method;
        std::string to;
        int status;
        bool followed;
    } cases[] = {
        { "a path of the same server", HttpRequest::Method::Get, "/hello", 302, true },
        { "the same server by its whole address", HttpRequest::Method::Get, here + "/hello", 301, true },
        { "a 307 of a get", HttpRequest::Method::Get, "/hello", 307, true },
        { "another port", HttpRequest::Method::Get, there + "/hello", 302, false },
        { "another host name", HttpRequest::Method::Get, "http://localhost:" + std::to_string(m_port) + "/hello", 302, false },
        { "another scheme", HttpRequest::Method::Get, "https://127.0.0.1:" + std::to_string(m_port) + "/hello", 302, false },
        { "an upload to the same server", HttpRequest::Method::Post, "/echo", 307, false },
        { "an upload to another port", HttpRequest::Method::Post, there + "/log.php", 307, false },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<std::string> lines;
        LogSink previous = setLogSink([&](std::string_view line) { lines.emplace_back(line); });
        HttpRequest request;
        request.method = c.method;
        // The target is encoded because it travels as a query value and may itself contain a
        // scheme, slashes and a port.
        request.url = url("/redirect?status=" + std::to_string(c.status) + "&to=" + httplib::detail::encode_query_param(c.to));
        request.body = bytes("log=device-id");
        HttpResponse response = roundTrip(request);
        setLogSink(std::move(previous));
        EXPECT_EQ(response.succeeded, c.followed);
        if (c.followed) {
            EXPECT_EQ(text(response.body), "hi there");
            EXPECT_TRUE(lines.empty());
        } else {
            // A redirect that is not followed comes back as the response itself, failed and with
            // its 3xx status, and leaves one line in the log.
            EXPECT_EQ(response.statusCode, c.status);
            ASSERT_EQ(lines.size(), 1u);
            EXPECT_NE(lines[0].find("not followed"), std::string::npos) << lines[0];
        }
    }
    // The response alone could not show that the other server was left alone, so its own counter
    // is checked after all the cases.
    EXPECT_EQ(otherHits.load(), 0);

    HttpRequest loop;
    loop.url = url("/loop");
    HttpResponse looped = roundTrip(loop);
    EXPECT_FALSE(looped.succeeded);
    // Here the last 302 comes with an error text, unlike the plain HTTP errors above, where the
    // text is empty.
    EXPECT_EQ(looped.statusCode, 302);
    EXPECT_NE(looped.error.find("too many redirects"), std::string::npos) << looped.error;
}

TEST_F(HttpClientTest, ARequestsOwnSizeLimitEndsALargerBody)
{
    HttpRequest request;
    request.url = url("/big");
    // One byte less than the body, so the limit is crossed at the very end.
    request.maxResponseBytes = 3999;
    HttpResponse refused = roundTrip(request);
    EXPECT_FALSE(refused.succeeded);
    // Either nothing or a part may be kept, but no more than the limit.
    EXPECT_TRUE(refused.body.empty() || refused.body.size() <= 3999);
    EXPECT_NE(refused.error.find("larger"), std::string::npos) << refused.error;
    // The limit is inclusive: a body of exactly 4000 bytes passes a limit of 4000.
    request.maxResponseBytes = 4000;
    EXPECT_EQ(roundTrip(request).body.size(), 4000u);
}

TEST_F(HttpClientTest, BackgroundRequestsHoldTheForegroundWaitOnlyBriefly)
{
    HttpClient& client = HttpClient::instance();
    std::vector<std::string> answers;
    HttpRequest stalled;
    stalled.url = url("/stall");
    stalled.background = true;
    // The error is appended so that an entry of just "stalled:" later proves the request ended
    // without one.
    client.send(stalled, [&](const HttpResponse& r) { answers.push_back("stalled:" + r.error); });
    HttpRequest quick;
    quick.url = url("/hello");
    quick.background = true;
    client.send(quick, [&](const HttpResponse& r) { answers.push_back(text(r.body)); });
    HttpRequest start;
    start.url = url("/hello");
    client.send(start, [&](const HttpResponse& r) { answers.push_back("foreground " + text(r.body)); });

    // The quick ones are in before the wait ends; the stalled one is left after its budget,
    // long before the server would answer it.
    const auto began = std::chrono::steady_clock::now();
    // The 300 milliseconds are what background requests may add to the wait; the foreground one is
    // waited for in any case.
    client.waitForForeground(std::chrono::milliseconds(300));
    MainThreadQueue::instance().drain();
    EXPECT_LT(std::chrono::steady_clock::now() - began, std::chrono::seconds(5));
    // The two quick answers may arrive in either order, so they are sorted before the comparison.
    std::sort(answers.begin(), answers.end());
    EXPECT_EQ(answers, (std::vector<std::string> { "foreground hi there", "hi there" }));
    // A second wait does not wait on it again, nor on a new request while the server is overdue.
    client.send(stalled, [&](const HttpResponse& r) { answers.push_back("stalled:" + r.error); });
    // The budget is 30 seconds, but a background request is already overdue, so the wait has to
    // return early. The limit below counts from `began` and so covers both waits.
    client.waitForForeground(std::chrono::seconds(30));
    EXPECT_LT(std::chrono::steady_clock::now() - began, std::chrono::seconds(5));

    // A limited wait for everything gives up on it too.
    EXPECT_FALSE(client.waitForIdle(std::chrono::milliseconds(100)));
    {
        std::lock_guard lock(m_stallMutex);
        m_released = true;
    }
    m_stallRelease.notify_all();
    // True means that everything finished in time. With the server released, both stalled requests
    // are answered at once.
    EXPECT_TRUE(client.waitForIdle(std::chrono::seconds(30)));
    MainThreadQueue::instance().drain();
    // Two quick answers and the two stalled ones. The sort happened before the last two were
    // added, so they stand at 2 and 3.
    ASSERT_EQ(answers.size(), 4u);
    EXPECT_EQ(answers[2], "stalled:");
    EXPECT_EQ(answers[3], "stalled:");

    // Once the server answers again, a background request is waited for again.
    client.send(quick, [&](const HttpResponse& r) { answers.push_back(text(r.body)); });
    // If the server still counted as overdue, this wait could return before the quick answer was
    // in and the drain would find nothing.
    client.waitForForeground(std::chrono::seconds(30));
    MainThreadQueue::instance().drain();
    ASSERT_EQ(answers.size(), 5u);
    EXPECT_EQ(answers.back(), "hi there");
}

} // namespace
} // namespace qh
