/*
 * Finds what changed in the likes, comments, liked feed and tags of an account since the stored
 * history, and expresses it as one EngagementChange. PlanEngagement copies what the comparison
 * needs out of the history, so the FetchEngagement coroutine works from its plan and never touches
 * the history between awaits. KeepChangedAccounts looks at the history again to trim the fetched
 * accounts, so it belongs after the fetch and before the change is applied. Nothing here modifies
 * the history itself.
 */
#include "session/EngagementRun.h"

#include <algorithm>
#include <exception>

#include "absl/container/flat_hash_map.h"
#include "absl/container/flat_hash_set.h"

namespace orbilan {
namespace {

// LikesCount wins over LikedBy. With neither present the result is 0, not the -1 that marks a
// stored listing as never read.
int64_t LikeCountOf(const Media& media) {
    if (media.LikesCount) return media.LikesCount->Count;
    return media.LikedBy ? media.LikedBy->Count : 0;
}

std::string ThumbnailOf(const Media& media) {
    if (media.Thumbnails && !media.Thumbnails->empty() && media.Thumbnails->front().Src) {
        return *media.Thumbnails->front().Src;
    }
    return media.ThumbnailSrc.value_or(media.DisplayUrl.value_or(""));
}

// Accounts met while reading, each once (the first record of an id wins).
class AccountsSeen {
public:
    // Holds a reference, so the vector must outlive this object; in FetchEngagement both live in
    // the same coroutine frame.
    explicit AccountsSeen(std::vector<FollowerPtr>& out) : out_(out) {}
    int64_t Add(FollowerPtr account) {
        // Read before the move below empties the pointer. The id is returned for repeats too, so
        // callers can refer to the account either way.
        const int64_t id = account->Id;
        if (ids_.insert(id).second) out_.push_back(std::move(account));
        return id;
    }

private:
    std::vector<FollowerPtr>& out_;
    absl::flat_hash_set<int64_t> ids_;
};

FollowerPtr AccountOf(const FeedUser& user) {
    auto account = std::make_shared<Follower>();
    account->Id = user.Pk;
    account->Username = user.Username;
    account->FullName = user.FullName;
    account->ProfilePicUrl = user.ProfilePicUrl;
    account->IsPrivate = user.IsPrivate;
    return account;
}

// Leaves FullName and ProfilePicUrl unset, which is how KeepChangedAccounts recognises such a
// record. Tagged posts are read last, so an account already met as a liker keeps that earlier
// record.
FollowerPtr AccountOf(const Owner& owner) {
    auto account = std::make_shared<Follower>();
    account->Id = owner.Id;
    account->Username = owner.Username;
    return account;
}

}  // namespace

EngagementPlan PlanEngagement(const EngagementHistory& history, const std::vector<Media>& medias, int64_t userId,
                              int64_t at, const EngagementSettings& settings) {
    EngagementPlan plan;
    plan.userId = userId;
    plan.at = at;
    std::vector<const Media*> newest;
    for (const Media& media : medias) {
        // The shortcode is the key for the history lookup and for both per-post reads, so a post
        // without one cannot be followed.
        if (media.Shortcode && !media.Shortcode->empty()) newest.push_back(&media);
    }
    // Stable, so posts with equal timestamps keep their listing order and the cut below falls in a
    // predictable place.
    std::stable_sort(newest.begin(), newest.end(),
                     [](const Media* a, const Media* b) { return a->TakenAtTimestamp > b->TakenAtTimestamp; });
    if (newest.size() > static_cast<size_t>(std::max(settings.maxPosts, 0))) newest.resize(settings.maxPosts);

    absl::flat_hash_set<std::string> inWindow;
    for (const Media* media : newest) {
        EngagementPlan::PostRead read;
        read.shortcode = *media->Shortcode;
        read.id = media->Id.value_or("");
        read.thumbnail = ThumbnailOf(*media);
        read.takenAt = media->TakenAtTimestamp;
        read.likeCount = LikeCountOf(*media);
        read.commentCount = media->CommentsCount ? media->CommentsCount->Count : 0;
        inWindow.insert(read.shortcode);
        const EngagementPost* stored = history.FindPost(read.shortcode);
        read.stored = stored != nullptr;
        // A listing is read only when its count moved: stored 10 and now 12 reads it, 12 and 12
        // does not. A stored -1 differs from any real count, so a listing that failed earlier is
        // tried again.
        read.readLikers = !stored || stored->likeCount != read.likeCount;
        read.readComments = !stored || stored->commentCount != read.commentCount;
        if (stored && read.readLikers) {
            // Dense indexes mean something only inside the history, while the client reports
            // account ids, so the plan carries ids.
            for (uint32_t liker : stored->likers) read.storedLikers.push_back(history.accounts[liker]->Id);
        }
        if (stored && read.readComments) {
            for (const auto& comment : stored->comments) {
                read.storedComments.push_back({comment.id, history.accounts[comment.account]->Id});
            }
        }
        plan.posts.push_back(std::move(read));
    }
    // With maxPosts 2 and stored posts B and A, a newer C makes the window C and B, and A is
    // dropped even though it may still exist.
    for (const EngagementPost& post : history.posts) {
        if (!inWindow.contains(post.shortcode)) plan.dropped.push_back(post.shortcode);
    }
    for (const auto& post : history.liked) plan.storedLiked.push_back(post.id);
    for (const auto& tag : history.tags) plan.storedTags.push_back(tag.id);
    return plan;
}

// The plan, settings and token are taken by value so the coroutine owns them across suspensions.
// The client is a reference and must outlive the task.
host::Task<EngagementFetch> FetchEngagement(Instagram& client, EngagementPlan plan, EngagementSettings settings,
                                            host::CancellationToken gone) {
    EngagementFetch fetch;
    EngagementChange& change = fetch.change;
    change.at = plan.at;
    AccountsSeen seen(change.accounts);

    for (EngagementPlan::PostRead& read : plan.posts) {
        EngagementChange::Post post;
        post.shortcode = read.shortcode;
        post.id = read.id;
        post.thumbnail = read.thumbnail;
        post.takenAt = read.takenAt;
        // Counts a post once even when both listings are wanted, and also when the reads then
        // fail.
        if (read.readLikers || read.readComments) ++fetch.postsRead;
        if (read.readLikers) {
            gone.ThrowIfCancelled();
            try {
                FollowerList likers = co_await client.GetPostLikers(read.shortcode);
                const absl::flat_hash_set<int64_t> before(read.storedLikers.begin(), read.storedLikers.end());
                absl::flat_hash_set<int64_t> now;
                for (FollowerPtr& liker : likers) {
                    const int64_t id = seen.Add(std::move(liker));
                    // With 1, 2, 3 stored and 2, 3, 4, 4 listed, 4 is added once and 1 ends up
                    // gone; inserting into the set filters the repeat.
                    if (now.insert(id).second && !before.contains(id)) post.likersAdded.push_back(id);
                }
                for (int64_t id : read.storedLikers) {
                    if (!now.contains(id)) post.likersGone.push_back(id);
                }
                // Set only after the whole comparison, so a failed read leaves it empty. It takes
                // the post's own count rather than the listing's size: if 480 likers come back for
                // a count of 500, storing 500 keeps the next run from reading again until the
                // count moves.
                post.likeCount = read.likeCount;
            } catch (const host::OperationCancelled&) {
                throw;
            } catch (const std::exception&) {
                // Only this listing is given up; the remaining reads still run.
                fetch.partial = true;
            }
        }
        if (read.readComments) {
            gone.ThrowIfCancelled();
            try {
                std::vector<PostComment> comments = co_await client.GetPostComments(read.shortcode);
                absl::flat_hash_set<std::string> before;
                for (const auto& comment : read.storedComments) before.insert(comment.id);
                absl::flat_hash_set<std::string> now;
                for (PostComment& comment : comments) {
                    const int64_t owner = seen.Add(std::make_shared<Follower>(std::move(*comment.Owner)));
                    // Comments are matched by their own id, not by owner, since one account can
                    // leave several on a post.
                    if (now.insert(*comment.Id).second && !before.contains(*comment.Id)) {
                        post.commentsAdded.push_back({*comment.Id, owner});
                    }
                }
                for (const auto& comment : read.storedComments) {
                    if (!now.contains(comment.id)) post.commentsGone.push_back(comment.id);
                }
                post.commentCount = read.commentCount;
            } catch (const host::OperationCancelled&) {
                throw;
            } catch (const std::exception&) {
                fetch.partial = true;
            }
        }
        // A stored post that asked for nothing keeps what it has; a new one is stored even when its reads
        // failed, with no counts, so the next run reads it again.
        if (!read.stored || post.likeCount || post.commentCount) change.posts.push_back(std::move(post));
    }
    for (std::string& shortcode : plan.dropped) {
        EngagementChange::Post& post = change.posts.emplace_back();
        post.shortcode = std::move(shortcode);
        post.dropped = true;
    }

    gone.ThrowIfCancelled();
    try {
        std::vector<LikedPost> liked = co_await client.GetLikedPosts(settings.maxLikedPosts);
        std::vector<EngagementChange::Foreign> feed;
        std::vector<std::string> ids;
        for (const LikedPost& post : liked) {
            if (!post.User || post.User->Pk == 0) continue;
            const int64_t owner = seen.Add(AccountOf(*post.User));
            std::string thumbnail;
            if (post.ImageVersions2 && post.ImageVersions2->Candidates && !post.ImageVersions2->Candidates->empty()) {
                thumbnail = post.ImageVersions2->Candidates->front().Url.value_or("");
            }
            ids.push_back(std::to_string(post.Pk));
            feed.push_back({ids.back(), post.Code.value_or(""), std::move(thumbnail), owner, post.TakenAt, 0});
        }
        // The comparison includes order, so stored 7, 5 against 5, 7 replaces the feed. A feed
        // that became empty is set as an empty vector, which clears the stored one, whereas
        // leaving it unset keeps it.
        if (ids != plan.storedLiked) change.liked = std::move(feed);
    } catch (const host::OperationCancelled&) {
        throw;
    } catch (const std::exception&) {
        fetch.partial = true;
    }

    gone.ThrowIfCancelled();
    try {
        std::vector<Media> tagged = co_await client.GetTaggedPosts(plan.userId, settings.maxTaggedPosts);
        const absl::flat_hash_set<std::string> before(plan.storedTags.begin(), plan.storedTags.end());
        absl::flat_hash_set<std::string> now;
        for (const Media& media : tagged) {
            if (!media.Id || !media.Owner || media.Owner->Id == 0) continue;
            const int64_t owner = seen.Add(AccountOf(*media.Owner));
            if (now.insert(*media.Id).second && !before.contains(*media.Id)) {
                change.tagsAdded.push_back({*media.Id, media.Shortcode.value_or(""), ThumbnailOf(media), owner,
                                            media.TakenAtTimestamp, plan.at});
            }
        }
        // A listing cut at its limit may have left out tags that are still there.
        if (tagged.size() < static_cast<size_t>(settings.maxTaggedPosts)) {
            // With a limit of 50, a listing of 49 is complete and a stored tag absent from it is
            // gone; at 50 nothing is reported gone.
            for (const std::string& id : plan.storedTags) {
                if (!now.contains(id)) change.tagsGone.push_back(id);
            }
        }
    } catch (const host::OperationCancelled&) {
        throw;
    } catch (const std::exception&) {
        fetch.partial = true;
    }
    co_return fetch;
}

void KeepChangedAccounts(const EngagementHistory& history, EngagementChange& change) {
    std::erase_if(change.accounts, [&](const FollowerPtr& account) {
        const auto index = history.IndexOf(account->Id);
        // An account the history lacks must stay, because posts, comments and tags in the change
        // refer to it by id.
        if (!index) return false;
        const Follower& held = *history.accounts[*index];
        // Owners of tagged posts come with a user name only; that never replaces a fuller record.
        const bool lean = !account->FullName && !account->ProfilePicUrl;
        // If the history holds "ann" in full, a lean "ann" is removed as nothing new, while a lean
        // "anna" for the same id stays to carry the new name.
        if (lean) return held.Username == account->Username;
        return held == *account;
    });
}

}  // namespace orbilan
