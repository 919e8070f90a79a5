#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace orbilan {

// The compact record of one account that every account list holds. Accounts are compared by Id only.
struct Follower {
    std::int64_t Id = 0;
    std::optional<std::string> Username;
    std::optional<std::string> FullName;
    std::optional<std::string> ProfilePicUrl;
    bool IsPrivate = false;
    bool IsVerified = false;
    bool RequestedByViewer = false;
    bool FollowedByViewer = false;  // the signed-in user follows this account

    // Set by the analyses, never by the service; stored with the record.
    bool IsNewNotFollowerViewer = false;
    bool IsNewNotFollowingViewer = false;
    bool IsNewProfileViewer = false;
    bool IsNewSecretAdmirer = false;
    // Listed for a stored story since the recent-viewers screen last showed it. Kept apart from IsVerified,
    // which is the service's badge and is shown and exported as such.
    bool IsRecentStoryViewer = false;

    bool operator==(const Follower&) const = default;
};

// Lists share their records, so a mark set through one list shows in every list holding the account.
using FollowerPtr = std::shared_ptr<Follower>;
using FollowerList = std::vector<FollowerPtr>;

}  // namespace orbilan
