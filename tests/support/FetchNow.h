#pragma once

#include "platform/core/MainThreadQueue.h"
#include "platform/net/HttpClient.h"

#include <optional>
#include <string>

namespace qh::test {

// Sends one GET through the game's HTTP client and hands back its completion's response (the
// completion runs here, as the main thread).
inline HttpResponse fetchNow(const std::string& url)
{
    std::optional<HttpResponse> got;
    HttpRequest request;
    request.url = url;
    HttpClient::instance().send(std::move(request), [&](const HttpResponse& response) { got = response; });
    HttpClient::instance().waitForIdle();
    MainThreadQueue::instance().drain();
    return got.value_or(HttpResponse {});
}

} // namespace qh::test
