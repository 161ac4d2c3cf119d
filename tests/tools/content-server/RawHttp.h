#pragma once

#include <arpa/inet.h>
#include <netinet/in.h>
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

} // namespace qh::test
