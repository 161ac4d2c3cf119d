/*
 * Tests how KPIManager turns events into JSON batch files and posts them, one file per request, to
 * a local HTTP server. Events gather in a queue, a save writes them to a numbered file, and an
 * upload sends the file at the read counter. The write counter is the number of the next file, so
 * the files pending are those from the read counter up to, but not including, the write counter.
 * Uploads finish on other threads, so a test calls finishUploads before it looks at bodies, files
 * or counters that depend on a result.
 */
#include "analytics/KPIManager.h"

#include "platform/core/Clock.h"
#include "platform/core/MainThreadQueue.h"
#include "platform/net/HttpClient.h"
#include "platform/storage/FileUtils.h"
#include "platform/storage/LogCapture.h"
#include "platform/storage/SettingsStore.h"
#include "platform/storage/TempDir.h"

#include <filesystem>
#include <functional>
#include <gtest/gtest.h>
#include <httplib.h>
#include "support/ClosedPort.h"
#include "support/ServerThread.h"
#include <mutex>
#include <thread>

namespace qh {
namespace {

// The virtual clock stands at this time, so events without a date of their own get
// "date":1700000000 in the expected JSON.
constexpr int32_t kNow = 1700000000;
// The end of each serialised batch, following the "data" array: the remaining keys in sorted order
// and the brace that closes the object.
const std::string kTail = R"("platform":"1","title_id":"501","uuid":"dev-1"})";

// The collection endpoint: records every body posted to /log.php and answers with status().
class Collector {
public:
    Collector()
    {
        // The handler runs on a server thread while the test reads and sets the same state from
        // the main thread, hence the mutex. The body is recorded whatever the status, so refused
        // and failed uploads count in bodies() too.
        m_server.Post("/log.php", [this](const httplib::Request& request, httplib::Response& response) {
            std::lock_guard lock(m_mutex);
            m_bodies.push_back(request.body);
            response.status = m_status;
            response.set_content("ok", "text/plain");
        });
        m_server.set_keep_alive_max_count(1); // so stop() need not wait out an idle connection
        // Started only once the route is registered and the keep-alive limit is set.
        m_port = m_serverThread.start();
    }
    std::string endpoint() const { return "http://127.0.0.1:" + std::to_string(m_port) + "/"; }
    void setStatus(int status)
    {
        std::lock_guard lock(m_mutex);
        m_status = status;
    }
    // Returns a copy made under the lock, so the caller can inspect it while requests still
    // arrive.
    std::vector<std::string> bodies()
    {
        std::lock_guard lock(m_mutex);
        return m_bodies;
    }

private:
    httplib::Server m_server;
    int m_port = 0;
    std::mutex m_mutex;
    int m_status = 200;
    std::vector<std::string> m_bodies;
    // Last, so the server stops before the state its handler touches goes away.
    test::ServerThread m_serverThread { m_server };
};

// An address on 127.0.0.1 where nothing listens.
std::string unreachableEndpoint()
{
    return "http://127.0.0.1:" + std::to_string(test::closedPort()) + "/";
}

class KPIManagerTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The singletons outlive a test, so each test points them at its own temporary directory
        // and collector.
        FileUtils::instance().setWritablePath(m_dir.path() + "/");
        SettingsStore::instance().setFilePath(m_dir.file("settings.json"));
        kpi().resetForTesting();
        kpi().setEndpoint(m_collector.endpoint());
    }
    void TearDown() override
    {
        // Uploads must end here, while the collector, clock and directory still exist: the
        // fixture's members are destroyed after TearDown.
        finishUploads();
        kpi().resetForTesting();
    }

