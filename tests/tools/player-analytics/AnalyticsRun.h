/*
 * Starts collectors, plays simulated players against them and reads the resulting figures back as
 * JSON. The port of the process from startCollector goes through baseUrl into simulate and
 * straight into getJson. A failed fetch comes back as a null value, which number turns into -1, so
 * it fails a comparison with a real count instead of throwing.
 */
#pragma once

// Collectors, simulated players and their counts, as the analytics tests use them.

#include "support/RunCommand.h"
#include "tools/content-server/ServerProcess.h"

#include <fstream>
#include <httplib.h>
#include <memory>
#include <picojson.h>
#include <string>
#include <vector>

namespace qh::test {

inline const std::string kContentRoot = std::string(QH_SOURCE_ROOT) + "/content";

// Port 0 lets the system choose a free one, so several collectors can run side by side. A failed
// start still returns an object, so callers check port() before use.
inline std::unique_ptr<ServerProcess> startCollector(const std::vector<std::string>& store, const std::string& log)
{
    std::vector<std::string> args = { "--port", "0", "--root", kContentRoot + "/server" };
    args.insert(args.end(), store.begin(), store.end());
    return std::make_unique<ServerProcess>(args, log);
}

inline std::string baseUrl(const ServerProcess& server)
{
    return "http://127.0.0.1:" + std::to_string(server.port());
}

inline std::string readFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

inline picojson::value parseJson(const std::string& text)
{
    picojson::value value;
    picojson::parse(value, text);
    return value;
}

inline picojson::value getJson(int port, const char* path)
{
    httplib::Client client("127.0.0.1", port);
    // Also used for the report over thousands of players, so a slow answer gets up to 120 s.
    client.set_read_timeout(120, 0);
    if (auto result = client.Get(path); result && result->status == 200)
        return parseJson(result->body);
    return {};
}

struct Simulation {
    CommandRun run;
    picojson::value counts;
};

// quietholm-story simulate on the sample story; its counts read from the file it writes.
inline Simulation simulate(const std::vector<std::string>& servers, int players, int seed, int jobs, const std::string& countsPath)
{
    std::string command = std::string(QH_STORY_PLAYER) + " simulate --content " + kContentRoot + " --players " + std::to_string(players)
        + " --seed " + std::to_string(seed) + " --jobs " + std::to_string(jobs) + " --counts " + countsPath;
    for (const auto& server : servers)
        command += " --server " + server;
    Simulation simulation;
    // Standard error joins the captured lines, so a failure message can be checked or printed.
    simulation.run = runCommand(command + " 2>&1");
    simulation.counts = parseJson(readFile(countsPath));
    return simulation;
}

// No real count is negative, so -1 stands for a missing key, a non-number or a value that is no
// object.
inline double number(const picojson::value& value, const char* key)
{
    return value.is<picojson::object>() && value.contains(key) && value.get(key).is<double>() ? value.get(key).get<double>() : -1;
}

} // namespace qh::test
