/*
 * Builds JSON events, queues them in memory and carries them to the collector through numbered
 * batch files. The event methods each hand one object to add(), which decides when save() turns
 * the queue into a file and when send() posts one. Two counters in SettingsStore link these steps:
 * files from the read count up to, but not including, the write count are pending. save() raises
 * the write count and onUploadFinished() the read count, so events reach the network only after
 * they are on disk.
 */
#include "analytics/KPIManager.h"

#include "platform/core/Clock.h"
#include "platform/core/Log.h"
#include "platform/net/HttpClient.h"
#include "platform/storage/AtomicFile.h"
#include "platform/storage/FileUtils.h"
#include "platform/storage/SettingsStore.h"

#include "BuildConfig.h"

#include <cstdio>
#include <string>
#include <utility>

namespace qh {

namespace {

constexpr const char* kTitleId = "501";
constexpr const char* kPlatform = "1";
constexpr const char* kBodyPrefix = "log=";

picojson::value str(std::string_view text)
{
    return picojson::value(std::string(text));
}

// Integers go out as JSON strings, so 7 becomes "7"; only "date" and a riddle's "result" are
// written as a real number and boolean.
picojson::value number(int n)
{
    return picojson::value(std::to_string(n));
}

// A null type leaves the "type" key out, as sendMake() needs; action must not be null.
picojson::object event(const char* type, const char* action)
{
    picojson::object e;
    if (type)
        e["type"] = str(type);
    e["action"] = str(action);
    return e;
}

void flushSettings(const char* what)
{
    if (!SettingsStore::instance().flush())
        logLine("KPIManager: could not store the %s counter", what);
}

} // namespace

KPIManager& KPIManager::sharedInstance()
{
    static KPIManager instance;
    return instance;
}

KPIManager::KPIManager()
    : m_endpoint(build::kAnalyticsEndpoint)
{
}

// The identifier enters a batch when save() runs, not when an event is added, so events queued
// earlier still carry it if they are saved after this call.
void KPIManager::init(std::string uuid)
{
    m_uuid = std::move(uuid);
    send();
}

void KPIManager::enterBackground()
{
    save();
}

void KPIManager::enterForeground()
{
    send();
}

void KPIManager::sendMake()
{
    add(event(nullptr, "Make"), Delivery::Queued);
}

void KPIManager::sendPage(std::string_view page, std::string_view extra)
{
    picojson::object e = event("pageview", "Page");
    e["param1"] = str(page);
    e["param2"] = str(extra);
    add(std::move(e), Delivery::Queued);
}

void KPIManager::sendSelect(std::string_view a, std::string_view b)
{
    picojson::object e = event("select", "Event");
    e["param1"] = str(a);
    e["param2"] = str(b);
    add(std::move(e), Delivery::Queued);
}

void KPIManager::sendRiddle(std::string_view riddle, bool result, std::string_view answer)
{
    picojson::object e = event("riddle", "Event");
    e["riddle"] = str(riddle);
    e["result"] = picojson::value(result);
    e["answer"] = str(answer);
    add(std::move(e), Delivery::Queued);
}

void KPIManager::sendHint(std::string_view riddle)
{
    picojson::object e = event("hint", "Event");
    e["riddle"] = str(riddle);
    add(std::move(e), Delivery::Queued);
}

void KPIManager::sendShare(int kind, std::string_view text)
{
    picojson::object e = event("share", "Event");
    e["param1"] = number(kind);
    if (kind == 1 && !text.empty())
        e["param2"] = str(text);
    add(std::move(e), Delivery::Queued);
}

void KPIManager::sendBanner(int n)
{
    picojson::object e = event("banner", "Event");
    e["param1"] = str("Banner");
    e["param2"] = number(n);
    add(std::move(e), Delivery::Queued);
}

void KPIManager::sendBannerView(std::string_view name)
{
    picojson::object e = event("bannerview", "Event");
    e["param1"] = str(name);
    add(std::move(e), Delivery::Queued);
}

void KPIManager::sendBannerTap(std::string_view name)
{
    picojson::object e = event("bannertap", "Event");
    e["param1"] = str(name);
    add(std::move(e), Delivery::Queued);
}

void KPIManager::sendProgress(int step, std::string_view id)
{
    picojson::object e = event("progress", "Progress");
    e["param1"] = str(id);
    e["param2"] = number(step);
    add(std::move(e), Delivery::Immediate);
}

void KPIManager::sendTutorial(int step)
{
    picojson::object e = event("tutorial", "Progress");
    e["param1"] = str("tutorial");
    e["param2"] = number(step);
    add(std::move(e), Delivery::Immediate);
}

void KPIManager::sendClear()
{
    picojson::object e = event("clear", "Progress");
    e["param1"] = str("game");
    e["param2"] = str("100");
    add(std::move(e), Delivery::Immediate);
}

// Saving and sending follow separate limits. From an empty queue and a zero counter, the 16th
// queued event lifts the counter above kSendEvery and calls send(), while the queue stays in
// memory. The 31st exceeds kQueueLimit and is saved with the other 30, leaving the counter at 14,
// so that file has its first chance to go out at the 33rd event.
void KPIManager::add(picojson::object e, Delivery delivery)
{
    if (m_recording == Recording::Off)
        return;
    if (e.find("date") == e.end())
        e["date"] = picojson::value(static_cast<double>(Clock::current().now()));
    m_queue.emplace_back(std::move(e));
    ++m_recorded;

    bool immediate = delivery == Delivery::Immediate;
    if (m_queue.size() > kQueueLimit || immediate) {
        save();
        // Older pending files still go first, and while an upload is in flight the new file waits
        // for a later send().
        if (immediate) {
            m_sendCounter = 0;
            send();
        }
        return;
    }
    if (++m_sendCounter > kSendEvery) {
        m_sendCounter = 0;
        send();
    }
}

std::string KPIManager::batchFilePath(int n)
{
    return FileUtils::instance().getWritablePath() + kBatchFilePrefix + std::to_string(n);
}

void KPIManager::save()
{
    picojson::object batch;
    batch["uuid"] = str(m_uuid);
    batch["title_id"] = str(kTitleId);
    batch["platform"] = str(kPlatform);
    // The batch takes a copy, so m_queue is still whole if the write fails.
    batch["data"] = picojson::value(m_queue);
    std::string bytes = picojson::value(std::move(batch)).serialize();

    SettingsStore& settings = SettingsStore::instance();
    int n = settings.getIntegerForKey(kWriteCountKey, 0);
    // Replaced atomically: a torn batch would be posted as garbage and its events lost.
    if (!atomicReplaceFile(batchFilePath(n), bytes)) {
        logLine("KPIManager: could not write batch file %d; keeping %zu queued events", n, m_queue.size());
        return;
    }
    // Reached only once the file is in place: clearing the queue sooner would lose events on a
    // failed write, and raising the count sooner would announce a batch that does not exist.
    m_queue.clear();
    settings.setIntegerForKey(kWriteCountKey, n + 1);
    flushSettings("write");
}

void KPIManager::send()
{
    if (m_sending)
        return;
    SettingsStore& settings = SettingsStore::instance();
    int read = settings.getIntegerForKey(kReadCountKey, 0);
    int write = settings.getIntegerForKey(kWriteCountKey, 0);
    // An unreadable file is skipped, and the read count passes it only when a later batch is
    // finished. With read 3, write 6 and file 3 gone, batch 4 is posted and its completion sets
    // the read count to 5.
    for (int i = read; i < write; ++i) {
        std::string path = batchFilePath(i);
        std::optional<std::vector<uint8_t>> bytes = FileUtils::instance().getDataFromFile(path);
        if (!bytes)
            continue;

        HttpRequest request;
        request.method = HttpRequest::Method::Post;
        request.url = m_endpoint + kUploadPath;
        // The 4 is the length of kBodyPrefix without its terminating null, so the two must change
        // together.
        request.body.assign(kBodyPrefix, kBodyPrefix + 4);
        request.body.insert(request.body.end(), bytes->begin(), bytes->end());
        request.tag = "kpi";
        request.background = true; // no screen waits for it

        m_sending = true;
        m_sendingNumber = i;
        m_sendingPath = path;
        // Captured by value and compared on completion; otherwise a reply from before a reset
        // could clear the state of a newer upload and move the read count.
        unsigned generation = m_generation;
        HttpClient::instance().send(std::move(request), [this, generation, i, path](const HttpResponse& response) {
            if (generation != m_generation)
                return;
            if (!response.succeeded)
                logLine("KPIManager: upload of batch %d failed (status %ld%s%s)", i, response.statusCode,
                    response.error.empty() ? "" : ", ", response.error.c_str());
            onUploadFinished(response.succeeded, response.statusCode, i, path);
        });
        return;
    }
}

// Success, refusal and an overfull backlog share the tail that removes the file and moves on. Any
// other failure returns early with file and count kept, so the next send() tries the same batch
// again.
void KPIManager::onUploadFinished(bool succeeded, long status, int fileNumber, const std::string& path)
{
    m_sending = false;
    m_sendingNumber = -1;
    m_sendingPath.clear();

    SettingsStore& settings = SettingsStore::instance();
    // The collector refusing the batch itself (400, 413, ...) will refuse it at every try, and
    // files go out in order: kept, it would hold back every later batch.
    bool refused = status >= 400 && status < 500 && status != 408 && status != 429;
    if (!succeeded && refused) {
        logLine("KPIManager: the collector refuses batch %d (status %ld); dropping it", fileNumber, status);
    } else if (!succeeded) {
        // The failed batch counts too: with read 10 and write 40 it is kept, but with write 41
        // there are 31 pending, so batch 10 is dropped and the read count becomes 11.
        int pending = settings.getIntegerForKey(kWriteCountKey, 0) - settings.getIntegerForKey(kReadCountKey, 0);
        if (pending <= kPendingFileLimit)
            return;
        logLine("KPIManager: %d batch files pending; dropping batch %d", pending, fileNumber);
    }
    std::remove(path.c_str());
    // The file goes before the count: if the process ended in between, send() would find the file
    // missing and skip it.
    settings.setIntegerForKey(kReadCountKey, fileNumber + 1);
    flushSettings("read");
}

void KPIManager::setEndpoint(std::string baseUrl)
{
    m_endpoint = std::move(baseUrl);
}

void KPIManager::resetForTesting()
{
    m_uuid.clear();
    m_endpoint = build::kAnalyticsEndpoint;
    m_queue.clear();
    m_sendCounter = 0;
    m_sending = false;
    m_sendingNumber = -1;
    m_sendingPath.clear();
    m_recorded = 0;
    // The stored counters, batch files and recording switch stay as they are.
    ++m_generation;
}

} // namespace qh
