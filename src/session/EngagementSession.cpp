#include <chrono>
#include <exception>

#include "host/async/Awaiters.h"
#include "host/async/ErrorMessage.h"
#include "session/InstagramController.h"

namespace orbilan {
namespace {

int64_t Seconds(std::chrono::system_clock::time_point at) {
    return std::chrono::duration_cast<std::chrono::seconds>(at.time_since_epoch()).count();
}

}  // namespace

void InstagramController::PublishEngagement(bool partial, int64_t run) {
    // When a follower started following is known for those the app saw arrive.
    // This run's new followers follow since now: they could have seen no stored post yet.
    FollowSince since;
    const int64_t now = Seconds(std::chrono::system_clock::now());
    for (const FollowerPtr& account : newFollowers) {
        if (account) since.try_emplace(account->Id, now);
    }
    for (const FollowerDD& entry : oldNewFollowersDD) {
        if (entry.follower) since.try_emplace(entry.follower->Id, Seconds(entry.timestamp));
    }
    engagement = AnalyseEngagement(engagementHistory_, followers, followings, since);
    engagement.partial = partial;
    engagement.run = run;
}

void InstagramController::CommitEngagement(const EngagementChange& change) {
    if (!engagementFile_) throw std::logic_error("the engagement history needs a signed-in account");
    engagementFile_->Commit(engagementHistory_, change);
}

host::Task<void> InstagramController::RunEngagement(std::shared_ptr<Instagram> client, host::CancellationToken gone,
                                                    int64_t run) {
    co_await host::SwitchToMainThread();
    if (gone.IsCancelled() || !client || !myUser || !engagementFile_) co_return;
    // One at a time: a refresh while the last one still reads leaves that one to finish.
    if (engagementRunning_) co_return;
    engagementRunning_ = true;
    // Its frame may be freed after the controller (at the engine's teardown): a cancelled step leaves the flag to
    // BeginSession and the controller's end instead of writing into them.
    struct Running {
        bool& flag;
        host::CancellationToken gone;
        ~Running() {
            if (!gone.IsCancelled()) flag = false;
        }
    } running{engagementRunning_, gone};
    // The posts are those of this run's download, which may take long on a large account (a page a second).
    while (mediasState == MediasState::RUNNING && !gone.IsCancelled()) co_await host::PollNextFrame();
    if (gone.IsCancelled()) co_return;

    const int64_t now = Seconds(std::chrono::system_clock::now());
    EngagementPlan plan = PlanEngagement(engagementHistory_, medias, myUser->Id, now, engagementSettings);
    const EngagementSettings settings = engagementSettings;
    co_await host::SwitchToThreadPool();
    std::exception_ptr failure;
    EngagementFetch fetch;
    try {
        host::Task<EngagementFetch> reading = FetchEngagement(*client, std::move(plan), settings, gone);
        fetch = co_await reading;
    } catch (...) {
        failure = std::current_exception();
    }
    co_await host::SwitchToMainThread();
    if (gone.IsCancelled()) co_return;
    if (failure) {
        log_.Error("Engagement failed: " + host::ErrorMessage(failure));
        PublishEngagement(true, run);
        co_return;
    }
    try {
        KeepChangedAccounts(engagementHistory_, fetch.change);
        CommitEngagement(fetch.change);
    } catch (const std::exception& e) {
        log_.Error(std::string("Engagement history not saved: ") + e.what());
    }
    log_.Info("Engagement: " + std::to_string(fetch.postsRead) + " posts read" + (fetch.partial ? ", partly" : ""));
    PublishEngagement(fetch.partial, run);
}

// The marks go in memory first: a file that cannot take them loses them at the next sign-in only.
void InstagramController::MarkDeletedEngagementSeen() {
    for (DeletedEngagement& row : engagement.deleted) row.isNew = false;
    engagement.newDeleted = 0;
    if (engagementHistory_.deletedSeen == static_cast<int64_t>(engagementHistory_.gone.size())) return;
    EngagementChange change;
    change.at = Seconds(std::chrono::system_clock::now());
    change.deletedSeen = static_cast<int64_t>(engagementHistory_.gone.size());
    CommitEngagement(change);
}

void InstagramController::MarkRemovedTagsSeen() {
    for (RemovedTag& row : engagement.removedTags) row.isNew = false;
    engagement.newRemovedTags = 0;
    if (engagementHistory_.tagsSeen == static_cast<int64_t>(engagementHistory_.removedTags.size())) return;
    EngagementChange change;
    change.at = Seconds(std::chrono::system_clock::now());
    change.tagsSeen = static_cast<int64_t>(engagementHistory_.removedTags.size());
    CommitEngagement(change);
}

}  // namespace orbilan
