/*
 * Keeps one account's engagement history in memory and stores it as a journal of changes. An
 * EngagementChange is the unit of both: Commit encodes it, writes it and applies it, and Load
 * rebuilds the history by decoding and applying the stored changes in order. Changes name accounts
 * by id, while the history refers to them by index into accounts, so Apply and AsFresh translate
 * between the two. Check runs before a change touches anything. When the journal cannot be
 * appended to, AsFresh turns the whole history into a single change for a new file.
 */
#include "session/EngagementHistory.h"

#include <algorithm>
#include <utility>

#include "absl/container/flat_hash_set.h"
#include "session/JournalAccounts.h"
#include "session/records/ByteCodec.h"
#include "session/records/JournalCodec.h"

namespace orbilan {
namespace {


// These values are the bytes written to the file, so changing one makes stored histories
// unreadable or misread. Operations carry no length, which means a reader has to know each one to
// find the next.
enum Op : uint8_t {
    ACCOUNT = journal::ACCOUNT,  // account record, added or replacing the one of its id
    AT = 10,                     // moment of the change, Unix seconds
    POST = 11,                   // shortcode, id, thumbnail, taken at, flags, [like count], [comment count], dropped
    LIKERS = 12,                 // count, account ids added, count, account ids gone (of the last POST)
    COMMENTS = 13,               // count, (comment id, owner id) added, count, comment ids gone (of the last POST)
    LIKED = 14,                  // count, foreign posts: the liked feed from now on
    TAGS = 15,                   // count, foreign posts added; count, post ids gone
    REMOVED_TAGS = 16,           // count, foreign posts (fresh copies)
    GONE = 17,                   // count, (kind, account id, shortcode, thumbnail, at) (fresh copies)
    SEEN = 18,                   // which (0 deleted likes and comments, 1 removed tags), entries seen
};

// The bits are combined in one byte: a dropped post with a like count but no comment count is
// written as 1 + 4 = 5.
enum PostFlags : uint8_t { HAS_LIKE_COUNT = 1, HAS_COMMENT_COUNT = 2, DROPPED = 4 };

void WriteForeign(ByteWriter& out, const EngagementChange::Foreign& post) {
    out.String(post.id);
    out.String(post.shortcode);
    out.String(post.thumbnail);
    // The owner goes out as an account id, because an index has meaning only inside one loaded
    // history. ReadForeign must read the fields in exactly this order.
    out.Fixed<int64_t>(post.owner);
    out.Fixed<int64_t>(post.takenAt);
    out.Fixed<int64_t>(post.since);
}

EngagementChange::Foreign ReadForeign(ByteReader& in) {
    EngagementChange::Foreign post;
    post.id = in.String();
    post.shortcode = in.String();
    post.thumbnail = in.String();
    post.owner = in.Fixed<int64_t>();
    post.takenAt = in.Fixed<int64_t>();
    post.since = in.Fixed<int64_t>();
    return post;
}

void WriteForeignList(ByteWriter& out, const std::vector<EngagementChange::Foreign>& posts) {
    out.Varint(posts.size());
    for (const auto& post : posts) WriteForeign(out, post);
}

std::vector<EngagementChange::Foreign> ReadForeignList(ByteReader& in) {
    std::vector<EngagementChange::Foreign> posts(in.Count());
    for (auto& post : posts) post = ReadForeign(in);
    return posts;
}

void WriteIds(ByteWriter& out, const std::vector<int64_t>& ids) {
    out.Varint(ids.size());
    // The cast to unsigned is undone by ReadIds, so a negative id also survives the round trip,
    // only in a longer form.
    for (int64_t id : ids) out.Varint(static_cast<uint64_t>(id));
}

std::vector<int64_t> ReadIds(ByteReader& in) {
    std::vector<int64_t> ids(in.Count());
    for (int64_t& id : ids) id = static_cast<int64_t>(in.Varint());
    return ids;
}

bool ByName(const Follower& a, const Follower& b) {
    const std::string& x = a.Username ? *a.Username : std::string();
    const std::string& y = b.Username ? *b.Username : std::string();
    if (x != y) return x < y;
    // The id settles equal names, so two different accounts have a definite order and byName comes
    // out the same after a merge or a full sort.
    return a.Id < b.Id;
}

}  // namespace

// The moment `at` is not looked at: a time without content is nothing to store. A `liked` that is
// present but holds no posts does count, since it empties the feed.
bool EngagementChange::Empty() const {
    return accounts.empty() && posts.empty() && !liked && tagsAdded.empty() && tagsGone.empty() &&
           removedTags.empty() && gone.empty() && !deletedSeen && !tagsSeen;
}

// The pointer leads into posts and may be invalid after the next Apply, which can add, erase and
// sort them. Null when the shortcode is not stored.
const EngagementPost* EngagementHistory::FindPost(const std::string& shortcode) const {
    auto found = postIndex_.find(shortcode);
    return found == postIndex_.end() ? nullptr : &posts[found->second];
}

std::optional<uint32_t> EngagementHistory::IndexOf(int64_t accountId) const {
    auto found = accountIndex.find(accountId);
    if (found == accountIndex.end()) return std::nullopt;
    return found->second;
}

// Accounts are only appended or replaced in place, so an index once given keeps meaning the same
// account, and likers, comments and logs can store it. New indexes are collected in `added` and a
// changed user name is reported through `renamed`, because byName is brought up to date later by
// Apply.
uint32_t EngagementHistory::Upsert(const FollowerPtr& account, std::vector<uint32_t>& added, bool& renamed) {
    auto [slot, isNew] = accountIndex.try_emplace(account->Id, static_cast<uint32_t>(accounts.size()));
    if (isNew) {
        accounts.push_back(account);
        added.push_back(slot->second);
    } else {
        FollowerPtr& held = accounts[slot->second];
        if (held->Username != account->Username) renamed = true;
        held = account;
    }
    return slot->second;
}

// Accounts are named by id in a change; an id that neither the history nor the change holds is damage. Checked
// before anything changes, so a damaged segment leaves the history as it was.
void EngagementHistory::Check(const EngagementChange& change) const {
    absl::flat_hash_set<int64_t> incoming;
    for (const FollowerPtr& account : change.accounts) {
        if (!account) throw ListFormatError("empty account");
        // Accounts carried by the change count as known, since Apply stores them before it
        // resolves any id.
        incoming.insert(account->Id);
    }
    auto known = [&](int64_t id) {
        if (!accountIndex.contains(id) && !incoming.contains(id)) throw ListFormatError("unknown account");
    };
    for (const auto& post : change.posts) {
        for (int64_t id : post.likersAdded) known(id);
        for (int64_t id : post.likersGone) known(id);
        for (const auto& comment : post.commentsAdded) known(comment.owner);
    }
    if (change.liked) {
        for (const auto& post : *change.liked) known(post.owner);
    }
    for (const auto& post : change.tagsAdded) known(post.owner);
    for (const auto& post : change.removedTags) known(post.owner);
    for (const auto& g : change.gone) known(g.account);
}

void EngagementHistory::Apply(const EngagementChange& change) {
    // Throws on an unknown or null account while the history is still untouched. The steps below
    // rely on it.
    Check(change);
    std::vector<uint32_t> added;
    bool renamed = false;
    for (const FollowerPtr& account : change.accounts) Upsert(account, added, renamed);
    // Dereferences the lookup without testing it, which is valid only for ids that Check has
    // accepted and after the accounts above were stored.
    auto index = [this](int64_t id) { return accountIndex.find(id)->second; };

    bool reorder = false;
    for (const EngagementChange::Post& update : change.posts) {
        auto found = postIndex_.find(update.shortcode);
        if (update.dropped) {
            // Dropping a post that is not stored is no error; there is just nothing to do.
            if (found == postIndex_.end()) continue;
            posts.erase(posts.begin() + found->second);
            reorder = true;
            // Erasing shifts the later posts, and the next updates look positions up again, so the
            // index is rebuilt at once. With posts at positions 0, 1 and 2, dropping the first
            // moves the others to 0 and 1.
            postIndex_.clear();
            for (uint32_t i = 0; i < posts.size(); ++i) postIndex_[posts[i].shortcode] = i;
            continue;
        }
        if (found == postIndex_.end()) {
            // A new post goes to the end for now; the sort after the loop puts it in its place.
            found = postIndex_.emplace(update.shortcode, static_cast<uint32_t>(posts.size())).first;
            posts.emplace_back().shortcode = update.shortcode;
            reorder = true;
        }
        EngagementPost& post = posts[found->second];
        post.id = update.id;
        post.thumbnail = update.thumbnail;
        if (post.takenAt != update.takenAt) reorder = true;
        post.takenAt = update.takenAt;
        // A count left out of the update keeps the stored one, so a change need not repeat what it
        // did not learn.
        if (update.likeCount) post.likeCount = *update.likeCount;
        if (update.commentCount) post.commentCount = *update.commentCount;

        if (!update.likersGone.empty()) {
            absl::flat_hash_set<uint32_t> goneSet;
            for (int64_t id : update.likersGone) {
                const uint32_t account = index(id);
                // An id listed twice is logged once.
                if (!goneSet.insert(account).second) continue;
                // The log entry copies the shortcode and thumbnail, so it still describes the post
                // after the post itself is dropped.
                gone.push_back({GoneEngagement::Kind::Like, account, post.shortcode, post.thumbnail, change.at});
            }
            std::erase_if(post.likers, [&](uint32_t a) { return goneSet.contains(a); });
        }
        // Added likers come after the gone ones, so an account in both lists ends up as a liker.
        // Sorting and removing duplicates keeps one entry per account: likers 3, 7 with 7 and 5
        // added become 3, 5, 7.
        if (!update.likersAdded.empty()) {
            for (int64_t id : update.likersAdded) post.likers.push_back(index(id));
            std::sort(post.likers.begin(), post.likers.end());
            post.likers.erase(std::unique(post.likers.begin(), post.likers.end()), post.likers.end());
        }
        if (!update.commentsGone.empty()) {
            const absl::flat_hash_set<std::string> goneIds(update.commentsGone.begin(), update.commentsGone.end());
            // The predicate also writes the log. That works because erase_if tests each comment
            // exactly once, so a removed comment leaves one entry.
            std::erase_if(post.comments, [&](const EngagementPost::Comment& comment) {
                if (!goneIds.contains(comment.id)) return false;
                gone.push_back({GoneEngagement::Kind::Comment, comment.account, post.shortcode, post.thumbnail,
                                change.at});
                return true;
            });
        }
        for (const auto& comment : update.commentsAdded) post.comments.push_back({comment.id, index(comment.owner)});
    }
    if (reorder) {
        // Sorting waits until all updates are done, because the loop finds posts through positions
        // that a sort would change. GhostFollowers needs the newest-first order for its binary
        // search. The index is then rebuilt to match.
        std::stable_sort(posts.begin(), posts.end(),
                         [](const EngagementPost& a, const EngagementPost& b) { return a.takenAt > b.takenAt; });
        postIndex_.clear();
        for (uint32_t i = 0; i < posts.size(); ++i) postIndex_[posts[i].shortcode] = i;
    }

    auto entry = [&](const EngagementChange::Foreign& post) {
        return ForeignPostEntry{post.id, post.shortcode, post.thumbnail, index(post.owner), post.takenAt, post.since};
    };
    // A present list replaces the whole feed, even when it is empty; an absent one leaves the feed
    // alone.
    if (change.liked) {
        liked.clear();
        for (const auto& post : *change.liked) liked.push_back(entry(post));
    }
    for (const auto& post : change.removedTags) removedTags.push_back(entry(post));
    if (!change.tagsGone.empty()) {
        const absl::flat_hash_set<std::string> goneIds(change.tagsGone.begin(), change.tagsGone.end());
        std::erase_if(tags, [&](ForeignPostEntry& tag) {
            if (!goneIds.contains(tag.id)) return false;
            // For a removed tag, `since` takes the moment of this change, which RemovedTags shows
            // as the start of its absence. An id that is not among the tags has no effect.
            tag.since = change.at;
            removedTags.push_back(tag);
            return true;
        });
    }
    // Added after the gone tags were taken out, so a tag named in both lists is logged as removed
    // and is then present again.
    for (const auto& post : change.tagsAdded) tags.push_back(entry(post));
    // Log entries go to the end and none are taken out, which deletedSeen depends on: it counts
    // entries from the start of this list.
    for (const auto& g : change.gone) gone.push_back({g.kind, index(g.account), g.shortcode, g.thumbnail, g.at});
    if (change.deletedSeen) deletedSeen = *change.deletedSeen;
    if (change.tagsSeen) tagsSeen = *change.tagsSeen;

    // The name order grows by a merge; a rename sorts it again.
    auto less = [this](uint32_t a, uint32_t b) { return ByName(*accounts[a], *accounts[b]); };
    // A new name may move an account anywhere, so the old order cannot be merged with. Rebuilding
    // from 0 to size - 1 also takes in the accounts added by this change.
    if (renamed) {
        byName.resize(accounts.size());
        for (uint32_t i = 0; i < byName.size(); ++i) byName[i] = i;
        std::sort(byName.begin(), byName.end(), less);
    } else if (!added.empty()) {
        // Only the new indexes are sorted; the existing run is already in order, so one merge
        // joins them. If byName stands for Anna, Carl and the change adds Dora and Bert, the
        // second run becomes Bert, Dora and the merge gives Anna, Bert, Carl, Dora.
        std::sort(added.begin(), added.end(), less);
        const size_t middle = byName.size();
        byName.insert(byName.end(), added.begin(), added.end());
        std::inplace_merge(byName.begin(), byName.begin() + static_cast<std::ptrdiff_t>(middle), byName.end(), less);
    }
}

// Builds the one change that recreates this history when applied to an empty one. Its `at` stays
// unset, which does no harm: Apply uses it just for likers, comments and tags that go, and this
// change has none.
EngagementChange EngagementHistory::AsFresh() const {
    EngagementChange fresh;
    // Copied in index order, so the accounts get the same indexes again when the change is
    // applied.
    fresh.accounts = accounts;
    auto id = [this](uint32_t account) { return accounts[account]->Id; };
    for (const EngagementPost& post : posts) {
        EngagementChange::Post& out = fresh.posts.emplace_back();
        out.shortcode = post.shortcode;
        out.id = post.id;
        out.thumbnail = post.thumbnail;
        out.takenAt = post.takenAt;
        // A negative count marks one that was not learned; it is left out, so the reloaded post
        // has it unknown too.
        if (post.likeCount >= 0) out.likeCount = post.likeCount;
        if (post.commentCount >= 0) out.commentCount = post.commentCount;
        for (uint32_t liker : post.likers) out.likersAdded.push_back(id(liker));
        for (const auto& comment : post.comments) out.commentsAdded.push_back({comment.id, id(comment.account)});
    }
    auto foreign = [&](const ForeignPostEntry& post) {
        return EngagementChange::Foreign{post.id, post.shortcode, post.thumbnail, id(post.owner), post.takenAt,
                                         post.since};
    };
    fresh.liked.emplace();
    for (const auto& post : liked) fresh.liked->push_back(foreign(post));
    for (const auto& post : tags) fresh.tagsAdded.push_back(foreign(post));
    for (const auto& post : removedTags) fresh.removedTags.push_back(foreign(post));
    // The order of the log is kept because deletedSeen, copied below, is a position in it.
    for (const auto& g : gone) fresh.gone.push_back({g.kind, id(g.account), g.shortcode, g.thumbnail, g.at});
    fresh.deletedSeen = deletedSeen;
    fresh.tagsSeen = tagsSeen;
    return fresh;
}

std::vector<uint8_t> EncodeEngagementChange(const EngagementChange& change) {
    std::vector<uint8_t> payload;
    ByteWriter out(payload);
    out.Byte(AT);
    out.Fixed<int64_t>(change.at);
    // Null accounts are dereferenced here, so the change must have passed Check, as it has in
    // Commit.
    for (const FollowerPtr& account : change.accounts) {
        out.Byte(ACCOUNT);
        WriteAccountRecord(out, *account);
    }
    for (const EngagementChange::Post& post : change.posts) {
        out.Byte(POST);
        out.String(post.shortcode);
        out.String(post.id);
        out.String(post.thumbnail);
        out.Fixed<int64_t>(post.takenAt);
        // The flags go before the counts because the reader needs them to know which counts
        // follow.
        out.Byte(static_cast<uint8_t>((post.likeCount ? HAS_LIKE_COUNT : 0) |
                                      (post.commentCount ? HAS_COMMENT_COUNT : 0) | (post.dropped ? DROPPED : 0)));
        if (post.likeCount) out.Fixed<int64_t>(*post.likeCount);
        if (post.commentCount) out.Fixed<int64_t>(*post.commentCount);
        // Likers and comments carry no post of their own: they belong to the POST just written and
        // have to follow it directly. Both are left out when empty, and the reader then keeps its
        // empty lists.
        if (!post.likersAdded.empty() || !post.likersGone.empty()) {
            out.Byte(LIKERS);
            WriteIds(out, post.likersAdded);
            WriteIds(out, post.likersGone);
        }
        if (!post.commentsAdded.empty() || !post.commentsGone.empty()) {
            out.Byte(COMMENTS);
            out.Varint(post.commentsAdded.size());
            for (const auto& comment : post.commentsAdded) {
                out.String(comment.id);
                out.Varint(static_cast<uint64_t>(comment.owner));
            }
            out.Varint(post.commentsGone.size());
            for (const std::string& id : post.commentsGone) out.String(id);
        }
    }
    // Written even for an empty list, so that a feed which is now empty is told apart from one
    // that did not change.
    if (change.liked) {
        out.Byte(LIKED);
        WriteForeignList(out, *change.liked);
    }
    if (!change.tagsAdded.empty() || !change.tagsGone.empty()) {
        out.Byte(TAGS);
        WriteForeignList(out, change.tagsAdded);
        out.Varint(change.tagsGone.size());
        for (const std::string& id : change.tagsGone) out.String(id);
    }
    if (!change.removedTags.empty()) {
        out.Byte(REMOVED_TAGS);
        WriteForeignList(out, change.removedTags);
    }
    if (!change.gone.empty()) {
        out.Byte(GONE);
        out.Varint(change.gone.size());
        for (const auto& g : change.gone) {
            out.Byte(static_cast<uint8_t>(g.kind));
            out.Varint(static_cast<uint64_t>(g.account));
            out.String(g.shortcode);
            out.String(g.thumbnail);
            out.Fixed<int64_t>(g.at);
        }
    }
    for (auto [which, seen] : {std::pair{uint8_t{0}, change.deletedSeen}, std::pair{uint8_t{1}, change.tagsSeen}}) {
        // Tests whether a value is present, not whether it is zero, so a seen count of 0 is
        // written too.
        if (!seen) continue;
        out.Byte(SEEN);
        out.Byte(which);
        out.Fixed<int64_t>(*seen);
    }
    return payload;
}

// Reads operations until the payload ends and throws ListFormatError on one it does not know. Ids
// are not looked up here; Check does that against the history the change is meant for.
EngagementChange DecodeEngagementChange(std::span<const uint8_t> payload) {
    EngagementChange change;
    ByteReader in(payload);
    EngagementChange::Post* post = nullptr;
    while (!in.AtEnd()) {
        switch (in.Byte()) {
            case AT: change.at = in.Fixed<int64_t>(); break;
            case ACCOUNT: change.accounts.push_back(ReadAccountRecord(in)); break;
            case POST: {
                // Growing posts may move its elements, so the pointer is taken anew with each POST
                // and is used only until the next one.
                post = &change.posts.emplace_back();
                post->shortcode = in.String();
                post->id = in.String();
                post->thumbnail = in.String();
                post->takenAt = in.Fixed<int64_t>();
                const uint8_t flags = in.Byte();
                if (flags & HAS_LIKE_COUNT) post->likeCount = in.Fixed<int64_t>();
                if (flags & HAS_COMMENT_COUNT) post->commentCount = in.Fixed<int64_t>();
                post->dropped = (flags & DROPPED) != 0;
                break;
            }
            case LIKERS:
                // Reached only in a damaged payload, as the writer puts a POST in front of each of
                // these.
                if (!post) throw ListFormatError("likers without a post");
                post->likersAdded = ReadIds(in);
                post->likersGone = ReadIds(in);
                break;
            case COMMENTS: {
                if (!post) throw ListFormatError("comments without a post");
                post->commentsAdded.resize(in.Count());
                for (auto& comment : post->commentsAdded) {
                    comment.id = in.String();
                    comment.owner = static_cast<int64_t>(in.Varint());
                }
                post->commentsGone.resize(in.Count());
                for (std::string& id : post->commentsGone) id = in.String();
                break;
            }
            case LIKED: change.liked = ReadForeignList(in); break;
            case TAGS: {
                change.tagsAdded = ReadForeignList(in);
                change.tagsGone.resize(in.Count());
                for (std::string& id : change.tagsGone) id = in.String();
                break;
            }
            case REMOVED_TAGS: change.removedTags = ReadForeignList(in); break;
            case GONE: {
                change.gone.resize(in.Count());
                for (auto& g : change.gone) {
                    const uint8_t kind = in.Byte();
                    // Tested before the cast, so the enum holds 0 or 1 and no value outside its
                    // kinds gets into the history.
                    if (kind > 1) throw ListFormatError("unknown kind");
                    g.kind = static_cast<GoneEngagement::Kind>(kind);
                    g.account = static_cast<int64_t>(in.Varint());
                    g.shortcode = in.String();
                    g.thumbnail = in.String();
                    g.at = in.Fixed<int64_t>();
                }
                break;
            }
            case SEEN: {
                const uint8_t which = in.Byte();
                const int64_t at = in.Fixed<int64_t>();
                if (which == 0) {
                    change.deletedSeen = at;
                } else if (which == 1) {
                    change.tagsSeen = at;
                } else {
                    throw ListFormatError("unknown screen");
                }
                break;
            }
            // Without a length there is no way to skip an unknown operation, so the whole payload
            // is refused.
            default: throw ListFormatError("unknown operation");
        }
    }
    return change;
}

std::string EngagementFilePath(const std::string& dataFolder, int64_t accountId) {
    std::string path = dataFolder;
    // Folder "/data" and account 42 give "/data/42engagement"; an empty folder gives the bare
    // name, without a slash.
    if (!path.empty() && path.back() != '/') path += '/';
    return path + std::to_string(accountId) + "engagement";
}

EngagementHistoryFile::EngagementHistoryFile(std::string path, host::Log& log)
    : journal_(std::move(path), RecordType::Engagement, log) {}

EngagementHistory EngagementHistoryFile::Load() {
    EngagementHistory history;
    // A segment applies whole or not at all: it is decoded whole, and Apply checks it before changing anything.
    const HistoryJournal::Found found = journal_.Read(
        [](std::span<const uint8_t>) { throw ListFormatError("not an engagement history"); },
        [&](std::span<const uint8_t> payload) { history.Apply(DecodeEngagementChange(payload)); });
    // Appending is allowed only onto a file that was found and that Finish accepts. For a missing
    // file Finish is not called, and the first Commit writes a fresh one.
    appendable_ = found != HistoryJournal::Found::Missing &&
                  journal_.Finish(history.posts.size() + history.liked.size() + history.tags.size(), "posts");
    return history;
}

// Writes first and changes memory afterwards, so when a write throws, the history still equals
// what it was before the call. An empty change touches neither.
void EngagementHistoryFile::Commit(EngagementHistory& history, const EngagementChange& change) {
    if (change.Empty()) return;
    // A change naming an unknown account throws here, before it can reach the file, where Load
    // would stumble over it.
    history.Check(change);
    const std::vector<uint8_t> payload = EncodeEngagementChange(change);
    // A refused append is not an error: it leads to the fresh copy below, just as a file that may
    // not be appended to.
    if (!appendable_ || !journal_.Append(payload, payload.size())) {
        // A fresh copy holds the history with the change; it is built on a copy so a failed write keeps both.
        EngagementHistory next = history;
        next.Apply(change);
        journal_.WriteFresh(EncodeEngagementChange(next.AsFresh()));
        // The file now holds the complete history, so later commits can append to it.
        appendable_ = true;
        history = std::move(next);
        return;
    }
    // Reached only once the append has succeeded. The change passed Check above and the history
    // has not moved since, so Apply accepts it.
    history.Apply(change);
}

}  // namespace orbilan
