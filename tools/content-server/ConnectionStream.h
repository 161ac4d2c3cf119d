#pragma once

#include <chrono>
#include <httplib.h>
#include <string>

namespace qh::contentserver {

// One connection as httplib reads and writes it. Bytes the connection loop has already received
// come first, then the socket; no read waits past the request's deadline and no write past the
// response's, so a client that stalls costs a worker at most that long.
class ConnectionStream final : public httplib::Stream {
public:
    using Clock = std::chrono::steady_clock;

    // buffer holds received bytes not yet read; what a request leaves unread stays in it for the
    // next request on the connection.
    ConnectionStream(int fd, std::string& buffer, Clock::time_point readDeadline, Clock::time_point writeDeadline);
    ~ConnectionStream() override;
    ConnectionStream(const ConnectionStream&) = delete;
    ConnectionStream& operator=(const ConnectionStream&) = delete;

    bool is_readable() const override;
    bool is_writable() const override;
    ssize_t read(char* ptr, size_t size) override;
    ssize_t write(const char* ptr, size_t size) override;
    void get_remote_ip_and_port(std::string& ip, int& port) const override;
    void get_local_ip_and_port(std::string& ip, int& port) const override;
    int socket() const override { return m_fd; }

    // Waits until fd is ready for events (POLLIN or POLLOUT) or the deadline passes.
    static bool waitFor(int fd, short events, Clock::time_point deadline);

private:
    int m_fd;
    std::string& m_buffer;
    size_t m_consumed = 0;
    Clock::time_point m_readDeadline;
    Clock::time_point m_writeDeadline;
};

} // namespace qh::contentserver
