/*
 * Gives the simulator tests two ways to talk to the server on the loopback address. Browser works
 * through httplib and keeps the cookies it was given, so a SignIn followed by Get or Post forms
 * one session. SendRaw writes prepared bytes to a socket, for tests where the exact request
 * matters. Variables and GraphQl build escaped query text for the request targets.
 */
#pragma once

#include <arpa/inet.h>
#include <httplib.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <map>
#include <nlohmann/json.hpp>
#include <string>

#include "sim/Simulator.h"

namespace simtest {

// A plain HTTP client with a cookie jar of its own, the way a browser talks to the service.
class Browser {
public:
    explicit Browser(const sim::Simulator& simulator) : _client("127.0.0.1", simulator.Port()) {
        // A server that does not answer ends the read after 5 s, with a result that tests as
        // false.
        _client.set_read_timeout(5, 0);
    }

    httplib::Result Get(const std::string& target, httplib::Headers headers = {}) {
        AddCookies(headers);
        auto result = _client.Get(target, headers);
        Keep(result);
        return result;
    }

    httplib::Result Post(const std::string& target, const std::string& body, httplib::Headers headers = {}) {
        AddCookies(headers);
        auto result = _client.Post(target, headers, body, "application/x-www-form-urlencoded");
        Keep(result);
        return result;
    }

    // Home page, then the sign-in form with the token; returns the sign-in answer.
    httplib::Result SignIn(const std::string& username, const std::string& password) {
        // The home page sets the csrftoken cookie, which the next request sends back both as a
        // cookie and as the X-CSRFToken header; without them the sign-in is refused.
        Get("/");
        return Post("/accounts/login/ajax/", "username=" + Encode(username) + "&password=" + Encode(password),
                    {{"X-CSRFToken", Cookie("csrftoken")}});
    }

    nlohmann::json GetJson(const std::string& target) {
        auto result = Get(target);
        // A missing answer or a status other than 200 gives JSON null; a 200 body that does not
        // parse gives a discarded value instead of an exception.
        if (!result || result->status != 200) return nullptr;
        return nlohmann::json::parse(result->body, nullptr, false);
    }

    std::string Cookie(const std::string& name) const {
        const auto found = _cookies.find(name);
        return found == _cookies.end() ? std::string() : found->second;
    }

    httplib::Client& Raw() { return _client; }

    // Form and query escaping: everything but letters, digits and "*-._" as %XX, space as "+".
    static std::string Encode(const std::string& text) {
        static const char* HEX = "0123456789abcdef";
        std::string out;
        // The unsigned type matters: isalnum is undefined for negative values, and the shift below
        // needs 0 to 255. For "&", 0x26, the digits are 2 and 6, giving "%26".
        for (unsigned char c : text) {
            if (std::isalnum(c) || c == '*' || c == '-' || c == '.' || c == '_') {
                out += static_cast<char>(c);
            } else if (c == ' ') {
                out += '+';
            } else {
                out += '%';
                out += HEX[c >> 4];
                out += HEX[c & 15];
            }
        }
        return out;
    }

private:
    void AddCookies(httplib::Headers& headers) const {
        std::string line;
        // Joins the jar into one line, for example "csrftoken=a; sessionid=b"; the map yields the
        // names in sorted order.
        for (const auto& [name, value] : _cookies) line += (line.empty() ? "" : "; ") + name + "=" + value;
        if (!line.empty()) headers.emplace("Cookie", line);
    }

    void Keep(const httplib::Result& result) {
        // A failed request has no headers to read, so the jar stays as it was.
        if (!result) return;
        const auto range = result->headers.equal_range("Set-Cookie");
        for (auto it = range.first; it != range.second; ++it) {
            const std::string& cookie = it->second;
            const size_t equals = cookie.find('=');
            const size_t end = cookie.find(';');
            // For "sessionid=abc; Path=/" equals is 9 and end is 13, so the value is the 3
            // characters from 10, "abc", and the attributes are dropped. A later cookie of the
            // same name replaces the earlier one.
            _cookies[cookie.substr(0, equals)] = cookie.substr(equals + 1, end - equals - 1);
        }
    }

    httplib::Client _client;
    std::map<std::string, std::string> _cookies;
};

// Sends `request` as bytes on a fresh connection and returns everything the server wrote before closing.
inline std::string SendRaw(int port, const std::string& request) {
    const int sock = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(static_cast<uint16_t>(port));
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    std::string answer;
    if (::connect(sock, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0) {
        ::send(sock, request.data(), request.size(), MSG_NOSIGNAL);
        // Limits each wait in recv to 5 s, so a connection the server keeps open cannot block the
        // test for good.
        timeval timeout{5, 0};
        ::setsockopt(sock, SOL_SOCKET, SO_RCVTIMEO, &timeout, sizeof timeout);
        char buffer[4096];
        // recv gives 0 when the server closes and -1 on a timeout or error; both end the loop and
        // keep what has arrived.
        for (ssize_t n; (n = ::recv(sock, buffer, sizeof buffer, 0)) > 0;) answer.append(buffer, static_cast<size_t>(n));
    }
    ::close(sock);
    return answer;
}

inline std::string Variables(const nlohmann::json& vars) { return Browser::Encode(vars.dump()); }

inline std::string GraphQl(std::string_view hash, const nlohmann::json& vars) {
    return "/graphql/query/?query_hash=" + std::string(hash) + "&variables=" + Variables(vars);
}

}  // namespace simtest
