#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <functional>
#include <httplib.h>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

namespace qh::contentserver {

// Accepts connections and hands a request to a worker only once all of it has arrived, so a
// client that sends slowly or stops half way holds a socket, never a worker; one thread polls
// every waiting connection. A request that has not arrived whole within the request timeout is
// answered 408 and closed, and so is a connection left idle past the idle timeout.
class ConnectionLoop {
public:
    using Clock = std::chrono::steady_clock;
    struct Limits {
        std::chrono::milliseconds requestTimeout { 10000 }; // from a request's first byte to its last
        std::chrono::milliseconds idleTimeout { 5000 }; // before a connection's next request starts
        std::chrono::milliseconds writeTimeout { 10000 }; // for each answer
        size_t maxBodyBytes = 4u << 20;
        unsigned workers = 4;
        int maxRequestsPerConnection = 100;
    };
    // Serves one request read from stream (false when the connection must close); may run on
    // several workers at once.
    using Serve = std::function<bool(httplib::Stream& stream, bool closeConnection, bool& connectionClosed)>;

    ConnectionLoop(Limits limits, Serve serve);
    ~ConnectionLoop();
    ConnectionLoop(const ConnectionLoop&) = delete;
    ConnectionLoop& operator=(const ConnectionLoop&) = delete;

    // Listens on host (an IPv4 address) and port (0: chosen by the system); the port, or -1.
    int bind(const std::string& host, int port);
    // Serves until stop(); blocks.
    void run();
    // Thread-safe, also before run(); run() returns once the requests being served are answered
    // and the stop() that ended it is done with the loop. Other stop() calls may still be under
    // way then: whoever destroys the loop makes sure they are over.
    void stop();

    // True when buffer starts with a request a worker can serve without waiting for the client:
    // its head and as much body as it announces (or a head that answers itself, such as a
    // body too large, a chunked body or "Expect: 100-continue").
    // A head with two Content-Length headers counts as whole: it is refused at once (400) and its
    // connection closed, since where its body ends cannot be known (twoLengths set).
    static bool holdsWholeRequest(std::string_view buffer, size_t maxBodyBytes, bool* twoLengths = nullptr);

private:
    struct Connection {
        int fd = -1;
        std::string buffer;
        Clock::time_point deadline;
        bool requestStarted = false; // bytes of the next request have arrived
        bool peerClosed = false; // the client sent its last byte
        int served = 0;
    };
    using ConnectionPtr = std::unique_ptr<Connection>;

    // False when the process is out of descriptors.
    bool acceptAll(std::vector<ConnectionPtr>& waiting);
    bool receive(Connection& connection);
    void wait(ConnectionPtr connection, std::vector<ConnectionPtr>& waiting);
    void dispatch(ConnectionPtr connection);
    void work();
    void giveBack(ConnectionPtr connection);
    void close(Connection& connection, const char* why);
    void wake();

    Limits m_limits;
    Serve m_serve;
    size_t m_maxConnections;
    int m_listen = -1;
    int m_wake = -1;
    std::atomic<bool> m_stopping { false };
    std::atomic<size_t> m_busy { 0 }; // connections with a worker or queued for one

    std::mutex m_mutex;
    std::condition_variable m_ready;
    std::deque<ConnectionPtr> m_queue; // whole requests waiting for a worker
    std::vector<ConnectionPtr> m_returned; // kept-alive connections back from the workers
    std::vector<std::thread> m_workers;
};

} // namespace qh::contentserver
