#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace qh::contentserver {

struct ServerOptions {
    int port = 8765; // matches the default content server address of the game
    std::string root; // folder served read-only
    std::string database = ":memory:";
    // A PostgreSQL connection URI given with --store; empty keeps the events in SQLite.
    std::string store;
    // The game folder whose riddles the report names; empty: the one beside the served root.
    std::string contentDir;
    // Where /report reads, when not from the store itself: a read replica of it.
    std::string reportStore;
    int delayMs = 0;
    double failRate = 0.0;
    uint32_t seed = 1;
    int requestTimeoutMs = 10000; // for a whole request to arrive, and for its answer to leave
    bool exitOnStdinEof = false;

    // The store's location: the --store URI, or the --db file.
    const std::string& storeLocation() const { return store.empty() ? database : store; }

    // Nothing (and a message in error) for an unknown flag or a value out of range.
    static std::optional<ServerOptions> parse(const std::vector<std::string>& args, std::string& error);
    static const char* usage();
};

} // namespace qh::contentserver
