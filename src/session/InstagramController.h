#pragma once

#include <cstdint>
#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "absl/container/flat_hash_map.h"
#include "host/async/Awaiters.h"
#include "host/async/Cancellation.h"
#include "host/async/Task.h"
#include "host/platform/Clock.h"
#include "host/platform/DataDir.h"
#include "host/platform/Log.h"
#include "host/platform/PictureLoader.h"
#include "host/platform/Texture2D.h"
#include "service/Instagram.h"
#include "service/ServiceConfig.h"
#include "service/interfaces/IHttpClient.h"
#include "service/models/Follower.h"
#include "service/models/Media.h"
#include "service/models/Page.h"
#include "service/models/StoryItem.h"
#include "service/models/User.h"
#include "session/DiskData.h"
#include "session/EngagementAnalysis.h"
#include "session/EngagementHistory.h"
#include "session/EngagementRun.h"
#include "session/HistoryWriters.h"
#include "session/KeptSessions.h"
#include "session/MediasState.h"
#include "session/StoryHistoryFile.h"
#include "session/StoryPictures.h"
#include "session/ViewerHistoryFile.h"
#include "session/records/FollowerDD.h"
#include "session/records/LikesCount.h"
#include "session/records/StoryItemDD.h"
#include "session/timeline/TimelineRecords.h"

namespace orbilan {

class ISessionShell;
class ILocalizer;

// Makes the transport of each sign-in; every sign-in gets a fresh one, so no cookie outlives its session.
using HttpClientFactory = std::function<std::shared_ptr<IHttpClient>()>;
HttpClientFactory DefaultHttpClientFactory();

// The signed-in session: the service client, the account's profile and every list fetched, derived or stored.
// Screens read the fields directly and reach the service only through the operations here.
//
// Threads: every field is written on the main thread only. Work that runs in the background (the analysis run,
// the post download, the tray pages) builds its results in locals and publishes them after returning to the
// main thread, so a screen never sees a list half-written. The shell and the localization are taken from the
// registry (GameManager) at the moment they are used.
class InstagramController {
public:
    InstagramController(ServiceConfig config, host::Log& log, host::IClock& clock, host::DataDir dataDir,
                        HttpClientFactory httpClientFactory = DefaultHttpClientFactory());
    // Cancels the post download and turns every step of work still in flight into a no-op at its next hop.
    ~InstagramController();
    InstagramController(const InstagramController&) = delete;
    InstagramController& operator=(const InstagramController&) = delete;

    const host::IClock& Clock() const { return clock_; }
    // The private data folder the session stores in.
    const host::DataDir& DataDirectory() const { return dataDir_; }

    // The next sign-in talks to this service (the demo points it at the simulator).
    void SetServiceConfig(ServiceConfig config) { config_ = std::move(config); }

    std::optional<User> myUser;
    std::optional<StoryList> stories;
    FollowerList followers;
    FollowerList followings;
    std::vector<Media> medias;
    MediasState mediasState = MediasState::END;
    // The last post download gave up: medias is the list before it. A screen that waited for it says so.
    bool mediasFailed = false;
    FollowerList followersIdontFollow;
    FollowerList followingsWhoDontFollowMe;
    int32_t newStoryViewers = 0;
    int32_t newProfileViewers = 0;
    int32_t newSecretAdmirers = 0;
    FollowerList newFollowers;
    FollowerList lostFollowers;
    FollowerList lostFollowings;
    FollowerList blockedUsers;
    FollowerList newBlockedUsers;
    FollowerList nonFollowerViewers;
    FollowerList profileViewers;
    FollowerList secretAdmirers;
    std::optional<std::vector<LikesCount>> orderedStoryViewers;
    std::optional<StoryList> otherUsersStories;
    FollowerDDList oldFollowersDD;
    FollowerDDList oldFollowingsDD;
    FollowerDDList oldNewFollowersDD;
    FollowerDDList oldLostFollowersDD;
    FollowerDDList oldBlockUsersDD;
    StoryItemDDList oldStoriesDD;
    FollowerList oldProfileViewersDD;
    FollowerList oldSecretAdmirersDD;
    // Read from its file when first asked for (MyStoriesHistory()), not at sign-in: only the my-stories screens
    // use it, and it only grows. Use it through MyStoriesHistory().
    StoryItemDDList oldMyStoriesDD;
    FollowerDDList oldHiddenStoryViewersDD;
    FollowerDDList oldNotFollowingStoryViewersDD;

