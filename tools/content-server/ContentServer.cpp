/*
 * Turns a set of options into a running HTTP server: bind() opens the event stores, reads the
 * riddles, registers the routes and takes the port, and only after that can run() serve. The
 * connection loop hands each request it has received to the router through the callback given in
 * the constructor, and the router picks one of the handlers below. Handlers may run on several
 * workers at once, so they read members that bind() has filled, and the random generator, which
 * changes on use, has a mutex.
 */
#include "ContentServer.h"

#include "GraphRoutes.h"
#include "ReportFormats.h"
#include "StoreReport.h"
#include "platform/core/Log.h"

#include <chrono>
#include <picojson.h>
#include <thread>

namespace qh::contentserver {

namespace {

// The connection loop and the router both get this value (4,194,304 bytes). Change it here for
// both, so that they agree on which body is too large.
constexpr size_t kMaxBodyBytes = 4u << 20; // far above any batch the game writes

long long unixNow()
{
    return std::chrono::duration_cast<std::chrono::seconds>(std::chrono::system_clock::now().time_since_epoch()).count();
}

void sendError(httplib::Response& response, int status, const std::string& message)
{
    // Sets the status and the body together. The message goes through picojson, which escapes
    // quotes and control characters, so parser or store text can be passed as it is.
    response.status = status;
    picojson::object body;
    body.emplace("error", picojson::value(message));
    response.set_content(picojson::value(body).serialize(), "application/json");
}

ConnectionLoop::Limits limitsFor(const ServerOptions& options)
{
    ConnectionLoop::Limits limits;
    // One option bounds both receiving a request and writing its answer. The idle timeout and the
    // number of requests per connection are not set here and keep the defaults of Limits.
    limits.requestTimeout = std::chrono::milliseconds(options.requestTimeoutMs);
    limits.writeTimeout = std::chrono::milliseconds(options.requestTimeoutMs);
    limits.maxBodyBytes = kMaxBodyBytes;
    // hardware_concurrency() may return 0 when the count is unknown; the maximum then gives 4
    // workers. With 16 hardware threads it gives 16.
    limits.workers = std::max(4u, std::thread::hardware_concurrency());
    return limits;
}

} // namespace

// The order of the members in the class matters here: m_options comes before m_connections,
// m_events and m_random, whose initialisers read it after the argument has been moved in. The
// callback captures this and uses m_router, which is also declared before the loop and so outlives
// it on destruction. The event store is only created here; bind() opens it.
ContentServer::ContentServer(ServerOptions options)
    : m_options(std::move(options))
    , m_connections(limitsFor(m_options),
          [this](httplib::Stream& stream, bool closeConnection, bool& connectionClosed) {
              return m_router.serve(stream, closeConnection, connectionClosed);
          })
    , m_events(EventStore::create(m_options.storeLocation()))
    , m_random(m_options.seed)
{
}

// Decides by chance whether a request gets the simulated failure. Draws lie in [0, 1) and are
// compared with "less than", so a rate of 1.0 fails every request and 0.25 about one in four. A
// rate of 0 returns before the lock and uses up no draw.
bool ContentServer::shouldFail()
{
    if (m_options.failRate <= 0.0)
        return false;
    // std::mt19937 changes its state with each draw and is not thread-safe. The seed fixes the
    // sequence of draws, but which request gets which draw depends on the order in which workers
    // arrive here.
    std::lock_guard lock(m_randomMutex);
    return std::uniform_real_distribution<double>(0.0, 1.0)(m_random) < m_options.failRate;
}

int ContentServer::bind()
{
    // The root comes first because the search for story content below starts from m_files.root().
    if (!m_files.setRoot(m_options.root)) {
        logLine("content-server: root %s is not a folder", m_options.root.c_str());
        return -1;
    }
    std::string error;
    if (!m_events->open(error)) {
        logLine("content-server: cannot open the event store %s: %s", m_events->describe().c_str(), error.c_str());
        return -1;
    }
    // The separate report store is opened read-only, so it must already hold the schema. If it
    // cannot be opened the start fails; reports do not fall back to the main store.
    if (!m_options.reportStore.empty()) {
        m_reportEvents = EventStore::create(m_options.reportStore);
        if (!m_reportEvents->open(error, EventStore::Access::ReadOnly)) {
            logLine("content-server: cannot open the report's store %s: %s", m_reportEvents->describe().c_str(), error.c_str());
            return -1;
        }
    }
    // An explicit content folder wins over the one looked for beside the root. Unlike the stores,
    // missing content does not stop the start: the report is then made without riddles.
    std::string content = m_options.contentDir.empty() ? report::contentBeside(m_files.root()) : m_options.contentDir;
    if (content.empty() || !m_riddles.read(content, error))
        logLine("content-server: no story content for the report (%s); riddles compared in the usual mode",
            content.empty() ? "none beside the root; --content DIR names it" : error.c_str());
    else if (!error.empty())
        logLine("content-server: %s", error.c_str());
    // Registered before run() can start serving, since the workers read the route table without a
    // lock of this class.
    installRoutes();
    int port = m_connections.bind("127.0.0.1", m_options.port);
    if (port < 0)
        logLine("content-server: cannot listen on 127.0.0.1:%d", m_options.port);
    else
        logLine("content-server: serving %s, events in %s", m_files.root().c_str(), m_events->describe().c_str());
    return port;
}

void ContentServer::run()
{
    m_connections.run();
}

void ContentServer::stop()
{
    m_connections.stop();
}

void ContentServer::installRoutes()
{
    m_router.set_payload_max_length(kMaxBodyBytes);
    // Delay and failure apply to every request, before any route, as a slow or flaky host would.
    m_router.set_pre_routing_handler([this](const httplib::Request& request, httplib::Response& response) {
        // Refused before a byte of the body is read: the two may disagree on where it ends.
        if (request.get_header_value_count("Content-Length") > 1) {
            sendError(response, 400, "two Content-Length headers");
            return httplib::Server::HandlerResponse::Handled;
        }
        // The sleep holds the worker that serves this request, so a long delay also limits how
        // many requests are answered at once. A request that then fails by chance has waited as
        // well.
        if (m_options.delayMs > 0)
            std::this_thread::sleep_for(std::chrono::milliseconds(m_options.delayMs));
        if (shouldFail()) {
            sendError(response, 503, "simulated failure");
            return httplib::Server::HandlerResponse::Handled;
        }
        // Unhandled lets the router go on to the routes; Handled above ends the request with the
        // answer already set.
        return httplib::Server::HandlerResponse::Unhandled;
    });
    m_router.set_logger([](const httplib::Request& request, const httplib::Response& response) {
        logLine("content-server: %s %s -> %d (%zu bytes)", request.method.c_str(), request.target.c_str(), response.status,
            response.body.size());
    });
    // The body is read here, not by the library: its own reading caps form-encoded bodies (what
    // the game posts) at 8 KiB whatever the payload limit says, and would split them into fields.
    m_router.Post("/log.php", [this](const httplib::Request& request, httplib::Response& response, const httplib::ContentReader& reader) {
        if (request.is_multipart_form_data()) {
            sendError(response, 400, "a batch is not a multipart form");
            return;
        }
        // The reader passes the body in pieces, which are joined here because the parser needs the
        // whole text. Returning true asks for the next piece.
        std::string body;
        if (!reader([&](const char* data, size_t length) {
                body.append(data, length);
                return true;
            })) {
            if (response.status == -1) // over the limit already says 413
                response.status = 400;
            return;
        }
        handleLog(body, response);
    });
    // httplib tries the patterns of a method in the order they were added and takes the first that
    // matches the whole path. The catch-all below therefore has to stay last, or it would answer
    // /stats, the reports and the graph requests as files.
    m_router.Get("/stats", [this](const httplib::Request&, httplib::Response& response) { handleStats(response); });
    m_router.Get("/report", [this](const httplib::Request&, httplib::Response& response) { handleReport(false, response); });
    m_router.Get("/report.json", [this](const httplib::Request&, httplib::Response& response) { handleReport(true, response); });
    installGraphRoutes(m_router, m_files);
    m_router.Get(".*", [this](const httplib::Request& request, httplib::Response& response) { handleFile(request, response); });
}

void ContentServer::handleLog(const std::string& body, httplib::Response& response)
{
    // A body that cannot be parsed is a 400, since sending it again would not help, while a store
    // that cannot take it is a 503, which asks for another try.
    std::string error;
    auto batch = AnalyticsBatch::parseBody(body, error);
    if (!batch) {
        logLine("content-server: refused analytics batch: %s", error.c_str());
        sendError(response, 400, error);
        return;
    }
    if (batch->repairedTexts > 0)
        logLine("content-server: %zu texts of a batch were not UTF-8; stored with U+FFFD in place of the broken bytes",
            batch->repairedTexts);
    EventStore::Outcome outcome = m_events->store(*batch, unixNow(), error);
    if (outcome == EventStore::Outcome::Unavailable) {
        // A server error the game keeps the batch file for, and posts again later.
        logLine("content-server: could not store a batch: %s", error.c_str());
        response.set_header("Retry-After", "30");
        sendError(response, 503, "the event store is unavailable; send the batch again later");
        return;
    }
    // A duplicate is still a success for the client, so it gets the same status as a stored batch.
    // Three new events answer stored 3 and duplicate false; the same batch posted again answers
    // stored 0 and duplicate true.
    const bool duplicate = outcome == EventStore::Outcome::Duplicate;
    if (duplicate)
        logLine("content-server: batch %s was stored before; not stored again", batch->batchKey.c_str());
    picojson::object answer;
    answer.emplace("stored", picojson::value(duplicate ? 0.0 : static_cast<double>(batch->events.size())));
    answer.emplace("duplicate", picojson::value(duplicate));
    response.set_content(picojson::value(answer).serialize(), "application/json");
}

void ContentServer::handleStats(httplib::Response& response)
{
    EventStore::Stats stats;
    std::string error;
    if (!m_events->stats(stats, error)) {
        logLine("content-server: could not read the event store: %s", error.c_str());
        sendError(response, 503, "the event store is unavailable");
        return;
    }
    // picojson keeps numbers as double, hence the casts; counts stay exact up to 2^53.
    auto counts = [](const std::map<std::string, long long>& map) {
        picojson::object object;
        for (const auto& [name, count] : map)
            object.emplace(name, picojson::value(static_cast<double>(count)));
        return picojson::value(object);
    };
    picojson::object body;
    body.emplace("batches", picojson::value(static_cast<double>(stats.batches)));
    body.emplace("events", picojson::value(static_cast<double>(stats.events)));
    body.emplace("types", counts(stats.byType));
    body.emplace("actions", counts(stats.byAction));
    response.set_content(picojson::value(body).serialize(), "application/json");
}

void ContentServer::handleReport(bool json, httplib::Response& response)
{
    report::ReportFigures figures;
    std::string error;
    // m_reportEvents stays null unless a report store was configured, and then the report reads
    // the store that /log.php writes to.
    EventStore& source = m_reportEvents ? *m_reportEvents : *m_events;
    // A null pointer instead of an empty book tells the report that no riddles were read.
    if (!report::figuresOf(source, m_riddles.size() ? &m_riddles : nullptr, figures, error)) {
        logLine("content-server: could not read the event store: %s", error.c_str());
        sendError(response, 503, "the event store is unavailable");
        return;
    }
    if (json)
        response.set_content(report::jsonReport(figures), "application/json");
    else
        response.set_content(report::htmlReport(figures), "text/html; charset=utf-8");
}

void ContentServer::handleFile(const httplib::Request& request, httplib::Response& response)
{
    StaticFiles::Result file = m_files.read(request.path);
    // There is no default case, so a new outcome needs its own answer here.
    switch (file.outcome) {
    case StaticFiles::Outcome::Found:
        response.set_content(std::move(file.bytes), file.contentType.c_str());
        return;
    case StaticFiles::Outcome::Refused:
        sendError(response, 403, "outside the served folder");
        return;
    case StaticFiles::Outcome::NotRegular:
        sendError(response, 403, "not a regular file");
        return;
    case StaticFiles::Outcome::NotFound:
        sendError(response, 404, "not found");
        return;
    }
}

} // namespace qh::contentserver
