#pragma once

#include "ConnectionLoop.h"
#include "EventStore.h"
#include "HttpRouter.h"
#include "ServerOptions.h"
#include "StaticFiles.h"
#include "RiddleBook.h"

#include <httplib.h>
#include <memory>
#include <mutex>
#include <random>

namespace qh::contentserver {

// The local stand-in for the game's content server and analytics collector, on 127.0.0.1 only.
class ContentServer {
public:
    explicit ContentServer(ServerOptions options);

    // Opens the database, checks the root and binds; the chosen port, or -1 with one log line.
    int bind();
    // Serves until stop(); blocks.
    void run();
    // Thread-safe, also before run() has started; run() returns once requests under way are answered.
    void stop();

private:
    void installRoutes();
    bool shouldFail();
    void handleLog(const std::string& body, httplib::Response& response);
    void handleStats(httplib::Response& response);
    void handleReport(bool json, httplib::Response& response);
    void handleFile(const httplib::Request& request, httplib::Response& response);

    ServerOptions m_options;
    HttpRouter m_router;
    ConnectionLoop m_connections;
    StaticFiles m_files;
    std::unique_ptr<EventStore> m_events;
    // What /report reads: a replica given with --report-store, else m_events.
    std::unique_ptr<EventStore> m_reportEvents;
    report::RiddleBook m_riddles;
    std::mutex m_randomMutex;
    std::mt19937 m_random;
};

} // namespace qh::contentserver