    // The analysis run that last published each of these lists (0: none yet). The story analyses compare
    // stories only with the followers and followings of the same run.
    int64_t storiesRun = 0;
    int64_t followersRun = 0;
    int64_t followingsRun = 0;
    bool StoryListsOfOneRun() const {
        return stories && storiesRun > 0 && storiesRun == followersRun && followersRun == followingsRun;
    }

    // The four engagement screens' lists: made from the stored engagement history at sign-in, and again after
    // each run's engagement step (which follows the follower analysis and the post download).
    EngagementResults engagement;
    EngagementSettings engagementSettings;
    // The stored engagement history of the signed-in account. Main thread.
    const EngagementHistory& EngagementStore() const { return engagementHistory_; }
    // Leaving the deleted-likes or the removed-tags screen: what it listed is no longer new. Throws when the
    // history cannot be written.
    void MarkDeletedEngagementSeen();
    void MarkRemovedTagsSeen();

    // Enables the rate prompt at the end of every completed run; the app wires it to its "RateApp" object.
    std::function<void()> enableRateApp;

    // Sign-in from the sign-in form, which has opened "LoadingScreenUI". Never fails: every outcome ends on a
    // screen (the form's message, the error pop-up or the dashboard with a run started).
    host::Task<void> LogIn(std::string username, std::string password);
    // The sign-in's later steps, each started by the form after opening "LoadingScreenUI" and each ending on a
    // screen as LogIn does: the code of a pending two-factor step or confirmation; a new two-factor code by text
    // message; a confirmation code sent by e-mail or SMS.
    host::Task<void> SubmitSignInCode(std::string code);
    host::Task<void> ResendSignInCode();
    host::Task<void> RequestConfirmationCode(ConfirmationChannel channel);
    // The user name of the session kept last, for "Sign in as NAME" on "LoginUI".
    std::optional<std::string> KeptSessionName() const;
    // Signs in with the kept session of that account (none: the one kept last) without a password, as LogIn
    // does after the service took the password. A session the service no longer takes is deleted and the form
    // opens with its user name filled in.
    host::Task<void> ResumeKeptSession(std::optional<std::string> username = std::nullopt);
    const KeptSessions& Kept() const { return keptSessions_; }
    // Ends every piece of work of the session (the run, the post download, the wrappers under way), drops the
    // client, clears the fetched lists (stories, followers, followings, the ranking) so the next account's screens
    // never see them, and shows "LoginUI". The stored histories stay until the next sign-in loads its own.
    void Logout();
    // The profile of any account, or none; an error of the client passes through.
    host::Task<std::optional<User>> GetAccount(std::string userName);
    // Replaces the stored lists with myUser's files (empty lists for missing ones).
    void LoadDataDisk();

    // One analysis run; never fails: a failure ends in the error pop-up. Start it without waiting.
    host::Task<void> FollowersAnalysis();

    // The my-stories history, read from its file the first time it is asked for after a sign-in. Main thread.
    StoryItemDDList& MyStoriesHistory();

