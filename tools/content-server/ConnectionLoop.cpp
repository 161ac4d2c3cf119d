/*
 * Serves TCP connections with one polling thread and a pool of workers. run() collects bytes from
 * the waiting connections until a whole request is there, then queues the connection; a worker
 * answers it through the serve callback and either closes it or hands it back to be waited on
 * again. A connection is moved from one holder to the next, so one thread works on it at a time,
 * and m_mutex guards the queue and the returned list. An eventfd wakes the poll for returned
 * connections and for stop(). bind() has to succeed before run(), which otherwise returns at once.
 */
#include "ConnectionLoop.h"

#include "ConnectionStream.h"

#include "platform/core/Log.h"

#include <algorithm>
#include <arpa/inet.h>
#include <cerrno>
#include <charconv>
#include <cstdint>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <optional>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <unistd.h>

namespace qh::contentserver {

namespace {

constexpr size_t kMaxHeadBytes = 64 * 1024; // far above the request line and headers the router takes
constexpr size_t kReceiveChunk = 16 * 1024;
constexpr std::string_view kTimedOut = "HTTP/1.1 408 Request Timeout\r\nConnection: close\r\nContent-Length: 0\r\n\r\n";

// Header names are compared without regard to case, as HTTP asks; only ASCII letters are folded,
// whatever the locale.
bool sameName(std::string_view a, std::string_view b)
{
    auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; };
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [&](char x, char y) { return lower(x) == lower(y); });
}

// A trailing '\r' goes too, because the lines are split at '\n' and keep it.
std::string_view trimmed(std::string_view text)
{
    while (!text.empty() && (text.front() == ' ' || text.front() == '\t'))
        text.remove_prefix(1);
    while (!text.empty() && (text.back() == ' ' || text.back() == '\t' || text.back() == '\r'))
        text.remove_suffix(1);
    return text;
}

// Sockets the process may hold, with room left for the database, the served files and the log.
size_t connectionLimit()
{
    rlimit limit {};
    if (::getrlimit(RLIMIT_NOFILE, &limit) != 0 || limit.rlim_cur == RLIM_INFINITY)
        return 1024;
    // A limit of 1024 leaves 960 for connections, a small one of 100 leaves 50. The clamp then
    // keeps the result between 8 and 4096.
    rlim_t room = limit.rlim_cur > 128 ? limit.rlim_cur - 64 : limit.rlim_cur / 2;
    return std::clamp<size_t>(static_cast<size_t>(room), 8, 4096);
}

} // namespace

// True means that a worker should take the connection now, not that the request is valid: requests
// the router will refuse count as whole too. False means that more bytes are needed.
bool ConnectionLoop::holdsWholeRequest(std::string_view buffer, size_t maxBodyBytes, bool* twoLengths)
{
    if (twoLengths)
        *twoLengths = false;
    // The head ends at the first empty line.
    size_t headEnd = std::string_view::npos;
    // Accepts "\n\n" as well as "\r\n\r\n". For "GET / HTTP/1.1\r\n\r\n" the first '\n' is at 15,
    // a '\r' at 16 and the next '\n' at 17, so the head ends at 18.
    for (size_t at = buffer.find('\n'); at != std::string_view::npos; at = buffer.find('\n', at + 1)) {
        size_t next = at + 1;
        if (next < buffer.size() && buffer[next] == '\r')
            ++next;
        if (next < buffer.size() && buffer[next] == '\n') {
            headEnd = next + 1;
            break;
        }
    }
    if (headEnd == std::string_view::npos)
        return buffer.size() > kMaxHeadBytes; // the router refuses a head that long
    std::string_view head = buffer.substr(0, headEnd);
    std::optional<size_t> length;
    // Starts behind the request line. The head ends in '\n', so the search for a line end always
    // finds one.
    for (size_t start = head.find('\n') + 1; start < head.size();) {
        size_t end = head.find('\n', start);
        std::string_view line = head.substr(start, end - start);
        start = end + 1;
        size_t colon = line.find(':');
        if (colon == std::string_view::npos)
            continue;
        std::string_view name = trimmed(line.substr(0, colon));
        std::string_view value = trimmed(line.substr(colon + 1));
        // A chunked body or one sent after "100 Continue" is read by the worker, within the
        // request's deadline.
        if (sameName(name, "transfer-encoding") || (sameName(name, "expect") && sameName(value, "100-continue")))
            return true;
        if (sameName(name, "content-length")) {
            // Two lengths: which one frames the body is anyone's guess; the router refuses it.
            if (length) {
                if (twoLengths)
                    *twoLengths = true;
                return true;
            }
            // The number must fill the whole value: "12x", "-1", an empty value and one too large
            // for size_t all fail this test.
            size_t n = 0;
            auto [end, error] = std::from_chars(value.data(), value.data() + value.size(), n);
            if (error != std::errc() || end != value.data() + value.size())
                return true; // the router refuses it
            length = n;
        }
    }
    if (!length || *length > maxBodyBytes)
        return true; // no body, or one the router refuses unread
    // With a head of 100 bytes and a length of 20, 120 bytes are needed. Anything beyond belongs
    // to a following request and may already be there.
    return buffer.size() - headEnd >= *length;
}

