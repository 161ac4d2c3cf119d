/*
 * Runs HTTP requests on one worker thread and delivers their answers as tasks on the main thread
 * queue. send() wraps a request in a Transfer, queues it under the worker's mutex and wakes the
 * worker, which hands it to curl, follows permitted redirects itself and fills the response in
 * finish(). A completion is posted before its request is counted as done, so a wait that returns
 * finds it already queued. Shutdown joins the thread before freeing the multi handle, and later
 * sends are answered with an error.
 */
#include "platform/net/HttpClient.h"

#include "BuildConfig.h"
#include "platform/core/Log.h"
#include "platform/core/MainThreadQueue.h"

#include <algorithm>
#include <cctype>
#include <condition_variable>
#include <curl/curl.h>
#include <deque>
#include <map>
#include <mutex>
#include <optional>
#include <thread>

namespace qh {

namespace {

// Stays at one heap address while curl uses it: curl keeps raw pointers to the body, the header
// list and errorText. Ownership may move between unique_ptrs, the object may not.
struct Transfer {
    uint64_t id = 0;
    HttpRequest request;
    HttpClient::Completion completion;
    HttpResponse response;
    curl_slist* headers = nullptr;
    char errorText[CURL_ERROR_SIZE] = {};
    bool tooLarge = false;
    // The address now asked (after redirects) and how many were followed.
    std::string currentUrl;
    int redirects = 0;
};

size_t collectBody(char* data, size_t size, size_t count, void* user)
{
    auto* transfer = static_cast<Transfer*>(user);
    size_t bytes = size * count;
    // The smaller limit wins, so a request can tighten the client's cap but not lift it. With a
    // limit of 1000 and 900 bytes held, a chunk of 100 fits and one of 101 is refused before
    // anything is copied.
    if (transfer->response.body.size() + bytes > std::min(transfer->request.maxResponseBytes, HttpClient::kMaxResponseBytes)) {
        // curl reports the short count as a general write error; this flag lets finish() name the
        // real cause.
        transfer->tooLarge = true;
        return 0; // aborts the transfer
    }
    transfer->response.body.insert(transfer->response.body.end(), data, data + bytes);
    return bytes;
}

// The address without its query: queries can carry access tokens, which never reach the log.
std::string loggableUrl(const std::string& url)
{
    return url.substr(0, url.find_first_of("?#"));
}

// Scheme, host and port of an address, lower case, the port filled in from the scheme; empty
// when it does not parse.
std::string originOf(const std::string& url)
{
    CURLU* parsed = curl_url();
    std::string origin;
    if (curl_url_set(parsed, CURLUPART_URL, url.c_str(), 0) == CURLUE_OK) {
        // Null at first because a failed step skips the later ones, and curl_free accepts null.
        char* scheme = nullptr;
        char* host = nullptr;
        char* port = nullptr;
        if (curl_url_get(parsed, CURLUPART_SCHEME, &scheme, 0) == CURLUE_OK && curl_url_get(parsed, CURLUPART_HOST, &host, 0) == CURLUE_OK
            && curl_url_get(parsed, CURLUPART_PORT, &port, CURLU_DEFAULT_PORT) == CURLUE_OK) {
            origin = std::string(scheme) + "://" + host + ":" + port;
            for (char& c : origin)
                c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        }
        curl_free(scheme);
        curl_free(host);
        curl_free(port);
    }
    curl_url_cleanup(parsed);
    return origin;
}

bool isRedirect(long status)
{
    // Other 3xx codes, such as 304, end the transfer as answers that did not succeed.
    return status == 301 || status == 302 || status == 303 || status == 307 || status == 308;
}

// Moves the completion and the response out of the transfer, so call it once, after the response
// is final. Without a completion nothing is posted.
void postCompletion(Transfer& transfer)
{
    transfer.response.tag = transfer.request.tag;
    if (!transfer.completion)
        return;
    MainThreadQueue::instance().post(
        [completion = std::move(transfer.completion), response = std::move(transfer.response)] { completion(response); });
}

} // namespace

// One thread drives every transfer through a curl multi handle, so a slow server does not hold
// up the others.
struct HttpClient::Worker {
    // Guards the queue, the counts, the background records and the stop flag. The running map
    // belongs to the worker thread alone and needs no lock.
    std::mutex mutex;
    std::condition_variable idle;
    std::deque<std::unique_ptr<Transfer>> incoming;
    size_t unfinished = 0; // sent and not yet posted
    size_t unfinishedForeground = 0;
    // Unfinished background requests, with the moment waitForForeground stops waiting for each.
    std::map<uint64_t, std::optional<std::chrono::steady_clock::time_point>> background;
    // Set once a background request outlived its budget: the server is slow or stalled, so later
    // ones are not waited for at all (a stalled server costs the budget once, not once a request).
    bool backgroundOverdue = false;
    uint64_t nextId = 0;
    bool stopping = false;
    CURLM* multi = nullptr;
    // Owns a transfer from start() until finish() takes it out; the handle curl reports is the
    // key.
    std::map<CURL*, std::unique_ptr<Transfer>> running;
    std::thread thread;

