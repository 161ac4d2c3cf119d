/*
 * Runs the collector as a real process on SQLite and PostgreSQL stores and checks that uploaded
 * batches are kept whole and once. A test prepares a store, starts one or more ServerProcess
 * objects on it, posts batches to /log.php, then compares the answers with the totals from /stats
 * or with rows read straight from the store. PostgreSQL tests share one lazily started server and
 * use separate database names, except the outage test, which stops and restarts a server of its
 * own. That test also drives the game's own KPIManager, whose process-wide state it must set up
 * and put back.
 */
#include "EventDatabase.h"
#include "ServerProcess.h"
#include "support/PostgresServer.h"

#include "analytics/KPIManager.h"
#include "platform/core/Clock.h"
#include "platform/core/MainThreadQueue.h"
#include "platform/net/HttpClient.h"
#include "platform/storage/FileUtils.h"
#include "platform/storage/SettingsStore.h"
#include "platform/storage/TempDir.h"

#include <atomic>
#include <gtest/gtest.h>
#include <httplib.h>
#include <memory>
#include <picojson.h>
#include <sqlite3.h>
#include <thread>

namespace qh {
namespace {

using test::ServerProcess;

const std::string kRoot = std::string(QH_SOURCE_ROOT) + "/content/server";

// One PostgreSQL server for the suite, started when first wanted; each test takes a database
// of its own.
std::unique_ptr<test::PostgresServer>& sharedPostgres()
{
    // Empty until postgres() fills it. Keeping this holder apart lets the teardown release the
    // server without starting one that was not wanted.
    static std::unique_ptr<test::PostgresServer> server;
    return server;
}

// The check and the creation are not guarded by a lock, so the first call must come from the
// test's own thread. The tests here get their store flags before they start other threads.
test::PostgresServer& postgres()
{
    if (!sharedPostgres())
        sharedPostgres() = std::make_unique<test::PostgresServer>();
    return *sharedPostgres();
}

// Stops the shared server after the last test, while the program is still running normally. When
// no test wanted PostgreSQL the pointer is empty and reset does nothing.
struct StopPostgresAtExit : ::testing::Environment {
    void TearDown() override { sharedPostgres().reset(); }
};
// The variable exists for its initialiser, which registers the environment before the tests run.
// GoogleTest owns the object and deletes it.
const auto* const kStopAtExit = ::testing::AddGlobalTestEnvironment(new StopPostgresAtExit);

// Builds upload k with k % 5 + 1 events from device k % 7. Batch 7 has three events dated
// 1700000070 to 1700000072 and comes from device-0. Dates step by 10 from batch to batch and a
// batch has at most five events, so no two batches share a date or have the same content.
std::string batchOf(int k)
{
    std::string data;
    for (int e = 0; e <= k % 5; ++e)
        data += std::string(e ? "," : "") + R"({"action":"Page","date":)" + std::to_string(1700000000 + k * 10 + e)
            + R"(,"param1":"/wall","param2":"","type":"pageview"})";
    // The JSON follows log= without percent-encoding, which works because it holds no &, + or %
    // for a form decoder to act on.
    return "log={\"data\":[" + data + "],\"platform\":\"1\",\"title_id\":\"501\",\"uuid\":\"device-" + std::to_string(k % 7) + "\"}";
}

// Anything but a 200 answer leaves the value null. Callers that expect trouble ask
// is<picojson::object>() first, since get() with a key needs an object.
picojson::value getJson(int port, const char* path)
{
    httplib::Client client("127.0.0.1", port);
    picojson::value value;
    if (auto result = client.Get(path); result && result->status == 200)
        picojson::parse(value, result->body);
    return value;
}

enum class Kind { Sqlite, Postgres };

// Runs each TEST_P once for either kind of store. The helpers hide the difference: freshStore()
// makes the flags and collector() starts a process with them.
class CollectorStoreTest : public ::testing::TestWithParam<Kind> {
protected:
    // The store flags of a fresh store of the parameter's kind.
    std::vector<std::string> freshStore(const std::string& name)
    {
        // The file is called after the store, and a test that looks into the database afterwards
        // builds the same path from the same name.
        if (GetParam() == Kind::Sqlite)
            return { "--db", m_dir.file(name + ".sqlite") };
        // EXPECT and not ASSERT, because ASSERT returns without a value and does not compile in a
        // function that returns one. The caller's own port check ends the test when the store is
        // unusable.
        EXPECT_EQ(postgres().error(), "");
        // The server outlives the test, so a name used by another test would bring that test's
        // rows along.
        return { "--store", postgres().uri(name) };
    }
    std::unique_ptr<ServerProcess> collector(const std::vector<std::string>& store, const std::string& log)
    {
        // Port 0 leaves the choice to the system, so several collectors can run side by side; the
        // real one is read back through port(). The store flags go last.
        std::vector<std::string> args = { "--port", "0", "--root", kRoot };
        args.insert(args.end(), store.begin(), store.end());
        auto server = std::make_unique<ServerProcess>(args, m_dir.file(log));
        EXPECT_GT(server->port(), 0) << server->stderrText();
        return server;
    }

