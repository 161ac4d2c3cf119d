#pragma once

#include "AnalyticsBatch.h"

#include <map>
#include <mutex>
#include <string>

struct sqlite3;

namespace qh::contentserver {

// The collector's SQLite database: one row per batch, one per event. Statements are prepared
// with bound values only; request bytes never become SQL text.
class EventStore {
public:
    struct Stats {
        long long batches = 0;
        long long events = 0;
        std::map<std::string, long long> byType; // "none" for events without a type
        std::map<std::string, long long> byAction;
    };

    EventStore() = default;
    ~EventStore();
    EventStore(const EventStore&) = delete;
    EventStore& operator=(const EventStore&) = delete;

    // Opens (creating if needed) the database and its tables; false with the reason in error.
    bool open(const std::string& path, std::string& error);
    // Every event of the batch or none of them.
    bool store(const AnalyticsBatch& batch, long long receivedAt, std::string& error);
    Stats stats();

private:
    bool exec(const char* sql, std::string& error);
    std::mutex m_mutex;
    sqlite3* m_db = nullptr;
};

} // namespace qh::contentserver