    void run();
    void start(std::unique_ptr<Transfer> transfer);
    void finish(CURL* easy, CURLcode result);
    bool followRedirect(CURL* easy, Transfer& transfer, long status);
    void markDone(const Transfer& transfer);
};

void HttpClient::Worker::start(std::unique_ptr<Transfer> transfer)
{
    CURL* easy = curl_easy_init();
    if (!easy) {
        transfer->response.error = "cannot create a transfer";
        postCompletion(*transfer);
        markDone(*transfer);
        return;
    }
    const HttpRequest& request = transfer->request;
    transfer->currentUrl = request.url;
    curl_easy_setopt(easy, CURLOPT_URL, transfer->currentUrl.c_str());
    curl_easy_setopt(easy, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(easy, CURLOPT_CONNECTTIMEOUT_MS, request.connectTimeoutSeconds * 1000L);
    curl_easy_setopt(easy, CURLOPT_TIMEOUT_MS, request.timeoutSeconds * 1000L);
    // Only web protocols: a server must not steer us to file:// or others. Redirects are
    // followed here, not by curl, which would follow them to any host (finish()).
    curl_easy_setopt(easy, CURLOPT_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(easy, CURLOPT_FOLLOWLOCATION, 0L);
    curl_easy_setopt(easy, CURLOPT_ACCEPT_ENCODING, "");
    // curl copies option strings, so this local may go out of scope. The POST body below is not
    // copied and must stay in the Transfer.
    std::string agent = std::string("Quietholm/") + build::kGameVersion;
    curl_easy_setopt(easy, CURLOPT_USERAGENT, agent.c_str());
    curl_easy_setopt(easy, CURLOPT_WRITEFUNCTION, collectBody);
    curl_easy_setopt(easy, CURLOPT_WRITEDATA, transfer.get());
    curl_easy_setopt(easy, CURLOPT_ERRORBUFFER, transfer->errorText);
    if (request.method == HttpRequest::Method::Post) {
        curl_easy_setopt(easy, CURLOPT_POST, 1L);
        curl_easy_setopt(easy, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(request.body.size()));
        curl_easy_setopt(easy, CURLOPT_POSTFIELDS, request.body.empty() ? "" : reinterpret_cast<const char*>(request.body.data()));
    }
    // curl keeps this list by pointer, so it is freed only after the easy handle has been cleaned
    // up.
    for (const auto& header : request.headers)
        transfer->headers = curl_slist_append(transfer->headers, header.c_str());
    if (transfer->headers)
        curl_easy_setopt(easy, CURLOPT_HTTPHEADER, transfer->headers);
    curl_multi_add_handle(multi, easy);
    running.emplace(easy, std::move(transfer));
}

// True means the same handle is under way again and its Transfer stays in running. False leaves
// the transfer for finish() to complete, with the refusal as its error.
bool HttpClient::Worker::followRedirect(CURL* easy, Transfer& transfer, long status)
{
    char* location = nullptr;
    // With curl's own following off, this gives the absolute address it would have gone to. The
    // text belongs to the handle, hence the copy before the handle is used again.
    curl_easy_getinfo(easy, CURLINFO_REDIRECT_URL, &location);
    const std::string target = location ? location : "";
    // The request's headers stay set on the handle and would be sent to the new address too, so
    // the origin must match. Going from http to https is refused as well, since scheme and default
    // port (80 and 443) differ. An unparsable target is tested separately because two empty
    // origins would compare equal.
    const char* refusal = nullptr;
    if (transfer.request.method != HttpRequest::Method::Get)
        refusal = "an upload is never redirected";
    else if (target.empty())
        refusal = "it names no address";
    else if (originOf(target).empty() || originOf(target) != originOf(transfer.currentUrl))
        refusal = "another scheme, host or port";
    else if (transfer.redirects >= HttpClient::kMaxRedirects)
        refusal = "too many redirects";
    if (refusal) {
        logLine("HttpClient: %s answered %ld to %s; not followed: %s", loggableUrl(transfer.currentUrl).c_str(), status,
            loggableUrl(target).c_str(), refusal);
        transfer.response.error = std::string("redirect not followed: ") + refusal;
        return false;
    }
    ++transfer.redirects;
    transfer.currentUrl = target;
    // Drops the redirect answer's own body, which would otherwise precede the final one and count
    // toward the size limit.
    transfer.response.body.clear();
    curl_easy_setopt(easy, CURLOPT_URL, transfer.currentUrl.c_str());
    curl_multi_add_handle(multi, easy);
    return true;
}

void HttpClient::Worker::finish(CURL* easy, CURLcode result)
{
    auto found = running.find(easy);
    // Must come before followRedirect(), which adds the handle again; curl refuses a handle that
    // is still in a multi.
    curl_multi_remove_handle(multi, easy);
    if (found == running.end()) {
        curl_easy_cleanup(easy);
        return;
    }
    long status = 0;
    curl_easy_getinfo(easy, CURLINFO_RESPONSE_CODE, &status);
    // Nothing is posted or counted here, so waiters see one unfinished request across all its
    // hops.
    if (result == CURLE_OK && isRedirect(status) && followRedirect(easy, *found->second, status))
        return; // the same transfer, sent again
    std::unique_ptr<Transfer> transfer = std::move(found->second);
    running.erase(found);
    HttpResponse& response = transfer->response;
    response.statusCode = status;
    if (result == CURLE_OK) {
        // A refused redirect arrives here too: 302 lies outside 200 to 299, so it fails and keeps
        // the error followRedirect() set.
        response.succeeded = status >= 200 && status < 300;
    } else {
        response.succeeded = false;
        if (transfer->tooLarge)
            response.error = "response larger than the client accepts";
        else
            response.error = transfer->errorText[0] ? transfer->errorText : curl_easy_strerror(result);
        logLine("HttpClient: %s failed: %s", loggableUrl(transfer->request.url).c_str(), response.error.c_str());
    }
    curl_easy_cleanup(easy);
    curl_slist_free_all(transfer->headers);
    transfer->headers = nullptr;
    postCompletion(*transfer);
    markDone(*transfer);
}

void HttpClient::Worker::markDone(const Transfer& transfer)
{
    // Mirrors the counting in send(): unfinished equals the background entries plus
    // unfinishedForeground until shutdown clears them all.
    std::lock_guard lock(mutex);
    --unfinished;
    if (transfer.request.background) {
        background.erase(transfer.id);
        // A server that answers again is waited for again.
        if (transfer.response.succeeded)
            backgroundOverdue = false;
    } else
        --unfinishedForeground;
    idle.notify_all();
}

void HttpClient::Worker::run()
{
    for (;;) {
        std::deque<std::unique_ptr<Transfer>> fresh;
        {
            std::lock_guard lock(mutex);
            // Checked under the same lock send() takes, so a request is either queued before the
            // stop or refused.
            if (stopping)
                break;
            fresh.swap(incoming);
        }
        // Outside the lock, because start() calls markDone() when it fails and that locks the same
        // mutex.
        for (auto& transfer : fresh)
            start(std::move(transfer));
        int stillRunning = 0;
        curl_multi_perform(multi, &stillRunning);
        int queued = 0;
        while (CURLMsg* message = curl_multi_info_read(multi, &queued)) {
            // The message becomes invalid once finish() removes the handle, so its fields are
            // passed by value.
            if (message->msg == CURLMSG_DONE)
                finish(message->easy_handle, message->data.result);
        }
        // Sleeps until a socket is ready, a timeout is due or send() wakes us.
        curl_multi_poll(multi, nullptr, 0, 1000, nullptr);
    }
    // Requests still running or queued at shutdown are dropped without a completion.
    for (auto& [easy, transfer] : running) {
        curl_multi_remove_handle(multi, easy);
        curl_easy_cleanup(easy);
        curl_slist_free_all(transfer->headers);
    }
    std::lock_guard lock(mutex);
    // Zero counts release threads blocked in the wait functions, which would otherwise sleep for
    // good.
    unfinished = 0;
    unfinishedForeground = 0;
    background.clear();
    running.clear();
    incoming.clear();
    idle.notify_all();
}

HttpClient& HttpClient::instance()
{
    static HttpClient client;
    return client;
}

HttpClient::HttpClient()
    : m_worker(std::make_unique<Worker>())
{
    // Built first so that it outlives us at exit: late completions still have a queue.
    MainThreadQueue::instance();
    curl_global_init(CURL_GLOBAL_DEFAULT);
    m_worker->multi = curl_multi_init();
    // Started last, since run() uses the multi handle at once.
    m_worker->thread = std::thread([worker = m_worker.get()] { worker->run(); });
}

HttpClient::~HttpClient()
{
    shutdown();
    curl_global_cleanup();
}

// Later calls return at the flag, so the destructor may follow an explicit shutdown.
void HttpClient::shutdown()
{
    {
        std::lock_guard lock(m_worker->mutex);
        if (m_worker->stopping)
            return;
        m_worker->stopping = true;
    }
    // Cuts short a poll that could last a second. A wakeup sent before the poll begins still ends
    // it, so none is lost.
    curl_multi_wakeup(m_worker->multi);
    if (m_worker->thread.joinable())
        m_worker->thread.join();
    curl_multi_cleanup(m_worker->multi);
    m_worker->multi = nullptr;
}

void HttpClient::send(HttpRequest request, Completion completion)
{
    auto transfer = std::make_unique<Transfer>();
    transfer->request = std::move(request);
    transfer->completion = std::move(completion);
    {
        std::lock_guard lock(m_worker->mutex);
        if (!m_worker->stopping) {
            ++m_worker->unfinished;
            transfer->id = ++m_worker->nextId;
            if (transfer->request.background)
                m_worker->background.emplace(transfer->id, std::nullopt);
            else
                ++m_worker->unfinishedForeground;
            m_worker->incoming.push_back(std::move(transfer));
            // Under the lock: shutdown cannot free the multi handle in between.
            curl_multi_wakeup(m_worker->multi);
            return;
        }
    }
    // Never counted as unfinished, so there is no markDone() here.
    transfer->response.error = "the HTTP client has shut down";
    logLine("HttpClient: %s not sent: the client has shut down", loggableUrl(transfer->request.url).c_str());
    postCompletion(*transfer);
}

// Returns once completions are queued, not once they have run; the main thread must still drain
// its queue.
void HttpClient::waitForIdle()
{
    std::unique_lock lock(m_worker->mutex);
    m_worker->idle.wait(lock, [this] { return m_worker->unfinished == 0; });
}

// False when the limit passes with requests still unfinished.
bool HttpClient::waitForIdle(std::chrono::milliseconds limit)
{
    std::unique_lock lock(m_worker->mutex);
    return m_worker->idle.wait_for(lock, limit, [this] { return m_worker->unfinished == 0; });
}

void HttpClient::waitForForeground(std::chrono::milliseconds backgroundBudget)
{
    using Clock = std::chrono::steady_clock;
    std::unique_lock lock(m_worker->mutex);
    for (;;) {
        const auto now = Clock::now();
        std::optional<Clock::time_point> until;
        // The deadline is stored in the map at the first wait, so repeated calls do not extend it.
        // With a budget of 200 ms, a call 150 ms after the first waits at most 50 ms more for that
        // request. Once one is overdue, requests without a deadline get the present moment and are
        // passed over.
        for (auto& [id, deadline] : m_worker->background) {
            if (!deadline)
                deadline = m_worker->backgroundOverdue ? now : now + backgroundBudget;
            if (*deadline <= now)
                m_worker->backgroundOverdue = true;
            else if (!until || *deadline < *until)
                until = *deadline;
        }
        // Foreground requests are waited for without a limit while background deadlines keep
        // running. Each wake-up goes round the loop and judges everything afresh, so spurious ones
        // do no harm.
        if (m_worker->unfinishedForeground > 0)
            m_worker->idle.wait(lock);
        else if (until)
            m_worker->idle.wait_until(lock, *until);
        else
            return;
    }
}

} // namespace qh
