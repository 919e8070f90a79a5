#pragma once

#include <chrono>
#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "sim/Random.h"
#include "sim/Scenario.h"

namespace sim {

// The service as it is now: the scenario's lists after the run changes, follows and unfollows so far, and the
// signed-in sessions. Not synchronised; the simulator guards it with one lock.
class ServiceState {
public:
    explicit ServiceState(Scenario scenario);

    const Scenario& Data() const { return _s; }
    int Run() const { return _run; }

    // The signed-in account included; nullptr for unknown ids.
    const Account* Find(int64_t id) const;
    // Case-insensitive; nullptr for unknown names and for accounts that vanished.
    const Account* FindByUsername(std::string_view username) const;
    bool IsFollower(int64_t id) const { return _followerSet.contains(id); }
    bool IsFollowing(int64_t id) const { return _followingSet.contains(id); }
    bool IsVanished(int64_t id) const { return _vanished.contains(id); }
    const std::vector<int64_t>& Followers() const { return _s.followers; }
    const std::vector<int64_t>& Followings() const { return _s.followings; }

    // Applies the next run change (none left: only the run number moves on). Returns the new run number.
    int AdvanceRun();

    // False when the account is unknown or gone.
    bool Follow(int64_t id);
    bool Unfollow(int64_t id);

    // A new session that lasts the scenario's session lifetime.
    std::string OpenSession();
    // Whether the token is a session that has not ended.
    bool HasSession(const std::string& token) const;
    // Ends every session, as the service does when the user signs out everywhere or changes the password.
    void ExpireSessions() { _sessions.clear(); }

    // Two-factor attempts: each sign-in with the right password opens one under a new identifier.
    enum class Attempt { Open, Expired, Unknown };
    std::string OpenTwoFactorAttempt();
    Attempt TwoFactorAttempt(const std::string& identifier) const;
    void CloseTwoFactorAttempt(const std::string& identifier) { _twoFactorAttempts.erase(identifier); }
    // Every open attempt counts as expired from now on.
    void ExpireTwoFactorAttempts() { _twoFactorExpiredBefore = std::chrono::steady_clock::now(); }

    // A sign-in that needs confirming: the challenge's address part, and whether it has been confirmed (in the
    // app, or with the code the challenge sent).
    const std::string& ChallengeNonce();
    bool SignInConfirmed() const { return _signInConfirmed; }
    void ConfirmSignIn() { _signInConfirmed = true; }
    // Where the challenge sent its code ("email" or "sms"); empty until it sent one.
    std::string challengeCodeSentTo;
    // Whether a sign-in happened before this one.
    bool NoteSignIn() { return _signIns++ > 0; }

    // Follower listing bookkeeping for the automatic advance: true when a first page follows a completed listing.
    bool StartsNewFollowerListing();
    void NoteFollowerListingEnd() { _followerListingDone = true; }

    // Accounts whose user name or full name holds the text, best matches first.
    std::vector<const Account*> Search(std::string_view text, size_t limit) const;
    // The posts of any account: the scenario's for the signed-in one, generated ones for the others (generated
    // once: a page of a long profile must not cost the whole profile).
    const std::vector<Post>& PostsOf(int64_t id) const;

private:
    void Index(const Account& account, size_t position);
    void ApplyEngagement(const RunChange& change);
    std::vector<int64_t> Choose(const Pick& pick, const std::vector<int64_t>& from, size_t count, Random& random) const;
    void Remove(std::vector<int64_t>& list, std::unordered_set<int64_t>& set, const std::vector<int64_t>& ids);
    void Prepend(std::vector<int64_t>& list, std::unordered_set<int64_t>& set, const std::vector<int64_t>& ids);

    Scenario _s;
    int _run = 0;
    std::unordered_map<int64_t, size_t> _byId;  // position in _s.accounts
    std::unordered_map<std::string, size_t> _byUsername;
    std::unordered_set<int64_t> _followerSet;
    std::unordered_set<int64_t> _followingSet;
    std::unordered_set<int64_t> _vanished;
    std::unordered_map<std::string, std::chrono::steady_clock::time_point> _sessions;  // token -> end
    std::unordered_map<std::string, std::chrono::steady_clock::time_point> _twoFactorAttempts;  // id -> opened
    std::chrono::steady_clock::time_point _twoFactorExpiredBefore{};
    std::string _challengeNonce;
    bool _signInConfirmed = false;
    uint64_t _sessionCounter = 0;
    int _signIns = 0;
    bool _followerListingDone = false;
    mutable std::unordered_map<int64_t, std::vector<Post>> _generatedPosts;
};

}  // namespace sim