    // A member outlives the locals of the test body, so the collectors are gone before the folder
    // with their store and logs is removed.
    test::TempDir m_dir;
};

// Two collector processes started together on one new store (both create the schema), every
// batch posted to both at once by different clients, and some again: each batch is stored
// exactly once, whole, and exactly one post of it is told it was stored.
TEST_P(CollectorStoreTest, TwoCollectorsOnOneStoreKeepEachBatchOnce)
{
    const auto store = freshStore("two_collectors");
    std::unique_ptr<ServerProcess> a, b;
    // Two threads make the starts overlap, so both processes may find the store without a schema.
    // Each thread writes its own pointer, and both are read only after the joins.
    std::thread startA([&] { a = collector(store, "a.log"); });
    std::thread startB([&] { b = collector(store, "b.log"); });
    startA.join();
    startB.join();
    ASSERT_GT(a->port(), 0);
    ASSERT_GT(b->port(), 0);

    constexpr int kBatches = 120;
    // One counter a batch, starting at zero. A batch stored twice would show as 2 and a lost one
    // as 0, which a single total could hide.
    std::vector<std::atomic<int>> storedAnswers(kBatches);
    std::atomic<int> failures { 0 };
    std::vector<std::thread> clients;
    for (int t = 0; t < 4; ++t) {
        clients.emplace_back([&, t] {
            // Threads 0 and 1 talk to the first collector, 2 and 3 to the second, so both copies
            // of a batch meet in the store and not within one process.
            httplib::Client client("127.0.0.1", t < 2 ? a->port() : b->port());
            // Threads 0 and 2 post the even batches, 1 and 3 the odd ones; thread 0 twice.
            for (int round = 0; round < (t == 0 ? 2 : 1); ++round) {
                // With the extra round of thread 0 an even batch is posted three times and an odd
                // one twice: 60 x 3 + 60 x 2 = 300 posts for 120 batches.
                for (int k = t % 2; k < kBatches; k += 2) {
                    auto answer = client.Post("/log.php", batchOf(k), "application/x-www-form-urlencoded");
                    picojson::value body;
                    // picojson::parse returns its error text, so an empty string means success.
                    // Failures are counted here because an ASSERT in a thread would leave only
                    // this lambda and let the test go on.
                    if (!answer || answer->status != 200 || !picojson::parse(body, answer->body).empty()) {
                        ++failures;
                        continue;
                    }
                    if (!body.get("duplicate").get<bool>()) {
                        ++storedAnswers[k];
                        // The count in the answer must be the whole batch, so a partly stored one
                        // is a failure even when it is not a duplicate.
                        if (body.get("stored").get<double>() != k % 5 + 1)
                            ++failures;
                    }
                }
            }
        });
    }
    for (auto& client : clients)
        client.join();
    EXPECT_EQ(failures, 0) << a->stderrText() << b->stderrText();
    int events = 0;
    for (int k = 0; k < kBatches; ++k) {
        EXPECT_EQ(storedAnswers[k], 1) << "batch " << k;
        // Every five batches add 1 + 2 + 3 + 4 + 5 = 15 events, which makes 360 for the 120.
        events += k % 5 + 1;
    }
    // Both collectors are asked, since they must see one common store and not just what they took
    // in themselves.
    for (int port : { a->port(), b->port() }) {
        picojson::value stats = getJson(port, "/stats");
        ASSERT_TRUE(stats.is<picojson::object>());
        EXPECT_EQ(stats.get("batches").get<double>(), kBatches);
        EXPECT_EQ(stats.get("events").get<double>(), events);
    }
}

// More events than one statement can carry (PostgreSQL binds at most 65535 values): stored whole,
// in the order sent, and once.
TEST_P(CollectorStoreTest, ALargeBatchIsStoredWholeInOrderAndOnce)
{
    auto server = collector(freshStore("large_batch"), "large.log");
    ASSERT_GT(server->port(), 0);
    // At four or more values an event this comes to at least 80000, beyond what one PostgreSQL
    // statement can bind, so the insert has to be split.
    constexpr int kEvents = 20000;
    std::string data;
    // The dates rise by one in the order sent, which is what the query at the end relies on to
    // find a misplaced row.
    for (int e = 0; e < kEvents; ++e)
        data += std::string(e ? "," : "") + R"({"action":"Page","date":)" + std::to_string(1700000000 + e) + R"(,"param1":"/wall","type":"pageview"})";
    const std::string body = "log={\"data\":[" + data + "],\"platform\":\"1\",\"title_id\":\"501\",\"uuid\":\"big\"}";
    httplib::Client client("127.0.0.1", server->port());
    // The answer comes after the whole batch is dealt with, so the client is given two minutes to
    // wait for it.
    client.set_read_timeout(120, 0);
    auto first = client.Post("/log.php", body, "text/plain");
    ASSERT_TRUE(first);
    EXPECT_EQ(first->status, 200) << first->body << server->stderrText();
    EXPECT_NE(first->body.find("\"stored\":20000"), std::string::npos) << first->body;
    // The very same bytes again, as a client would send them after losing the first answer.
    auto again = client.Post("/log.php", body, "text/plain");
    ASSERT_TRUE(again);
    EXPECT_NE(again->body.find("\"duplicate\":true"), std::string::npos) << again->body;
    EXPECT_EQ(getJson(server->port(), "/stats").get("events").get<double>(), kEvents);
    // lag() puts the date of the row before, by id, next to each row. A row inserted too late has
    // an earlier date than its predecessor and is counted. The first row has no predecessor, so
    // its comparison is null and drops out.
    const char* outOfOrder = "SELECT count(*) FROM (SELECT date, lag(date) OVER (ORDER BY id) AS before FROM events) t WHERE before > date";
    EXPECT_EQ(GetParam() == Kind::Sqlite ? test::column(m_dir.file("large_batch.sqlite"), outOfOrder) : postgres().column(outOfOrder, "large_batch"),
        std::vector<std::string> { "0" });
}

// The function names the variants after their store; otherwise they would be listed by index.
INSTANTIATE_TEST_SUITE_P(Stores, CollectorStoreTest, ::testing::Values(Kind::Sqlite, Kind::Postgres),
    [](const auto& info) { return info.param == Kind::Sqlite ? "Sqlite" : "Postgres"; });

// A client that names its batches is taken at its word: the same name from the same device is
// one batch whatever it holds; the same name from another device, or the same content under
// another name, is another batch.
TEST(CollectorBatchKeys, ABatchNamedByItsClientIsStoredOnceByThatName)
{
    test::TempDir dir;
    ServerProcess server({ "--port", "0", "--root", kRoot, "--db", dir.file("named.sqlite") }, dir.file("server.log"));
    ASSERT_GT(server.port(), 0) << server.stderrText();
    httplib::Client client("127.0.0.1", server.port());
    // The id is pasted in as raw JSON, so the caller supplies the quotes. That is how a number can
    // be sent where a string is expected.
    auto named = [](const std::string& uuid, const std::string& id, int date) {
        return "log={\"batch_id\":" + id + R"(,"data":[{"action":"Make","date":)" + std::to_string(date) + R"(}],"platform":"1","title_id":"501","uuid":")"
            + uuid + "\"}";
    };
    struct Case {
        std::string body;
        int status;
        bool duplicate;
    };
    // The order matters: the second case is a duplicate because the first was stored. The last
    // two, a number and an empty string as names, are refused with 400.
    const Case cases[] = {
        { named("dev-a", "\"b-1\"", 1), 200, false },
        { named("dev-a", "\"b-1\"", 2), 200, true }, // other content, same name: the retry of b-1
        { named("dev-b", "\"b-1\"", 1), 200, false }, // another device's b-1
        { named("dev-a", "\"b-2\"", 1), 200, false }, // b-1's content under another name
        { named("dev-a", "7", 1), 400, false },
        { named("dev-a", "\"\"", 1), 400, false },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.body);
        auto answer = client.Post("/log.php", c.body, "text/plain");
        ASSERT_TRUE(answer);
        EXPECT_EQ(answer->status, c.status);
        if (c.status == 200) {
            EXPECT_EQ(answer->body.find("\"duplicate\":true") != std::string::npos, c.duplicate) << answer->body;
        }
    }
    // One event each from the first, third and fourth cases; the duplicate and the two refused
    // uploads add nothing.
    EXPECT_EQ(getJson(server.port(), "/stats").get("events").get<double>(), 3);
}

