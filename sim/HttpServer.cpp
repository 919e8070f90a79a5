/*
 * Serves a connection on one thread: waits for a request, lets httplib parse and answer it through
 * a buffered stream, and repeats until the connection ends. While the headers are parsed the
 * stream keeps a copy of the raw bytes, and the callback handed to process_request turns that copy
 * into tHeaders before the handler runs. A handler that sets tDrop makes later writes fail and
 * ends the loop. Both slots are per thread and belong to the current request, so the loop resets
 * tDrop before each one and clears both at the end.
 */
#include "sim/HttpServer.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <cstring>

namespace sim {

namespace {

// The handler runs on the thread that reads the request, so per-thread slots carry the hooks' state.
thread_local NameValues tHeaders;
thread_local bool tDrop = false;

// True once poll reports anything on the socket, an error or hang-up included; the recv or send
// that follows then shows which. Parts of a millisecond are cut off, so 0 s and 50'000 us wait 50
// ms, and a signal restarts the full wait.
bool Wait(socket_t sock, short events, time_t sec, time_t usec) {
    pollfd fd{sock, events, 0};
    const int timeout = static_cast<int>(sec * 1000 + usec / 1000);
    int ready;
    do {
        ready = ::poll(&fd, 1, timeout);
    } while (ready < 0 && errno == EINTR);
    return ready > 0;
}

std::string Address(const sockaddr_storage& address) {
    char text[INET6_ADDRSTRLEN] = {};
    if (address.ss_family == AF_INET) {
        inet_ntop(AF_INET, &reinterpret_cast<const sockaddr_in&>(address).sin_addr, text, sizeof text);
    } else if (address.ss_family == AF_INET6) {
        inet_ntop(AF_INET6, &reinterpret_cast<const sockaddr_in6&>(address).sin6_addr, text, sizeof text);
    }
    return text;
}

int Port(const sockaddr_storage& address) {
    if (address.ss_family == AF_INET) return ntohs(reinterpret_cast<const sockaddr_in&>(address).sin_port);
    if (address.ss_family == AF_INET6) return ntohs(reinterpret_cast<const sockaddr_in6&>(address).sin6_port);
    return 0;
}

// A buffered socket stream that copies what the request parser consumes while capturing. The parser reads the
// request line and headers a byte at a time, so the copy ends exactly where the headers end.
class CapturingStream final : public httplib::Stream {
public:
    CapturingStream(socket_t sock, time_t readSec, time_t readUsec, time_t writeSec, time_t writeUsec)
        : _sock(sock), _readSec(readSec), _readUsec(readUsec), _writeSec(writeSec), _writeUsec(writeUsec) {}

    bool is_readable() const override { return Buffered() || Wait(_sock, POLLIN, _readSec, _readUsec); }
    bool is_writable() const override { return Wait(_sock, POLLOUT, _writeSec, _writeUsec); }

    ssize_t read(char* ptr, size_t size) override {
        // Only an empty buffer touches the socket. A read may return fewer bytes than asked for, 0
        // when the peer has closed, or -1 on a timeout.
        if (!Buffered()) {
            if (!Wait(_sock, POLLIN, _readSec, _readUsec)) return -1;
            const ssize_t n = ::recv(_sock, _buffer, sizeof _buffer, 0);
            if (n <= 0) return n;
            _begin = 0;
            _end = static_cast<size_t>(n);
        }
        const size_t n = std::min(size, _end - _begin);
        std::memcpy(ptr, _buffer + _begin, n);
        if (_capturing) _captured.append(_buffer + _begin, n);
        _begin += n;
        return static_cast<ssize_t>(n);
    }

    ssize_t write(const char* ptr, size_t size) override {
        // Failing here is what keeps a dropped request's answer off the wire.
        if (tDrop || !is_writable()) return -1;
        ssize_t n;
        do {
            // Without MSG_NOSIGNAL, writing to a peer that has closed would raise SIGPIPE, which
            // ends the process by default.
            n = ::send(_sock, ptr, size, MSG_NOSIGNAL);
        } while (n < 0 && errno == EINTR);
        return n;
    }

