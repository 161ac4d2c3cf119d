/*
 * Keeps analytics batches in SQLite through one connection, which open() must set up before
 * store() or stats() is called. Each of the three holds the mutex from start to end, so calls from
 * several threads cannot mix their statements into one transaction. store() writes the batch row,
 * then links the event rows to its id within the same transaction; stats() counts the rows afresh
 * on each call.
 */
#include "EventStore.h"

#include <sqlite3.h>

namespace qh::contentserver {

namespace {

// Finalises the statement however the function leaves.
struct Statement {
    sqlite3_stmt* handle = nullptr;
    // sqlite3_finalize does nothing for null, so a statement whose prepare failed needs no special
    // case.
    ~Statement() { sqlite3_finalize(handle); }
};

} // namespace

EventStore::~EventStore()
{
    if (m_db)
        sqlite3_close(m_db);
}

// The caller must already hold m_mutex; locking it again here would deadlock, as std::mutex is not
// recursive.
bool EventStore::exec(const char* sql, std::string& error)
{
    char* message = nullptr;
    if (sqlite3_exec(m_db, sql, nullptr, nullptr, &message) == SQLITE_OK)
        return true;
    // The message belongs to the caller and may be null, so it is copied, or replaced by the
    // connection's own text, before being freed.
    error = message ? message : sqlite3_errmsg(m_db);
    sqlite3_free(message);
    return false;
}

bool EventStore::open(const std::string& path, std::string& error)
{
    std::lock_guard lock(m_mutex);
    // SQLite usually sets a handle even when opening fails: it carries the error text and still
    // has to be closed, which the destructor does.
    if (sqlite3_open_v2(path.c_str(), &m_db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_FULLMUTEX, nullptr) != SQLITE_OK) {
        error = m_db ? sqlite3_errmsg(m_db) : "cannot open the database";
        return false;
    }
    // A lock held by another connection is waited for up to 5 seconds before a call gives up as
    // busy.
    sqlite3_busy_timeout(m_db, 5000);
    return exec("PRAGMA journal_mode=WAL;"
                "CREATE TABLE IF NOT EXISTS batches ("
                " id INTEGER PRIMARY KEY, uuid TEXT NOT NULL, title_id TEXT NOT NULL, platform TEXT NOT NULL,"
                " received_at INTEGER NOT NULL, event_count INTEGER NOT NULL);"
                "CREATE TABLE IF NOT EXISTS events ("
                " id INTEGER PRIMARY KEY, batch_id INTEGER NOT NULL REFERENCES batches(id),"
                " type TEXT, action TEXT NOT NULL, date REAL NOT NULL, json TEXT NOT NULL);"
                "CREATE INDEX IF NOT EXISTS events_type ON events(type);",
        error);
}

bool EventStore::store(const AnalyticsBatch& batch, long long receivedAt, std::string& error)
{
    std::lock_guard lock(m_mutex);
    // IMMEDIATE takes the write lock now, so a busy database shows up before anything is inserted.
    if (!exec("BEGIN IMMEDIATE", error))
        return false;
    auto fail = [&] {
        // Read before the rollback, because sqlite3_errmsg describes the latest call; the
        // rollback's own error goes to ignored so that it cannot replace the real reason.
        error = sqlite3_errmsg(m_db);
        std::string ignored;
        exec("ROLLBACK", ignored);
        return false;
    };
    Statement insertBatch;
    if (sqlite3_prepare_v2(m_db, "INSERT INTO batches(uuid, title_id, platform, received_at, event_count) VALUES(?, ?, ?, ?, ?)", -1,
            &insertBatch.handle, nullptr)
        != SQLITE_OK)
        return fail();
    // SQLITE_TRANSIENT makes SQLite copy the text during the call, and the explicit length keeps
    // text after an embedded zero byte.
    sqlite3_bind_text(insertBatch.handle, 1, batch.uuid.data(), static_cast<int>(batch.uuid.size()), SQLITE_TRANSIENT);
    sqlite3_bind_text(insertBatch.handle, 2, batch.titleId.data(), static_cast<int>(batch.titleId.size()), SQLITE_TRANSIENT);
    sqlite3_bind_text(insertBatch.handle, 3, batch.platform.data(), static_cast<int>(batch.platform.size()), SQLITE_TRANSIENT);
    sqlite3_bind_int64(insertBatch.handle, 4, receivedAt);
    sqlite3_bind_int64(insertBatch.handle, 5, static_cast<sqlite3_int64>(batch.events.size()));
    if (sqlite3_step(insertBatch.handle) != SQLITE_DONE)
        return fail();
    // Taken before the event inserts, each of which changes the connection's last row id.
    sqlite3_int64 batchId = sqlite3_last_insert_rowid(m_db);

    Statement insertEvent;
    if (sqlite3_prepare_v2(m_db, "INSERT INTO events(batch_id, type, action, date, json) VALUES(?, ?, ?, ?, ?)", -1,
            &insertEvent.handle, nullptr)
        != SQLITE_OK)
        return fail();
    for (const auto& event : batch.events) {
        // A stepped statement must be reset before it is bound again. Bindings survive the reset,
        // so an empty type has to be bound as null, or the event would take the type of the one
        // before it.
        sqlite3_reset(insertEvent.handle);
        sqlite3_bind_int64(insertEvent.handle, 1, batchId);
        if (event.type.empty())
            sqlite3_bind_null(insertEvent.handle, 2);
        else
            sqlite3_bind_text(insertEvent.handle, 2, event.type.data(), static_cast<int>(event.type.size()), SQLITE_TRANSIENT);
        sqlite3_bind_text(insertEvent.handle, 3, event.action.data(), static_cast<int>(event.action.size()), SQLITE_TRANSIENT);
        sqlite3_bind_double(insertEvent.handle, 4, event.date);
        sqlite3_bind_text(insertEvent.handle, 5, event.json.data(), static_cast<int>(event.json.size()), SQLITE_TRANSIENT);
        if (sqlite3_step(insertEvent.handle) != SQLITE_DONE)
            return fail();
    }
    if (!exec("COMMIT", error)) {
        std::string ignored;
        // A failed COMMIT can leave the transaction open, and the next BEGIN would then be
        // refused.
        exec("ROLLBACK", ignored);
        return false;
    }
    return true;
}

EventStore::Stats EventStore::stats()
{
    std::lock_guard lock(m_mutex);
    Stats stats;
    auto countInto = [&](const char* sql, auto&& take) {
        Statement statement;
        // A query that cannot be prepared leaves its count at 0 or its map empty.
        if (sqlite3_prepare_v2(m_db, sql, -1, &statement.handle, nullptr) != SQLITE_OK)
            return;
        while (sqlite3_step(statement.handle) == SQLITE_ROW)
            take(statement.handle);
    };
    countInto("SELECT COUNT(*) FROM batches", [&](sqlite3_stmt* s) { stats.batches = sqlite3_column_int64(s, 0); });
    countInto("SELECT COUNT(*) FROM events", [&](sqlite3_stmt* s) { stats.events = sqlite3_column_int64(s, 0); });
    // Groups by the first result column, after COALESCE: types click, null, null give click 1 and
    // none 2.
    countInto("SELECT COALESCE(type, 'none'), COUNT(*) FROM events GROUP BY 1", [&](sqlite3_stmt* s) {
        stats.byType[reinterpret_cast<const char*>(sqlite3_column_text(s, 0))] = sqlite3_column_int64(s, 1);
    });
    countInto("SELECT action, COUNT(*) FROM events GROUP BY 1", [&](sqlite3_stmt* s) {
        stats.byAction[reinterpret_cast<const char*>(sqlite3_column_text(s, 0))] = sqlite3_column_int64(s, 1);
    });
    return stats;
}

} // namespace qh::contentserver
