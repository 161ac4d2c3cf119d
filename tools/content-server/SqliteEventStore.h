#pragma once

#include "EventStore.h"

#include <mutex>

struct sqlite3;

namespace qh::contentserver {

// The events in one SQLite file, the default for a single collector on one machine.
class SqliteEventStore final : public EventStore {
public:
    explicit SqliteEventStore(std::string path);
    ~SqliteEventStore() override;

    bool open(std::string& error, Access access = Access::ReadWrite) override;
    Outcome store(const AnalyticsBatch& batch, long long receivedAt, std::string& error) override;
    bool stats(Stats& out, std::string& error) override;
    bool forEachRow(const RowSink& sink, std::string& error) override;
    std::string describe() const override { return m_path; }

    // The schema version open() leaves the file at.
    static constexpr int kSchemaVersion = 2;

private:
    bool exec(const char* sql, std::string& error);
    bool migrate(std::string& error);

    std::string m_path;
    std::mutex m_mutex;
    sqlite3* m_db = nullptr;
    int m_failedCode = 0; // of the last statement exec() saw fail
};

} // namespace qh::contentserver