    static KPIManager& kpi() { return KPIManager::sharedInstance(); }
    static int counter(const char* key) { return SettingsStore::instance().getIntegerForKey(key, 0); }
    static void setCounters(int read, int write)
    {
        SettingsStore::instance().setIntegerForKey(KPIManager::kReadCountKey, read);
        SettingsStore::instance().setIntegerForKey(KPIManager::kWriteCountKey, write);
    }
    // Lets every upload in flight reach its result handler on this (the main) thread.
    static void finishUploads()
    {
        // The order matters: a result handler is queued for the main thread when its request
        // completes, so draining first could miss it.
        HttpClient::instance().waitForIdle();
        MainThreadQueue::instance().drain();
    }
    std::string batch(int n) const { return m_dir.read(std::string(KPIManager::kBatchFilePrefix) + std::to_string(n)); }
    bool hasBatch(int n) const { return std::filesystem::exists(KPIManager::batchFilePath(n)); }
    // Writes the half-open range from..to, the same form as the two counters: writeBatches(5, 40)
    // makes files 5 to 39.
    void writeBatches(int from, int to) const
    {
        for (int n = from; n < to; ++n)
            m_dir.write(std::string(KPIManager::kBatchFilePrefix) + std::to_string(n), "batch " + std::to_string(n));
    }

    test::TempDir m_dir;
    // Declared before m_scopedClock, which is built from it and must be destroyed first.
    VirtualClock m_clock { kNow };
    ScopedClock m_scopedClock { m_clock };
    Collector m_collector;
};

TEST_F(KPIManagerTest, EventsAreSerialisedCompactlyWithSortedKeys)
{
    struct Case {
        const char* name;
        std::function<void()> record;
        std::string json;
    };
    const std::string date = R"("date":1700000000)";
    // Each expected object has its keys in alphabetical order, which puts "answer" before "date"
    // but "param1" after it. Slashes come out escaped, and numbers passed as parameters, such as
    // 12 or -3, come out as strings.
    const std::vector<Case> cases = {
        { "make", [] { kpi().sendMake(); }, R"({"action":"Make",)" + date + "}" },
        { "page", [] { kpi().sendPage("/personal/Mara", ""); },
            R"({"action":"Page",)" + date + R"(,"param1":"\/personal\/Mara","param2":"","type":"pageview"})" },
        { "select", [] { kpi().sendSelect("say \"hi\"", "2"); },
            R"({"action":"Event",)" + date + R"(,"param1":"say \"hi\"","param2":"2","type":"select"})" },
        { "riddle", [] { kpi().sendRiddle("r7", true, "\u3042\u3044\n"); },
            "{\"action\":\"Event\",\"answer\":\"\u3042\u3044\\n\"," + date + R"(,"result":true,"riddle":"r7","type":"riddle"})" },
        { "hint", [] { kpi().sendHint("Mara/r7"); }, R"({"action":"Event",)" + date + R"(,"riddle":"Mara\/r7","type":"hint"})" },
        { "share kind 1 with text", [] { kpi().sendShare(1, "look"); },
            R"({"action":"Event",)" + date + R"(,"param1":"1","param2":"look","type":"share"})" },
        { "share kind 1 without text", [] { kpi().sendShare(1, ""); },
            R"({"action":"Event",)" + date + R"(,"param1":"1","type":"share"})" },
        { "share kind 2 drops text", [] { kpi().sendShare(2, "look"); },
            R"({"action":"Event",)" + date + R"(,"param1":"2","type":"share"})" },
        { "banner", [] { kpi().sendBanner(-3); },
            R"({"action":"Event",)" + date + R"(,"param1":"Banner","param2":"-3","type":"banner"})" },
        { "banner view", [] { kpi().sendBannerView("spring"); },
            R"({"action":"Event",)" + date + R"(,"param1":"spring","type":"bannerview"})" },
        { "banner tap", [] { kpi().sendBannerTap("spring"); },
            R"({"action":"Event",)" + date + R"(,"param1":"spring","type":"bannertap"})" },
        { "progress", [] { kpi().sendProgress(12, "mara"); },
            R"({"action":"Progress",)" + date + R"(,"param1":"mara","param2":"12","type":"progress"})" },
        { "tutorial", [] { kpi().sendTutorial(4); },
            R"({"action":"Progress",)" + date + R"(,"param1":"tutorial","param2":"4","type":"tutorial"})" },
        { "clear", [] { kpi().sendClear(); },
            R"({"action":"Progress",)" + date + R"(,"param1":"game","param2":"100","type":"clear"})" },
    };
    kpi().init("dev-1");
    kpi().setEndpoint(unreachableEndpoint()); // immediate events post; keep every batch on disk
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        c.record();
        // Queued events need an explicit save. An immediate event has already written its batch,
        // and saving again would add an empty one, which the check below would then read instead.
        if (kpi().queuedCount() > 0)
            kpi().save();
        finishUploads();
        // The write counter names the next file, so the one just written is one below it. The
        // array must hold this case's event alone.
        EXPECT_EQ(batch(counter(KPIManager::kWriteCountKey) - 1), R"({"data":[)" + c.json + "]," + kTail);
    }
}

