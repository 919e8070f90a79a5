#include <functional>
#include <exception>
#include <utility>

#include "host/async/AsyncContext.h"
#include "host/async/Start.h"
#include "session/InstagramController.h"
#include "session/SessionShell.h"

namespace orbilan {

void InstagramController::PublishStories(StoryList fetched) {
    stories = std::move(fetched);
}

void InstagramController::PublishFollowers(FollowerList fetched) {
    followers = std::move(fetched);
    // Counted from the member, because fetched has already been moved from.
    log_.Info("GetFollowers " + std::to_string(followers.size()));
}

void InstagramController::PublishFollowings(FollowerList fetched) {
    followings = std::move(fetched);
    log_.Info("GetFollowings " + std::to_string(followings.size()));
}

host::Task<void> InstagramController::GetFollowers() {
    std::shared_ptr<Instagram> client = SignedInClient();
    host::CancellationToken gone = session_.Token();
    FollowerList fetched = co_await client->GetMyFollowers();
    co_await host::SwitchToMainThread();
    gone.ThrowIfCancelled();
    PublishFollowers(std::move(fetched));
}

host::Task<void> InstagramController::GetFollowings() {
    std::shared_ptr<Instagram> client = SignedInClient();
    host::CancellationToken gone = session_.Token();
    FollowerList fetched = co_await client->GetMyFollowings();
    co_await host::SwitchToMainThread();
    gone.ThrowIfCancelled();
    PublishFollowings(std::move(fetched));
}

host::Task<void> InstagramController::GetStories() {
    std::shared_ptr<Instagram> client = SignedInClient();
    host::CancellationToken gone = session_.Token();
    std::exception_ptr failure;
    StoryList fetched;
    try {
        fetched = co_await client->GetStories();
    } catch (...) {
        failure = std::current_exception();
    }
    co_await host::SwitchToMainThread();
    gone.ThrowIfCancelled();
    // The own-stories fetch starts the tray's list even when it fails: the tray waits for it to exist.
    otherUsersStories.emplace();
    if (failure) std::rethrow_exception(failure);
    PublishStories(std::move(fetched));
}

host::Task<int32_t> InstagramController::GetOtherUserStories(int32_t index) {
    std::shared_ptr<Instagram> client = SignedInClient();
    host::CancellationToken gone = session_.Token();
    StoryList page;
    std::exception_ptr failure;
    int32_t reels = 0;
    try {
        reels = co_await client->GetOtherUserStories(index, page);
    } catch (...) {
        failure = std::current_exception();
    }
    co_await host::SwitchToMainThread();
    gone.ThrowIfCancelled();
    // What was read before a failure is shown, as the tray expects.
    otherUsersStories = std::move(page);
    if (failure) std::rethrow_exception(failure);
    co_return reels;
}

host::Task<std::optional<Page<Media>>> InstagramController::GetMediasPageByUserId(int64_t userId, int32_t count,
                                                                                   std::string endCursor,
                                                                                   std::function<bool()> callerGone) {
    std::shared_ptr<Instagram> client = SignedInClient();
    host::CancellationToken gone = session_.Token();
    // The request, its pause and its parsing run on the pool. On the main thread each of their steps would
    // resume one frame later, and a profile's pages come one after another: a page would cost several frames.
    host::AsyncContext* context = host::AsyncContext::Current();
    if (context) co_await host::SwitchToThreadPool();
    bool gaveUp = false;
    std::function<void()> onGivingUp = [&gaveUp] { gaveUp = true; };
    std::optional<Page<Media>> page =
        co_await client->GetMediasPageByUserId(userId, count, std::move(endCursor), onGivingUp);
    if (gaveUp) {
        // The caller gets nothing and does not report it: the error is shown here, on the main thread.
        if (context) co_await host::SwitchToMainThread();
        if (!gone.IsCancelled() && !(callerGone && callerGone())) ShowCannotDownloadPictures();
    }
    co_return page;
}

void InstagramController::ShowCannotDownloadPictures() {
    Shell().OpenPopUp("ErrorUI");
    Shell().SetErrorPopUpText(Localized("ERROR_UI.CANNOT_DOWNLOAD_PICTURES"));
}

host::Task<FollowerList> InstagramController::SearchUser(std::string name) {
    std::shared_ptr<Instagram> client = SignedInClient();
    co_return co_await client->SearchUser(std::move(name));
}

host::Task<void> InstagramController::SetImageFromUrl(std::function<void(std::shared_ptr<host::Sprite>)> show,
                                                      std::string url) {
    // A picture for the account signed in when it was asked for: a screen of another session never gets it.
    host::CancellationToken gone = session_.Token();
    std::shared_ptr<host::Sprite> sprite = co_await pictures_.Get(std::move(url));
    if (show && !gone.IsCancelled()) show(std::move(sprite));
}

host::Task<std::vector<uint8_t>> InstagramController::GetImageBytesFromStory(std::string url) {
    std::shared_ptr<Instagram> client = SignedInClient();
    co_return co_await client->GetBytesFromUrl(std::move(url));
}

host::Task<void> InstagramController::GetMyMedias() {
    std::shared_ptr<Instagram> client = SignedInClient();
    // Both checks come before RUNNING is set, so a call without a client or account throws and
    // leaves mediasState as it was.
    if (!myUser) throw std::logic_error("the post download needs a signed-in account");
    mediasState = MediasState::RUNNING;
    co_await DownloadMedias(std::move(client), myUser->Id);
}

void InstagramController::StartMediasDownload() {
    // Nobody waits for the download, so nobody sees its error; it has ended in END by then.
    host::Start(GetMyMedias(), [](std::exception_ptr) {});
}

host::Task<void> InstagramController::DownloadMedias(std::shared_ptr<Instagram> client, int64_t userId) {
    host::CancellationToken gone = session_.Token();
    co_await host::SwitchToThreadPool();

    std::vector<Media> fetched;
    std::exception_ptr failure;
    // Named, not written inside the co_await: GCC 12 destroys a closure temporary of a co_await
    // expression twice, which here released the token's shared state one time too many.
    std::function<bool()> isCancelled = [gone] { return gone.IsCancelled(); };
    try {
        fetched = co_await client->GetMyMedias(userId, isCancelled);
    } catch (...) {
        failure = std::current_exception();
    }

    co_await host::SwitchToMainThread();
    if (gone.IsCancelled()) co_return;
    // medias first: a screen that sees END reads medias at once.
    if (!failure) medias = std::move(fetched);
    mediasFailed = failure != nullptr;
    mediasState = MediasState::END;
    if (failure) std::rethrow_exception(failure);
    log_.Info(">>> GetMyMedias() " + std::to_string(medias.size()));
}

}  // namespace orbilan