// A failed eventfd does not show here; bind() checks for it and refuses.
ConnectionLoop::ConnectionLoop(Limits limits, Serve serve)
    : m_limits(limits)
    , m_serve(std::move(serve))
    , m_maxConnections(connectionLimit())
    , m_wake(::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK))
{
}

ConnectionLoop::~ConnectionLoop()
{
    if (m_listen >= 0)
        ::close(m_listen);
    if (m_wake >= 0)
        ::close(m_wake);
}

// Returns the port really in use, or -1 on failure. With port 0 the system picks a free one, which
// getsockname reads back. The host must be a numeric IPv4 address, as names are not looked up.
int ConnectionLoop::bind(const std::string& host, int port)
{
    sockaddr_in address {};
    address.sin_family = AF_INET;
    address.sin_port = htons(static_cast<uint16_t>(port));
    if (m_wake < 0 || ::inet_pton(AF_INET, host.c_str(), &address.sin_addr) != 1)
        return -1;
    int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    if (fd < 0)
        return -1;
    // SO_REUSEADDR lets a restarted server take the port while old connections on it are still in
    // TIME_WAIT.
    int yes = 1;
    ::setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
    socklen_t length = sizeof address;
    if (::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 || ::listen(fd, SOMAXCONN) != 0
        || ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
        ::close(fd);
        return -1;
    }
    m_listen = fd;
    return ntohs(address.sin_port);
}

