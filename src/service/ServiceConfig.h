#pragma once

#include <string>
#include <string_view>

namespace orbilan {

// The four values of the service that are fixed at build time. The web origin alone may be replaced at run time
// (the simulator's "http://127.0.0.1:PORT"), always through WithOrigin so that it is checked.
struct ServiceConfig {
    std::string webOrigin;       // scheme and host (and port), no trailing slash
    std::string profileReferer;  // the fixed profile-page URL that the follow request sends as referer
    std::string appId;           // the web application identifier: 15 decimal digits
    std::string buildId;         // the web build identifier: 12 lower-case hexadecimal digits

    // The build's values.
    static ServiceConfig Defaults();

    // A copy that talks to another origin. A referer that pointed into the old origin is moved along with it.
    // Throws std::invalid_argument for an origin that CheckOrigin refuses.
    ServiceConfig WithOrigin(std::string_view origin) const;
};

// Returns the origin in canonical form (lower-case scheme and host, no trailing slash) or throws
// std::invalid_argument saying why it is refused: anything but "http" or "https" with a host and an optional port,
// and plain "http" unless the host is loopback, because the password must not cross a network in the clear.
std::string CheckOrigin(std::string_view origin);

// 127.0.0.0/8 as a dotted quad, "localhost" and "[::1]".
bool IsLoopbackHost(std::string_view host);

}  // namespace orbilan
