#pragma once

#include "EventStore.h"

#include <mutex>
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

private:
    // A pooled connection, handed back on destruction unless it broke.
    class Lease;
    pg_conn* take(std::string& error);
    void giveBack(pg_conn* connection);
    bool migrate(pg_conn* connection, std::string& error);

    std::string m_uri;
    std::mutex m_mutex;
    std::vector<pg_conn*> m_idle;
};

} // namespace qh::contentserver
