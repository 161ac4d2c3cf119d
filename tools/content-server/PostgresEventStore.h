#pragma once

#include "EventStore.h"

#include <map>
#include <mutex>
#include <set>
#include <vector>

struct pg_conn;

namespace qh::contentserver {

// The events in PostgreSQL, for several collector processes sharing one database. Each batch
// is one statement (its row and its events together), keyed so that the same batch taken by
// two processes at once, or posted again later, is stored once. Connections are pooled: a
// request takes an idle one or opens another; one that broke is dropped, and the next request
// opens a fresh one, so the collector comes back by itself when the database does.
class PostgresEventStore final : public EventStore {
public:
    explicit PostgresEventStore(std::string uri);
    ~PostgresEventStore() override;

    bool open(std::string& error, Access access = Access::ReadWrite) override;
    Outcome store(const AnalyticsBatch& batch, long long receivedAt, std::string& error) override;
    bool stats(Stats& out, std::string& error) override;
    bool forEachRow(const RowSink& sink, std::string& error) override;
    std::string describe() const override;

    static constexpr int kSchemaVersion = 1;
    // Larger batches are stored in one transaction of several statements (a statement takes at
    // most 65535 parameters, four an event).
    static constexpr size_t kEventsInOneStatement = 1000;
    // Batches of up to this many events use a statement prepared once per connection.
    static constexpr size_t kPreparedSizes = 64;

private:
    // A pooled connection, handed back on destruction unless it broke.
    class Lease;
    pg_conn* take(std::string& error);
    void giveBack(pg_conn* connection);
    bool migrate(pg_conn* connection, std::string& error);
    Outcome storeOnce(pg_conn* connection, const AnalyticsBatch& batch, long long receivedAt, std::string& error);
    bool isPrepared(pg_conn* connection, size_t events);
    void notePrepared(pg_conn* connection, size_t events);

    std::string m_uri;
    std::mutex m_mutex;
    std::vector<pg_conn*> m_idle;
    // The batch sizes prepared on each open connection.
    std::map<pg_conn*, std::set<size_t>> m_prepared;
};

} // namespace qh::contentserver
