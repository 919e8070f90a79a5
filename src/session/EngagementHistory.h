#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "absl/container/flat_hash_map.h"
#include "host/platform/Log.h"
#include "service/models/Follower.h"
#include "session/HistoryJournal.h"

namespace orbilan {

// A post as the engagement history keeps it: who liked it and who commented, as of the last complete read of
// each. A count of -1 was never read whole, so the next run reads that listing.
struct EngagementPost {
    struct Comment {
        std::string id;
        uint32_t account = 0;
    };
    std::string shortcode;
    std::string id;
    std::string thumbnail;
    int64_t takenAt = 0;
    int64_t likeCount = -1;
    int64_t commentCount = -1;
    std::vector<uint32_t> likers;  // account indexes, ascending
    std::vector<Comment> comments;
};

// A like or comment that a run found gone from a post that still exists.
struct GoneEngagement {
    enum class Kind : uint8_t { Like = 0, Comment = 1 };
    Kind kind = Kind::Like;
    uint32_t account = 0;
    std::string shortcode;
    std::string thumbnail;
    int64_t at = 0;  // the run that found it, Unix seconds
};

// Another account's post: one the user liked, or is (or was) tagged in.
struct ForeignPostEntry {
    std::string id;
    std::string shortcode;
    std::string thumbnail;
    uint32_t owner = 0;
    int64_t takenAt = 0;
    int64_t since = 0;  // tags: first seen; removed tags: first seen missing
};

// What one run (or one screen leaving) adds to the history. The same record is a journal segment: the file is
// the sequence of changes, and a fresh copy is one change that builds the history from nothing.
struct EngagementChange {
    struct CommentRef {
        std::string id;
        int64_t owner = 0;
    };
    struct Post {
        std::string shortcode;
        std::string id;
        std::string thumbnail;
        int64_t takenAt = 0;
        std::optional<int64_t> likeCount;  // set: the likers were read whole
        std::optional<int64_t> commentCount;
        std::vector<int64_t> likersAdded;
        std::vector<int64_t> likersGone;
        std::vector<CommentRef> commentsAdded;
        std::vector<std::string> commentsGone;
        bool dropped = false;  // left the posts looked at (deleted, or older than the newest few)
    };
    struct Foreign {
        std::string id;
        std::string shortcode;
        std::string thumbnail;
        int64_t owner = 0;
        int64_t takenAt = 0;
        int64_t since = 0;
    };

    int64_t at = 0;
    std::vector<FollowerPtr> accounts;  // added or changed, by id
    std::vector<Post> posts;
    std::optional<std::vector<Foreign>> liked;  // set: the liked feed as read now, replacing the stored one
    std::vector<Foreign> tagsAdded;
    std::vector<std::string> tagsGone;  // post ids
    std::vector<Foreign> removedTags;   // only in fresh copies: tags found gone at earlier runs
    struct Gone {
        GoneEngagement::Kind kind = GoneEngagement::Kind::Like;
        int64_t account = 0;
        std::string shortcode;
        std::string thumbnail;
        int64_t at = 0;
    };
    std::vector<Gone> gone;             // only in fresh copies: likes and comments found gone at earlier runs
    std::optional<int64_t> deletedSeen;
    std::optional<int64_t> tagsSeen;

    bool Empty() const;
};

// The account's engagement history in memory: accounts by dense index (kept in name order beside), the posts
// looked at, newest first, and what was found gone. Main thread only.
class EngagementHistory {
public:
    std::vector<FollowerPtr> accounts;
    absl::flat_hash_map<int64_t, uint32_t> accountIndex;
    std::vector<uint32_t> byName;  // account indexes by user name, then id
    std::vector<EngagementPost> posts;
    std::vector<GoneEngagement> gone;  // in the order found
    std::vector<ForeignPostEntry> liked;
    std::vector<ForeignPostEntry> tags;
    std::vector<ForeignPostEntry> removedTags;  // in the order found
    // How many of `gone` and of `removedTags` there were when their screens were last left: the rest are new.
    int64_t deletedSeen = 0;
    int64_t tagsSeen = 0;

    // Applies a change: a run's findings or a replayed segment. Throws ListFormatError for a change that
    // refers to what the history does not hold (a damaged file).
    void Apply(const EngagementChange& change);
    // Throws ListFormatError when Apply would.
    void Check(const EngagementChange& change) const;
    // The change that builds this history from nothing.
    EngagementChange AsFresh() const;

    const EngagementPost* FindPost(const std::string& shortcode) const;
    std::optional<uint32_t> IndexOf(int64_t accountId) const;

private:
    uint32_t Upsert(const FollowerPtr& account, std::vector<uint32_t>& added, bool& renamed);
    absl::flat_hash_map<std::string, uint32_t> postIndex_;
};

std::vector<uint8_t> EncodeEngagementChange(const EngagementChange& change);
// Throws ListFormatError.
EngagementChange DecodeEngagementChange(std::span<const uint8_t> payload);

// "<folder>/<account id>engagement".
std::string EngagementFilePath(const std::string& dataFolder, int64_t accountId);

// The history's file: a journal of changes (session/HistoryJournal.h), so a run appends what it found and a
// run that found nothing writes nothing. Damage keeps the intact segments and moves the file aside.
class EngagementHistoryFile {
public:
    EngagementHistoryFile(std::string path, host::Log& log);

    EngagementHistory Load();
    // Writes `change` and then applies it to `history`; a failed write throws std::system_error and leaves
    // both as they were.
    void Commit(EngagementHistory& history, const EngagementChange& change);

    uint64_t BytesWritten() const { return journal_.BytesWritten(); }

private:
    HistoryJournal journal_;
    bool appendable_ = false;
};

}  // namespace orbilan
