#include "ui/growth/GrowthRuns.h"

#include "host/platform/Log.h"
#include "session/InstagramController.h"
#include "session/timeline/AccountTimeline.h"

namespace orbilan {

std::vector<GrowthRun> StoredGrowthRuns(const std::string& dataDirectory, int64_t accountId, host::Log& log) {
    std::vector<GrowthRun> runs;
    for (const RunCountsDD& row : AccountTimeline(dataDirectory, accountId, log).ReadRuns()) {
        runs.push_back(GrowthRun{row.at, row.followers, row.followings, row.newFollowers, row.lostFollowers,
                                 row.profileViewers, row.storyViews});
    }
    return runs;
}

std::vector<GrowthRun> StoredGrowthRuns(InstagramController& session, host::Log& log) {
    if (!session.myUser) return {};
    return StoredGrowthRuns(session.DataDirectory().Path(), session.myUser->Id, log);
}

}  // namespace orbilan