    // Writes a story history (my_stories or stories) with what changed since it was loaded or last saved; new
    // pictures go to their own files once. Throws when writing fails; the history in memory is kept either way.
    void SaveStoryHistory(FileName name);
    // The my-stories screen's closing work: the story history and both viewer histories. Tries all three and
    // then rethrows the first failure.
    void SaveMyStoriesHistories();
    // A stored story's picture, read from its file when memory does not hold it; nothing (warned) when it has none.
    std::optional<std::vector<uint8_t>> StoryPicture(const StoryItemDD& story) const;
    static constexpr std::string_view STORED_PICTURE_SCHEME = "orbilan-stored-story:";
    // Whether a stored story has no picture, so the story analyses should fetch it again.
    bool IsStoryPictureMissing(const StoryItemDD& story) const;
    // Puts a story's downloaded picture in its file at once, so memory never holds the history's pictures; when
    // that fails the bytes stay with the story for the next save to try again (warned).
    void StoreStoryPicture(StoryItemDD& story, std::vector<uint8_t> bytes);
    // The address under which Pictures() loads a stored story's picture, from its file on the thread pool (or
    // from memory while it has none), decoded and cached like a downloaded one; empty when it has no picture.
    std::string StoryPictureAddress(const StoryItemDD& story) const;

    // Turn the derived lists into history and write their files. Main thread, signed in.
    void SaveNewFollowers();
    void SaveLostFollowers();
    void SaveBlockedUsers();
    // The same for the accounts of the derived list that a screen listed: those still in the derived list are
    // stored and leave it, others a later run put there stay. A failed write throws and changes nothing.
    void SaveNewFollowers(const FollowerList& listed);
    void SaveLostFollowers(const FollowerList& listed);
    void SaveBlockedUsers(const FollowerList& listed);
    // What the signed-in account's timeline holds of one account, oldest first (empty when signed out). Main thread.
    std::vector<TimelineEventDD> TimelineEvents(int64_t accountId);
    // The id of the account with this user name: from the run's lists, else from the timeline (read whole).
    std::optional<int64_t> TimelineAccount(const std::string& username);
    // Writes one of myUser's account lists (profile viewers, secret admirers). Throws when it cannot.
    void SaveList(const FollowerList& list, FileName name) const;

    // Fetch wrappers. Each resumes on its caller's executor; a field is replaced, on the main thread, only when
    // its fetch succeeded; errors reach the caller unchanged.
    host::Task<void> GetFollowers();
    host::Task<void> GetFollowings();
    // The background post download: RUNNING now, then medias replaced and END. Start it on the main thread.
    // A download that fails also ends in END (medias unchanged), so screens waiting for END stop waiting.
    host::Task<void> GetMyMedias();
    // The error pop-up with "ERROR_UI.CANNOT_DOWNLOAD_PICTURES": posts that could not be downloaded.
    void ShowCannotDownloadPictures();
    // One page of any account's posts; after three failed attempts none, with "ERROR_UI.CANNOT_DOWNLOAD_PICTURES"
    // shown in the error pop-up, unless callerGone says by then that the screen which asked has closed.
    host::Task<std::optional<Page<Media>>> GetMediasPageByUserId(int64_t userId, int32_t count,
                                                                  std::string endCursor,
                                                                  std::function<bool()> callerGone = {});
    // Starts a new otherUsersStories (the tray's page list) and replaces stories.
    host::Task<void> GetStories();
    // Replaces otherUsersStories with page `index` of the tray (partly filled when the fetch fails) and yields
    // the number of reels in the tray.
    host::Task<int32_t> GetOtherUserStories(int32_t index);
    host::Task<FollowerList> SearchUser(std::string name);
    // Fetches the picture through Pictures() and hands it to show on the main thread: null when the bytes are no
    // picture (the screen keeps its template's picture); a failed download is the task's error and show is not
    // called. show is remembered at the call; a screen that may be gone by then passes a callback that checks it
    // still exists. Main thread.
    host::Task<void> SetImageFromUrl(std::function<void(std::shared_ptr<host::Sprite>)> show, std::string url);
    // The one picture loader of the session's screens: rows ask it directly (Load) so that a row leaving the view
    // cancels its request. It fetches with the signed-in client.
    host::PictureLoader& Pictures() { return pictures_; }
    host::Task<std::vector<uint8_t>> GetImageBytesFromStory(std::string url);

private:
    // What the comparison phase reads of the session, copied on the main thread so that screens and history
    // writers may change the session's lists while the comparison runs.
    struct StoredHistory;
    std::shared_ptr<Instagram> SignedInClient() const;
    std::vector<uint8_t> PictureInMemory(const std::string& storyId) const;
    // What Pictures() fetches: a stored story's picture by its address, anything else from the service.
    host::Task<std::vector<uint8_t>> FetchAnyPicture(std::string url);
    HistoryWriters Writers() const;
    ISessionShell& Shell() const;
    std::string Localized(const std::string& key) const;