TEST_F(KPIManagerTest, AnExistingDateIsKept)
{
    kpi().init("dev-1");
    picojson::object event;
    event["action"] = picojson::value("Make");
    // JSON numbers are doubles here; a whole value is written without a decimal part, as 5.
    event["date"] = picojson::value(5.0);
    kpi().add(event, KPIManager::Delivery::Queued);
    kpi().save();
    EXPECT_EQ(batch(0), R"({"data":[{"action":"Make","date":5}],)" + kTail);
}

TEST_F(KPIManagerTest, ProgressWritesABatchAndPostsItsExactBytes)
{
    kpi().init("dev-1");
    finishUploads();
    EXPECT_TRUE(m_collector.bodies().empty()); // nothing pending at launch

    // The page event only waits in the queue. The progress event after it triggers the save, so
    // both go out in one batch, in the order they were recorded.
    kpi().sendPage("/wall", "");
    kpi().sendProgress(3, "mara");
    EXPECT_TRUE(kpi().isSending());
    kpi().enterForeground(); // a second trigger while the upload is in flight posts nothing
    finishUploads();

    // The body is "log=" followed by the file's bytes as they are, without form encoding.
    ASSERT_EQ(m_collector.bodies().size(), 1u);
    EXPECT_EQ(m_collector.bodies()[0],
        R"(log={"data":[{"action":"Page","date":1700000000,"param1":"\/wall","param2":"","type":"pageview"},)"
        R"({"action":"Progress","date":1700000000,"param1":"mara","param2":"3","type":"progress"}],)"
            + kTail);
    EXPECT_FALSE(kpi().isSending());
    EXPECT_EQ(kpi().queuedCount(), 0u);
    EXPECT_FALSE(hasBatch(0));
    // Both counters at 1 mean that batch 0 was written and delivered and nothing is pending.
    EXPECT_EQ(counter(KPIManager::kWriteCountKey), 1);
    EXPECT_EQ(counter(KPIManager::kReadCountKey), 1);

    SettingsStore::instance().reload(); // the counters were flushed, not only kept in memory
    EXPECT_EQ(counter(KPIManager::kReadCountKey), 1);
}

TEST_F(KPIManagerTest, SixteenthQueuedEventUploadsTheOldestFileNotTheNewEvents)
{
    kpi().init("dev-1");
    // Gives the sixteenth event a pending file to send, one whose content cannot be confused with
    // the queued events.
    kpi().save(); // an empty queue still makes a batch
    EXPECT_EQ(batch(0), R"({"data":[],)" + kTail);

    // Fifteen events stay one short of the trigger, so batch 0 is still waiting after them.
    for (int i = 0; i < 15; ++i)
        kpi().sendSelect("a", std::to_string(i));
    finishUploads();
    EXPECT_TRUE(m_collector.bodies().empty());

    kpi().sendSelect("a", "15");
    finishUploads();
    ASSERT_EQ(m_collector.bodies().size(), 1u);
    EXPECT_EQ(m_collector.bodies()[0], R"(log={"data":[],)" + kTail);
    // The new events are still in memory: this trigger uploads a file but does not write the queue
    // out. The send counter is back at 0, so counting towards the next trigger starts afresh.
    EXPECT_EQ(kpi().queuedCount(), 16u);
    EXPECT_EQ(kpi().sendCounter(), 0);
    EXPECT_EQ(counter(KPIManager::kReadCountKey), 1);
}

