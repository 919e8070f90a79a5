#include <algorithm>
#include <exception>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "host/async/ErrorMessage.h"
#include "absl/container/flat_hash_map.h"
#include "host/async/Awaiters.h"
#include "session/FollowerComparison.h"
#include "session/InstagramController.h"
#include "session/SessionShell.h"

namespace orbilan {

struct InstagramController::StoredHistory {
    FollowerDDList oldFollowersDD;
    FollowerDDList oldFollowingsDD;
    FollowerDDList oldNewFollowersDD;
    FollowerDDList oldLostFollowersDD;
    FollowerDDList oldBlockUsersDD;
    FollowerList oldProfileViewersDD;
    FollowerList oldSecretAdmirersDD;
    FollowerList blockedUsers;

    static StoredHistory Of(const InstagramController& c) {
        return {c.oldFollowersDD,      c.oldFollowingsDD,     c.oldNewFollowersDD, c.oldLostFollowersDD,
                c.oldBlockUsersDD,     c.oldProfileViewersDD, c.oldSecretAdmirersDD, c.blockedUsers};
    }
    // Whether the session's lists are still the very ones copied (same records, same moments).
    bool StillCurrentIn(const InstagramController& c) const;
};

namespace {

bool SameEntries(const FollowerDDList& a, const FollowerDDList& b) {
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](const FollowerDD& x, const FollowerDD& y) {
               return x.follower == y.follower && x.timestamp == y.timestamp;
           });
}

}  // namespace

bool InstagramController::StoredHistory::StillCurrentIn(const InstagramController& c) const {
    return SameEntries(oldFollowersDD, c.oldFollowersDD) && SameEntries(oldFollowingsDD, c.oldFollowingsDD) &&
           SameEntries(oldNewFollowersDD, c.oldNewFollowersDD) &&
           SameEntries(oldLostFollowersDD, c.oldLostFollowersDD) && SameEntries(oldBlockUsersDD, c.oldBlockUsersDD) &&
           oldProfileViewersDD == c.oldProfileViewersDD && oldSecretAdmirersDD == c.oldSecretAdmirersDD &&
           blockedUsers == c.blockedUsers;
}

namespace {

using StoredViewerCounts = absl::flat_hash_map<std::string, size_t>;

// Taken on the main thread: the recent-viewers screen appends to the stored stories' viewer lists there while
// the run goes on in the background.
StoredViewerCounts CountStoredViewers(const StoryItemDDList& stored) {
    StoredViewerCounts counts;
    counts.reserve(stored.size());
    for (const auto& story : stored) counts.try_emplace(story->Id, story->StoryViewers.size());
    return counts;
}

// Views of the current stories beyond the viewers stored for them; a story not stored counts in full. The
// sum goes negative when the service reports fewer views than were stored.
int32_t CountNewStoryViews(const StoryList& current, const StoredViewerCounts& storedViewers) {
    int32_t gained = 0;
    for (const StoryItem& story : current) {
        gained += story.StoryViewCount;
        if (!story.Id) continue;
        auto found = storedViewers.find(*story.Id);
        if (found != storedViewers.end()) gained -= static_cast<int32_t>(found->second);
    }
    return gained;
}

using ProfileLookups = absl::flat_hash_map<int64_t, bool>;

// One profile request per account, strictly one after another, as the service would see a person do it. Each
// result is also kept by id, in case the comparison has to be made again. True: the account still has a profile.
// An ended session stops asking.
host::Task<std::vector<bool>> LookUpProfiles(Instagram& client, const FollowerList& accounts, ProfileLookups& byId,
                                             host::CancellationToken gone) {
    std::vector<bool> hasProfile;
    hasProfile.reserve(accounts.size());
    for (const auto& account : accounts) {
        gone.ThrowIfCancelled();
        // Only the service's "not found" makes an account one that blocked the user: a lookup that failed
        // otherwise (rate limit, dropped connection) leaves it a lost account, which a later run looks up again.
        AccountLookup lookup = co_await client.LookUpAccount(account->Username.value_or(""));
        hasProfile.push_back(!lookup.notFound);
        byId[account->Id] = !lookup.notFound;
    }
    co_return hasProfile;
}

// The lookups made for these accounts; an account not looked up counts as still having its profile, so it is
// a lost account now and is looked up by a later run.
std::vector<bool> LookedUp(const FollowerList& accounts, const ProfileLookups& byId) {
    std::vector<bool> hasProfile;
    hasProfile.reserve(accounts.size());
    for (const auto& account : accounts) {
        auto found = byId.find(account->Id);
        hasProfile.push_back(found == byId.end() || found->second);
    }
    return hasProfile;
}

bool IsCancellation(const std::exception_ptr& error) {
    try {
        std::rethrow_exception(error);
    } catch (const host::OperationCancelled&) {
        return true;
    } catch (...) {
        return false;
    }
}

}  // namespace

