#pragma once

#include <httplib.h>

#include <chrono>
#include <thread>

namespace qh::test {

// Runs an httplib server on 127.0.0.1, on a port the OS chooses, in a thread of its own.
// start() returns only once the server listens: a stop() that arrives before the listen loop
// runs would otherwise be lost and the join would hang.
class ServerThread {
public:
    explicit ServerThread(httplib::Server& server)
        : m_server(server)
    {
    }
    ~ServerThread() { stop(); }
    ServerThread(const ServerThread&) = delete;
    ServerThread& operator=(const ServerThread&) = delete;

    // The bound port, or -1 when binding failed.
    int start()
    {
        int port = m_server.bind_to_any_port("127.0.0.1");
        if (port <= 0)
            return -1;
        m_thread = std::thread([this] { m_server.listen_after_bind(); });
        while (!m_server.is_running())
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        return port;
    }

    void stop()
    {
        if (!m_thread.joinable())
            return;
        m_server.stop();
        m_thread.join();
    }

private:
    httplib::Server& m_server;
    std::thread m_thread;
};

} // namespace qh::test
