#include "session/InstagramController.h"
#include "session/timeline/AccountTimeline.h"

namespace orbilan {

// The account's timeline grows by what this run found; the Parts' lists and files are not touched.
void InstagramController::RunPublished() {
    if (!myUser) return;
    FollowerList storyViewers;
    RunCountsDD counts;
    if (stories) {
        for (const StoryItem& story : *stories) {
            counts.storyViews += story.StoryViewCount;
            if (!story.StoryViewers) continue;
            storyViewers.insert(storyViewers.end(), story.StoryViewers->begin(), story.StoryViewers->end());
        }
    }
    counts.followers = static_cast<int64_t>(followers.size());
    counts.followings = static_cast<int64_t>(followings.size());
    counts.profileViewers = static_cast<int64_t>(profileViewers.size());
    counts.secretAdmirers = static_cast<int64_t>(secretAdmirers.size());
    // The posts of the newest finished download: the one this run started may still be under way.
    counts.posts = static_cast<int64_t>(medias.size());
    for (const Media& post : medias) counts.likes += post.LikesCount ? post.LikesCount->Count : 0;
    AccountTimeline(dataDir_.Path(), myUser->Id, log_)
        .AppendRun(TimelineRun{clock_.Now(), followers, followings, blockedUsers, profileViewers, storyViewers, counts});
}

}  // namespace orbilan
