#pragma once

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <string>
#include <sys/socket.h>
#include <unistd.h>

namespace qh::test {

struct RawResponse {
    int status = 0;
    std::string body;
};

// A GET whose request target is sent byte for byte (HTTP clients tidy up "..", we must not).
inline RawResponse rawGet(int port, const std::string& target)
{
    RawResponse response;
    int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address {};
    address.sin_family = AF_INET;
    address.sin_port = htons(static_cast<uint16_t>(port));
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
        ::close(fd);
        return response;
    }
    std::string request = "GET " + target + " HTTP/1.1\r\nHost: 127.0.0.1\r\nConnection: close\r\n\r\n";
    ::send(fd, request.data(), request.size(), MSG_NOSIGNAL);
    std::string all;
    char buffer[4096];
    ssize_t got;
    while ((got = ::recv(fd, buffer, sizeof buffer, 0)) > 0)
        all.append(buffer, static_cast<size_t>(got));
    ::close(fd);
    if (all.rfind("HTTP/1.1 ", 0) == 0)
        response.status = std::stoi(all.substr(9, 3));
    auto split = all.find("\r\n\r\n");
    if (split != std::string::npos)
        response.body = all.substr(split + 4);
    return response;
}

// A connection that sends exactly what a test gives it, as slowly or as partly as it likes.
class RawConnection {
public:
    explicit RawConnection(int port)
    {
        m_fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in address {};
        address.sin_family = AF_INET;
        address.sin_port = htons(static_cast<uint16_t>(port));
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        if (::connect(m_fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
            ::close(m_fd);
            m_fd = -1;
        }
    }
    ~RawConnection()
    {
        if (m_fd >= 0)
            ::close(m_fd);
    }
    RawConnection(const RawConnection&) = delete;
    RawConnection& operator=(const RawConnection&) = delete;

    bool connected() const { return m_fd >= 0; }
    bool send(const std::string& bytes) { return ::send(m_fd, bytes.data(), bytes.size(), MSG_NOSIGNAL) == static_cast<ssize_t>(bytes.size()); }
    // Everything the server sends until it closes the connection, or until the bound passes
    // (then timedOut is set).
    std::string readUntilClosed(int boundMs, bool& timedOut)
    {
        std::string all;
        timedOut = false;
        for (;;) {
            pollfd waiter { m_fd, POLLIN, 0 };
            if (::poll(&waiter, 1, boundMs) <= 0) {
                timedOut = true;
                return all;
            }
            char buffer[4096];
            ssize_t got = ::recv(m_fd, buffer, sizeof buffer, 0);
            if (got <= 0)
                return all;
            all.append(buffer, static_cast<size_t>(got));
        }
    }

private:
    int m_fd = -1;
};

} // namespace qh::test
