/*
 * Checks the identifiers that the build supplies and turns origin strings into one canonical form.
 * A malformed identifier stops the compilation, while a bad origin throws std::invalid_argument
 * when a configuration is made. Defaults and WithOrigin both pass the origin through CheckOrigin,
 * which splits it into scheme, host and port and asks IsLoopbackHost whether plain http may be
 * used. No state is kept between calls.
 */
#include "service/ServiceConfig.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <stdexcept>

// The values come from the build (CMake cache variables of the same names).
#if !defined(ORBILAN_SERVICE_WEB_ORIGIN) || !defined(ORBILAN_SERVICE_PROFILE_REFERER) || \
    !defined(ORBILAN_SERVICE_APP_ID) || !defined(ORBILAN_SERVICE_BUILD_ID)
#error "the service's build values are not defined"
#endif

namespace orbilan {

namespace {

// Being constexpr, it can run inside static_assert. The length must match exactly, so 14 or 16
// digits fail a length of 15 before any character is looked at.
constexpr bool AllOf(std::string_view text, size_t length, bool (*accept)(char)) {
    if (text.size() != length) return false;
    for (char c : text) {
        if (!accept(c)) return false;
    }
    return true;
}
constexpr bool IsDigit(char c) { return c >= '0' && c <= '9'; }
constexpr bool IsLowerHex(char c) { return IsDigit(c) || (c >= 'a' && c <= 'f'); }

// The service rejects requests whose identifiers have another shape, so a wrong build value fails the build.
static_assert(AllOf(ORBILAN_SERVICE_APP_ID, 15, IsDigit), "ORBILAN_SERVICE_APP_ID must be 15 decimal digits");
static_assert(AllOf(ORBILAN_SERVICE_BUILD_ID, 12, IsLowerHex),
              "ORBILAN_SERVICE_BUILD_ID must be 12 lower-case hexadecimal digits");

std::string Lower(std::string_view text) {
    std::string out(text);
    // The parameter is unsigned char because std::tolower is undefined for negative values other
    // than EOF, which a plain char may hold.
    std::transform(out.begin(), out.end(), out.begin(), [](unsigned char c) { return std::tolower(c); });
    return out;
}

// CheckOrigin relies on this never returning: the code after each call uses positions and text
// that the check has just established.
[[noreturn]] void Refuse(std::string_view origin, std::string_view why) {
    throw std::invalid_argument("service origin \"" + std::string(origin) + "\" refused: " + std::string(why));
}

bool IsDottedQuad(std::string_view host, int& firstOctet) {
    int parts = 0;
    while (true) {
        size_t dot = host.find('.');
        std::string_view part = host.substr(0, dot);
        // The limit of three digits keeps the value at 999 or below, so from_chars cannot
        // overflow. The empty test refuses doubled and trailing dots.
        if (part.empty() || part.size() > 3 || !std::all_of(part.begin(), part.end(), IsDigit)) return false;
        int value = 0;
        std::from_chars(part.data(), part.data() + part.size(), value);
        if (value > 255) return false;
        if (parts == 0) firstOctet = value;
        ++parts;
        if (dot == std::string_view::npos) break;
        host.remove_prefix(dot + 1);
    }
    return parts == 4;
}

}  // namespace

bool IsLoopbackHost(std::string_view host) {
    std::string lower = Lower(host);
    if (lower == "localhost" || lower == "[::1]") return true;
    int first = -1;
    return IsDottedQuad(lower, first) && first == 127;
}

std::string CheckOrigin(std::string_view origin) {
    size_t schemeEnd = origin.find("://");
    if (schemeEnd == std::string_view::npos) Refuse(origin, "expected scheme://host[:port]");
    std::string scheme = Lower(origin.substr(0, schemeEnd));
    if (scheme != "http" && scheme != "https") Refuse(origin, "only http and https are supported");

    std::string_view authority = origin.substr(schemeEnd + 3);
    // One trailing slash must go before the search below, which would refuse it. With two slashes
    // the first remains and the origin is refused.
    if (!authority.empty() && authority.back() == '/') authority.remove_suffix(1);
    // User info would make the part before '@' look like the host while the request goes elsewhere.
    if (authority.find_first_of("/?#@\\ ") != std::string_view::npos) {
        Refuse(origin, "an origin has no user, path, query or fragment");
    }

    std::string_view host = authority;
    std::string_view port;
    if (!host.empty() && host.front() == '[') {
        size_t close = host.find(']');
        if (close == std::string_view::npos) Refuse(origin, "unterminated IPv6 address");
        // The port is taken before host is shortened and keeps its colon: "[::1]:8080" gives
        // ":8080" and "[::1]", the bracketed form that IsLoopbackHost compares with.
        port = host.substr(close + 1);
        host = host.substr(0, close + 1);
        if (!port.empty() && port.front() != ':') Refuse(origin, "unexpected text after the IPv6 address");
    } else if (size_t colon = host.find(':'); colon != std::string_view::npos) {
        port = host.substr(colon);
        host = host.substr(0, colon);
    }
    if (host.empty()) Refuse(origin, "no host");
    if (!port.empty()) {
        // Without its colon, the port of "host:" is empty and refused. So is "80x", because
        // from_chars stops before the end.
        port.remove_prefix(1);
        int number = 0;
        auto [end, ec] = std::from_chars(port.data(), port.data() + port.size(), number);
        if (port.empty() || ec != std::errc() || end != port.data() + port.size() || number < 1 || number > 65535) {
            Refuse(origin, "bad port");
        }
    }
    if (scheme == "http" && !IsLoopbackHost(host)) {
        Refuse(origin, "plain http is allowed only to a loopback host; use https");
    }

    std::string canonical = scheme + "://" + Lower(host);
    if (!port.empty()) canonical += ":" + std::string(port);
    return canonical;
}

ServiceConfig ServiceConfig::Defaults() {
    return ServiceConfig{CheckOrigin(ORBILAN_SERVICE_WEB_ORIGIN), ORBILAN_SERVICE_PROFILE_REFERER,
                         ORBILAN_SERVICE_APP_ID, ORBILAN_SERVICE_BUILD_ID};
}

ServiceConfig ServiceConfig::WithOrigin(std::string_view origin) const {
    ServiceConfig copy = *this;
    copy.webOrigin = CheckOrigin(origin);
    // The slash keeps a longer host that merely begins with the old origin from matching. The path
    // is copied from its slash on, so a referer of old origin plus "/p/" becomes new origin plus
    // "/p/".
    std::string oldPrefix = webOrigin + "/";
    if (profileReferer.compare(0, oldPrefix.size(), oldPrefix) == 0) {
        copy.profileReferer = copy.webOrigin + profileReferer.substr(webOrigin.size());
    }
    return copy;
}

}  // namespace orbilan
