#pragma once

#include <httplib.h>

#include "sim/RecordedRequest.h"

namespace sim {

// cpp-httplib's server with its connection loop replaced by one that keeps what the library throws away: the
// request headers in the order they were sent (its header map sorts them), and a way to close a connection without
// answering. Both hooks work on the serving thread, inside a handler.
class HttpServer : public httplib::Server {
public:
    // The current request's header lines as sent, name and value.
    static const NameValues& CurrentHeaders();
    // The current request gets no answer: its connection is closed once the handler returns.
    static void DropCurrentConnection();

private:
    bool process_and_close_socket(socket_t sock) override;
    bool WaitForRequest(socket_t sock, bool buffered) const;
};

}  // namespace sim
