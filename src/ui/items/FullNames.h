#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "absl/container/flat_hash_map.h"
#include "host/async/Task.h"
#include "service/models/Follower.h"
#include "service/models/User.h"

namespace orbilan {

// Full names for account rows whose record has none: first from the session's followers, then its followings
// (by id, through indexes built when first needed), then from the account's profile. Lists of 10^5 accounts
// are recycled through a few live rows, so profiles are fetched sparingly: only while a row waits for one, at
// most MAX_IN_FLIGHT at a time (the latest request first), and once per account for the session, an account
// without profile included. Main thread only.
class FullNames {
public:
    using FetchProfile = std::function<host::Task<std::optional<User>>(std::string userName)>;
    // The name a row shows once its profile came: "" for an account without one; none when the fetch failed.
    using Done = std::function<void(std::optional<std::string> fullName)>;
    static constexpr int MAX_IN_FLIGHT = 3;

    explicit FullNames(FetchProfile fetch, int maxInFlight = MAX_IN_FLIGHT);
    ~FullNames();
    FullNames(const FullNames&) = delete;
    FullNames& operator=(const FullNames&) = delete;

    // What a row holds while it waits. Dropping it withdraws the request; a fetch already under way still
    // completes and is remembered for the next row of that account.
    class Ticket {
    public:
        Ticket() = default;
        Ticket(Ticket&& other) noexcept;
        Ticket& operator=(Ticket&& other) noexcept;
        ~Ticket();
        bool Waiting() const;

    private:
        friend class FullNames;
        struct State;
        Ticket(std::weak_ptr<State> state, int64_t id, uint64_t waiter);
        void Withdraw();
        std::weak_ptr<State> state_;
        int64_t id_ = 0;
        uint64_t waiter_ = 0;
    };

    // Forgets every answer when the signed-in account changes, so each session asks for itself.
    void BelongTo(int64_t accountId);

    // The full name known without a request: the record's own, one from the followers or followings, or an
    // earlier fetch's answer. None means a fetch is needed.
    std::optional<std::string> Known(const Follower& follower, const FollowerList& followers,
                                     const FollowerList& followings);

    // Asks for the profile's full name; `done` runs on a later frame. Call it only when Known gave none.
    [[nodiscard]] Ticket Fetch(const Follower& follower, Done done);

    // Profile requests made so far (for tests and measurements).
    int FetchCount() const;

private:
    // Rebuilt only when the list it indexes is another one.
    struct Index {
        const void* data = nullptr;
        size_t size = 0;
        absl::flat_hash_map<int64_t, FollowerPtr> byId;
        const Follower* Find(const FollowerList& list, int64_t id);
    };

    static host::Task<void> FetchOne(std::shared_ptr<Ticket::State> state, int64_t id, std::string userName);
    static void Pump(const std::shared_ptr<Ticket::State>& state);

    std::shared_ptr<Ticket::State> state_;
    Index followersIndex_;
    Index followingsIndex_;
    std::optional<int64_t> accountId_;
};

}  // namespace orbilan
