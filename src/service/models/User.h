/*
 * Plain data for one account's profile, without behaviour of its own. Counts, texts and the raw
 * JSON value are optional, so absent differs from zero or empty; flags and plain numbers start at
 * false or 0 and cannot show that they were never filled.
 */
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "service/models/EdgeFollowClass.h"
#include "service/models/RawJson.h"

namespace orbilan {

// The profile of one account as its profile page describes it.
struct User {
    std::optional<std::string> Biography;
    bool BlockedByViewer = false;
    bool CountryBlock = false;
    std::optional<std::string> ExternalUrl;
    std::optional<std::string> ExternalUrlLinkshimmed;
    // Test for presence before reading Count: a missing object is not the same as 0 followers.
    std::optional<EdgeFollowClass> FollowedBy;
    bool FollowedByViewer = false;
    std::optional<EdgeFollowClass> Follow;
    bool FollowsViewer = false;
    std::optional<std::string> FullName;
    bool HasChannel = false;
    bool HasBlockedViewer = false;
    std::int64_t HighlightReelCount = 0;
    bool HasRequestedViewer = false;
    std::int64_t Id = 0;
    bool IsBusinessAccount = false;
    bool IsJoinedRecently = false;
    std::optional<std::string> BusinessCategoryName;
    bool IsPrivate = false;
    bool IsVerified = false;
    std::optional<std::string> ProfilePicUrl;
    std::optional<std::string> ProfilePicUrlHd;
    bool RequestedByViewer = false;
    std::optional<std::string> Username;
    std::optional<RawJson> ConnectedFbPage;
};

}  // namespace orbilan
