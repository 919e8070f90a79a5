#include "sim/ServiceState.h"

#include <algorithm>
#include <ctime>
#include <random>

#include "sim/Codec.h"
#include "sim/Random.h"

namespace sim {

ServiceState::ServiceState(Scenario scenario) : _s(std::move(scenario)) {
    // Fixed once here, so generated times do not drift between two requests of one simulation.
    if (_s.now == 0) _s.now = static_cast<int64_t>(std::time(nullptr));
    for (size_t i = 0; i < _s.stories.size(); ++i) {
        // Later entries become newer, an hour apart: of three stories without a time, the first is
        // three hours old and the last one hour.
        if (_s.stories[i].takenAt == 0) _s.stories[i].takenAt = _s.now - static_cast<int64_t>(_s.stories.size() - i) * 3'600;
    }
    if (_s.csrfToken.empty()) {
        // Drawn from the seed, so a scenario without a token gets the same one on each start.
        Random random(Mix(_s.seed, 0xC5F));
        constexpr std::string_view ALPHABET = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
        for (int i = 0; i < 32; ++i) _s.csrfToken += ALPHABET[random.Below(ALPHABET.size())];
    }
    for (size_t i = 0; i < _s.accounts.size(); ++i) Index(_s.accounts[i], i);
    _followerSet.insert(_s.followers.begin(), _s.followers.end());
    _followingSet.insert(_s.followings.begin(), _s.followings.end());
}

// Stores a position and not a pointer, because GenerateAccounts may reallocate the vector. The
// signed-in account is not in these maps; Find and FindByUsername compare with it first.
void ServiceState::Index(const Account& account, size_t position) {
    _byId[account.id] = position;
    _byUsername[ToLower(account.username)] = position;
}

const Account* ServiceState::Find(int64_t id) const {
    if (id == _s.me.id) return &_s.me;
    const auto found = _byId.find(id);
    // A vanished account is still found by id, so callers that care must ask the vanished set as
    // Follow does.
    return found == _byId.end() ? nullptr : &_s.accounts[found->second];
}

const Account* ServiceState::FindByUsername(std::string_view username) const {
    const std::string key = ToLower(username);
    if (key == ToLower(_s.me.username)) return &_s.me;
    const auto found = _byUsername.find(key);
    if (found == _byUsername.end()) return nullptr;
    const Account& account = _s.accounts[found->second];
    return _vanished.contains(account.id) ? nullptr : &account;
}

std::vector<int64_t> ServiceState::Choose(const Pick& pick, const std::vector<int64_t>& from, size_t count,
                                          Random& random) const {
    // Listed ids win over a count and come back unchecked, even if they are not in `from`.
    if (!pick.ids.empty()) return pick.ids;
    std::vector<int64_t> chosen;
    std::unordered_set<int64_t> seen;
    const size_t wanted = std::min(count, from.size());
    // Draws again on a repeat, so it ends only if `from` holds at least `wanted` different ids;
    // the lists passed in must be free of duplicates.
    while (chosen.size() < wanted) {
        const int64_t id = from[random.Below(from.size())];
        if (seen.insert(id).second) chosen.push_back(id);
    }
    return chosen;
}

void ServiceState::Remove(std::vector<int64_t>& list, std::unordered_set<int64_t>& set,
                          const std::vector<int64_t>& ids) {
    const std::unordered_set<int64_t> gone(ids.begin(), ids.end());
    std::erase_if(list, [&](int64_t id) { return gone.contains(id); });
    for (int64_t id : ids) set.erase(id);
}

void ServiceState::Prepend(std::vector<int64_t>& list, std::unordered_set<int64_t>& set,
                           const std::vector<int64_t>& ids) {
    std::vector<int64_t> added;
    for (int64_t id : ids) {
        // The set decides what is new: ids already in the list, or repeated in `ids`, are skipped
        // and keep their old place.
        if (set.insert(id).second) added.push_back(id);
    }
    list.insert(list.begin(), added.begin(), added.end());
}

int ServiceState::AdvanceRun() {
    const size_t index = static_cast<size_t>(_run);
    ++_run;
    if (index >= _s.runs.size()) return _run;
    const RunChange change = _s.runs[index];
    Random random(Mix(_s.seed, 0x5EED0000u + index));
    const int64_t now = _s.now + static_cast<int64_t>(_run) * 3'600;

    const auto vanished = Choose(change.vanished, _s.followers, static_cast<size_t>(change.vanished.count), random);
    _vanished.insert(vanished.begin(), vanished.end());
    Remove(_s.followers, _followerSet, vanished);
    Remove(_s.followings, _followingSet, vanished);
    std::erase_if(_s.tray, [&](const TrayReel& reel) { return _vanished.contains(reel.ownerId); });

    Remove(_s.followers, _followerSet,
           Choose(change.lostFollowers, _s.followers, static_cast<size_t>(change.lostFollowers.count), random));

    std::vector<int64_t> gained = change.newFollowers.ids;
    if (gained.empty() && change.newFollowers.count > 0) {
        gained = _s.GenerateAccounts(change.newFollowers.count);
        for (size_t i = _s.accounts.size() - gained.size(); i < _s.accounts.size(); ++i) Index(_s.accounts[i], i);
    }
    Prepend(_s.followers, _followerSet, gained);

    std::vector<int64_t> notFollowed;
    for (const Account& account : _s.accounts) {
        if (!_followingSet.contains(account.id) && !_vanished.contains(account.id)) notFollowed.push_back(account.id);
    }
    Prepend(_s.followings, _followingSet,
            Choose(change.newFollowings, notFollowed, static_cast<size_t>(change.newFollowings.count), random));
    Remove(_s.followings, _followingSet,
           Choose(change.lostFollowings, _s.followings, static_cast<size_t>(change.lostFollowings.count), random));

    // The feed lists the newest first: this run's likes, then its new followers, then what was there before.
    std::vector<Activity> fresh;
    for (int i = 0; i < change.likes && !_s.accounts.empty(); ++i) {
        const bool fromFollower = random.Chance(70) && !_s.followers.empty();
        const int64_t id = fromFollower ? _s.followers[random.Below(_s.followers.size())]
                                        : _s.accounts[random.Below(_s.accounts.size())].id;
        fresh.push_back(Activity{ACTIVITY_LIKE, id, now - 60 * i});
    }
    for (size_t i = 0; i < gained.size(); ++i) {
        fresh.push_back(Activity{ACTIVITY_FOLLOW, gained[i], now - 600 - static_cast<int64_t>(i) * 60});
    }
    _s.activity.insert(_s.activity.begin(), fresh.begin(), fresh.end());

    if (change.newStoryViewers > 0 && !_s.accounts.empty()) {
        for (Story& story : _s.stories) {
            std::unordered_set<int64_t> seen(story.viewers.begin(), story.viewers.end());
            std::vector<int64_t> added;
            for (int attempts = 0; static_cast<int>(added.size()) < change.newStoryViewers && attempts < 1000; ++attempts) {
                const int64_t id = _s.accounts[random.Below(_s.accounts.size())].id;
                if (!_vanished.contains(id) && seen.insert(id).second) added.push_back(id);
            }
            story.viewers.insert(story.viewers.begin(), added.begin(), added.end());
        }
    }
    for (int i = 0; i < change.newStories; ++i) {
        Story story;
        story.id = std::to_string(3'200'000'000'000'000'000 + (_s.me.id % 1'000'000) * 100 +
                                  static_cast<int64_t>(_s.stories.size()));
        story.takenAt = now - static_cast<int64_t>(change.newStories - i) * 60;
        std::unordered_set<int64_t> seen;
        for (int attempts = 0; static_cast<int>(story.viewers.size()) < change.newStoryViewers && attempts < 1000 &&
                               !_s.accounts.empty();
             ++attempts) {
            const int64_t id = _s.accounts[random.Below(_s.accounts.size())].id;
            if (!_vanished.contains(id) && seen.insert(id).second) story.viewers.push_back(id);
        }
        _s.stories.push_back(std::move(story));
    }
    ApplyEngagement(change);
    _followerListingDone = false;
    return _run;
}

// Counts follow what is listed, so a client that re-reads only the posts whose counts changed sees every change.
void ServiceState::ApplyEngagement(const RunChange& change) {
    auto post = [&](int index) -> Post* {
        return index >= 0 && static_cast<size_t>(index) < _s.posts.size() ? &_s.posts[static_cast<size_t>(index)]
                                                                           : nullptr;
    };
    for (const PostLike& like : change.postLikes) {
        Post* target = post(like.post);
        if (!target || std::find(target->likers.begin(), target->likers.end(), like.userId) != target->likers.end()) {
            continue;
        }
        target->likers.insert(target->likers.begin(), like.userId);
        ++target->likes;
    }
    for (const PostLike& like : change.unlikes) {
        Post* target = post(like.post);
        if (!target || target->likers.empty()) continue;
        auto found = like.userId == 0 ? target->likers.begin()
                                      : std::find(target->likers.begin(), target->likers.end(), like.userId);
        if (found == target->likers.end()) continue;
        target->likers.erase(found);
        --target->likes;
    }
    for (int index : change.deletedComments) {
        Post* target = post(index);
        if (!target || target->thread.empty()) continue;
        target->thread.erase(target->thread.begin());
        --target->comments;
    }
    std::vector<int> tags = change.removedTags;
    std::sort(tags.rbegin(), tags.rend());
    for (int index : tags) {
        if (index >= 0 && static_cast<size_t>(index) < _s.taggedPosts.size()) {
            _s.taggedPosts.erase(_s.taggedPosts.begin() + index);
        }
    }
}

bool ServiceState::Follow(int64_t id) {
    const Account* account = Find(id);
    // Nobody can follow themselves. An account already followed passes and returns true, with the
    // list unchanged.
    if (!account || id == _s.me.id || _vanished.contains(id)) return false;
    Prepend(_s.followings, _followingSet, {id});
    return true;
}

bool ServiceState::Unfollow(int64_t id) {
    if (!Find(id) || _vanished.contains(id)) return false;
    Remove(_s.followings, _followingSet, {id});
    return true;
}

namespace {

// Unguessable, so a test cannot pass by sending a made-up session or attempt.
std::string UnguessableToken(uint64_t counter) {
    static thread_local std::mt19937_64 engine{std::random_device{}()};
    const uint64_t a = engine();
    const uint64_t b = engine() ^ counter;
    char text[40];
    std::snprintf(text, sizeof text, "%016llx%016llx", static_cast<unsigned long long>(a),
                  static_cast<unsigned long long>(b));
    return text;
}

}  // namespace

std::string ServiceState::OpenSession() {
    std::string token = UnguessableToken(++_sessionCounter);
    const auto lifetime = _s.sessions.lifetimeSeconds > 0 ? std::chrono::seconds(_s.sessions.lifetimeSeconds)
                                                          : std::chrono::seconds(365LL * 24 * 3600);
    _sessions[token] = std::chrono::steady_clock::now() + lifetime;
    return token;
}

bool ServiceState::HasSession(const std::string& token) const {
    const auto found = _sessions.find(token);
    return found != _sessions.end() && std::chrono::steady_clock::now() < found->second;
}

std::string ServiceState::OpenTwoFactorAttempt() {
    std::string identifier = UnguessableToken(++_sessionCounter);
    _twoFactorAttempts[identifier] = std::chrono::steady_clock::now();
    return identifier;
}

ServiceState::Attempt ServiceState::TwoFactorAttempt(const std::string& identifier) const {
    const auto found = _twoFactorAttempts.find(identifier);
    if (found == _twoFactorAttempts.end()) return Attempt::Unknown;
    const int lifetime = _s.twoFactor ? _s.twoFactor->lifetimeSeconds : 0;
    if (found->second <= _twoFactorExpiredBefore ||
        std::chrono::steady_clock::now() - found->second >= std::chrono::seconds(lifetime)) {
        return Attempt::Expired;
    }
    return Attempt::Open;
}

const std::string& ServiceState::ChallengeNonce() {
    if (_challengeNonce.empty()) _challengeNonce = UnguessableToken(++_sessionCounter).substr(0, 10);
    return _challengeNonce;
}

bool ServiceState::StartsNewFollowerListing() {
    // Reading the flag also clears it, so one completed listing lets just one later first page
    // return true.
    const bool advance = _followerListingDone;
    _followerListingDone = false;
    return advance;
}

std::vector<const Account*> ServiceState::Search(std::string_view text, size_t limit) const {
    const std::string needle = ToLower(text);
    std::vector<std::pair<int, const Account*>> hits;
    // An empty needle is a prefix of every name and would otherwise match all accounts.
    if (needle.empty()) return {};
    for (const Account& account : _s.accounts) {
        if (_vanished.contains(account.id)) continue;
        const std::string name = ToLower(account.username);
        // Lower is better. For "ann", user name "ann" ranks 0, "annika" 1 and "joanna" 2; a match
        // in the full name alone stays at 3.
        int rank = 3;
        if (name == needle) {
            rank = 0;
        } else if (name.starts_with(needle)) {
            rank = 1;
        } else if (name.find(needle) != std::string::npos) {
            rank = 2;
        } else if (ToLower(account.fullName).find(needle) == std::string::npos) {
            continue;
        }
        hits.emplace_back(rank, &account);
    }
    // Stable, so accounts of equal rank keep the scenario's order. The pointers are good only
    // until accounts are appended, as AdvanceRun may do.
    std::stable_sort(hits.begin(), hits.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    std::vector<const Account*> result;
    for (size_t i = 0; i < hits.size() && i < limit; ++i) result.push_back(hits[i].second);
    return result;
}

const std::vector<Post>& ServiceState::PostsOf(int64_t id) const {
    static const std::vector<Post> NONE;
    if (id == _s.me.id) return _s.posts;
    const Account* account = Find(id);
    if (!account) return NONE;
    if (const auto known = _generatedPosts.find(id); known != _generatedPosts.end()) return known->second;
    std::vector<Post>& posts = _generatedPosts[id];
    posts.reserve(static_cast<size_t>(std::max(account->postCount, 0)));
    Random random(Mix(_s.seed, static_cast<uint64_t>(id) ^ 0xB0B0u));
    for (int i = 0; i < account->postCount; ++i) {
        Post post;
        post.id = std::to_string(3'300'000'000'000'000'000 + (id % 100'000'000) * 100 + i);
        post.shortcode = "Cx" + std::to_string(random.Next() % 100'000'000);
        post.caption = "Post " + std::to_string(i + 1) + " of " + account->username;
        post.likes = static_cast<int64_t>(random.Below(900));
        post.comments = static_cast<int64_t>(random.Below(60));
        post.isVideo = random.Chance(10);
        post.takenAt = _s.now - static_cast<int64_t>(i + 1) * 86'400 * 5;
        posts.push_back(std::move(post));
    }
    return posts;
}

}  // namespace sim
