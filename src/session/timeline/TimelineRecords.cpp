/*
 * Translates event kinds to and from their stored names and numbers, with one table that each of
 * the three lookups scans from the top, so a kind missing there has no name and is rejected as a
 * number.
 */
#include "session/timeline/TimelineRecords.h"

#include <array>
#include <utility>

namespace orbilan {
namespace {

// A new kind needs a row here and a larger size. A size above the number of rows would leave a
// zero kind with an empty name, which the lookups would then find.
constexpr std::array<std::pair<TimelineEventKind, std::string_view>, 9> KIND_NAMES{{
    {TimelineEventKind::StartedFollowing, "started_following"},
    {TimelineEventKind::StoppedFollowing, "stopped_following"},
    {TimelineEventKind::CameBack, "came_back"},
    {TimelineEventKind::BecameUnavailable, "became_unavailable"},
    {TimelineEventKind::AvailableAgain, "available_again"},
    {TimelineEventKind::YouFollowed, "you_followed"},
    {TimelineEventKind::YouUnfollowed, "you_unfollowed"},
    {TimelineEventKind::FirstViewedStory, "first_viewed_story"},
    {TimelineEventKind::FirstViewedProfile, "first_viewed_profile"},
}};

}  // namespace

std::string_view TimelineEventKindName(TimelineEventKind kind) {
    for (const auto& [k, name] : KIND_NAMES) {
        if (k == kind) return name;
    }
    return {};
}

std::optional<TimelineEventKind> TimelineEventKindFromName(std::string_view name) {
    for (const auto& [kind, n] : KIND_NAMES) {
        if (n == name) return kind;
    }
    return std::nullopt;
}

std::optional<TimelineEventKind> TimelineEventKindFromNumber(uint8_t number) {
    for (const auto& [kind, name] : KIND_NAMES) {
        if (static_cast<uint8_t>(kind) == number) return kind;
    }
    return std::nullopt;
}

}  // namespace orbilan
