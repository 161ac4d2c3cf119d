// Events a second into the collector on PostgreSQL, against the same rows written straight into
// the same store with plain inserts, which is all a collector has to do in the end.
//
// The rows are those of simulated players (quietholm-story simulate, collected once into SQLite
// and read back as the batches the game posted). Each round, in an order drawn anew, three ways
// fill a fresh database with them, each with the same number of concurrent clients:
//   collector       the batches posted over HTTP to quietholm-content-server --store (keyed, one
//                   statement a batch);
//   plain, per row  one INSERT a row (the batch's row, then each event's), each committed alone;
//   plain, per batch the same INSERTs, one transaction a batch: the strongest plain baseline.
// The figure is the median over rounds with its range; a ratio's range pairs the rounds.
//
// The server runs with fsync off (as in the tests), which makes the commit of every plain insert
// cheap; --durable 1 flushes every commit to the disk, as a production server does.
//
// usage: qh_collector_bench [--players N] [--rounds R] [--clients K] [--durable 0|1]

#include "support/PostgresServer.h"
#include "support/RunCommand.h"
#include "tools/content-server/ServerProcess.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <httplib.h>
#include <libpq-fe.h>
#include <map>
#include <random>
#include <sqlite3.h>
#include <string>
#include <thread>
#include <vector>