    void BeginSession();
    // From a client the service signed in: the profile, the stored lists, the kept session, the dashboard.
    host::Task<void> FinishSignIn(std::shared_ptr<Instagram> client, host::CancellationToken gone);
    void ShowSecondStep(const Instagram& client, const std::string& message);
    host::Task<void> SendSignInCode(std::optional<ConfirmationChannel> channel);
    void ShowSignInFailure(const Failure& failure);
    void KeepSession(const Instagram& client);
    host::Task<void> RunAnalysis(std::shared_ptr<Instagram> client, host::CancellationToken gone);
    void ShowRunFailure(const Failure& failure);
    // Shows and logs each wait for a rate limit while `gone` is not cancelled.
    std::function<void(std::optional<Failure>)> RateLimitNotices(host::CancellationToken gone);
    // The user's text for a failure: its cause's message with the status or the wait put in.
    std::string FailureText(const Failure& failure) const;
    // Called once per published run, on the main thread, once every list of the run is in the fields.
    void RunPublished();
    // After a completed run: reads the likers, comments, liked feed and tags that changed, stores them and
    // publishes `engagement`. Never fails: a failure is logged and the lists stay.
    host::Task<void> RunEngagement(std::shared_ptr<Instagram> client, host::CancellationToken gone, int64_t run);
    void PublishEngagement(bool partial, int64_t run);
    void CommitEngagement(const EngagementChange& change);
    // Back to the values of a controller that never signed in: nothing of one account is seen by the next.
    void ForgetAccount();
    void StartMediasDownload();
    host::Task<void> DownloadMedias(std::shared_ptr<Instagram> client, int64_t userId);
    // Field updates after a successful fetch, shared by the wrappers and the analysis run. Main thread.
    void PublishStories(StoryList fetched);
    void PublishFollowers(FollowerList fetched);
    void PublishFollowings(FollowerList fetched);

    std::shared_ptr<Instagram> instagram;
    // The story histories' files of the signed-in account, made by LoadDataDisk.
    // Shared with picture reads on the thread pool, which may outlive a sign-out.
    std::shared_ptr<StoryPictures> storyPictures_;
    // Bumped when a story's picture file is written, so its address changes and no earlier answer is reused.
    absl::flat_hash_map<uint64_t, int> storyPictureVersions_;
    std::unique_ptr<StoryHistoryFile> myStoriesFile_;
    std::unique_ptr<StoryHistoryFile> storiesFile_;
    std::unique_ptr<ViewerHistoryFile> hiddenViewersFile_;
    std::unique_ptr<ViewerHistoryFile> notFollowingViewersFile_;
    int64_t runsStarted_ = 0;
    EngagementHistory engagementHistory_;
    std::unique_ptr<EngagementHistoryFile> engagementFile_;
    bool engagementRunning_ = false;
    // LoadDataDisk has not read the my-stories history yet.
    bool myStoriesUnread_ = false;
    ServiceConfig config_;
    host::Log& log_;
    host::IClock& clock_;
    host::DataDir dataDir_;
    HttpClientFactory httpClientFactory_;
    KeptSessions keptSessions_;
    // One per sign-in: cancelled by sign-out, by the next sign-in and by the destructor. Work of a session holds
    // its token and never touches the controller after it, so nothing of an earlier account publishes into the
    // session or reaches its files.
    host::CancellationSource session_;
    host::PictureLoader pictures_;
};

}  // namespace orbilan