TEST_F(KPIManagerTest, AQueueOverThirtyIsWrittenWithoutUploading)
{
    kpi().init("dev-1");
    // Event 31 is the first to take the queue over thirty, and all 31 go into one file.
    for (int i = 0; i < 31; ++i)
        kpi().sendBannerView("b" + std::to_string(i));
    finishUploads();
    EXPECT_TRUE(m_collector.bodies().empty()); // the sixteenth event found nothing pending
    EXPECT_EQ(kpi().queuedCount(), 0u);
    ASSERT_TRUE(hasBatch(0));
    picojson::value written;
    // picojson::parse returns an error text, which is empty on success.
    ASSERT_TRUE(picojson::parse(written, batch(0)).empty());
    EXPECT_EQ(written.get("data").get<picojson::array>().size(), 31u);
    EXPECT_EQ(counter(KPIManager::kWriteCountKey), 1);
    EXPECT_EQ(counter(KPIManager::kReadCountKey), 0);
}

TEST_F(KPIManagerTest, AFailedUploadKeepsTheFileForTheNextTrigger)
{
    struct Case {
        const char* name;
        std::function<void(Collector&)> breakEndpoint;
    };
    // An unreachable host, a server error and a 429 are all treated as temporary, so the batch
    // survives. Status 429 is the exception among the 4xx codes here; the next test shows a 400
    // dropping its batch.
    const std::vector<Case> cases = {
        { "unreachable", [](Collector&) { kpi().setEndpoint(unreachableEndpoint()); } },
        { "http error", [](Collector& collector) { collector.setStatus(500); } },
        { "too many requests", [](Collector& collector) { collector.setStatus(429); } },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case starts again at batch 0 with a working endpoint, so what an earlier case broke
        // or counted does not carry over.
        setCounters(0, 0);
        kpi().resetForTesting();
        kpi().setEndpoint(m_collector.endpoint());
        m_collector.setStatus(200);
        c.breakEndpoint(m_collector);
        test::LogCapture log;

        kpi().init("dev-1");
        kpi().sendTutorial(2);
        finishUploads();
        EXPECT_FALSE(kpi().isSending());
        EXPECT_TRUE(hasBatch(0));
        EXPECT_EQ(counter(KPIManager::kReadCountKey), 0);
        EXPECT_TRUE(log.anyContains("KPIManager: upload of batch 0 failed"));

        kpi().setEndpoint(m_collector.endpoint());
        m_collector.setStatus(200);
        // Taken as a baseline because the collector also recorded the attempts it answered with
        // 500 or 429; only the retry may add to it.
        size_t before = m_collector.bodies().size();
        // Coming to the foreground is enough to retry; no new event is needed.
        kpi().enterForeground();
        finishUploads();
        ASSERT_EQ(m_collector.bodies().size(), before + 1);
        EXPECT_NE(m_collector.bodies().back().find(R"("param1":"tutorial","param2":"2")"), std::string::npos);
        EXPECT_FALSE(hasBatch(0));
        EXPECT_EQ(counter(KPIManager::kReadCountKey), 1);
    }
}

TEST_F(KPIManagerTest, ABatchTheCollectorRefusesIsDroppedSoLaterOnesGoOut)
{
    setCounters(0, 0);
    kpi().resetForTesting();
    kpi().setEndpoint(m_collector.endpoint());
    // A 400 says the batch itself is unacceptable, so sending it again would fail the same way and
    // hold up all the batches behind it.
    m_collector.setStatus(400);
    test::LogCapture log;
    kpi().init("dev-1");
    kpi().sendTutorial(2);
    finishUploads();
    EXPECT_FALSE(hasBatch(0));
    // The read counter advances as it does after a success; only the log tells the two apart.
    EXPECT_EQ(counter(KPIManager::kReadCountKey), 1);
    EXPECT_TRUE(log.anyContains("refuses batch 0 (status 400); dropping it"));

    m_collector.setStatus(200);
    size_t before = m_collector.bodies().size();
    // This event lands in batch 1, and its arrival shows that the refused batch no longer blocks
    // the line.
    kpi().sendTutorial(3);
    finishUploads();
    ASSERT_EQ(m_collector.bodies().size(), before + 1);
    EXPECT_NE(m_collector.bodies().back().find(R"("param2":"3")"), std::string::npos);
}

