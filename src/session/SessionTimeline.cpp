#include "session/InstagramController.h"
#include "session/timeline/AccountTimeline.h"

namespace orbilan {

std::vector<TimelineEventDD> InstagramController::TimelineEvents(int64_t accountId) {
    if (!myUser) return {};
    return AccountTimeline(dataDir_.Path(), myUser->Id, log_).ReadEvents(accountId);
}

std::optional<int64_t> InstagramController::TimelineAccount(const std::string& username) {
    // The run's lists name most accounts a screen opens, without reading the timeline.
    for (const FollowerList* list : {&blockedUsers, &lostFollowers, &lostFollowings, &followers, &followings}) {
        for (const FollowerPtr& account : *list) {
            if (account && account->Username == username) return account->Id;
        }
    }
    if (!myUser) return std::nullopt;
    return AccountTimeline(dataDir_.Path(), myUser->Id, log_).FindAccount(username);
}

}  // namespace orbilan
