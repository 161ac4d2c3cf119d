/*
 * Keeps analytics batches and their events in one SQLite database, through a connection shared
 * under a mutex. Opening for writing switches the file to WAL and brings its tables up to the
 * current schema; opening for reading only checks the version. A batch is then stored in a single
 * transaction, whole or not at all, and its key decides whether it is new. Counts are read on the
 * shared connection, while a full read of a database file uses a separate one. open has to succeed
 * before the other calls.
 */
#include "SqliteEventStore.h"

#include <chrono>
#include <sqlite3.h>
#include <thread>

namespace qh::contentserver {

namespace {

// Finalises the statement however the function leaves.
struct Statement {
    // Stays null when preparing fails; finalising null does nothing, so the destructor needs no
    // test.
    sqlite3_stmt* handle = nullptr;
    ~Statement() { sqlite3_finalize(handle); }
};

// index counts from 1, as SQLite numbers its parameters. SQLITE_TRANSIENT makes SQLite copy the
// text, so the string may change or go before the statement runs. An empty string is bound as
// empty text, not as NULL.
void bindText(sqlite3_stmt* statement, int index, const std::string& text)
{
    sqlite3_bind_text(statement, index, text.data(), static_cast<int>(text.size()), SQLITE_TRANSIENT);
}

// Version 1 is the layout of the first collector, which set no user_version: its files say 0
// and already hold these tables. Version 2 keys each batch, so that a batch sent again is
// stored once; batches from before have no key of their own and get a unique one.
constexpr const char* kVersion1 = "CREATE TABLE IF NOT EXISTS batches ("
                                  " id INTEGER PRIMARY KEY, uuid TEXT NOT NULL, title_id TEXT NOT NULL, platform TEXT NOT NULL,"
                                  " received_at INTEGER NOT NULL, event_count INTEGER NOT NULL);"
                                  "CREATE TABLE IF NOT EXISTS events ("
                                  " id INTEGER PRIMARY KEY, batch_id INTEGER NOT NULL REFERENCES batches(id),"
                                  " type TEXT, action TEXT NOT NULL, date REAL NOT NULL, json TEXT NOT NULL);"
                                  "CREATE INDEX IF NOT EXISTS events_type ON events(type);";
// SQLite cannot add a column that is UNIQUE, so the key's uniqueness comes from an index made
// afterwards. An old batch with id 7 gets the key 'unkeyed-7'. These statements fail if run twice;
// the stored version number prevents that.
constexpr const char* kVersion2 = "ALTER TABLE batches ADD COLUMN batch_key TEXT;"
                                  "UPDATE batches SET batch_key = 'unkeyed-' || id WHERE batch_key IS NULL;"
                                  "CREATE UNIQUE INDEX batches_key ON batches(batch_key);"
                                  "CREATE INDEX events_batch ON events(batch_id);";

} // namespace

SqliteEventStore::SqliteEventStore(std::string path)
    : m_path(std::move(path))
{
}

// SQLite usually hands out a connection even when opening fails, so one left by a failed open is
// closed here too.
SqliteEventStore::~SqliteEventStore()
{
    if (m_db)
        sqlite3_close(m_db);
}

// Takes no lock itself: the caller holds m_mutex, which also guards m_failedCode. On failure that
// code is kept beside the message, for open to decide whether to try again.
bool SqliteEventStore::exec(const char* sql, std::string& error)
{
    char* message = nullptr;
    if (sqlite3_exec(m_db, sql, nullptr, nullptr, &message) == SQLITE_OK)
        return true;
    // The low byte is the primary result code: SQLITE_BUSY_SNAPSHOT, 517, becomes 5, which is
    // SQLITE_BUSY, so open compares with the plain codes only.
    m_failedCode = sqlite3_extended_errcode(m_db) & 0xff;
    error = message ? message : sqlite3_errmsg(m_db);
    sqlite3_free(message);
    return false;
}

bool SqliteEventStore::migrate(std::string& error)
{
    // Under the write lock: a second collector on the same file waits, then finds it migrated.
    if (!exec("BEGIN IMMEDIATE", error))
        return false;
    // Returns false so that a failing step can undo the transaction and leave in one statement,
    // with error as that step set it.
    auto rollback = [&] {
        sqlite3_exec(m_db, "ROLLBACK", nullptr, nullptr, nullptr); // keeps m_failedCode
        return false;
    };
    int version = 0;
    {
        Statement statement;
        if (sqlite3_prepare_v2(m_db, "PRAGMA user_version", -1, &statement.handle, nullptr) != SQLITE_OK
            || sqlite3_step(statement.handle) != SQLITE_ROW) {
            error = sqlite3_errmsg(m_db);
            m_failedCode = sqlite3_extended_errcode(m_db) & 0xff;
            return rollback();
        }
        version = sqlite3_column_int(statement.handle, 0);
    }
    if (version > kSchemaVersion) {
        error = "the database has schema version " + std::to_string(version) + ", newer than this collector's "
            + std::to_string(kSchemaVersion);
        return rollback();
    }
    // Entry n - 1 leads to version n, so raising kSchemaVersion needs another entry here. A file
    // at version 0 runs both steps, one at version 1 only the second, and a current one none.
    const char* steps[] = { kVersion1, kVersion2 };
    for (int next = version + 1; next <= kSchemaVersion; ++next) {
        if (!exec(steps[next - 1], error))
            return rollback();
    }
    // The version is part of the same transaction as the tables, so a migration cut short leaves
    // both as they were and can start over.
    std::string setVersion = "PRAGMA user_version = " + std::to_string(kSchemaVersion);
    if (!exec(setVersion.c_str(), error) || !exec("COMMIT", error))
        return rollback();
    return true;
}

bool SqliteEventStore::open(std::string& error, Access access)
{
    std::lock_guard lock(m_mutex);
    const int flags = access == Access::ReadOnly ? SQLITE_OPEN_READONLY : SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE;
    if (sqlite3_open_v2(m_path.c_str(), &m_db, flags | SQLITE_OPEN_FULLMUTEX, nullptr) != SQLITE_OK) {
        error = m_db ? sqlite3_errmsg(m_db) : "cannot open the database";
        return false;
    }
    sqlite3_busy_timeout(m_db, 5000);
    if (access == Access::ReadOnly) {
        Statement statement;
        if (sqlite3_prepare_v2(m_db, "PRAGMA user_version", -1, &statement.handle, nullptr) != SQLITE_OK
            || sqlite3_step(statement.handle) != SQLITE_ROW) {
            error = sqlite3_errmsg(m_db);
            return false;
        }
        const int version = sqlite3_column_int(statement.handle, 0);
        // A read-only connection cannot migrate, so an older layout is refused as well as a newer
        // one.
        if (version != kSchemaVersion) {
            error = "the database has schema version " + std::to_string(version) + ", not this reader's " + std::to_string(kSchemaVersion)
                + " (a collector opening it for writing migrates it)";
            return false;
        }
        return true;
    }
    // Switching to WAL, and sometimes the first lock, can be refused at once (without the busy
    // wait) while another collector opens the same new file: tried again for a while.
    for (int attempt = 0;; ++attempt) {
        // The journal mode comes first because SQLite cannot switch to WAL inside the transaction
        // that migrate begins.
        if (exec("PRAGMA journal_mode=WAL", error) && migrate(error))
            return true;
        const int code = m_failedCode;
        // Other errors would not pass by waiting. Attempts run from 0 to 100, so there are at most
        // 101 tries with 100 pauses of 50 ms, 5 seconds of sleep besides SQLite's own busy waits.
        if ((code != SQLITE_BUSY && code != SQLITE_LOCKED) || attempt == 100)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
}

EventStore::Outcome SqliteEventStore::store(const AnalyticsBatch& batch, long long receivedAt, std::string& error)
{
    std::lock_guard lock(m_mutex);
    if (!exec("BEGIN IMMEDIATE", error))
        return Outcome::Unavailable;
    // The message is copied before the rollback, which would replace the connection's last error
    // with its own result.
    auto fail = [&] {
        error = sqlite3_errmsg(m_db);
        std::string ignored;
        exec("ROLLBACK", ignored);
        return Outcome::Unavailable;
    };
    Statement insertBatch;
    if (sqlite3_prepare_v2(m_db,
            "INSERT INTO batches(batch_key, uuid, title_id, platform, received_at, event_count) VALUES(?, ?, ?, ?, ?, ?)"
            " ON CONFLICT(batch_key) DO NOTHING",
            -1, &insertBatch.handle, nullptr)
        != SQLITE_OK)
        return fail();
    bindText(insertBatch.handle, 1, batch.batchKey);
    bindText(insertBatch.handle, 2, batch.uuid);
    bindText(insertBatch.handle, 3, batch.titleId);
    bindText(insertBatch.handle, 4, batch.platform);
    sqlite3_bind_int64(insertBatch.handle, 5, receivedAt);
    sqlite3_bind_int64(insertBatch.handle, 6, static_cast<sqlite3_int64>(batch.events.size()));
    if (sqlite3_step(insertBatch.handle) != SQLITE_DONE)
        return fail();
    // The conflict clause turns a known batch_key into an insert that changes no row. The key
    // alone decides: the contents are not compared, and the events of the repeated batch are not
    // written.
    if (sqlite3_changes(m_db) == 0) {
        std::string ignored;
        exec("ROLLBACK", ignored);
        return Outcome::Duplicate;
    }
    // Read before the events go in, since each of their inserts changes the last row id.
    sqlite3_int64 batchId = sqlite3_last_insert_rowid(m_db);

    Statement insertEvent;
    if (sqlite3_prepare_v2(m_db, "INSERT INTO events(batch_id, type, action, date, json) VALUES(?, ?, ?, ?, ?)", -1,
            &insertEvent.handle, nullptr)
        != SQLITE_OK)
        return fail();
    for (const auto& event : batch.events) {
        // A statement that has run must be reset before it can be bound again. Reset keeps the old
        // bindings, so each of the five parameters is set anew on every pass, the NULL type
        // included.
        sqlite3_reset(insertEvent.handle);
        sqlite3_bind_int64(insertEvent.handle, 1, batchId);
        if (event.type.empty())
            sqlite3_bind_null(insertEvent.handle, 2);
        else
            bindText(insertEvent.handle, 2, event.type);
        bindText(insertEvent.handle, 3, event.action);
        sqlite3_bind_double(insertEvent.handle, 4, event.date);
        bindText(insertEvent.handle, 5, event.json);
        if (sqlite3_step(insertEvent.handle) != SQLITE_DONE)
            return fail();
    }
    // A failed COMMIT can leave the transaction open, and the next BEGIN on this connection would
    // then fail. The rollback writes to ignored so that error keeps the reason for the failed
    // commit.
    if (!exec("COMMIT", error)) {
        std::string ignored;
        exec("ROLLBACK", ignored);
        return Outcome::Unavailable;
    }
    return Outcome::Stored;
}

bool SqliteEventStore::stats(Stats& stats, std::string& error)
{
    std::lock_guard lock(m_mutex);
    stats = Stats {};
    // Runs one query and passes each row to take. Only SQLITE_DONE counts as a full result; any
    // other end of the loop is an error.
    auto countInto = [&](const char* sql, auto&& take) {
        Statement statement;
        if (sqlite3_prepare_v2(m_db, sql, -1, &statement.handle, nullptr) != SQLITE_OK) {
            error = sqlite3_errmsg(m_db);
            return false;
        }
        int step;
        while ((step = sqlite3_step(statement.handle)) == SQLITE_ROW)
            take(statement.handle);
        if (step != SQLITE_DONE) {
            error = sqlite3_errmsg(m_db);
            return false;
        }
        return true;
    };
    // The chain stops at the first query that fails, leaving the later counts at their initial
    // values. Events stored with a NULL type are counted under 'none'.
    return countInto("SELECT COUNT(*) FROM batches", [&](sqlite3_stmt* s) { stats.batches = sqlite3_column_int64(s, 0); })
        && countInto("SELECT COUNT(*) FROM events", [&](sqlite3_stmt* s) { stats.events = sqlite3_column_int64(s, 0); })
        && countInto("SELECT COALESCE(type, 'none'), COUNT(*) FROM events GROUP BY 1",
            [&](sqlite3_stmt* s) { stats.byType[reinterpret_cast<const char*>(sqlite3_column_text(s, 0))] = sqlite3_column_int64(s, 1); })
        && countInto("SELECT action, COUNT(*) FROM events GROUP BY 1",
            [&](sqlite3_stmt* s) { stats.byAction[reinterpret_cast<const char*>(sqlite3_column_text(s, 0))] = sqlite3_column_int64(s, 1); });
}

bool SqliteEventStore::forEachRow(const RowSink& sink, std::string& error)
{
    // A file is read through a connection of its own, so that a long report never holds back
    // the batches arriving meanwhile (in WAL mode readers and the writer do not wait for each
    // other); a database in memory has only the one connection.
    sqlite3* reader = nullptr;
    // Locked only for the shared connection, and then held while sink runs: a sink that calls back
    // into this store would wait on itself.
    std::unique_lock lock(m_mutex, std::defer_lock);
    // An empty path or ":memory:" opens a new, empty database each time, so a second connection
    // would not find the tables there. Paths starting with "file:" also stay on the shared
    // connection.
    const bool inMemory = m_path.empty() || m_path == ":memory:" || m_path.rfind("file:", 0) == 0;
    if (inMemory) {
        lock.lock();
        reader = m_db;
    } else if (sqlite3_open_v2(m_path.c_str(), &reader, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK) {
        error = reader ? sqlite3_errmsg(reader) : "cannot open the database";
        sqlite3_close(reader);
        return false;
    }
    // Declared before the statement so that it is destroyed after it: sqlite3_close refuses a
    // connection that still has an unfinalised statement. The shared connection is left open.
    struct Closer {
        sqlite3* db;
        bool own;
        ~Closer()
        {
            if (own)
                sqlite3_close(db);
        }
    } closer { reader, !inMemory };
    sqlite3_busy_timeout(reader, 5000);
    Statement statement;
    // Rows come grouped by uuid and by date within each, with the id settling equal dates. A batch
    // without events gives no row.
    if (sqlite3_prepare_v2(reader,
            "SELECT b.uuid, e.json FROM events e JOIN batches b ON b.id = e.batch_id ORDER BY b.uuid, e.date, e.id", -1,
            &statement.handle, nullptr)
        != SQLITE_OK) {
        error = sqlite3_errmsg(reader);
        return false;
    }
    // One Row is refilled for every result, so a sink that wants to keep the text has to copy it.
    Row row;
    int step;
    while ((step = sqlite3_step(statement.handle)) == SQLITE_ROW) {
        row.uuid.assign(reinterpret_cast<const char*>(sqlite3_column_text(statement.handle, 0)),
            static_cast<size_t>(sqlite3_column_bytes(statement.handle, 0)));
        row.json.assign(reinterpret_cast<const char*>(sqlite3_column_text(statement.handle, 1)),
            static_cast<size_t>(sqlite3_column_bytes(statement.handle, 1)));
        sink(row);
    }
    // The sink may already have received rows when this fails, so on false the caller has to treat
    // them as incomplete.
    if (step != SQLITE_DONE) {
        error = sqlite3_errmsg(reader);
        return false;
    }
    return true;
}

} // namespace qh::contentserver
