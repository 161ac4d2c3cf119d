#pragma once

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <libpq-fe.h>
#include <string>
#include <unistd.h>
#include <vector>

namespace qh::test {

// A PostgreSQL server of its own in a fresh temporary folder: initdb, then the server on a unix
// socket in that folder and no TCP at all, so runs side by side never meet. The server refuses
// to run as root, so under root every step runs as the "postgres" user. Stopped (and the folder
// removed) with this object.
class PostgresServer {
public:
    static constexpr const char* kBin = "/usr/lib/postgresql/15/bin/";

    // durable: every commit flushed to the disk, as a production server runs (benchmarks).
    explicit PostgresServer(bool durable = false)
        : m_durable(durable)
    {
        char pattern[] = "/tmp/qh-pg-XXXXXX"; // short: a socket path has about 100 bytes
        if (!::mkdtemp(pattern)) {
            m_error = "cannot make a temporary folder";
            return;
        }
        m_dir = pattern;
        if (::geteuid() == 0) {
            m_asUser = "runuser -u postgres -- ";
            if (run("chown postgres " + m_dir, false) != 0) {
                m_error = "cannot give " + m_dir + " to the postgres user (is the postgresql package installed?)";
                return;
            }
        }
        if (run(m_asUser + kBin + "initdb -D " + m_dir + "/data -U postgres -A trust -E UTF8 --no-locale --no-sync") != 0) {
            m_error = "initdb failed: " + log();
            return;
        }
        start();
    }
    ~PostgresServer()
    {
        stop();
        if (!m_dir.empty()) {
            std::error_code ignored;
            std::filesystem::remove_all(m_dir, ignored);
        }
    }
    PostgresServer(const PostgresServer&) = delete;
    PostgresServer& operator=(const PostgresServer&) = delete;

    // "" when the server runs; otherwise what went wrong.
    const std::string& error() const { return m_error; }
    const std::string& socketDir() const { return m_dir; }

    // Starts the server (again); waits until it takes connections.
    bool start()
    {
        if (m_running)
            return true;
        // fsync off unless durable: test servers hold test data only, and the machine is shared.
        std::string options = "-k " + m_dir + " -c listen_addresses=''" + (m_durable ? "" : " -c fsync=off") + " -c max_connections=100";
        if (run(m_asUser + kBin + "pg_ctl -D " + m_dir + "/data -l " + m_dir + "/server.log -w -t 120 -o \"" + options + "\" start") != 0) {
            m_error = "the server did not start: " + log();
            return false;
        }
        m_running = true;
        return true;
    }
    // Stops the server at once, ending every connection.
    void stop()
    {
        if (!m_running)
            return;
        run(m_asUser + kBin + "pg_ctl -D " + m_dir + "/data -m immediate -w -t 120 stop");
        m_running = false;
    }

    // The URI of a database of this server (made when missing), for libpq and the collector.
    std::string uri(const std::string& database = "postgres")
    {
        if (database != "postgres" && !exec("CREATE DATABASE " + database))
            m_error = "cannot create database " + database;
        return "postgresql:///" + database + "?host=" + m_dir + "&user=postgres";
    }

    // Runs SQL (no result wanted) on the given database; false on any failure.
    bool exec(const std::string& sql, const std::string& database = "postgres")
    {
        std::string connect = "postgresql:///" + database + "?host=" + m_dir + "&user=postgres";
        PGconn* connection = PQconnectdb(connect.c_str());
        bool ok = PQstatus(connection) == CONNECTION_OK;
        if (ok) {
            PGresult* result = PQexec(connection, sql.c_str());
            ok = PQresultStatus(result) == PGRES_COMMAND_OK || PQresultStatus(result) == PGRES_TUPLES_OK;
            PQclear(result);
        }
        PQfinish(connection);
        return ok;
    }

    // The first column of every row of a query.
    std::vector<std::string> column(const std::string& sql, const std::string& database)
    {
        std::vector<std::string> values;
        std::string connect = "postgresql:///" + database + "?host=" + m_dir + "&user=postgres";
        PGconn* connection = PQconnectdb(connect.c_str());
        if (PQstatus(connection) == CONNECTION_OK) {
            PGresult* result = PQexec(connection, sql.c_str());
            if (PQresultStatus(result) == PGRES_TUPLES_OK) {
                for (int row = 0; row < PQntuples(result); ++row)
                    values.emplace_back(PQgetvalue(result, row, 0));
            }
            PQclear(result);
        }
        PQfinish(connection);
        return values;
    }

private:
    int run(const std::string& command, bool logged = true)
    {
        std::string line = command + (logged ? " >>" + m_dir + "/setup.log 2>&1" : " >/dev/null 2>&1");
        return std::system(line.c_str());
    }
    std::string log() const
    {
        std::string text;
        for (const char* name : { "/setup.log", "/server.log" }) {
            std::ifstream in(m_dir + name);
            text += std::string(std::istreambuf_iterator<char>(in), {});
        }
        return text;
    }

    std::string m_dir;
    std::string m_asUser;
    std::string m_error;
    bool m_running = false;
    bool m_durable = false;
};

} // namespace qh::test