void ConnectionLoop::run()
{
    if (m_listen < 0)
        return;
    for (unsigned i = 0; i < std::max(1u, m_limits.workers); ++i)
        m_workers.emplace_back([this] { work(); });
    std::vector<ConnectionPtr> waiting;
    std::vector<pollfd> fds;
    Clock::time_point acceptPausedUntil {};
    while (!m_stopping) {
        Clock::time_point now = Clock::now();
        // At the limit, or during a pause, the listening socket is left out of the poll, and new
        // clients wait in the kernel's backlog.
        bool accepting = waiting.size() + m_busy < m_maxConnections && now >= acceptPausedUntil;
        Clock::time_point next = now + std::chrono::seconds(60);
        if (acceptPausedUntil > now)
            next = acceptPausedUntil;
        // poll skips entries with a negative descriptor, so the places stay fixed: 0 is the
        // wake-up, 1 the listening socket and i + 2 the waiting connection i.
        fds.assign({ pollfd { m_wake, POLLIN, 0 }, pollfd { accepting ? m_listen : -1, POLLIN, 0 } });
        for (const auto& connection : waiting) {
            fds.push_back(pollfd { connection->fd, POLLIN, 0 });
            next = std::min(next, connection->deadline);
        }
        // Rounded up, since a remainder of 0.4 ms cut to 0 would make the loop spin until the
        // deadline is reached. A deadline already past gives 0.
        auto timeout = std::max<long long>(0, std::chrono::ceil<std::chrono::milliseconds>(next - now).count());
        if (::poll(fds.data(), fds.size(), static_cast<int>(timeout)) < 0 && errno != EINTR) {
            logLine("content-server: cannot wait for connections: errno %d", errno);
            break;
        }
        now = Clock::now();
        std::vector<ConnectionPtr> still;
        still.reserve(waiting.size());
        for (size_t i = 0; i < waiting.size(); ++i) {
            ConnectionPtr& connection = waiting[i];
            // The index fits because waiting is not changed between filling fds and this loop;
            // returned and new connections are added only afterwards.
            if (fds[i + 2].revents) {
                bool open = receive(*connection);
                // Tested before looking at open, so a client that sent a whole request and then
                // closed its sending side still gets an answer.
                if (holdsWholeRequest(connection->buffer, m_limits.maxBodyBytes)) {
                    dispatch(std::move(connection));
                    continue;
                }
                if (!open) {
                    close(*connection, nullptr);
                    continue;
                }
            }
            if (now >= connection->deadline) {
                close(*connection, connection->requestStarted ? "its request did not arrive whole in time" : nullptr);
                continue;
            }
            still.push_back(std::move(connection));
        }
        waiting.swap(still);
        // One read sets the counter back to zero, however many wake-ups it holds. It comes before
        // the swap: a connection returned after the swap then leaves the eventfd readable for the
        // next round.
        if (fds[0].revents) {
            uint64_t count = 0;
            [[maybe_unused]] ssize_t ignored = ::read(m_wake, &count, sizeof count);
            std::vector<ConnectionPtr> back;
            {
                std::lock_guard lock(m_mutex);
                back.swap(m_returned);
            }
            // Done after the lock is released, because wait() may call dispatch(), which takes the
            // same mutex.
            for (auto& connection : back)
                wait(std::move(connection), waiting);
        }
        // Without the pause the poll would report the listening socket as ready again at once, and
        // the loop would spin.
        if (fds[1].revents && !acceptAll(waiting))
            acceptPausedUntil = Clock::now() + std::chrono::milliseconds(100); // out of descriptors: let some close
    }
    // Nothing new is read from here on; requests already whole are still answered.
    for (auto& connection : waiting)
        close(*connection, nullptr);
    {
        std::lock_guard lock(m_mutex); // also waits for a stop() still under way
        // Set here too, since the loop can also end through a failed poll. Under the lock, no
        // worker can miss the change between testing its condition and going to sleep.
        m_stopping = true;
    }
    m_ready.notify_all();
    for (auto& worker : m_workers)
        worker.join();
    m_workers.clear();
    // The workers have ended, so the list needs no lock; it holds connections given back after the
    // last swap.
    for (auto& connection : m_returned)
        close(*connection, nullptr);
    m_returned.clear();
    ::close(m_listen);
    m_listen = -1;
}

void ConnectionLoop::stop()
{
    // All of it under the lock: run() takes the lock once it has seen m_stopping, so it cannot
    // return, and the owner cannot destroy the loop, while this call still touches it.
    std::lock_guard lock(m_mutex);
    m_stopping = true;
    m_ready.notify_all();
    // run() may be asleep in poll for up to 60 seconds; this ends the wait at once.
    wake();
}

// False means that descriptors or memory ran out. Other accept errors, including the ordinary one
// when nobody is left to accept, count as done for now.
bool ConnectionLoop::acceptAll(std::vector<ConnectionPtr>& waiting)
{
    while (waiting.size() + m_busy < m_maxConnections) {
        int fd = ::accept4(m_listen, nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC);
        if (fd < 0)
            return errno != EMFILE && errno != ENFILE && errno != ENOBUFS && errno != ENOMEM;
        int yes = 1;
        ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &yes, sizeof yes); // head and body leave in separate writes
        auto connection = std::make_unique<Connection>();
        connection->fd = fd;
        wait(std::move(connection), waiting);
    }
    return true;
}

// Appends what has arrived to the buffer. False means that the peer closed its side or the socket
// failed; bytes read before that stay in the buffer.
bool ConnectionLoop::receive(Connection& connection)
{
    char chunk[kReceiveChunk];
    for (;;) {
        ssize_t got = ::recv(connection.fd, chunk, sizeof chunk, 0);
        if (got > 0) {
            // The deadline is set by the first byte only, so a client that sends slowly cannot
            // push it back with each piece.
            if (!connection.requestStarted) {
                connection.requestStarted = true;
                connection.deadline = Clock::now() + m_limits.requestTimeout;
            }
            connection.buffer.append(chunk, static_cast<size_t>(got));
            // A read that does not fill the chunk has most likely emptied the socket. The size
            // test stops a fast sender from growing the buffer without bound.
            if (static_cast<size_t>(got) < sizeof chunk || connection.buffer.size() > kMaxHeadBytes + m_limits.maxBodyBytes)
                return true;
            continue;
        }
        if (got == 0) {
            connection.peerClosed = true;
            return false;
        }
        if (errno == EINTR)
            continue;
        return errno == EAGAIN || errno == EWOULDBLOCK;
    }
}

