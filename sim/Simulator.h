#pragma once

#include <chrono>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "sim/Endpoint.h"
#include "sim/Faults.h"
#include "sim/RecordedRequest.h"
#include "sim/Scenario.h"

namespace sim {

struct SimulatorOptions {
    // A hanging request gives up after this long even if nobody releases it, so a forgotten hang cannot keep a
    // test's server from stopping.
    std::chrono::milliseconds hangLimit{30'000};
    size_t threads = 32;  // connections served at once; kept-alive connections each hold one
    // Further Set-Cookie lines of the home page, for tests of how a client scopes cookies by domain and path.
    std::vector<std::string> homeCookies = {};
};

// The simulated service over real HTTP on 127.0.0.1. Every member is safe to call from any thread while the server
// runs; see sim/README.md for the endpoints, the scenario format and the admin endpoints.
class Simulator {
public:
    explicit Simulator(Scenario scenario, SimulatorOptions options = {});
    ~Simulator();  // stops the server
    Simulator(const Simulator&) = delete;
    Simulator& operator=(const Simulator&) = delete;

    // Binds 127.0.0.1 on `port` (0 picks a free one) and serves until Stop. Throws std::runtime_error when the
    // port cannot be bound.
    void Start(int port = 0);
    // Releases hanging requests, closes every connection and joins the server. Safe to call twice.
    void Stop();
    int Port() const;
    std::string Origin() const;  // "http://127.0.0.1:PORT"

    void AddFault(Fault fault);
    void ClearFaults();
    std::vector<Fault> PendingFaults() const;
    // Lets every hanging request go (its connection is closed without an answer).
    void ReleaseHangs();

    std::vector<RecordedRequest> Requests() const;
    std::vector<RecordedRequest> Requests(Endpoint endpoint) const;
    void ClearRequests();

    // Moves the service to the next analysis run (see Scenario::runs). Returns the new run number.
    int AdvanceRun();
    int Run() const;

    // The service's lists as they are now, for tests to compare against.
    std::vector<int64_t> FollowerIds() const;
    std::vector<int64_t> FollowingIds() const;
    bool IsVanished(int64_t id) const;
    // Any account's posts, newest first, as its post pages list them.
    std::vector<Post> PostsOf(int64_t id) const;
    std::string CsrfToken() const;

    // Sign-in events the user would cause elsewhere: every session ends (signed out everywhere, password changed);
    // every open two-factor attempt expires; the sign-in that needs confirming is confirmed in the service's app.
    void ExpireSessions();
    void ExpireTwoFactorAttempts();
    void ConfirmSignIn();

private:
    struct Impl;
    std::unique_ptr<Impl> _impl;
};

}  // namespace sim