// A store that cannot be reached stops the start with the reason, and its password never
// reaches the log.
TEST(CollectorOnPostgres, AnUnreachableStoreStopsTheStartWithoutLoggingItsPassword)
{
    test::TempDir dir;
    // The password stands once before the @ and once as a query parameter, and both places must be
    // masked. A host that starts with a slash names a socket folder, so the connection fails
    // locally without any network.
    for (const std::string uri : { "postgresql://quietholm:s3cret-word@/events?host=/no/such/folder",
             "postgresql:///events?host=/no/such/folder&user=quietholm&password=s3cret-word" }) {
        SCOPED_TRACE(uri);
        ServerProcess server({ "--port", "0", "--root", kRoot, "--store", uri }, dir.file("unreachable.log"));
        // No port was announced, and stop() then gives the exit status of a process that has
        // already ended by itself.
        EXPECT_EQ(server.port(), 0);
        EXPECT_EQ(server.stop(), 1);
        const std::string log = server.stderrText();
        EXPECT_NE(log.find("cannot open the event store"), std::string::npos) << log;
        // The mask must be present as well as the password absent, which shows that the address
        // was logged and not merely left out.
        EXPECT_NE(log.find("***"), std::string::npos) << log;
        EXPECT_EQ(log.find("s3cret-word"), std::string::npos) << log;
    }
}

