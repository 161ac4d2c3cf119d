/*
 * Runs HTTP requests on one background thread. send() queues a Transfer and wakes the thread;
 * run() takes the queue, start() gives each entry a curl handle, finish() fills in the response,
 * and postCompletion() hands the callback to MainThreadQueue instead of calling it. The unfinished
 * count, raised in send() and lowered by markDone(), is what waitForIdle() watches. shutdown() has
 * to join the thread before it frees the multi handle.
 */
#include "platform/net/HttpClient.h"

#include "BuildConfig.h"
#include "platform/core/Log.h"
#include "platform/core/MainThreadQueue.h"

#include <condition_variable>
#include <curl/curl.h>
#include <deque>
#include <map>
#include <mutex>
#include <thread>

namespace qh {

namespace {

// Must stay at one address while curl runs: the handle holds raw pointers to the request body, the
// error buffer and the Transfer itself. Moving the unique_ptr does not disturb them.
struct Transfer {
    HttpRequest request;
    HttpClient::Completion completion;
    HttpResponse response;
    curl_slist* headers = nullptr;
    char errorText[CURL_ERROR_SIZE] = {};
    bool tooLarge = false;
};

// May be called many times for one response. The limit is checked before appending, so the body
// never exceeds it. A short return makes curl report a write error, and tooLarge lets finish()
// give the real reason.
size_t collectBody(char* data, size_t size, size_t count, void* user)
{
    auto* transfer = static_cast<Transfer*>(user);
    size_t bytes = size * count;
    if (transfer->response.body.size() + bytes > HttpClient::kMaxResponseBytes) {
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

// Moves the response out, so anything that needs it, such as logging, must come first. The tag
// lets the caller match the answer to its request.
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
    // Guards incoming, unfinished and stopping, which callers and the worker thread share.
    std::mutex mutex;
    std::condition_variable idle;
    std::deque<std::unique_ptr<Transfer>> incoming;
    size_t unfinished = 0; // sent and not yet posted
    bool stopping = false;
    CURLM* multi = nullptr;
    // Used by the worker thread alone, so it needs no lock.
    std::map<CURL*, std::unique_ptr<Transfer>> running;
    std::thread thread;

    void run();
    void start(std::unique_ptr<Transfer> transfer);
    void finish(CURL* easy, CURLcode result);
    void markDone();
};

void HttpClient::Worker::start(std::unique_ptr<Transfer> transfer)
{
    CURL* easy = curl_easy_init();
    if (!easy) {
        transfer->response.error = "cannot create a transfer";
        postCompletion(*transfer);
        // Every transfer counted in send() must be taken off again, also when it never started, or
        // waitForIdle() would block.
        markDone();
        return;
    }
    const HttpRequest& request = transfer->request;
    curl_easy_setopt(easy, CURLOPT_URL, request.url.c_str());
    // Keeps curl from using signals for timeouts, which do not mix with threads.
    curl_easy_setopt(easy, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(easy, CURLOPT_CONNECTTIMEOUT_MS, request.connectTimeoutSeconds * 1000L);
    curl_easy_setopt(easy, CURLOPT_TIMEOUT_MS, request.timeoutSeconds * 1000L);
    // Only web protocols, also after redirects: a server must not steer us to file:// or others.
    curl_easy_setopt(easy, CURLOPT_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(easy, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(easy, CURLOPT_FOLLOWLOCATION, 1L);
    curl_easy_setopt(easy, CURLOPT_MAXREDIRS, 5L);
    curl_easy_setopt(easy, CURLOPT_ACCEPT_ENCODING, "");
    std::string agent = std::string("Quietholm/") + build::kGameVersion;
    curl_easy_setopt(easy, CURLOPT_USERAGENT, agent.c_str());
    curl_easy_setopt(easy, CURLOPT_WRITEFUNCTION, collectBody);
    curl_easy_setopt(easy, CURLOPT_WRITEDATA, transfer.get());
    curl_easy_setopt(easy, CURLOPT_ERRORBUFFER, transfer->errorText);
    if (request.method == HttpRequest::Method::Post) {
        curl_easy_setopt(easy, CURLOPT_POST, 1L);
        curl_easy_setopt(easy, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(request.body.size()));
        // curl does not copy the body; it reads it from the Transfer during the upload. The
        // explicit size lets it hold NUL bytes.
        curl_easy_setopt(easy, CURLOPT_POSTFIELDS, request.body.empty() ? "" : reinterpret_cast<const char*>(request.body.data()));
    }
    for (const auto& header : request.headers)
        transfer->headers = curl_slist_append(transfer->headers, header.c_str());
    if (transfer->headers)
        curl_easy_setopt(easy, CURLOPT_HTTPHEADER, transfer->headers);
    curl_multi_add_handle(multi, easy);
    running.emplace(easy, std::move(transfer));
}

void HttpClient::Worker::finish(CURL* easy, CURLcode result)
{
    auto found = running.find(easy);
    curl_multi_remove_handle(multi, easy);
    // Takes handle and result by value in the call from run(), because removing the handle
    // invalidates the curl message they came from.
    if (found == running.end()) {
        curl_easy_cleanup(easy);
        return;
    }
    std::unique_ptr<Transfer> transfer = std::move(found->second);
    running.erase(found);
    HttpResponse& response = transfer->response;
    long status = 0;
    curl_easy_getinfo(easy, CURLINFO_RESPONSE_CODE, &status);
    response.statusCode = status;
    if (result == CURLE_OK) {
        // For curl a 404 is a completed transfer: succeeded is false, but no error text is set
        // here.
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
    // Only after the handle is gone, as it refers to the list until then.
    curl_slist_free_all(transfer->headers);
    transfer->headers = nullptr;
    postCompletion(*transfer);
    // After posting, so that when waitForIdle() returns the completions are already in the queue.
    markDone();
}

void HttpClient::Worker::markDone()
{
    std::lock_guard lock(mutex);
    --unfinished;
    if (unfinished == 0)
        idle.notify_all();
}

void HttpClient::Worker::run()
{
    for (;;) {
        std::deque<std::unique_ptr<Transfer>> fresh;
        {
            std::lock_guard lock(mutex);
            if (stopping)
                break;
            // Takes the whole queue in one swap, so send() is not held up while the handles are
            // set up.
            fresh.swap(incoming);
        }
        for (auto& transfer : fresh)
            start(std::move(transfer));
        int stillRunning = 0;
        // Does not block. Transfers that ended in this step are collected from the message queue
        // below.
        curl_multi_perform(multi, &stillRunning);
        int queued = 0;
        while (CURLMsg* message = curl_multi_info_read(multi, &queued)) {
            if (message->msg == CURLMSG_DONE)
                finish(message->easy_handle, message->data.result);
        }
        // Sleeps until a socket is ready, a timeout is due or send() wakes us.
        curl_multi_poll(multi, nullptr, 0, 1000, nullptr);
    }
    // Transfers still running or queued at shutdown are dropped, and their completions are not
    // posted. They leave the count too, which releases waitForIdle().
    for (auto& [easy, transfer] : running) {
        curl_multi_remove_handle(multi, easy);
        curl_easy_cleanup(easy);
        curl_slist_free_all(transfer->headers);
    }
    std::lock_guard lock(mutex);
    unfinished -= running.size() + incoming.size();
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
    // Set before the thread starts, because run() uses it without a lock.
    m_worker->multi = curl_multi_init();
    m_worker->thread = std::thread([worker = m_worker.get()] { worker->run(); });
}

HttpClient::~HttpClient()
{
    shutdown();
    curl_global_cleanup();
}

// Later calls return at once. The join happens outside the lock, since run() needs the mutex to
// see stopping and to clear up.
void HttpClient::shutdown()
{
    {
        std::lock_guard lock(m_worker->mutex);
        if (m_worker->stopping)
            return;
        m_worker->stopping = true;
    }
    // Ends the poll early; otherwise the thread could sleep for up to a second more.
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
            m_worker->incoming.push_back(std::move(transfer));
            // Under the lock: shutdown cannot free the multi handle in between.
            curl_multi_wakeup(m_worker->multi);
            return;
        }
    }
    // The transfer was moved only in the accepted branch, so it is still whole here. It was never
    // counted, hence no markDone().
    transfer->response.error = "the HTTP client has shut down";
    logLine("HttpClient: %s not sent: the client has shut down", loggableUrl(transfer->request.url).c_str());
    postCompletion(*transfer);
}

// Waits until completions are posted, not until they have run.
void HttpClient::waitForIdle()
{
    std::unique_lock lock(m_worker->mutex);
    m_worker->idle.wait(lock, [this] { return m_worker->unfinished == 0; });
}

} // namespace qh