host::Task<void> InstagramController::FollowersAnalysis() {
    // The run belongs to the session it started in; once that ends, it shows and publishes nothing.
    host::CancellationToken gone = session_.Token();
    // The run is a named task awaited as an lvalue: its frame must stay owned here for as long as it runs.
    std::shared_ptr<Instagram> client = instagram;
    host::Task<void> run = RunAnalysis(client, gone);
    std::exception_ptr failure;
    try {
        co_await run;
    } catch (...) {
        failure = std::current_exception();
    }
    if (!failure) {
        // A run that ended with its session (or its controller) touches nothing of it.
        if (gone.IsCancelled()) co_return;
        host::Task<void> engagementStep = RunEngagement(std::move(client), gone, runsStarted_);
        co_await engagementStep;
        co_return;
    }
    if (IsCancellation(failure)) co_return;
    try {
        co_await host::SwitchToMainThread();
        gone.ThrowIfCancelled();
    } catch (const host::OperationCancelled&) {
        co_return;
    }
    // The pop-up names the cause; what failed goes to the log.
    log_.Error("FollowersAnalysis() failed: " + host::ErrorMessage(failure));
    ShowRunFailure(FailureOf(failure));
}

void InstagramController::ShowRunFailure(const Failure& failure) {
    Shell().LoadingFixed().SetActive(false);
    Shell().OpenPopUp("ErrorUI");
    Shell().SetErrorPopUpText(FailureText(failure));
}

std::string InstagramController::FailureText(const Failure& failure) const {
    return FillFailureText(Localized(std::string(CauseMessageKey(failure.cause))), failure);
}