    void get_remote_ip_and_port(std::string& ip, int& port) const override {
        sockaddr_storage address{};
        socklen_t length = sizeof address;
        if (::getpeername(_sock, reinterpret_cast<sockaddr*>(&address), &length) == 0) {
            ip = Address(address);
            port = Port(address);
        }
    }

    void get_local_ip_and_port(std::string& ip, int& port) const override {
        sockaddr_storage address{};
        socklen_t length = sizeof address;
        if (::getsockname(_sock, reinterpret_cast<sockaddr*>(&address), &length) == 0) {
            ip = Address(address);
            port = Port(address);
        }
    }

    socket_t socket() const override { return _sock; }

    bool Buffered() const { return _begin < _end; }
    void StartCapture() {
        _captured.clear();
        _capturing = true;
    }
    std::string TakeCapture() {
        _capturing = false;
        return std::move(_captured);
    }

private:
    socket_t _sock;
    time_t _readSec, _readUsec, _writeSec, _writeUsec;
    char _buffer[4096];
    size_t _begin = 0;
    size_t _end = 0;
    bool _capturing = false;
    std::string _captured;
};

NameValues ParseHeaderBlock(const std::string& block) {
    NameValues headers;
    size_t start = block.find("\r\n");  // skips the request line
    while (start != std::string::npos) {
        start += 2;
        const size_t end = block.find("\r\n", start);
        // An empty line closes the headers: `start` has just moved past the previous line break,
        // so both indexes meet there.
        if (end == std::string::npos || end == start) break;
        const std::string line = block.substr(start, end - start);
        // Splits at the first colon, so "Host: a:80" gives "Host" and "a:80".
        const size_t colon = line.find(':');
        if (colon != std::string::npos) {
            size_t value = colon + 1;
            while (value < line.size() && (line[value] == ' ' || line[value] == '\t')) ++value;
            size_t valueEnd = line.size();
            while (valueEnd > value && (line[valueEnd - 1] == ' ' || line[valueEnd - 1] == '\t')) --valueEnd;
            headers.emplace_back(line.substr(0, colon), line.substr(value, valueEnd - value));
        }
        start = end;
    }
    return headers;
}

}  // namespace

const NameValues& HttpServer::CurrentHeaders() { return tHeaders; }

void HttpServer::DropCurrentConnection() { tDrop = true; }

// Waits for the next request of a kept-alive connection in short slices, so a stopping server is noticed soon.
bool HttpServer::WaitForRequest(socket_t sock, bool buffered) const {
    // Bytes already in the stream's buffer are invisible to poll, so a request that arrived
    // together with the previous one would otherwise sit there unnoticed.
    if (buffered) return true;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(keep_alive_timeout_sec_);
    while (svr_sock_ != INVALID_SOCKET) {
        if (Wait(sock, POLLIN, 0, 50'000)) return true;
        if (std::chrono::steady_clock::now() >= deadline) return false;
    }
    return false;
}

bool HttpServer::process_and_close_socket(socket_t sock) {
    const int on = 1;
    ::setsockopt(sock, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
    CapturingStream stream(sock, read_timeout_sec_, read_timeout_usec_, write_timeout_sec_, write_timeout_usec_);
    bool ok = false;
    for (size_t left = keep_alive_max_count_; left > 0; --left) {
        if (!WaitForRequest(sock, stream.Buffered())) break;
        bool closed = false;
        tDrop = false;
        stream.StartCapture();
        // The callback runs after the headers are parsed and before the handler. Taking the
        // capture there also stops it, so the body isn't copied. `left == 1` tells the library to
        // close after this request.
        ok = process_request(stream, left == 1, closed,
                             [&](httplib::Request&) { tHeaders = ParseHeaderBlock(stream.TakeCapture()); });
        // Ends the capture when the request failed before the callback ran.
        stream.TakeCapture();
        if (!ok || closed || tDrop) break;
    }
    // The thread may go on to other connections, which must not see this one's state.
    tDrop = false;
    tHeaders.clear();
    ::shutdown(sock, SHUT_RDWR);
    ::close(sock);
    return ok;
}

}  // namespace sim
