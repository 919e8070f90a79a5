/*
 * Reads an account's run counts from its stored timeline; the session overload takes the data
 * folder and the signed-in user's id from the session and calls the other.
 */
#include "ui/growth/GrowthRuns.h"

#include "host/platform/Log.h"
#include "session/InstagramController.h"
#include "session/timeline/AccountTimeline.h"

namespace orbilan {

std::vector<RunCountsDD> StoredGrowthRuns(const std::string& dataDirectory, int64_t accountId, host::Log& log) {
    return AccountTimeline(dataDirectory, accountId, log).ReadRuns();
}

std::vector<RunCountsDD> StoredGrowthRuns(InstagramController& session, host::Log& log) {
    if (!session.myUser) return {};
    return StoredGrowthRuns(session.DataDirectory().Path(), session.myUser->Id, log);
}

}  // namespace orbilan
