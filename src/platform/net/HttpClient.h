#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace qh {

struct HttpRequest {
    enum class Method { Get, Post };
    Method method = Method::Get;
    std::string url;
    std::vector<uint8_t> body; // POST only
    std::vector<std::string> headers; // "Name: value"
    long connectTimeoutSeconds = 10;
    long timeoutSeconds = 30;
    std::string tag; // for the caller's own bookkeeping and log lines
    // A larger body ends the transfer with an error.
    size_t maxResponseBytes = 64u << 20;
    // Nothing on screen waits for it (a banner, an upload): waitForForeground() does not hold
    // a frame for it beyond a short budget.
    bool background = false;
};

struct HttpResponse {
    bool succeeded = false; // transfer completed with a 2xx status
    long statusCode = 0; // 0 when no HTTP answer arrived
    std::vector<uint8_t> body;
    std::string error; // transport error text when no answer arrived
    std::string tag;
};

// HTTP over libcurl. Requests run on a worker thread; each completion is posted to the
// MainThreadQueue and runs on the main thread. A redirect is followed only by a GET and only to
// the same scheme, host and port; any other ends the request with its 3xx status and one log line.
class HttpClient {
public:
    using Completion = std::function<void(const HttpResponse&)>;

    static HttpClient& instance();
    void send(HttpRequest request, Completion completion);
    // Blocks until every request sent so far has completed and been posted (tools, tests).
    void waitForIdle();
    // The same for at most limit; false when requests were still unfinished then.
    bool waitForIdle(std::chrono::milliseconds limit);
    // Blocks until every request that is not background has completed, and each background
    // request has completed or backgroundBudget has passed since a call first saw it: a quick
    // server's answers arrive before the caller goes on, so runs repeat. Once one background
    // request outlives its budget, later ones are not waited for: a stalled server costs the
    // budget once. Headless frames wait so.
    void waitForForeground(std::chrono::milliseconds backgroundBudget);
    // Stops and joins the worker; transfers still running are abandoned without a completion.
    // Runs at exit by itself; later sends complete at once with an error.
    void shutdown();

    // Bodies larger than this end the transfer with an error (garbage servers).
    static constexpr size_t kMaxResponseBytes = 64u << 20;
    // Redirects are followed for GET only, to the same scheme, host and port, this many times.
    static constexpr int kMaxRedirects = 5;

private:
    HttpClient();
    ~HttpClient();
    struct Worker;
    std::unique_ptr<Worker> m_worker;
};

} // namespace qh
