#pragma once

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace orbilan {

// What happened between one account and the signed-in user at a run. The numbers are stored: never renumber.
enum class TimelineEventKind : uint8_t {
    StartedFollowing = 1,
    StoppedFollowing = 2,
    CameBack = 3,           // follows again after having stopped
    BecameUnavailable = 4,  // its profile can no longer be fetched (it blocked the user or is gone)
    AvailableAgain = 5,
    YouFollowed = 6,
    YouUnfollowed = 7,
    FirstViewedStory = 8,
    FirstViewedProfile = 9,
};

// Stable names for files and scripts ("started_following", ...); nothing for a number no kind has.
std::string_view TimelineEventKindName(TimelineEventKind kind);
std::optional<TimelineEventKind> TimelineEventKindFromName(std::string_view name);
std::optional<TimelineEventKind> TimelineEventKindFromNumber(uint8_t number);

// One event of one account, with the account's user name as that run saw it.
struct TimelineEventDD {
    int64_t accountId = 0;
    std::string username;
    TimelineEventKind kind = TimelineEventKind::StartedFollowing;
    std::chrono::system_clock::time_point at;

    bool operator==(const TimelineEventDD&) const = default;
};

// The counts of one published run, one row per run, oldest first: what growth over time is drawn from.
// newFollowers, lostFollowers and blocked count this run's timeline events (started following or came back,
// stopped following, became unavailable); the others are the run's totals.
struct RunCountsDD {
    std::chrono::system_clock::time_point at;
    int64_t followers = 0;
    int64_t followings = 0;
    int64_t newFollowers = 0;
    int64_t lostFollowers = 0;
    int64_t blocked = 0;
    int64_t profileViewers = 0;
    int64_t secretAdmirers = 0;
    int64_t storyViews = 0;
    int64_t posts = 0;
    int64_t likes = 0;

    bool operator==(const RunCountsDD&) const = default;
};

}  // namespace orbilan
