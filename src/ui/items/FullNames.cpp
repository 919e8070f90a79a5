/*
 * Finds full names for account rows and shares one profile fetch among the rows that wait for the
 * same account. Fetch files the row under the account's id and queues a new id; Pump starts queued
 * fetches while slots are free; FetchOne awaits the profile, stores the answer, calls the waiting
 * rows and pumps again. Running fetches co-own the state and tickets only watch it, so either may
 * outlive the FullNames object.
 */
#include "ui/items/FullNames.h"

#include <deque>
#include <exception>
#include <utility>
#include <vector>

#include "host/async/Awaiters.h"
#include "host/async/Start.h"

namespace orbilan {

// An id stays in pending from its first request until its fetch ends or, before the start, until
// its last waiter withdraws. The queue may still hold ids that have left pending.
struct FullNames::Ticket::State {
    struct Pending {
        std::string userName;
        std::vector<std::pair<uint64_t, Done>> waiters;
        bool started = false;
    };

    FetchProfile fetch;
    int maxInFlight = MAX_IN_FLIGHT;
    int inFlight = 0;
    int fetchCount = 0;
    // Answers of this session; a fetch of an earlier session that completes late is dropped.
    uint64_t session = 0;
    // Set by the destructor: fetches still running keep the state alive, and this tells them to
    // deliver nothing and start nothing more.
    bool closed = false;
    absl::flat_hash_map<int64_t, std::string> answered;
    absl::flat_hash_map<int64_t, Pending> pending;
    // Accounts waiting for a fetch slot, the latest request at the front.
    std::deque<int64_t> queue;
    // Starts at 1 because a ticket with waiter 0 holds no request.
    uint64_t nextWaiter = 1;
};

namespace {

bool HasText(const std::optional<std::string>& text) { return text && !text->empty(); }

}  // namespace

FullNames::Ticket::Ticket(std::weak_ptr<State> state, int64_t id, uint64_t waiter)
    : state_(std::move(state)), id_(id), waiter_(waiter) {}

// The source's waiter becomes 0, so its destructor withdraws nothing and the request has a single
// owner.
FullNames::Ticket::Ticket(Ticket&& other) noexcept
    : state_(std::move(other.state_)), id_(other.id_), waiter_(std::exchange(other.waiter_, 0)) {}

FullNames::Ticket& FullNames::Ticket::operator=(Ticket&& other) noexcept {
    if (this != &other) {
        // The request held so far has to be withdrawn before its id and waiter are overwritten, or
        // its callback would stay registered.
        Withdraw();
        state_ = std::move(other.state_);
        id_ = other.id_;
        waiter_ = std::exchange(other.waiter_, 0);
    }
    return *this;
}

FullNames::Ticket::~Ticket() { Withdraw(); }

bool FullNames::Ticket::Waiting() const {
    auto state = state_.lock();
    if (!state || waiter_ == 0) return false;
    auto found = state->pending.find(id_);
    if (found == state->pending.end()) return false;
    for (const auto& [waiter, done] : found->second.waiters) {
        if (waiter == waiter_) return true;
    }
    return false;
}

// Clearing waiter_ first makes a second call do nothing. The request may also be gone already,
// through its answer or a change of account.
void FullNames::Ticket::Withdraw() {
    const uint64_t waiter = std::exchange(waiter_, 0);
    auto state = state_.lock();
    if (!state || waiter == 0) return;
    auto found = state->pending.find(id_);
    if (found == state->pending.end()) return;
    std::erase_if(found->second.waiters, [&](const auto& w) { return w.first == waiter; });
    // A request nobody waits for any more is dropped unless its fetch already began; the queue skips it.
    if (found->second.waiters.empty() && !found->second.started) state->pending.erase(found);
}

const Follower* FullNames::Index::Find(const FollowerList& list, int64_t id) {
    // The list's buffer address and length serve as its identity, so an unchanged list costs one
    // hash lookup instead of a scan.
    if (list.data() != data || list.size() != size) {
        byId.clear();
        byId.reserve(list.size());
        // For a duplicate id the first entry in the list wins.
        for (const auto& account : list) byId.try_emplace(account->Id, account);
        data = list.data();
        size = list.size();
    }
    auto found = byId.find(id);
    return found == byId.end() ? nullptr : found->second.get();
}

FullNames::FullNames(FetchProfile fetch, int maxInFlight) : state_(std::make_shared<Ticket::State>()) {
    state_->fetch = std::move(fetch);
    state_->maxInFlight = maxInFlight;
}

FullNames::~FullNames() { state_->closed = true; }

void FullNames::BelongTo(int64_t accountId) {
    if (accountId_ == accountId) return;
    accountId_ = accountId;
    ++state_->session;
    state_->answered.clear();
    state_->queue.clear();
    // Rows still waiting get no answer from another account's session.
    state_->pending.clear();
    // Fetches of the earlier session no longer count; FetchOne leaves the counter alone when they
    // end.
    state_->inFlight = 0;
    followersIndex_ = Index{};
    followingsIndex_ = Index{};
}

std::optional<std::string> FullNames::Known(const Follower& follower, const FollowerList& followers,
                                            const FollowerList& followings) {
    if (HasText(follower.FullName)) return *follower.FullName;
    // An empty stored answer is returned as a known name, which keeps an account without a full
    // name from being fetched again.
    if (auto answered = state_->answered.find(follower.Id); answered != state_->answered.end()) {
        return answered->second;
    }
    for (auto [index, list] : {std::pair{&followersIndex_, &followers}, std::pair{&followingsIndex_, &followings}}) {
        const Follower* found = index->Find(*list, follower.Id);
        if (found && HasText(found->FullName)) return *found->FullName;
    }
    return std::nullopt;
}

FullNames::Ticket FullNames::Fetch(const Follower& follower, Done done) {
    const uint64_t waiter = state_->nextWaiter++;
    auto [pending, isNew] = state_->pending.try_emplace(follower.Id);
    pending->second.waiters.emplace_back(waiter, std::move(done));
    // A second row for the same account only joins the waiters, even when the fetch is already
    // running.
    if (isNew) {
        pending->second.userName = follower.Username.value_or("");
        state_->queue.push_front(follower.Id);
        Pump(state_);
    }
    return Ticket(state_, follower.Id, waiter);
}

int FullNames::FetchCount() const { return state_->fetchCount; }

void FullNames::Pump(const std::shared_ptr<Ticket::State>& state) {
    // With three slots and requests A to E in that order, A, B and C start at once; E was pushed
    // in front of D, so it takes the first slot that frees.
    while (!state->closed && state->inFlight < state->maxInFlight && !state->queue.empty()) {
        const int64_t id = state->queue.front();
        state->queue.pop_front();
        auto found = state->pending.find(id);
        // Skips an id whose rows have all withdrawn, and the second queue entry of an account that
        // was withdrawn and then requested again.
        if (found == state->pending.end() || found->second.started) continue;
        found->second.started = true;
        ++state->inFlight;
        ++state->fetchCount;
        host::Start(FetchOne(state, id, found->second.userName), nullptr);
    }
}

host::Task<void> FullNames::FetchOne(std::shared_ptr<Ticket::State> state, int64_t id, std::string userName) {
    // Remembered before the first suspension, to be compared once the answer is there.
    const uint64_t session = state->session;
    std::optional<std::string> fullName;
    try {
        host::Task<std::optional<User>> fetch = state->fetch(std::move(userName));
        std::optional<User> profile = co_await std::move(fetch);
        // A missing profile and a profile without a name both give an empty string, which is
        // stored; only an exception leaves none.
        fullName = profile ? profile->FullName.value_or("") : std::string();
    } catch (...) {
        // Not remembered: a later row of this account asks again.
        fullName.reset();
    }
    // A fetch may end without ever suspending (no session); the answer still comes on a later frame, so a row
    // never hears back before it holds its ticket.
    co_await host::SwitchToMainThread();
    // Must come before the counter is lowered: BelongTo has already set it to 0, and a late fetch
    // would take it to -1 or free a slot of the new session.
    if (state->closed || state->session != session) co_return;
    --state->inFlight;
    std::vector<std::pair<uint64_t, Done>> waiters;
    if (auto found = state->pending.find(id); found != state->pending.end()) {
        // The waiters are moved out and the entry erased before any callback runs, since a
        // callback may drop tickets or call Fetch and so change the map.
        waiters = std::move(found->second.waiters);
        state->pending.erase(found);
    }
    if (fullName) state->answered[id] = *fullName;
    for (auto& [waiter, done] : waiters) done(fullName);
    Pump(state);
}

}  // namespace orbilan