// Takes in a new connection or one a worker gave back. Bytes left in the buffer mean that the next
// request has begun, so the request timeout applies instead of the idle one.
void ConnectionLoop::wait(ConnectionPtr connection, std::vector<ConnectionPtr>& waiting)
{
    connection->requestStarted = !connection->buffer.empty();
    connection->deadline = Clock::now() + (connection->requestStarted ? m_limits.requestTimeout : m_limits.idleTimeout);
    if (connection->requestStarted && holdsWholeRequest(connection->buffer, m_limits.maxBodyBytes))
        dispatch(std::move(connection)); // a pipelined request already here
    else
        waiting.push_back(std::move(connection));
}

void ConnectionLoop::dispatch(ConnectionPtr connection)
{
    // Raised before the connection is queued, so a quick worker cannot lower the count first.
    ++m_busy;
    {
        std::lock_guard lock(m_mutex);
        m_queue.push_back(std::move(connection));
    }
    m_ready.notify_one();
}

void ConnectionLoop::work()
{
    for (;;) {
        ConnectionPtr connection;
        {
            std::unique_lock lock(m_mutex);
            // Waiting requests come before stopping: a worker leaves only when the queue is empty,
            // so whatever was queued is still answered.
            m_ready.wait(lock, [&] { return !m_queue.empty() || m_stopping; });
            if (m_queue.empty())
                return;
            connection = std::move(m_queue.front());
            m_queue.pop_front();
        }
        bool keep = false;
        try {
            bool twoLengths = false;
            // Called again only to learn whether there are two lengths; such a connection is
            // closed after its answer, as the start of a next request would be uncertain.
            holdsWholeRequest(connection->buffer, m_limits.maxBodyBytes, &twoLengths);
            // served goes up only if none of the earlier reasons applies. With a limit of 100, the
            // hundredth request is the last on its connection.
            bool closeConnection = m_stopping || connection->peerClosed || twoLengths
                || ++connection->served >= m_limits.maxRequestsPerConnection;
            bool closed = false;
            ConnectionStream stream(connection->fd, connection->buffer, connection->deadline, Clock::now() + m_limits.writeTimeout);
            keep = m_serve(stream, closeConnection, closed) && !closed && !closeConnection;
        } catch (const std::exception& error) {
            // keep is still false after an exception, so the connection is closed below and the
            // worker goes on with the next one.
            logLine("content-server: a request failed: %s", error.what());
        }
        if (keep)
            giveBack(std::move(connection));
        else
            close(*connection, nullptr);
        // Lowered only after the connection is closed or given back, so until then it counts
        // towards the limit.
        --m_busy;
    }
}

void ConnectionLoop::giveBack(ConnectionPtr connection)
{
    {
        std::lock_guard lock(m_mutex);
        // Tested under the lock that guards the change of m_stopping. Once stopping has begun, the
        // connection stays with this worker, which closes it below.
        if (!m_stopping) {
            m_returned.push_back(std::move(connection));
            connection = nullptr;
        }
    }
    if (connection)
        close(*connection, nullptr);
    else
        wake();
}

// With a reason given, the client first gets a 408 answer and the log a line; with null the
// connection closes silently. The descriptor is set to -1, so a second call does nothing.
void ConnectionLoop::close(Connection& connection, const char* why)
{
    if (connection.fd < 0)
        return;
    if (why) {
        // Best effort: the client may not read it.
        [[maybe_unused]] ssize_t ignored = ::send(connection.fd, kTimedOut.data(), kTimedOut.size(), MSG_NOSIGNAL | MSG_DONTWAIT);
        logLine("content-server: closed a connection: %s (%lld ms)", why, static_cast<long long>(m_limits.requestTimeout.count()));
    }
    ::close(connection.fd);
    connection.fd = -1;
}

// Each write adds 1 to the eventfd's counter, so several wake-ups before the next poll merge into
// one.
void ConnectionLoop::wake()
{
    uint64_t one = 1;
    [[maybe_unused]] ssize_t ignored = ::write(m_wake, &one, sizeof one);
}

} // namespace qh::contentserver
