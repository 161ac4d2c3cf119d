#pragma once

#include <httplib.h>

namespace qh::contentserver {

// httplib's request parsing, routes and answers, fed one request at a time by our own
// connection loop instead of its own accept loop and thread pool.
class HttpRouter final : public httplib::Server {
public:
    bool serve(httplib::Stream& stream, bool closeConnection, bool& connectionClosed)
    {
        return process_request(stream, closeConnection, connectionClosed, nullptr);
    }
};

} // namespace qh::contentserver
