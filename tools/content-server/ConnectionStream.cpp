/*
 * Reads and writes one connected socket under two absolute deadlines. Reads drain the caller's
 * buffer first and receive from the socket only once it is used up; m_consumed marks how far
 * reading has got, and the part before it is cut off when the stream is destroyed. Both directions
 * wait through waitFor and retry until they have a result, an error or a passed deadline.
 */
#include "ConnectionStream.h"

#include <algorithm>
#include <arpa/inet.h>
#include <cerrno>
#include <cstring>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>

namespace qh::contentserver {

namespace {

constexpr size_t kReceiveChunk = 16 * 1024;

void addressOf(const sockaddr_storage& address, std::string& ip, int& port)
{
    char text[INET6_ADDRSTRLEN] = "";
    if (address.ss_family == AF_INET) {
        const auto& v4 = reinterpret_cast<const sockaddr_in&>(address);
        ::inet_ntop(AF_INET, &v4.sin_addr, text, sizeof text);
        port = ntohs(v4.sin_port);
    } else if (address.ss_family == AF_INET6) {
        const auto& v6 = reinterpret_cast<const sockaddr_in6&>(address);
        ::inet_ntop(AF_INET6, &v6.sin6_addr, text, sizeof text);
        port = ntohs(v6.sin6_port);
    }
    ip = text;
}

} // namespace

ConnectionStream::ConnectionStream(int fd, std::string& buffer, Clock::time_point readDeadline, Clock::time_point writeDeadline)
    : m_fd(fd)
    , m_buffer(buffer)
    , m_readDeadline(readDeadline)
    , m_writeDeadline(writeDeadline)
{
}

ConnectionStream::~ConnectionStream()
{
    // Bytes not handed out stay at the front of the caller's buffer, which must therefore outlive
    // the stream.
    m_buffer.erase(0, m_consumed);
}

bool ConnectionStream::waitFor(int fd, short events, Clock::time_point deadline)
{
    for (;;) {
        // Rounded up, so 0.3 ms left still waits 1 ms; rounding down would give 0 and time out
        // early.
        auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - Clock::now()).count();
        if (left <= 0)
            return false;
        pollfd waiter { fd, events, 0 };
        // The cap keeps the wait within an int: with 150000 ms left, the loop polls for 60000,
        // 60000 and then about 30000 ms.
        int ready = ::poll(&waiter, 1, static_cast<int>(std::min<long long>(left, 60000)));
        if (ready > 0)
            return true; // readiness, a hang-up or an error: the next call tells which
        if (ready < 0 && errno != EINTR)
            return false;
    }
}

bool ConnectionStream::is_readable() const
{
    return m_consumed < m_buffer.size() || waitFor(m_fd, POLLIN, m_readDeadline);
}

bool ConnectionStream::is_writable() const
{
    return waitFor(m_fd, POLLOUT, m_writeDeadline);
}

ssize_t ConnectionStream::read(char* ptr, size_t size)
{
    if (m_consumed == m_buffer.size()) {
        m_buffer.clear();
        m_consumed = 0;
        for (;;) {
            if (!waitFor(m_fd, POLLIN, m_readDeadline))
                return -1;
            char chunk[kReceiveChunk];
            ssize_t got = ::recv(m_fd, chunk, sizeof chunk, 0);
            if (got > 0) {
                m_buffer.append(chunk, static_cast<size_t>(got));
                break;
            }
            // recv gives 0 when the peer has closed its side, reported here as -1 like an error. A
            // would-block or interrupted call waits again under the same deadline.
            if (got == 0 || (errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR))
                return -1;
        }
    }
    // A short read is normal: with 100 bytes buffered and 30 consumed, asking for 4096 copies 70.
    size_t n = std::min(size, m_buffer.size() - m_consumed);
    std::memcpy(ptr, m_buffer.data() + m_consumed, n);
    m_consumed += n;
    return static_cast<ssize_t>(n);
}

ssize_t ConnectionStream::write(const char* ptr, size_t size)
{
    for (;;) {
        if (!waitFor(m_fd, POLLOUT, m_writeDeadline))
            return -1;
        // May send only part of size and return that count. MSG_NOSIGNAL turns a write to a closed
        // peer into an error instead of a SIGPIPE, which by default ends the process.
        ssize_t sent = ::send(m_fd, ptr, size, MSG_NOSIGNAL);
        if (sent >= 0)
            return sent;
        if (errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR)
            return -1;
    }
}

void ConnectionStream::get_remote_ip_and_port(std::string& ip, int& port) const
{
    sockaddr_storage address {};
    socklen_t length = sizeof address;
    if (::getpeername(m_fd, reinterpret_cast<sockaddr*>(&address), &length) == 0)
        addressOf(address, ip, port);
}

void ConnectionStream::get_local_ip_and_port(std::string& ip, int& port) const
{
    sockaddr_storage address {};
    socklen_t length = sizeof address;
    if (::getsockname(m_fd, reinterpret_cast<sockaddr*>(&address), &length) == 0)
        addressOf(address, ip, port);
}

} // namespace qh::contentserver
