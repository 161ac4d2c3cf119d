#pragma once

#include "AnalyticsBatch.h"

#include <functional>
#include <map>
#include <memory>
#include <string>

namespace qh::contentserver {

// Where the collector keeps its events: one row per batch, one per event. Every batch carries a
// key (AnalyticsBatch::batchKey) that is unique in the store, so a batch posted again after a
// lost answer is recognised and stored once, whichever collector process takes it. Values are
// always bound, never spliced into SQL text. Implementations are safe to call from several
// threads at once.
class EventStore {
public:
    enum class Outcome {
        Stored,
        // The batch was stored before (the same key): nothing was added.
        Duplicate,
        // The store cannot be reached or refused the write; the client should try again later.
        Unavailable,
    };

    struct Stats {
        long long batches = 0;
        long long events = 0;
        std::map<std::string, long long> byType; // "none" for events without a type
        std::map<std::string, long long> byAction;
    };

    // One stored event with the device that sent it.
    struct Row {
        std::string uuid;
        std::string json;
    };
    using RowSink = std::function<void(const Row&)>;

    virtual ~EventStore() = default;

    enum class Access {
        ReadWrite,
        // Reads only, and never changes the store: the schema must be there at this collector's
        // version already (a read replica, a report of a store in use).
        ReadOnly,
    };

    // Connects; for writing, creates the schema or migrates it to the current version. false
    // with the reason.
    virtual bool open(std::string& error, Access access = Access::ReadWrite) = 0;
    // Every event of the batch or none of them.
    virtual Outcome store(const AnalyticsBatch& batch, long long receivedAt, std::string& error) = 0;
    virtual bool stats(Stats& out, std::string& error) = 0;
    // Every event, grouped by device and in the order each device sent them.
    virtual bool forEachRow(const RowSink& sink, std::string& error) = 0;
    // The location without secrets, for log lines.
    virtual std::string describe() const = 0;

    // "postgresql://..." or "postgres://..." (a libpq connection URI) for PostgreSQL; anything
    // else is the path of an SQLite database (":memory:" keeps it in memory).
    static std::unique_ptr<EventStore> create(const std::string& location);
    static bool isPostgresLocation(const std::string& location);
};

} // namespace qh::contentserver