// A file of the first collector (no schema version, batches without keys) is migrated in
// place: its events stay, its batches get keys of their own, new batches are keyed.
TEST(CollectorMigration, AnUnversionedSqliteFileKeepsItsEventsAndGainsBatchKeys)
{
    test::TempDir dir;
    const std::string file = dir.file("old.sqlite");
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(file.c_str(), &db), SQLITE_OK);
    // The old layout is built by hand. SQLite's user_version stays at its default of 0 and batches
    // has no batch_key column. The two old batches match in device, title, platform and event
    // count, so keys made from those alone would collide.
    ASSERT_EQ(sqlite3_exec(db,
                  "CREATE TABLE batches (id INTEGER PRIMARY KEY, uuid TEXT NOT NULL, title_id TEXT NOT NULL, platform TEXT NOT NULL,"
                  " received_at INTEGER NOT NULL, event_count INTEGER NOT NULL);"
                  "CREATE TABLE events (id INTEGER PRIMARY KEY, batch_id INTEGER NOT NULL REFERENCES batches(id),"
                  " type TEXT, action TEXT NOT NULL, date REAL NOT NULL, json TEXT NOT NULL);"
                  "CREATE INDEX events_type ON events(type);"
                  "INSERT INTO batches VALUES (1, 'old-device', '501', '1', 5, 1), (2, 'old-device', '501', '1', 6, 1);"
                  "INSERT INTO events VALUES (1, 1, NULL, 'Make', 5, '{\"action\":\"Make\",\"date\":5}'),"
                  " (2, 2, NULL, 'Make', 6, '{\"action\":\"Make\",\"date\":6}');",
                  nullptr, nullptr, nullptr),
        SQLITE_OK);
    sqlite3_close(db);

    {
        // The inner scope ends the server before the file is opened directly below.
        ServerProcess server({ "--port", "0", "--root", kRoot, "--db", file }, dir.file("server.log"));
        ASSERT_GT(server.port(), 0) << server.stderrText();
        httplib::Client client("127.0.0.1", server.port());
        // The same upload twice, to show that new batches are recognised in a migrated file. Batch
        // 3 has four events and they count once, giving 2 + 4.
        for (int i = 0; i < 2; ++i)
            ASSERT_EQ(client.Post("/log.php", batchOf(3), "text/plain")->status, 200);
        EXPECT_EQ(getJson(server.port(), "/stats").get("events").get<double>(), 2 + 4);
    }
    EXPECT_EQ(test::column(file, "PRAGMA user_version"), std::vector<std::string> { "2" });
    auto keys = test::column(file, "SELECT batch_key FROM batches ORDER BY id");
    // Two migrated batches and one new one; the repeated post has no row.
    ASSERT_EQ(keys.size(), 3u);
    EXPECT_NE(keys[0], keys[1]);
    // This upload carried no batch_id, so its key is made from the content and says so by its
    // prefix.
    EXPECT_EQ(keys[2].rfind("digest:", 0), 0u);
    // Opened again: already at the current version, nothing changes.
    ServerProcess again({ "--port", "0", "--root", kRoot, "--db", file }, dir.file("again.log"));
    ASSERT_GT(again.port(), 0) << again.stderrText();
    EXPECT_EQ(getJson(again.port(), "/stats").get("batches").get<double>(), 3);
}