// Fetching and comparing run on the pool; each result is published on the main thread before the progress step
// that tells the dashboard it may read it. The comparison works on copies taken on the main thread.
host::Task<void> InstagramController::RunAnalysis(std::shared_ptr<Instagram> client, host::CancellationToken gone) {
    if (!client) throw std::runtime_error("No session: sign in first");
    // Before the first hop: the caller (sign-in, the pull gesture) shows the indicator in this very frame, and an
    // indicator that is not active by its next update hides itself for good.
    const int64_t run = ++runsStarted_;
    ILoadingIndicator& indicator = Shell().LoadingFixed();
    indicator.SetActive(true);
    indicator.InitSteps();
    co_await host::SwitchToThreadPool();

    co_await host::SwitchToMainThread();
    gone.ThrowIfCancelled();
    StartMediasDownload();
    otherUsersStories.emplace();
    const StoredViewerCounts storedViewers = CountStoredViewers(oldStoriesDD);
    co_await host::SwitchToThreadPool();

    StoryList fetchedStories = co_await client->GetStories();
    const int32_t storyViewsGained = CountNewStoryViews(fetchedStories, storedViewers);
    StoryList storiesForFeed = fetchedStories;
    co_await host::SwitchToMainThread();
    gone.ThrowIfCancelled();
    PublishStories(std::move(fetchedStories));
    storiesRun = run;
    newStoryViewers = storyViewsGained;
    Shell().LoadingFixed().ToNextStep();
    co_await host::SwitchToThreadPool();

    FollowerList fetchedFollowers = co_await client->GetMyFollowers();
    FollowerList followersForRun = fetchedFollowers;
    co_await host::SwitchToMainThread();
    gone.ThrowIfCancelled();
    PublishFollowers(std::move(fetchedFollowers));
    followersRun = run;
    Shell().LoadingFixed().ToNextStep();
    co_await host::SwitchToThreadPool();

    FollowerList fetchedFollowings = co_await client->GetMyFollowings();
    FollowerList followingsForRun = fetchedFollowings;
    co_await host::SwitchToMainThread();
    gone.ThrowIfCancelled();
    PublishFollowings(std::move(fetchedFollowings));
    followingsRun = run;
    Shell().LoadingFixed().ToNextStep();
    co_await host::SwitchToThreadPool();

    // The feed's lists become visible with the comparison: its marks are set on these very records, and a screen
    // must not read a mark while it is being set. A feed read only in part is no result: the lists and counts of
    // the last complete run stay, which agree with each other and with the stored histories.
    ProfileViewersResult feed;
    co_await client->GetProfileViewers(followersForRun, storiesForFeed, feed);
    co_await host::SwitchToMainThread();
    gone.ThrowIfCancelled();
    Shell().LoadingFixed().ToNextStep();
    StoredHistory stored = StoredHistory::Of(*this);
    co_await host::SwitchToThreadPool();

    auto compare = [&](const StoredHistory& history) {
        return CompareFollowers(FollowerComparisonInput{
            followersForRun, followingsForRun, feed.profileViewers, feed.nonFollowerViewers, feed.newFollowers,
            history.oldFollowersDD, history.oldFollowingsDD, history.oldNewFollowersDD, history.oldLostFollowersDD,
            history.oldProfileViewersDD, history.oldSecretAdmirersDD});
    };
    FollowerComparison comparison = compare(stored);
    ProfileLookups lookups;
    const std::vector<bool> lostFollowerHasProfile =
        co_await LookUpProfiles(*client, comparison.lostFollowers, lookups, gone);
    const std::vector<bool> lostFollowingHasProfile =
        co_await LookUpProfiles(*client, comparison.lostFollowings, lookups, gone);
    SettleBlockedAccounts(comparison, lostFollowerHasProfile, lostFollowingHasProfile, stored.blockedUsers,
                          stored.oldBlockUsersDD);

    co_await host::SwitchToMainThread();
    gone.ThrowIfCancelled();
    // A list screen may have saved or replaced a history while the run was comparing. The results are then made
    // again from the histories as they are now, with the lookups already made, so that nothing saved meanwhile is
    // undone or offered again.
    if (!stored.StillCurrentIn(*this)) {
        stored = StoredHistory::Of(*this);
        comparison = compare(stored);
        SettleBlockedAccounts(comparison, LookedUp(comparison.lostFollowers, lookups),
                              LookedUp(comparison.lostFollowings, lookups), stored.blockedUsers,
                              stored.oldBlockUsersDD);
    }
    profileViewers = std::move(feed.profileViewers);
    nonFollowerViewers = std::move(feed.nonFollowerViewers);
    newProfileViewers = comparison.newProfileViewers;
    followersIdontFollow = std::move(comparison.followersIdontFollow);
    followingsWhoDontFollowMe = std::move(comparison.followingsWhoDontFollowMe);
    lostFollowers = std::move(comparison.lostFollowers);
    lostFollowings = std::move(comparison.lostFollowings);
    newFollowers = std::move(comparison.newFollowers);
    oldNewFollowersDD = std::move(comparison.oldNewFollowersDD);
    oldLostFollowersDD = std::move(comparison.oldLostFollowersDD);
    blockedUsers = std::move(comparison.blockedUsers);
    newBlockedUsers = std::move(comparison.newBlockedUsers);
    secretAdmirers = std::move(comparison.secretAdmirers);
    newSecretAdmirers = comparison.newSecretAdmirers;
    try {
        RunPublished();
    } catch (const std::exception& e) {
        log_.Error(std::string("The account timeline could not be written: ") + e.what());
    }

    Shell().LoadingFixed().ToNextStep();
    if (enableRateApp) enableRateApp();
    log_.Info("followersIdontFollow = " + std::to_string(followersIdontFollow.size()));
    log_.Info("followingsWhoDontFollowMe = " + std::to_string(followingsWhoDontFollowMe.size()));
    log_.Info("BlockedUsers = " + std::to_string(blockedUsers.size()));
    log_.Info("New followers = " + std::to_string(newFollowers.size()));
    log_.Info("Lost followers = " + std::to_string(lostFollowers.size()));
    log_.Info("Lost followings = " + std::to_string(lostFollowings.size()));
    log_.Info("NewBlockedUsers = " + std::to_string(newBlockedUsers.size()));
}

}  // namespace orbilan
