/*
 * Keeps batches and events in PostgreSQL through libpq, sharing a pool of connections between
 * threads. Each operation takes a connection, holds it in a Lease and gives it back on every way
 * out; the pool keeps it only if it is healthy and idle. open() has to succeed first, because it
 * creates or checks the schema the other operations query. A batch goes in as one statement or,
 * when large, as one transaction in parts, and its unique key makes a repeat harmless. The mutex
 * guards the list of idle connections and the record of what is prepared on each.
 */
#include "PostgresEventStore.h"

#include <libpq-fe.h>

#include <algorithm>
#include <memory>

namespace qh::contentserver {

namespace {

// Any number, the same in every collector: it names the lock the migration holds.
constexpr long long kMigrationLock = 0x71686576656e7473LL;

// The UNIQUE on batch_key is what the ON CONFLICT clause of the batch insert relies on to
// recognise a repeat. Only type may be NULL among an event's columns. A change to the tables
// belongs in a further step of migrate(), because databases already at version 1 do not run this
// text again.
constexpr const char* kVersion1 = "CREATE TABLE batches ("
                                  " id bigserial PRIMARY KEY, batch_key text NOT NULL UNIQUE, uuid text NOT NULL,"
                                  " title_id text NOT NULL, platform text NOT NULL, received_at bigint NOT NULL,"
                                  " event_count integer NOT NULL);"
                                  "CREATE TABLE events ("
                                  " id bigserial PRIMARY KEY, batch_id bigint NOT NULL REFERENCES batches(id),"
                                  " type text, action text NOT NULL, date double precision NOT NULL, json text NOT NULL);"
                                  "CREATE INDEX events_type ON events(type);"
                                  "CREATE INDEX events_batch ON events(batch_id);";

// Owns one PGresult and clears it on scope exit; copying is deleted because two owners would clear
// it twice. A null result is fine: libpq reports it as a fatal error, so ok() is false, and
// PQclear ignores it.
struct Result {
    PGresult* handle = nullptr;
    explicit Result(PGresult* result)
        : handle(result)
    {
    }
    ~Result() { PQclear(handle); }
    Result(const Result&) = delete;
    Result& operator=(const Result&) = delete;
    bool ok() const
    {
        ExecStatusType status = PQresultStatus(handle);
        return status == PGRES_COMMAND_OK || status == PGRES_TUPLES_OK || status == PGRES_SINGLE_TUPLE;
    }
};

std::string failure(pg_conn* connection)
{
    // libpq keeps only the message of the latest call on a connection, so callers read it before
    // they send ROLLBACK, which would replace it. The trailing newline libpq adds is cut for the
    // log.
    std::string text = PQerrorMessage(connection);
    while (!text.empty() && (text.back() == '\n' || text.back() == ' '))
        text.pop_back();
    return text.empty() ? "the database did not answer" : text;
}

// Text parameters travel NUL-terminated; a NUL inside (a "\u0000" an event decoded to) would cut
// the value short, so it is stored as U+FFFD instead, as broken UTF-8 already is.
std::string withoutNul(const std::string& text)
{
    if (text.find('\0') == std::string::npos)
        return text;
    // One NUL byte becomes three bytes, so "a", NUL, "b" grows from 3 bytes to 5.
    std::string out;
    for (char c : text) {
        if (c == '\0')
            out += "\xEF\xBF\xBD";
        else
            out += c;
    }
    return out;
}

// Without this libpq prints notices to stderr, such as the one CREATE TABLE IF NOT EXISTS raises
// at each start after the first.
void ignoreNotice(void*, const char*) { }

} // namespace

// Ties a taken connection to a scope, so that early returns and exceptions give it back too. It
// refers to the store and must not outlive it.
class PostgresEventStore::Lease {
public:
    Lease(PostgresEventStore& store, pg_conn* connection)
        : m_store(store)
        , m_connection(connection)
    {
    }
    ~Lease()
    {
        if (m_connection)
            m_store.giveBack(m_connection);
    }
    Lease(const Lease&) = delete;
    Lease& operator=(const Lease&) = delete;
    pg_conn* get() const { return m_connection; }

private:
    PostgresEventStore& m_store;
    pg_conn* m_connection;
};

PostgresEventStore::PostgresEventStore(std::string uri)
    : m_uri(std::move(uri))
{
}

// Closes the idle connections only. One still held by a Lease is not in the list and would be
// given back to a destroyed store, so all operations must be over by now.
PostgresEventStore::~PostgresEventStore()
{
    for (pg_conn* connection : m_idle)
        PQfinish(connection);
}

std::string PostgresEventStore::describe() const
{
    // The password of a URI's user part never goes to the log.
    std::string shown = m_uri;
    size_t scheme = shown.find("://");
    if (scheme == std::string::npos)
        return shown;
    size_t start = scheme + 3;
    size_t at = shown.find('@', start);
    size_t slash = shown.find('/', start);
    if (at != std::string::npos && (slash == std::string::npos || at < slash)) {
        size_t colon = shown.find(':', start);
        // A colon after the @ comes before a port, as in "u@h:5432", and is left alone.
        if (colon != std::string::npos && colon < at)
            shown.replace(colon, at - colon, ":***");
    }
    size_t password = shown.find("password=");
    if (password != std::string::npos) {
        // The value of a password parameter runs to the next & or to the end, so
        // "password=x&sslmode=require" keeps its second parameter.
        size_t end = shown.find('&', password);
        shown.replace(password, (end == std::string::npos ? shown.size() : end) - password, "password=***");
    }
    return shown;
}

// Hands out the connection returned last, or makes a new one when none is idle, so the pool grows
// to as many as are in use at once. An idle connection is not tested here; a lost server shows at
// the next command. The caller owns the result and puts it in a Lease at once.
pg_conn* PostgresEventStore::take(std::string& error)
{
    {
        // The lock covers only the list. Connecting can take long, and happens after this block so
        // that other threads can still take and give back.
        std::lock_guard lock(m_mutex);
        if (!m_idle.empty()) {
            pg_conn* connection = m_idle.back();
            m_idle.pop_back();
            return connection;
        }
    }
    pg_conn* connection = PQconnectdb(m_uri.c_str());
    if (!connection) {
        error = "out of memory";
        return nullptr;
    }
    // A failed attempt still returns an object that has to be finished, after its message has been
    // read.
    if (PQstatus(connection) != CONNECTION_OK) {
        error = failure(connection);
        PQfinish(connection);
        return nullptr;
    }
    PQsetNoticeProcessor(connection, ignoreNotice, nullptr);
    return connection;
}

void PostgresEventStore::giveBack(pg_conn* connection)
{
    std::lock_guard lock(m_mutex);
    // A connection inside a transaction or with a command still running cannot serve the next
    // caller. Closing it makes the server roll back whatever was open.
    if (PQstatus(connection) != CONNECTION_OK || PQtransactionStatus(connection) != PQTRANS_IDLE) {
        // The record is keyed by address, and a later connection may get the same one. A record
        // left behind would claim statements the new session has never prepared.
        m_prepared.erase(connection);
        PQfinish(connection);
        return;
    }
    m_idle.push_back(connection);
}

// Does everything in one transaction, tables included, since PostgreSQL can roll back their
// creation: a failed step leaves the old schema and version. The advisory lock ends with the
// transaction, so no path has to release it.
bool PostgresEventStore::migrate(pg_conn* connection, std::string& error)
{
    auto run = [&](const std::string& sql) {
        Result result(PQexec(connection, sql.c_str()));
        if (!result.ok())
            error = failure(connection);
        return result.ok();
    };
    // Returns false so that callers can leave with it directly. Its own result is dropped, and
    // error keeps the failure that led here.
    auto rollback = [&] {
        Result ignored(PQexec(connection, "ROLLBACK"));
        return false;
    };
    // Collectors starting together take turns: the first creates, the others find it made.
    if (!run("BEGIN") || !run("SELECT pg_advisory_xact_lock(" + std::to_string(kMigrationLock) + ")")
        || !run("CREATE TABLE IF NOT EXISTS quietholm_schema (version integer NOT NULL)"))
        return rollback();
    int version = 0;
    {
        Result result(PQexec(connection, "SELECT max(version) FROM quietholm_schema"));
        if (!result.ok()) {
            error = failure(connection);
            return rollback();
        }
        // max() over an empty table still gives one row, holding NULL; the version then stays 0
        // and every step runs.
        if (!PQgetisnull(result.handle, 0, 0))
            version = std::atoi(PQgetvalue(result.handle, 0, 0));
    }
    // A newer collector may have changed the tables in ways this one does not know, so it leaves
    // them untouched.
    if (version > kSchemaVersion) {
        error = "the database has schema version " + std::to_string(version) + ", newer than this collector's "
            + std::to_string(kSchemaVersion);
        return rollback();
    }
    const char* steps[] = { kVersion1 };
    // steps[n - 1] leads from version n - 1 to n. A new database starts with next = 1 and runs
    // steps[0]; one already at kSchemaVersion runs none. Raising kSchemaVersion needs a step added
    // to the array, or the index runs past its end.
    for (int next = version + 1; next <= kSchemaVersion; ++next) {
        if (!run(steps[next - 1]))
            return rollback();
    }
    // Replacing the row keeps a single version in the table, in the same commit as the steps it
    // stands for.
    if (!run("DELETE FROM quietholm_schema") || !run("INSERT INTO quietholm_schema VALUES (" + std::to_string(kSchemaVersion) + ")")
        || !run("COMMIT"))
        return rollback();
    return true;
}

bool PostgresEventStore::open(std::string& error, Access access)
{
    // The connection made here goes into the pool when the lease ends, so the first operation
    // after open() can reuse it.
    pg_conn* connection = take(error);
    if (!connection)
        return false;
    Lease lease(*this, connection);
    if (access == Access::ReadWrite)
        return migrate(connection, error);
    // A replica cannot take the migration's writes, nor its lock: the version is only checked.
    Result result(PQexec(connection, "SELECT max(version) FROM quietholm_schema"));
    if (!result.ok()) {
        error = failure(connection) + " (no collector has made the schema yet)";
        return false;
    }
    // An empty version table counts as version 0 and is refused below. A reader needs the exact
    // version, older ones included, because it cannot migrate.
    const int version = PQgetisnull(result.handle, 0, 0) ? 0 : std::atoi(PQgetvalue(result.handle, 0, 0));
    if (version != kSchemaVersion) {
        error = "the database has schema version " + std::to_string(version) + ", not this reader's " + std::to_string(kSchemaVersion);
        return false;
    }
    return true;
}

namespace {

// Bound parameters of a statement, with NULLs.
struct Parameters {
    // Both vectors grow together in add(); the entry at index i is sent as $(i + 1).
    std::vector<std::string> values;
    std::vector<bool> nulls;
    void add(std::string value, bool null = false)
    {
        values.push_back(std::move(value));
        nulls.push_back(null);
    }
    // The pointers lead into values, so they hold only while this object lives and nothing more is
    // added: growth can move the strings.
    std::vector<const char*> pointers() const
    {
        std::vector<const char*> out;
        out.reserve(values.size());
        for (size_t i = 0; i < values.size(); ++i)
            out.push_back(nulls[i] ? nullptr : values[i].c_str());
        return out;
    }
};

// "($a::text, $b::text, $c::double precision, $d::text), ..." for events [from, to), their
// values appended to parameters; each row led by its position, for the order of the ids.
std::string eventRows(const AnalyticsBatch& batch, size_t from, size_t to, Parameters& parameters)
{
    std::string rows;
    for (size_t i = from; i < to; ++i) {
        const auto& event = batch.events[i];
        // Numbering goes on from what parameters already holds. After the six values of a batch
        // the first event gets $7 to $10; after the lone batch id of a part it gets $2 to $5.
        size_t n = parameters.values.size();
        // The casts give the VALUES columns their types, as the server is told none for the
        // parameters. The position is a plain number in the text and takes up no parameter.
        rows += (i > from ? ", (" : "(") + std::to_string(i) + ", $" + std::to_string(n + 1) + "::text, $" + std::to_string(n + 2) + "::text, $"
            + std::to_string(n + 3) + "::double precision, $" + std::to_string(n + 4) + "::text)";
        char date[32];
        // Seventeen significant digits are enough to bring back the same double.
        std::snprintf(date, sizeof date, "%.17g", event.date);
        // An event without a type is stored as NULL, which stats() counts as "none".
        parameters.add(withoutNul(event.type), event.type.empty());
        parameters.add(withoutNul(event.action));
        parameters.add(date);
        parameters.add(event.json);
    }
    return rows;
}

// RETURNING gives a row only when one was inserted, so no row means the key was already there. The
// text serves both as part of the single statement and alone for large batches.
constexpr const char* kInsertBatch = "INSERT INTO batches(batch_key, uuid, title_id, platform, received_at, event_count)"
                                     " VALUES ($1, $2, $3, $4, $5::bigint, $6::integer) ON CONFLICT (batch_key) DO NOTHING RETURNING id";

} // namespace

// Asking here and noting later are two separate locks, yet nothing can come between them for the
// same connection, because only the thread holding its lease prepares on it.
bool PostgresEventStore::isPrepared(pg_conn* connection, size_t events)
{
    std::lock_guard lock(m_mutex);
    auto found = m_prepared.find(connection);
    return found != m_prepared.end() && found->second.count(events);
}

void PostgresEventStore::notePrepared(pg_conn* connection, size_t events)
{
    std::lock_guard lock(m_mutex);
    m_prepared[connection].insert(events);
}

EventStore::Outcome PostgresEventStore::storeOnce(pg_conn* connection, const AnalyticsBatch& batch, long long receivedAt, std::string& error)
{
    Parameters parameters;
    // These six must stay in the order of $1 to $6 in kInsertBatch.
    parameters.add(batch.batchKey);
    parameters.add(withoutNul(batch.uuid));
    parameters.add(withoutNul(batch.titleId));
    parameters.add(withoutNul(batch.platform));
    parameters.add(std::to_string(receivedAt));
    parameters.add(std::to_string(batch.events.size()));

    // PostgreSQL takes at most 65535 parameters in a statement. With six for the batch and four
    // per event, kEventsInOneStatement must not exceed 16382.
    if (batch.events.size() <= kEventsInOneStatement) {
        // One statement, so one transaction: the batch row and its events, or nothing. A key
        // already there (this batch stored before, or being stored by another process, whose
        // commit this statement waits for) inserts no batch row and so no events.
        std::string sql = std::string("WITH b AS (") + kInsertBatch + ")";
        // An empty batch has no rows for VALUES, which would be a syntax error, so only the batch
        // row is inserted.
        if (!batch.events.empty()) {
            // b has one row or none, so the cross join yields the events once or not at all.
            // Sorting by position hands out ids in the order of the batch, which forEachRow() uses
            // between events of equal date.
            sql += ", e AS (INSERT INTO events(batch_id, type, action, date, json) SELECT b.id, v.type, v.action, v.date, v.json"
                   " FROM b CROSS JOIN (VALUES "
                + eventRows(batch, 0, batch.events.size(), parameters)
                + ") AS v(position, type, action, date, json) ORDER BY v.position RETURNING 1) SELECT (SELECT count(*) FROM b)";
        } else {
            sql += " SELECT (SELECT count(*) FROM b)";
        }
        const auto pointers = parameters.pointers();
        const int count = static_cast<int>(pointers.size());
        // The usual sizes are planned once per connection; the statement differs only by size.
        const size_t size = batch.events.size();
        // The text depends only on the number of events, so the size can name it: three events
        // give quietholm_batch_3 with 6 + 3 * 4 = 18 parameters.
        const std::string name = "quietholm_batch_" + std::to_string(size);
        const bool cached = size <= kPreparedSizes;
        if (cached && !isPrepared(connection, size)) {
            Result prepared(PQprepare(connection, name.c_str(), sql.c_str(), count, nullptr));
            if (!prepared.ok()) {
                error = failure(connection);
                return Outcome::Unavailable;
            }
            notePrepared(connection, size);
        }
        Result result(cached ? PQexecPrepared(connection, name.c_str(), count, pointers.data(), nullptr, nullptr, 0)
                             : PQexecParams(connection, sql.c_str(), count, nullptr, pointers.data(), nullptr, nullptr, 0));
        // The outer SELECT returns one row in either case: 1 when the batch row was inserted, 0
        // when its key existed.
        if (result.ok() && PQntuples(result.handle) == 1)
            return std::atoll(PQgetvalue(result.handle, 0, 0)) == 1 ? Outcome::Stored : Outcome::Duplicate;
        error = failure(connection);
        return Outcome::Unavailable;
    }

    // Too many events for the parameters of one statement: one transaction, the events in parts.
    auto run = [&](const char* sql) {
        Result result(PQexec(connection, sql));
        if (!result.ok())
            error = failure(connection);
        return result.ok();
    };
    auto rollback = [&] {
        Result ignored(PQexec(connection, "ROLLBACK"));
        return Outcome::Unavailable;
    };
    if (!run("BEGIN"))
        return Outcome::Unavailable;
    std::string id;
    {
        const auto pointers = parameters.pointers();
        Result inserted(PQexecParams(connection, kInsertBatch, 6, nullptr, pointers.data(), nullptr, nullptr, 0));
        if (!inserted.ok()) {
            error = failure(connection);
            return rollback();
        }
        // Called to end the transaction; the Unavailable it returns is ignored, since a repeated
        // key is no failure.
        if (PQntuples(inserted.handle) == 0) {
            rollback();
            return Outcome::Duplicate;
        }
        // Copied as text before the result is cleared, then bound as $1 of each part.
        id = PQgetvalue(inserted.handle, 0, 0);
    }
    // A batch one event longer than twice the limit takes three rounds, the last with a single
    // event. Positions count through the whole batch.
    for (size_t from = 0; from < batch.events.size(); from += kEventsInOneStatement) {
        const size_t to = std::min(batch.events.size(), from + kEventsInOneStatement);
        Parameters part;
        part.add(id);
        std::string sql = "INSERT INTO events(batch_id, type, action, date, json) SELECT $1::bigint, v.type, v.action, v.date, v.json FROM (VALUES "
            + eventRows(batch, from, to, part) + ") AS v(position, type, action, date, json) ORDER BY v.position";
        const auto pointers = part.pointers();
        Result result(PQexecParams(connection, sql.c_str(), static_cast<int>(pointers.size()), nullptr, pointers.data(), nullptr, nullptr, 0));
        if (!result.ok()) {
            error = failure(connection);
            return rollback();
        }
    }
    if (!run("COMMIT"))
        return rollback();
    return Outcome::Stored;
}

EventStore::Outcome PostgresEventStore::store(const AnalyticsBatch& batch, long long receivedAt, std::string& error)
{
    // A connection that sat idle may have lost its server (a restart); storing is idempotent,
    // so it is tried once more on a fresh connection.
    for (int attempt = 0; attempt < 2; ++attempt) {
        pg_conn* connection = take(error);
        if (!connection)
            return Outcome::Unavailable;
        // Ends with each round, so a dead connection is closed before the second take().
        Lease lease(*this, connection);
        Outcome outcome = storeOnce(connection, batch, receivedAt, error);
        // A failure on a connection that still works comes from the statement or the server's
        // refusal, and would likely come again, so only a lost connection leads to the second
        // attempt.
        if (outcome != Outcome::Unavailable || PQstatus(connection) == CONNECTION_OK)
            return outcome;
    }
    return Outcome::Unavailable;
}

bool PostgresEventStore::stats(Stats& stats, std::string& error)
{
    pg_conn* connection = take(error);
    if (!connection)
        return false;
    Lease lease(*this, connection);
    // Clears what the caller passed in. The queries below stop at the first failure, so the
    // figures are complete only when true is returned.
    stats = Stats {};
    auto query = [&](const char* sql, auto&& take) {
        Result result(PQexec(connection, sql));
        if (!result.ok()) {
            error = failure(connection);
            return false;
        }
        for (int row = 0; row < PQntuples(result.handle); ++row)
            take(result.handle, row);
        return true;
    };
    return query("SELECT count(*) FROM batches", [&](PGresult* r, int row) { stats.batches = std::atoll(PQgetvalue(r, row, 0)); })
        && query("SELECT count(*) FROM events", [&](PGresult* r, int row) { stats.events = std::atoll(PQgetvalue(r, row, 0)); })
        && query("SELECT COALESCE(type, 'none'), count(*) FROM events GROUP BY 1",
            [&](PGresult* r, int row) { stats.byType[PQgetvalue(r, row, 0)] = std::atoll(PQgetvalue(r, row, 1)); })
        && query("SELECT action, count(*) FROM events GROUP BY 1",
            [&](PGresult* r, int row) { stats.byAction[PQgetvalue(r, row, 0)] = std::atoll(PQgetvalue(r, row, 1)); });
}

// Calls the sink while rows are still arriving, so false can follow rows already handed over and
// the caller should then discard them. No lock is held meanwhile, only the connection.
bool PostgresEventStore::forEachRow(const RowSink& sink, std::string& error)
{
    pg_conn* connection = take(error);
    if (!connection)
        return false;
    Lease lease(*this, connection);
    if (!PQsendQuery(connection, "SELECT b.uuid, e.json FROM events e JOIN batches b ON b.id = e.batch_id ORDER BY b.uuid, e.date, e.id")
        || !PQsetSingleRowMode(connection)) {
        // If the query was sent but the mode refused, the connection is still busy, and giveBack()
        // closes it instead of keeping it.
        error = failure(connection);
        return false;
    }
    // Row by row, so a large store is never held in memory whole; every result is read, even
    // after a failure, so that the connection is left idle.
    bool ok = true;
    Row row;
    // PQgetResult returns null once the command is over. In single-row mode each row is its own
    // result, and a final one with PGRES_TUPLES_OK and no rows marks success.
    while (PGresult* raw = PQgetResult(connection)) {
        Result result(raw);
        ExecStatusType status = PQresultStatus(raw);
        if (status == PGRES_SINGLE_TUPLE) {
            row.uuid = PQgetvalue(raw, 0, 0);
            row.json = PQgetvalue(raw, 0, 1);
            sink(row);
        } else if (status != PGRES_TUPLES_OK) {
            error = failure(connection);
            ok = false;
        }
    }
    return ok;
}

} // namespace qh::contentserver