// The database stops under a running collector: uploads are answered 503 and the game's log
// keeps its batch files; once the database is back the same collector stores them, once.
TEST(CollectorOnPostgres, AStoreThatGoesAwayAnswers503AndTheGameKeepsItsBatches)
{
    // A server of its own, because stopping the shared one would break the tests that follow.
    test::PostgresServer database;
    ASSERT_EQ(database.error(), "");
    test::TempDir dir;
    ServerProcess server({ "--port", "0", "--root", kRoot, "--store", database.uri("goes_away") }, dir.file("server.log"));
    ASSERT_GT(server.port(), 0) << server.stderrText();

    // The manager keeps its batch files and counters through these singletons, so both are pointed
    // into the scratch folder before init() runs.
    FileUtils::instance().setWritablePath(dir.path() + "/");
    SettingsStore::instance().setFilePath(dir.file("settings.json"));
    VirtualClock clock(1700000000);
    ScopedClock scopedClock(clock);
    KPIManager& kpi = KPIManager::sharedInstance();
    kpi.resetForTesting();
    kpi.setEndpoint("http://127.0.0.1:" + std::to_string(server.port()) + "/");
    kpi.init("device-3");
    // The requests must finish first: draining the main-thread queue before that would miss the
    // work their answers leave there.
    auto settle = [] {
        HttpClient::instance().waitForIdle();
        MainThreadQueue::instance().drain();
    };
    // Batches written less batches delivered. The counters are read from the settings, so this
    // shows what the game itself would still have to send.
    auto pending = [] {
        SettingsStore& settings = SettingsStore::instance();
        return settings.getIntegerForKey(KPIManager::kWriteCountKey) - settings.getIntegerForKey(KPIManager::kReadCountKey);
    };

    kpi.sendPage("/wall", "");
    // Sending progress closes the batch, so the page event before it travels in the same upload:
    // two events, one batch.
    kpi.sendProgress(1, "june"); // written and uploaded at once
    settle();
    EXPECT_EQ(pending(), 0);

    database.stop();
    // The virtual clock stands still unless moved, so this sets the second pair of events apart
    // from the first.
    clock.advance(60);
    kpi.sendPage("/wall", "");
    kpi.sendProgress(2, "june");
    settle();
    EXPECT_EQ(pending(), 1) << "the batch the store could not take is kept";
    httplib::Client client("127.0.0.1", server.port());
    // Posted past the game's log to see the answer itself. It is refused and nobody sends it
    // again, so its two events are missing from the final count.
    auto refused = client.Post("/log.php", batchOf(1), "text/plain");
    ASSERT_TRUE(refused);
    EXPECT_EQ(refused->status, 503);
    EXPECT_EQ(refused->get_header_value("Retry-After"), "30");
    // The totals come from the same store, so they are unavailable too.
    EXPECT_EQ(client.Get("/stats")->status, 503);

    ASSERT_TRUE(database.start()) << database.error();
    // Coming to the foreground makes the manager try its kept batches again; nothing new is
    // recorded here.
    kpi.enterForeground();
    settle();
    EXPECT_EQ(pending(), 0);
    picojson::value stats = getJson(server.port(), "/stats");
    ASSERT_TRUE(stats.is<picojson::object>()) << server.stderrText();
    // Two batches of a page and a progress event. A batch lost in the outage would leave 2, one
    // stored twice would give 6.
    EXPECT_EQ(stats.get("events").get<double>(), 4);
    EXPECT_EQ(stats.get("types").get("progress").get<double>(), 2);
    EXPECT_NE(server.stderrText().find("could not store a batch"), std::string::npos);

    // The singletons outlive this test while its folder does not, so the manager and the settings
    // path are released before the folder goes.
    kpi.resetForTesting();
    SettingsStore::instance().setFilePath("");
}