namespace {

struct Event {
    std::string type;
    std::string action;
    double date = 0;
    std::string json;
};
struct Batch {
    std::string uuid;
    std::vector<Event> events;
    std::string body; // what the game posts
};

double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    size_t n = values.size();
    return n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

std::string escapeJson(const std::string& text)
{
    std::string out;
    for (char c : text) {
        if (c == '"' || c == '\\')
            out += '\\';
        out += c;
    }
    return out;
}

// The batches of simulated players, as the collector stored them and the game posted them.
std::vector<Batch> simulatedBatches(int players, const std::string& dir)
{
    const std::string database = dir + "/simulated.sqlite";
    {
        qh::test::ServerProcess server({ "--port", "0", "--root", std::string(QH_SOURCE_ROOT) + "/content/server", "--db", database },
            dir + "/simulation-server.log");
        if (server.port() <= 0)
            return {};
        std::string command = std::string(QH_STORY_PLAYER) + " simulate --content " + QH_SOURCE_ROOT + "/content --players "
            + std::to_string(players) + " --jobs 4 --seed 7 --server http://127.0.0.1:" + std::to_string(server.port()) + " 2>&1";
        qh::test::CommandRun run = qh::test::runCommand(command);
        if (run.status != 0)
            return {};
        std::printf("%s\n", run.lines.empty() ? "" : run.lines.back().c_str());
    }
    std::vector<Batch> batches;
    std::map<long long, size_t> byId;
    sqlite3* db = nullptr;
    sqlite3_open_v2(database.c_str(), &db, SQLITE_OPEN_READONLY, nullptr);
    sqlite3_stmt* statement = nullptr;
    sqlite3_prepare_v2(db, "SELECT id, uuid FROM batches ORDER BY id", -1, &statement, nullptr);
    while (sqlite3_step(statement) == SQLITE_ROW) {
        byId[sqlite3_column_int64(statement, 0)] = batches.size();
        batches.push_back({ reinterpret_cast<const char*>(sqlite3_column_text(statement, 1)), {}, {} });
    }
    sqlite3_finalize(statement);
    sqlite3_prepare_v2(db, "SELECT batch_id, COALESCE(type, ''), action, date, json FROM events ORDER BY id", -1, &statement, nullptr);
    while (sqlite3_step(statement) == SQLITE_ROW) {
        Event event { reinterpret_cast<const char*>(sqlite3_column_text(statement, 1)), reinterpret_cast<const char*>(sqlite3_column_text(statement, 2)),
            sqlite3_column_double(statement, 3), reinterpret_cast<const char*>(sqlite3_column_text(statement, 4)) };
        batches[byId[sqlite3_column_int64(statement, 0)]].events.push_back(std::move(event));
    }
    sqlite3_finalize(statement);
    sqlite3_close(db);
    for (auto& batch : batches) {
        std::string data;
        for (const auto& event : batch.events)
            data += (data.empty() ? "" : ",") + event.json;
        batch.body = "log={\"data\":[" + data + "],\"platform\":\"1\",\"title_id\":\"501\",\"uuid\":\"" + escapeJson(batch.uuid) + "\"}";
    }
    return batches;
}

// Runs work(client) on each of `clients` threads; the seconds all of them took.
double timed(int clients, const std::function<bool(int)>& work, std::atomic<int>& failures)
{
    auto start = std::chrono::steady_clock::now();
    std::vector<std::thread> threads;
    for (int c = 0; c < clients; ++c)
        threads.emplace_back([&, c] {
            if (!work(c))
                ++failures;
        });
    for (auto& thread : threads)
        thread.join();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

double throughCollector(qh::test::PostgresServer& postgres, const std::string& database, const std::vector<Batch>& batches, int clients,
    const std::string& dir, std::atomic<int>& failures)
{
    qh::test::ServerProcess collector({ "--port", "0", "--root", std::string(QH_SOURCE_ROOT) + "/content/server", "--store", postgres.uri(database) },
        dir + "/collector.log");
    if (collector.port() <= 0) {
        ++failures;
        return 0;
    }
    return timed(clients, [&](int c) {
        httplib::Client client("127.0.0.1", collector.port());
        client.set_keep_alive(true);
        client.set_tcp_nodelay(true); // as the game's client (libcurl) sends
        for (size_t i = static_cast<size_t>(c); i < batches.size(); i += static_cast<size_t>(clients)) {
            auto answer = client.Post("/log.php", batches[i].body, "application/x-www-form-urlencoded");
            if (!answer || answer->status != 200)
                return false;
        }
        return true;
    }, failures);
}

bool exec(PGconn* connection, const char* sql)
{
    PGresult* result = PQexec(connection, sql);
    bool ok = PQresultStatus(result) == PGRES_COMMAND_OK;
    PQclear(result);
    return ok;
}

double plainInserts(qh::test::PostgresServer& postgres, const std::string& database, const std::vector<Batch>& batches, int clients, bool perBatch,
    std::atomic<int>& failures)
{
    const std::string uri = postgres.uri(database);
    // The collector's own schema, made by a collector that starts and stops again.
    {
        qh::test::ServerProcess schema({ "--port", "0", "--root", std::string(QH_SOURCE_ROOT) + "/content/server", "--store", uri }, "/dev/null");
        if (schema.port() <= 0) {
            ++failures;
            return 0;
        }
    }
    return timed(clients, [&](int c) {
        PGconn* connection = PQconnectdb(uri.c_str());
        bool ok = PQstatus(connection) == CONNECTION_OK;
        long long key = c;
        for (size_t i = static_cast<size_t>(c); ok && i < batches.size(); i += static_cast<size_t>(clients), key += clients) {
            const Batch& batch = batches[i];
            if (perBatch && !exec(connection, "BEGIN"))
                ok = false;
            std::string keyText = "plain-" + std::to_string(key), count = std::to_string(batch.events.size());
            const char* batchValues[] = { keyText.c_str(), batch.uuid.c_str(), count.c_str() };
            PGresult* inserted = PQexecParams(connection,
                "INSERT INTO batches(batch_key, uuid, title_id, platform, received_at, event_count) VALUES ($1, $2, '501', '1', 0, $3::integer) RETURNING id",
                3, nullptr, batchValues, nullptr, nullptr, 0);
            ok = ok && PQresultStatus(inserted) == PGRES_TUPLES_OK;
            std::string id = ok ? PQgetvalue(inserted, 0, 0) : "";
            PQclear(inserted);
            for (const Event& event : batch.events) {
                if (!ok)
                    break;
                char date[32];
                std::snprintf(date, sizeof date, "%.17g", event.date);
                const char* values[] = { id.c_str(), event.type.empty() ? nullptr : event.type.c_str(), event.action.c_str(), date, event.json.c_str() };
                PGresult* result = PQexecParams(connection, "INSERT INTO events(batch_id, type, action, date, json) VALUES ($1::bigint, $2, $3, $4::double precision, $5)",
                    5, nullptr, values, nullptr, nullptr, 0);
                ok = PQresultStatus(result) == PGRES_COMMAND_OK;
                PQclear(result);
            }
            if (perBatch && ok && !exec(connection, "COMMIT"))
                ok = false;
        }
        PQfinish(connection);
        return ok;
    }, failures);
}

struct Way {
    const char* name;
    std::vector<double> rates; // events a second, one per round
};

} // namespace

int main(int argc, char** argv)
{
    int players = 500, rounds = 5, clients = 4;
    bool durable = false;
    for (int i = 1; i + 1 < argc; i += 2) {
        std::string flag = argv[i];
        int value = std::atoi(argv[i + 1]);
        if (flag == "--players")
            players = std::max(1, value);
        else if (flag == "--rounds")
            rounds = std::max(1, value);
        else if (flag == "--clients")
            clients = std::max(1, value);
        else if (flag == "--durable")
            durable = value != 0;
    }
    qh::test::PostgresServer postgres(durable);
    if (!postgres.error().empty()) {
        std::fprintf(stderr, "qh_collector_bench: %s\n", postgres.error().c_str());
        return 1;
    }
    char pattern[] = "/tmp/qh-collector-bench-XXXXXX";
    const std::string dir = ::mkdtemp(pattern);
    const std::vector<Batch> batches = simulatedBatches(players, dir);
    size_t events = 0;
    for (const auto& batch : batches)
        events += batch.events.size();
    if (batches.empty()) {
        std::fprintf(stderr, "qh_collector_bench: the simulation gave no batches\n");
        return 1;
    }
    std::printf("%zu batches, %zu events of %d simulated players; %d clients at once; %d rounds; PostgreSQL with fsync %s\n", batches.size(),
        events, players, clients, rounds, durable ? "on" : "off");

    std::vector<Way> ways { { "collector over HTTP", {} }, { "plain inserts, each committed", {} }, { "plain inserts, a transaction a batch", {} } };
    std::mt19937 random(12345);
    std::atomic<int> failures { 0 };
    int database = 0;
    for (int round = 0; round < rounds; ++round) {
        std::vector<size_t> order { 0, 1, 2 };
        std::shuffle(order.begin(), order.end(), random);
        for (size_t way : order) {
            const std::string name = "bench_" + std::to_string(database++);
            double seconds = way == 0 ? throughCollector(postgres, name, batches, clients, dir, failures)
                                      : plainInserts(postgres, name, batches, clients, way == 2, failures);
            ways[way].rates.push_back(seconds > 0 ? static_cast<double>(events) / seconds : 0);
            const std::vector<std::string> stored = postgres.column("SELECT count(*) FROM events", name);
            if (stored.empty() || stored[0] != std::to_string(events))
                ++failures;
            postgres.exec("DROP DATABASE " + name);
        }
    }
    std::filesystem::remove_all(dir);
    if (failures > 0) {
        std::fprintf(stderr, "qh_collector_bench: %d runs failed or stored other than every event once\n", failures.load());
        return 1;
    }
    for (const auto& way : ways) {
        auto [low, high] = std::minmax_element(way.rates.begin(), way.rates.end());
        std::printf("%-40s median %8.0f events/s  (range %.0f to %.0f)\n", way.name, median(way.rates), *low, *high);
    }
    for (size_t baseline : { 1u, 2u }) {
        std::vector<double> ratios;
        for (int round = 0; round < rounds; ++round)
            ratios.push_back(ways[0].rates[static_cast<size_t>(round)] / ways[baseline].rates[static_cast<size_t>(round)]);
        auto [low, high] = std::minmax_element(ratios.begin(), ratios.end());
        std::printf("collector / %-36s median %.2fx  (range %.2f to %.2f)\n", ways[baseline].name, median(ratios), *low, *high);
    }
    return 0;
}
