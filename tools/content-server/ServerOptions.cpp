/*
 * Turns the server's command line into a ServerOptions value and supplies the help text. The
 * parser starts from the defaults set in the struct and overwrites a field for each flag it meets,
 * so a flag left out keeps its default. Numbers are range-checked before they are narrowed into
 * their fields, and PostgreSQL locations are tested by EventStore. The first problem ends parsing
 * with a message and no options, so a caller never gets a half-filled set.
 */
#include "ServerOptions.h"

#include "EventStore.h"

#include <cerrno>
#include <cstdlib>

namespace qh::contentserver {

namespace {

// Accepts a decimal number only when it takes up the text to its end and lies in low..high, both
// included. Every failure gives the same empty result, so the caller words the message with its
// own flag and range.
std::optional<long long> parseWhole(const std::string& text, long long low, long long high)
{
    // strtoll reads empty text as 0 and leaves end on the terminator, so without this test an
    // empty value would pass as a valid 0.
    if (text.empty())
        return std::nullopt;
    // strtoll sets errno on overflow but does not clear it on success; an old value left there
    // would reject a good number.
    errno = 0;
    char* end = nullptr;
    long long value = std::strtoll(text.c_str(), &end, 10);
    // "8765x" stops with end on the x and is refused; "99999999999999999999" overflows, sets errno
    // and is refused too.
    if (errno || *end || value < low || value > high)
        return std::nullopt;
    return value;
}

} // namespace

// Flags, ranges and defaults are written out by hand here, so a change in parse or in the struct's
// initial values has to be repeated in this text.
const char* ServerOptions::usage()
{
    return "usage: quietholm-content-server [--port N] [--root DIR] [--db FILE | --store URI] [--delay-ms N]\n"
           "                                [--fail-rate P] [--seed N] [--request-timeout-ms N]\n"
           "                                [--exit-on-stdin-eof]\n"
           "  --port N             port on 127.0.0.1 (0: chosen by the system; default 8765)\n"
           "  --root DIR           folder served read-only (default content/server)\n"
           "  --db FILE            SQLite database for analytics events (default: in memory)\n"
           "  --store URI          PostgreSQL for analytics events instead, as a libpq URI\n"
           "                       (postgresql://user@host/db, or postgresql:///db?host=/socket/dir);\n"
           "                       several servers may share one database\n"
           "  --report-store URI   read /report from this PostgreSQL instead (a read replica of --store)\n"
           "  --content DIR        the game folder whose riddles /report names (default: the\n"
           "                       folder above --root when it holds GameData/)\n"
           "  --delay-ms N         wait N milliseconds before answering each request\n"
           "  --fail-rate P        answer 503 to this share (0..1) of requests\n"
           "  --seed N             seed of the failure draw (default 1)\n"
           "  --request-timeout-ms N  close a connection whose request has not arrived whole\n"
           "                       within N milliseconds of its first byte (default 10000)\n"
           "  --exit-on-stdin-eof  stop when standard input closes (tests, scripts)\n";
}

// args holds the flags alone: a program name in front would be taken for an unknown option. A flag
// given twice keeps its last value.
std::optional<ServerOptions> ServerOptions::parse(const std::vector<std::string>& args, std::string& error)
{
    ServerOptions options;
    // The database field already holds a default, so its value cannot tell whether --db was given;
    // this records it for the check after the loop.
    bool dbGiven = false;
    for (size_t i = 0; i < args.size(); ++i) {
        const std::string& flag = args[i];
        if (flag == "--exit-on-stdin-eof") {
            options.exitOnStdinEof = true;
            continue;
        }
        if (i + 1 >= args.size()) {
            error = "missing value after " + flag;
            return std::nullopt;
        }
        // Moves i onto the value, and the loop's own increment then passes it. Whatever follows
        // the flag is its value, even text that starts with dashes.
        const std::string& value = args[++i];
        if (flag == "--port") {
            auto port = parseWhole(value, 0, 65535);
            if (!port) {
                error = "--port wants 0..65535";
                return std::nullopt;
            }
            options.port = static_cast<int>(*port);
        } else if (flag == "--root") {
            options.root = value;
        } else if (flag == "--db") {
            options.database = value;
            dbGiven = true;
        } else if (flag == "--report-store") {
            if (!EventStore::isPostgresLocation(value)) {
                error = "--report-store wants a postgresql:// URI";
                return std::nullopt;
            }
            options.reportStore = value;
        } else if (flag == "--content") {
            options.contentDir = value;
        } else if (flag == "--store") {
            if (!EventStore::isPostgresLocation(value)) {
                error = "--store wants a postgresql:// URI";
                return std::nullopt;
            }
            options.store = value;
        } else if (flag == "--delay-ms") {
            auto delay = parseWhole(value, 0, 600000);
            if (!delay) {
                error = "--delay-ms wants 0..600000";
                return std::nullopt;
            }
            options.delayMs = static_cast<int>(*delay);
        } else if (flag == "--fail-rate") {
            char* end = nullptr;
            double rate = std::strtod(value.c_str(), &end);
            // The range test is written as a negation because strtod accepts "nan", for which
            // every comparison is false: rate < 0 || rate > 1 would let it through.
            if (value.empty() || *end || !(rate >= 0.0 && rate <= 1.0)) {
                error = "--fail-rate wants a number from 0 to 1";
                return std::nullopt;
            }
            options.failRate = rate;
        } else if (flag == "--request-timeout-ms") {
            auto timeout = parseWhole(value, 100, 600000);
            if (!timeout) {
                error = "--request-timeout-ms wants 100..600000";
                return std::nullopt;
            }
            options.requestTimeoutMs = static_cast<int>(*timeout);
        } else if (flag == "--seed") {
            // The upper bound is the largest uint32_t, so the cast below loses nothing.
            auto seed = parseWhole(value, 0, 0xffffffffLL);
            if (!seed) {
                error = "--seed wants 0..4294967295";
                return std::nullopt;
            }
            options.seed = static_cast<uint32_t>(*seed);
        } else {
            error = "unknown option " + flag;
            return std::nullopt;
        }
    }
    // Checked once all flags are read, so the order of the two does not matter. Without it
    // storeLocation() would pick the --store URI and silently ignore the file.
    if (dbGiven && !options.store.empty()) {
        error = "--db and --store name two stores; give one";
        return std::nullopt;
    }
    return options;
}

} // namespace qh::contentserver