// The report can read from a replica, which takes no writes at all: here the same database
// through sessions that may only read. A replica without the schema is refused, untouched.
TEST(CollectorOnPostgres, TheReportReadsFromAReadOnlyReplicaAndNeverWritesToIt)
{
    ASSERT_EQ(postgres().error(), "");
    test::TempDir dir;
    const std::string uri = postgres().uri("replicated");
    // %20 and %3D stand for the space and the equals sign, so the setting "-c
    // default_transaction_read_only=on" passes through the address as one value. The & works
    // because the address already has a query part.
    const std::string readOnly = uri + "&options=-c%20default_transaction_read_only%3Don";
    // The writer starts first because it makes the schema that the read-only session needs and
    // could not create.
    ServerProcess writer({ "--port", "0", "--root", kRoot, "--store", uri }, dir.file("writer.log"));
    ASSERT_GT(writer.port(), 0) << writer.stderrText();
    httplib::Client client("127.0.0.1", writer.port());
    // Batches 0 to 9 hold twice 15 events, hence 30 in the report, and their devices k % 7 cover
    // all seven numbers, hence 7 players.
    for (int k = 0; k < 10; ++k)
        ASSERT_EQ(client.Post("/log.php", batchOf(k), "text/plain")->status, 200);

    ServerProcess reporter({ "--port", "0", "--root", kRoot, "--store", uri, "--report-store", readOnly }, dir.file("reporter.log"));
    ASSERT_GT(reporter.port(), 0) << reporter.stderrText();
    picojson::value report = getJson(reporter.port(), "/report.json");
    ASSERT_TRUE(report.is<picojson::object>()) << reporter.stderrText();
    EXPECT_EQ(report.get("players").get<double>(), 7);
    EXPECT_EQ(report.get("events").get<double>(), 30);

    const std::string empty = postgres().uri("never_made") + "&options=-c%20default_transaction_read_only%3Don";
    // The main store is the working one from above, so the refusal can come only from the report
    // store.
    ServerProcess refused({ "--port", "0", "--root", kRoot, "--store", uri, "--report-store", empty }, dir.file("refused.log"));
    EXPECT_EQ(refused.port(), 0);
    EXPECT_EQ(refused.stop(), 1);
    EXPECT_NE(refused.stderrText().find("no collector has made the schema yet"), std::string::npos) << refused.stderrText();
    // Asked through an ordinary session: no table in the public schema means the refused start
    // left the database as it was.
    EXPECT_EQ(postgres().column("SELECT count(*) FROM pg_tables WHERE schemaname = 'public'", "never_made"), std::vector<std::string> { "0" });
}

} // namespace
} // namespace qh