TEST_F(KPIManagerTest, MissingBatchFilesAreSkipped)
{
    // Batches 2, 3 and 4 are pending by the counters, but only file 4 is created. The launch
    // upload passes over the two gaps and posts 4, and its success moves the read counter from 2
    // straight to 5.
    setCounters(2, 5);
    m_dir.write(std::string(KPIManager::kBatchFilePrefix) + "4", "{\"x\":1}");
    kpi().init("dev-1");
    EXPECT_EQ(counter(KPIManager::kReadCountKey), 2); // moves only on a result
    finishUploads();
    ASSERT_EQ(m_collector.bodies().size(), 1u);
    EXPECT_EQ(m_collector.bodies()[0], "log={\"x\":1}");
    EXPECT_EQ(counter(KPIManager::kReadCountKey), 5);

    finishUploads();
    kpi().enterForeground(); // nothing left: no request
    finishUploads();
    EXPECT_EQ(m_collector.bodies().size(), 1u);
}

TEST_F(KPIManagerTest, PastThirtyPendingFilesEachFailureDropsTheOldest)
{
    // Files 5 to 39 make 35 pending. The launch and the three rounds below fail on 5, 6, 7 and 8
    // in turn, and each time more than thirty are pending, so the failed file is dropped.
    setCounters(5, 40);
    writeBatches(5, 40);
    m_collector.setStatus(500);
    kpi().init("dev-1");
    finishUploads();
    for (int round = 0; round < 3; ++round) {
        kpi().enterForeground();
        finishUploads();
    }
    // Four attempts, each with a different file: had the oldest been kept, every body would be
    // batch 5.
    EXPECT_EQ(m_collector.bodies().size(), 4u);
    EXPECT_EQ(m_collector.bodies()[3], "log=batch 8");
    for (int n = 5; n < 9; ++n)
        EXPECT_FALSE(hasBatch(n)) << n;
    // Files 9 to 39 remain, 31 in all, so one more failure would still drop a file.
    EXPECT_TRUE(hasBatch(9));
    EXPECT_EQ(counter(KPIManager::kReadCountKey), 9);
}

TEST_F(KPIManagerTest, ExactlyThirtyPendingFilesAreKeptOnFailure)
{
    // Files 10 to 39 are exactly thirty. The limit has to be exceeded before a failure costs a
    // file, so batch 10 stays and the read counter does not move.
    setCounters(10, 40);
    writeBatches(10, 40);
    kpi().setEndpoint(unreachableEndpoint());
    kpi().init("dev-1");
    finishUploads();
    EXPECT_TRUE(hasBatch(10));
    EXPECT_EQ(counter(KPIManager::kReadCountKey), 10);
}

TEST_F(KPIManagerTest, AnUnwritableBatchKeepsTheQueue)
{
    kpi().init("dev-1");
    std::filesystem::create_directories(KPIManager::batchFilePath(0)); // a directory where the file goes
    test::LogCapture log;
    kpi().sendSelect("a", "b");
    kpi().save();
    // A failed write must lose nothing: the event stays queued and the write counter stays at 0,
    // so the next save uses the same file number again.
    EXPECT_EQ(kpi().queuedCount(), 1u);
    EXPECT_EQ(counter(KPIManager::kWriteCountKey), 0);
    EXPECT_TRUE(log.anyContains("KPIManager: could not write batch file 0"));

    // The directory is empty, so remove can delete it and free the path for the retry.
    std::filesystem::remove(KPIManager::batchFilePath(0));
    kpi().save();
    EXPECT_EQ(kpi().queuedCount(), 0u);
    EXPECT_NE(batch(0).find(R"("param1":"a","param2":"b")"), std::string::npos);
}

} // namespace
} // namespace qh
