/*
 * Derives the lists of the engagement screens from an EngagementHistory without changing it.
 * CountEngagement first turns the posts into like and comment totals per account index, which the
 * ranking and the ghost list share. The other lists come from the liked feed and from the
 * append-only logs of gone engagement and removed tags. AnalyseEngagement runs all of them and
 * counts the new rows. The code relies on the history's own order: posts newest first, byName
 * sorted, and log entries in the order they were added.
 */
#include "session/EngagementAnalysis.h"

#include <algorithm>

#include "absl/container/flat_hash_set.h"

namespace orbilan {
namespace {

// Stable counting sort of `order` by key(index), highest key first.
template <class Key>
void SortDescending(std::vector<uint32_t>& order, Key key, uint32_t maxKey) {
    // Bucket k holds the entries whose key is maxKey - k, and counts are stored one place further
    // on so that the running sum gives each bucket's start. Keys 2, 0, 2 with maxKey 2 give the
    // sums 0, 2, 2, 3: the two 2s land at positions 0 and 1, the 0 at position 2. A key above
    // maxKey would index outside the array.
    std::vector<uint32_t> starts(static_cast<size_t>(maxKey) + 2, 0);
    for (uint32_t i : order) ++starts[maxKey - key(i) + 1];
    for (size_t k = 1; k < starts.size(); ++k) starts[k] += starts[k - 1];
    std::vector<uint32_t> sorted(order.size());
    // Taking a slot moves its bucket's start on by one, so entries with equal keys keep their
    // order. RankLikers depends on that.
    for (uint32_t i : order) sorted[starts[maxKey - key(i)]++] = i;
    order = std::move(sorted);
}

}  // namespace

EngagementCounts CountEngagement(const EngagementHistory& history) {
    EngagementCounts counts;
    // Each account gets a slot even when there are no posts, so callers can use any account index
    // without a range check.
    counts.likes.assign(history.accounts.size(), 0);
    counts.comments.assign(history.accounts.size(), 0);
    for (const EngagementPost& post : history.posts) {
        // A post holds a liker once, so this counts posts liked. Comments are counted singly:
        // three by one account on one post make 3.
        for (uint32_t liker : post.likers) ++counts.likes[liker];
        for (const auto& comment : post.comments) ++counts.comments[comment.account];
    }
    return counts;
}

std::vector<LikerRank> RankLikers(const EngagementHistory& history) {
    return RankLikers(history, CountEngagement(history));
}

std::vector<LikerRank> RankLikers(const EngagementHistory& history, const EngagementCounts& counts) {
    const std::vector<uint32_t>& likes = counts.likes;
    const std::vector<uint32_t>& comments = counts.comments;
    std::vector<uint32_t> order;
    order.reserve(history.byName.size());
    uint32_t maxLikes = 0;
    uint32_t maxComments = 0;
    for (uint32_t account : history.byName) {
        // The history also holds accounts that are merely owners of liked or tagged posts; they do
        // not belong in the ranking.
        if (likes[account] == 0 && comments[account] == 0) continue;
        order.push_back(account);
        maxLikes = std::max(maxLikes, likes[account]);
        maxComments = std::max(maxComments, comments[account]);
    }
    // Least significant key first: names (the order above), comments, then likes.
    if (maxComments > 0) SortDescending(order, [&](uint32_t i) { return comments[i]; }, maxComments);
    // Being stable, this sort leaves the comment order within equal likes. With A at 2 likes and 1
    // comment, B at 2 and 5, C at 3 and 0, the first sort gives B, A, C and this one C, B, A. A
    // maximum of 0 means all keys are equal, so the sort is skipped.
    if (maxLikes > 0) SortDescending(order, [&](uint32_t i) { return likes[i]; }, maxLikes);
    std::vector<LikerRank> ranking;
    ranking.reserve(order.size());
    for (uint32_t account : order) {
        ranking.push_back({history.accounts[account], static_cast<int32_t>(likes[account]),
                           static_cast<int32_t>(comments[account])});
    }
    return ranking;
}

std::vector<GhostFollower> GhostFollowers(const EngagementHistory& history, const FollowerList& followers,
                                          const FollowSince& since) {
    return GhostFollowers(history, CountEngagement(history), followers, since);
}

std::vector<GhostFollower> GhostFollowers(const EngagementHistory& history, const EngagementCounts& counts,
                                          const FollowerList& followers, const FollowSince& since) {
    // Posts are newest first: the posts a follower could have seen are a prefix.
    std::vector<int64_t> takenAt;
    takenAt.reserve(history.posts.size());
    for (const EngagementPost& post : history.posts) takenAt.push_back(post.takenAt);
    const auto all = static_cast<int32_t>(takenAt.size());

    std::vector<GhostFollower> ghosts;
    ghosts.reserve(followers.size());
    const bool sinceKnown = !since.empty();
    for (const FollowerPtr& follower : followers) {
        if (!follower) continue;
        // A follower missing from the index has neither liked nor commented, so it is a ghost just
        // like one with zero counts.
        if (auto index = history.accountIndex.find(follower->Id);
            index != history.accountIndex.end() &&
            (counts.likes[index->second] != 0 || counts.comments[index->second] != 0)) {
            continue;
        }
        // Stays at all posts when the follower's start is unknown.
        int32_t seen = all;
        if (auto from = sinceKnown ? since.find(follower->Id) : since.end(); from != since.end()) {
            // A binary search, valid because the times descend. With posts taken at 500, 400 and
            // 300 and a follow at 400, the prefix is 500 and 400, so 2 posts count; one taken at
            // the very second of the follow is included.
            const auto end = std::partition_point(takenAt.begin(), takenAt.end(),
                                                  [&](int64_t at) { return at >= from->second; });
            seen = static_cast<int32_t>(end - takenAt.begin());
        }
        ghosts.push_back({follower, seen});
    }
    return ghosts;
}

std::vector<LikedOwner> LikedButNotFollowed(const EngagementHistory& history, const FollowerList& followings) {
    absl::flat_hash_set<int64_t> followed;
    followed.reserve(followings.size());
    for (const FollowerPtr& account : followings) {
        if (account) followed.insert(account->Id);
    }
    absl::flat_hash_map<uint32_t, size_t> slot;
    std::vector<LikedOwner> owners;
    for (const ForeignPostEntry& post : history.liked) {
        const FollowerPtr& owner = history.accounts[post.owner];
        if (followed.contains(owner->Id)) continue;
        // The slot holds a position in owners, not a pointer, because owners may move as it grows.
        // The first post met for an owner creates the row and supplies its thumbnail; later ones
        // only raise the count.
        auto [at, added] = slot.try_emplace(post.owner, owners.size());
        if (added) owners.push_back({owner, 0, post.thumbnail});
        ++owners[at->second].posts;
    }
    std::stable_sort(owners.begin(), owners.end(), [](const LikedOwner& a, const LikedOwner& b) {
        if (a.posts != b.posts) return a.posts > b.posts;
        // An owner without a user name sorts as empty text, ahead of named owners with as many
        // posts.
        return a.account->Username.value_or("") < b.account->Username.value_or("");
    });
    return owners;
}

std::vector<DeletedEngagement> DeletedLikesAndComments(const EngagementHistory& history) {
    std::vector<DeletedEngagement> rows;
    rows.reserve(history.gone.size());
    // Walking backwards puts the last added entry first, and the stable sort below keeps it that
    // way among equal times.
    for (size_t i = history.gone.size(); i-- > 0;) {
        const GoneEngagement& g = history.gone[i];
        // New is decided by position in the log, so it must be set before sorting. With 5 entries
        // and deletedSeen at 3, those at positions 3 and 4 are new.
        rows.push_back({history.accounts[g.account], g.kind, g.shortcode, g.thumbnail, g.at,
                        static_cast<int64_t>(i) >= history.deletedSeen});
    }
    std::stable_sort(rows.begin(), rows.end(),
                     [](const DeletedEngagement& a, const DeletedEngagement& b) { return a.at > b.at; });
    return rows;
}

std::vector<RemovedTag> RemovedTags(const EngagementHistory& history) {
    std::vector<RemovedTag> rows;
    rows.reserve(history.removedTags.size());
    // The same backward walk and position test as for deleted likes and comments, here against
    // tagsSeen.
    for (size_t i = history.removedTags.size(); i-- > 0;) {
        const ForeignPostEntry& tag = history.removedTags[i];
        rows.push_back({history.accounts[tag.owner], tag.shortcode, tag.thumbnail, tag.since,
                        static_cast<int64_t>(i) >= history.tagsSeen});
    }
    std::stable_sort(rows.begin(), rows.end(),
                     [](const RemovedTag& a, const RemovedTag& b) { return a.missingSince > b.missingSince; });
    return rows;
}

EngagementResults AnalyseEngagement(const EngagementHistory& history, const FollowerList& followers,
                                    const FollowerList& followings, const FollowSince& since) {
    // The fields partial and run keep their defaults here; this function has nothing to set them
    // from.
    EngagementResults results;
    const EngagementCounts counts = CountEngagement(history);
    results.topLikers = RankLikers(history, counts);
    results.ghosts = GhostFollowers(history, counts, followers, since);
    results.deleted = DeletedLikesAndComments(history);
    results.likedNotFollowed = LikedButNotFollowed(history, followings);
    results.removedTags = RemovedTags(history);
    for (const auto& row : results.deleted) results.newDeleted += row.isNew ? 1 : 0;
    for (const auto& row : results.removedTags) results.newRemovedTags += row.isNew ? 1 : 0;
    return results;
}

}  // namespace orbilan
