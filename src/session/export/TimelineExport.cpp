#include "session/export/TimelineExport.h"

namespace orbilan {

ExportSheet TimelineSheet(const std::vector<TimelineEventDD>& events) {
    ExportSheet sheet{"timeline", {"id", "username", "event", "time"}, {}};
    sheet.rows.reserve(events.size());
    for (const TimelineEventDD& event : events) {
        sheet.rows.push_back({event.accountId, event.username, std::string(TimelineEventKindName(event.kind)), event.at});
    }
    return sheet;
}

ExportSheet RunsSheet(const std::vector<RunCountsDD>& runs) {
    ExportSheet sheet{"runs",
                      {"time", "followers", "followings", "new_followers", "lost_followers", "blocked",
                       "profile_viewers", "secret_admirers", "story_views", "posts", "likes"},
                      {}};
    sheet.rows.reserve(runs.size());
    for (const RunCountsDD& run : runs) {
        sheet.rows.push_back({run.at, run.followers, run.followings, run.newFollowers, run.lostFollowers, run.blocked,
                              run.profileViewers, run.secretAdmirers, run.storyViews, run.posts, run.likes});
    }
    return sheet;
}

}  // namespace orbilan
