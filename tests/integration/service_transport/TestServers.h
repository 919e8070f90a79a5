/*
 * Runs two kinds of HTTP server on loopback inside the test process, each with its own background
 * thread and a port picked by the system. One wraps cpp-httplib and can park a handler until the
 * test lets it go; the other works on plain sockets, so that a test can read a request exactly as
 * it was sent. A URL is usable once the port is known, which is after Start() for the first and
 * after construction for the second. Each destructor unblocks its thread and then joins it.
 */
#pragma once

#include <arpa/inet.h>
#include <httplib.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

namespace orbilan::testing {

// cpp-httplib on 127.0.0.1 with an ephemeral port; routes are added before Start().
class LocalServer {
public:
    LocalServer() { server.set_tcp_nodelay(true); }
    ~LocalServer() { Stop(); }

    void Start() {
        port_ = server.bind_to_any_port("127.0.0.1");
        if (port_ <= 0) throw std::runtime_error("could not bind a test port");
        thread_ = std::thread([this] { server.listen_after_bind(); });
        while (!server.is_running()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    // Hangs are released first, because a handler still parked in Hang() would hold up the join
    // until its limit ran out. Without a running thread, as on a second call, only the release
    // happens.
    void Stop() {
        ReleaseHangs();
        if (thread_.joinable()) {
            server.stop();
            thread_.join();
        }
    }

    std::string Url(const std::string& path) const { return "http://127.0.0.1:" + std::to_string(port_) + path; }
    int Port() const { return port_; }

    // A handler that never answers until the test ends (or the limit passes), for time-out tests.
    void Hang(std::chrono::seconds limit = std::chrono::seconds(20)) {
        std::unique_lock lock(hangMutex_);
        ++hanging_;
        // WaitUntilHanging() waits on the same condition variable and is woken here; it can read
        // the count once the wait below gives up the mutex.
        hangCv_.notify_all();
        // released_ is never set back, so a handler that arrives after ReleaseHangs() returns at
        // once.
        hangCv_.wait_for(lock, limit, [this] { return released_; });
    }
    void WaitUntilHanging(int count = 1) {
        std::unique_lock lock(hangMutex_);
        // hanging_ counts arrivals and never goes down, so count means the total since
        // construction, not the number parked right now.
        hangCv_.wait_for(lock, std::chrono::seconds(20), [&] { return hanging_ >= count; });
    }
    void ReleaseHangs() {
        std::lock_guard lock(hangMutex_);
        released_ = true;
        hangCv_.notify_all();
    }

    httplib::Server server;

private:
    int port_ = 0;
    std::thread thread_;
    std::mutex hangMutex_;
    std::condition_variable hangCv_;
    int hanging_ = 0;
    bool released_ = false;
};

// Answers every request with one canned response and keeps each request's bytes exactly as they arrived
// (header order and spelling included, which cpp-httplib does not keep).
class RawServer {
public:
    explicit RawServer(std::string response) : response_(std::move(response)) {
        listen_ = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in addr{};
        addr.sin_family = AF_INET;
        addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        addr.sin_port = 0;
        if (listen_ < 0 || ::bind(listen_, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 ||
            ::listen(listen_, 16) != 0) {
            throw std::runtime_error("raw test server: bind failed");
        }
        // The bind asked for port 0, so the port actually chosen has to be read back from the
        // socket, in network byte order.
        socklen_t len = sizeof addr;
        ::getsockname(listen_, reinterpret_cast<sockaddr*>(&addr), &len);
        port_ = ntohs(addr.sin_port);
        // Started in the body and not in the initialiser list, because Serve() uses mutex_ and
        // requests_, which are declared after thread_ and would not exist yet.
        thread_ = std::thread([this] { Serve(); });
    }
    ~RawServer() {
        stopping_.store(true);
        ::shutdown(listen_, SHUT_RDWR);
        ::close(listen_);
        thread_.join();
    }

    std::string Url(const std::string& path) const { return "http://127.0.0.1:" + std::to_string(port_) + path; }

    std::vector<std::string> Requests() const {
        std::lock_guard lock(mutex_);
        return requests_;
    }

private:
    void Serve() {
        while (!stopping_.load()) {
            int fd = ::accept(listen_, nullptr, nullptr);
            if (fd < 0) return;
            std::string request = ReadRequest(fd);
            {
                // Stored before the response goes out, so a client that has its answer will find
                // its request in Requests().
                std::lock_guard lock(mutex_);
                requests_.push_back(request);
            }
            size_t sent = 0;
            while (sent < response_.size()) {
                // send may take only part of the data, hence the loop. MSG_NOSIGNAL turns a closed
                // peer into an error return instead of a SIGPIPE that would end the test process.
                ssize_t n = ::send(fd, response_.data() + sent, response_.size() - sent, MSG_NOSIGNAL);
                if (n <= 0) break;
                sent += static_cast<size_t>(n);
            }
            ::close(fd);
        }
    }

    static std::string ReadRequest(int fd) {
        std::string data;
        char buffer[4096];
        size_t headEnd = std::string::npos;
        size_t wanted = 0;
        while (true) {
            if (headEnd == std::string::npos) {
                headEnd = data.find("\r\n\r\n");
                if (headEnd != std::string::npos) {
                    headEnd += 4;
                    // A head of 80 bytes with a Content-Length of 19 gives 99, and reading goes on
                    // until that many bytes are in. Without the header the request ends with its
                    // head.
                    wanted = headEnd + ContentLength(data.substr(0, headEnd));
                }
            }
            if (headEnd != std::string::npos && data.size() >= wanted) return data;
            ssize_t n = ::recv(fd, buffer, sizeof buffer, 0);
            if (n <= 0) return data;
            data.append(buffer, static_cast<size_t>(n));
        }
    }

    static size_t ContentLength(std::string head) {
        for (char& c : head) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        size_t at = head.find("\r\ncontent-length:");
        // 17 is the length of the search text: two for the line break, 14 for the name and one for
        // the colon. stoul skips the space that follows and stops at the next line break.
        return at == std::string::npos ? 0 : std::stoul(head.substr(at + 17));
    }

    std::string response_;
    int listen_ = -1;
    int port_ = 0;
    std::atomic<bool> stopping_{false};
    std::thread thread_;
    mutable std::mutex mutex_;
    std::vector<std::string> requests_;
};

}  // namespace orbilan::testing
