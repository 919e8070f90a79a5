/*
 * Runs an account's session from sign-in to sign-out and holds its lists, histories and story
 * pictures. LogIn and ResumeKeptSession both start with BeginSession and, when they succeed, end
 * in FinishSignIn, which fetches the profile, loads the stored histories, keeps the session and
 * starts the analysis; a second-step code joins the same path through SubmitSignInCode. The
 * sign-in coroutines hold the session's token and check it after a wait, because a sign-out or a
 * new sign-in may have replaced the members meanwhile. The save methods write under myUser's id,
 * so they need an account whose data LoadDataDisk has read.
 */
#include "session/InstagramController.h"

#include <cstdio>
#include <cstdlib>
#include <exception>
#include <stdexcept>
#include <string_view>
#include <utility>

#include "absl/container/flat_hash_set.h"
#include "host/async/AsyncContext.h"
#include "host/async/Start.h"
#include "service/DefaultHttpClient.h"
#include "service/exceptions/FailureCause.h"
#include "service/exceptions/SignInRefused.h"
#include "service/exceptions/TwoFactorExpired.h"
#include "session/GameManager.h"
#include "session/SessionShell.h"
#include "session/StoredAccounts.h"

namespace orbilan {
namespace {

// Each failed attempt is followed by the pause, so three failures add 4.5 seconds to the time of
// the requests.
constexpr int PROFILE_ATTEMPTS = 3;
constexpr double PROFILE_RETRY_SECONDS = 1.5;

// After the scheme: 16 hex digits of the picture file's key, or "memory" for a picture not yet in its file; then
// ":" + the story id + "#" + a version. key 0: in memory.
bool ParseStoredPictureAddress(std::string_view address, uint64_t& key, std::string& id) {
    // After the scheme, "00000000000000ff:123_45#2" gives key 255 and id "123_45". An address
    // without the scheme or the colon is refused, and FetchAnyPicture then treats it as a web
    // address.
    if (!address.starts_with(InstagramController::STORED_PICTURE_SCHEME)) return false;
    address.remove_prefix(InstagramController::STORED_PICTURE_SCHEME.size());
    const size_t colon = address.find(':');
    if (colon == std::string_view::npos) return false;
    const std::string_view where = address.substr(0, colon);
    // The view need not end in a null character, which strtoull relies on, hence the copy into a
    // string.
    key = where == "memory" ? 0 : std::strtoull(std::string(where).c_str(), nullptr, 16);
    address.remove_prefix(colon + 1);
    // The last '#' ends the id, so an id may itself contain one. Without a '#' the whole rest is
    // the id.
    id.assign(address.substr(0, address.rfind('#')));
    return true;
}

// Takes the shared pointer and the id by value: the coroutine goes on reading on a pool thread
// even when ForgetAccount drops storyPictures_ meanwhile.
host::Task<std::vector<uint8_t>> ReadStoredPicture(std::shared_ptr<const StoryPictures> pictures, uint64_t key,
                                                   std::string id) {
    if (!pictures) co_return std::vector<uint8_t>{};
    co_await host::SwitchToThreadPool();
    // A missing or damaged file is no picture: the tile keeps its placeholder.
    co_return pictures->Read(key, id).value_or(std::vector<uint8_t>{});
}

host::Task<std::vector<uint8_t>> Bytes(std::vector<uint8_t> bytes) { co_return bytes; }

// Holds the client for the whole download, so a sign-out meanwhile does not free it under the request.
host::Task<std::vector<uint8_t>> FetchPicture(std::shared_ptr<Instagram> client, std::string url) {
    co_return co_await client->GetBytesFromUrl(std::move(url));
}

}  // namespace

// The factory makes a new HTTP client at each call, so no sign-in shares one with the sign-in
// before it.
HttpClientFactory DefaultHttpClientFactory() {
    return [] { return std::make_shared<DefaultHttpClient>(); };
}

// keptSessions_ reads the member dataDir_, as the parameter has been moved from by then; dataDir_
// must therefore stay declared before keptSessions_. The picture fetcher captures this, so the
// controller must not change its address.
InstagramController::InstagramController(ServiceConfig config, host::Log& log, host::IClock& clock,
                                         host::DataDir dataDir, HttpClientFactory httpClientFactory)
    : config_(std::move(config)),
      log_(log),
      clock_(clock),
      dataDir_(std::move(dataDir)),
      httpClientFactory_(std::move(httpClientFactory)),
      keptSessions_(dataDir_.Path(), log_),
      pictures_([this](std::string url) { return FetchAnyPicture(std::move(url)); }) {}

// Picks the source of a picture by its address: the web, memory or the account's picture files.
// This is no coroutine itself, so the client, the bytes in memory and storyPictures_ are looked up
// at the call and not when the task runs. A web address without a session throws right here.
host::Task<std::vector<uint8_t>> InstagramController::FetchAnyPicture(std::string url) {
    uint64_t key = 0;
    std::string id;
    if (!ParseStoredPictureAddress(url, key, id)) return FetchPicture(SignedInClient(), std::move(url));
    if (key == 0) return Bytes(PictureInMemory(id));
    return ReadStoredPicture(storyPictures_, key, std::move(id));
}

// Cancelling makes notices still queued on the main thread return before they touch this object.
InstagramController::~InstagramController() {
    mediasState = MediasState::CANCELED;
    session_.Cancel();
}

ISessionShell& InstagramController::Shell() const {
    if (!GameManager::shell) throw std::logic_error("GameManager has no shell registered");
    return *GameManager::shell;
}

// Without a localizer the key itself is shown.
std::string InstagramController::Localized(const std::string& key) const {
    return GameManager::localizer ? GameManager::localizer->GetLocalizedValue(key) : key;
}

// Returns a share of the client, so a caller that keeps it across a wait still has a live client
// after a sign-out. The check is for a client, which is there from the start of a sign-in on, not
// for a finished sign-in.
std::shared_ptr<Instagram> InstagramController::SignedInClient() const {
    if (!instagram) throw std::runtime_error("No session: sign in first");
    return instagram;
}

// Must run before a sign-in takes its token: a token taken earlier belongs to the cancelled source
// and would end the new flow at its first check.
void InstagramController::BeginSession() {
    // A new session: whatever the previous one still has under way ends here and publishes nothing.
    session_.Cancel();
    // A cancelled source stays cancelled, so the new session needs one of its own; the flows of
    // the old session still hold tokens of the old one.
    session_ = host::CancellationSource();
    engagementRunning_ = false;
    ForgetAccount();
    // A client that could not be made must not leave the previous session's client standing in for it.
    instagram.reset();
}

// Makes the callback a client calls when a request starts to wait for a rate limit, and again with
// no value, which clears the notice by showing an empty text. The main thread's context is taken
// here, because the callback may run on a pool thread that has none; without a context the notices
// are dropped.
std::function<void(std::optional<Failure>)> InstagramController::RateLimitNotices(host::CancellationToken gone) {
    host::AsyncContext* context = host::AsyncContext::Current();
    return [this, gone, context](std::optional<Failure> waiting) {
        if (!context) return;
        // Requests wait on the pool; the indicator and the localizer belong to the main thread.
        context->MainQueue().Post([this, gone, waiting] {
            // Checked on the main thread before this is used, since the session or the controller
            // may have ended while the notice was queued.
            if (gone.IsCancelled()) return;
            std::string text;
            if (waiting) {
                text = FillFailureText(Localized(std::string(RATE_LIMIT_WAIT_KEY)), *waiting);
                log_.Warning(text);
            }
            Shell().LoadingFixed().ShowNotice(text);
        });
    };
}

// Sorts the outcome of the sign-in into three marks and acts on them only after the try block:
// secondStep when the service wants a code or a confirmation, unreachable when there was no
// verdict on the password, and errorCount for any exception. No mark and a signed-in client leads
// to FinishSignIn.
host::Task<void> InstagramController::LogIn(std::string username, std::string password) {
    BeginSession();
    int errorCount = 0;
    std::string errorMessage = Localized("LOGININSTAGRAM_UI.INCORRECT_PASSWORD");

    // Every wait below may outlive the session (sign-out, app end); after each one, an ended session ends the flow.
    host::CancellationToken gone = session_.Token();

    // Only the service's own verdict reads as a refused password; a sign-in that never got one (no connection,
    // a rate limit, a server error, a garbled answer) shows what kept it from the verdict.
    bool unreachable = false;
    std::optional<FailureCause> secondStep;
    // What is shown when something other than a std::exception is thrown, as that carries no cause
    // to read.
    Failure failure{FailureCause::NoConnection, {}, {}};

    try {
        auto client = std::make_shared<Instagram>(httpClientFactory_(), log_, clock_, config_, std::move(username),
                                                  std::move(password));
        // Published before the wait, so that Logout can find the client and the second step can
        // use it later. The local share keeps it alive if a sign-out resets the member during
        // Login.
        instagram = client;
        client->OnRateLimitWait = RateLimitNotices(gone);
        co_await client->Login();
    } catch (const SignInRefused& e) {
        ++errorCount;
        // Status 400 is the one refusal that counts as a verdict: unreachable stays false and the
        // message goes to the sign-in form. A refusal with another status is shown as a failure in
        // the error pop-up.
        if (e.status == 400) {
            errorMessage = Localized("LOGININSTAGRAM_UI.USER_BLOCKED");
        } else {
            log_.Error("LogIn() Exception in instagram.Login()");
            unreachable = true;
            failure = FailureOf(e);
        }
    } catch (const ServiceFailure& e) {
        ++errorCount;
        // A second step is an expected answer, so it is not logged as an error.
        if (e.Cause() == FailureCause::TwoFactorNeeded || e.Cause() == FailureCause::ConfirmationNeeded) {
            secondStep = e.Cause();
        } else {
            log_.Error("LogIn() Exception in instagram.Login()");
            unreachable = true;
            failure = FailureOf(e);
        }
    } catch (const std::exception& e) {
        ++errorCount;
        log_.Error("LogIn() Exception in instagram.Login()");
        unreachable = true;
        failure = FailureOf(e);
    } catch (...) {
        ++errorCount;
        log_.Error("LogIn() Exception in instagram.Login()");
        unreachable = true;
    }
    // Has to come before instagram is read again: after a sign-out it is null, and after a new
    // sign-in it is the other session's client.
    if (gone.IsCancelled()) co_return;

    if (secondStep && instagram) {
        ShowSecondStep(*instagram, "");
        co_return;
    }
    // Reached by a refusal with status 400 and by a Login that returned without signing in; the
    // latter still has the text for a wrong password.
    if (!unreachable && (!instagram || !instagram->IsLoggedIn)) {
        Shell().ShowLogError(errorMessage);
        Shell().ClosePopUp();
        co_return;
    }
    if (errorCount > 0) {
        ShowSignInFailure(failure);
        co_return;
    }
    co_await FinishSignIn(instagram, gone);
}

// Chooses the step from what the client holds now, so it can be called again after a wrong code or
// a newly sent one. Two-factor data goes before a confirmation, and a confirmation asks for the
// code once one has been sent, otherwise it offers to send it.
void InstagramController::ShowSecondStep(const Instagram& client, const std::string& message) {
    SignInStep step;
    step.message = message;
    if (client.twoFactor) {
        step.kind = SignInStep::Kind::TwoFactorCode;
        step.twoFactor = client.twoFactor;
    } else if (client.confirmation && client.confirmation->OffersCode()) {
        step.kind = client.confirmation->codeSentBy ? SignInStep::Kind::ConfirmationCode
                                                    : SignInStep::Kind::ConfirmationOffer;
        step.confirmation = client.confirmation;
        // An offer without a message of its own explains why the sign-in stopped; a message passed
        // in, such as the one for a wrong code, is kept.
        if (step.message.empty() && !client.confirmation->codeSentBy) {
            step.message = Localized("FAILURE_UI.CONFIRMATION_NEEDED");
        }
    } else {
        // Nothing to type here: the user confirms in the service's app and signs in again.
        Shell().ShowLogError(Localized("FAILURE_UI.CONFIRMATION_NEEDED"));
        Shell().ClosePopUp();
        return;
    }
    Shell().ShowSignInStep(step);
    Shell().ClosePopUp();
}

// Hands the code to the step the client is waiting on. With no client or no step that awaits a
// code there is nothing to submit, and only the pop-up is closed.
host::Task<void> InstagramController::SubmitSignInCode(std::string code) {
    std::shared_ptr<Instagram> client = instagram;
    if (!client || (!client->twoFactor && !(client->confirmation && client->confirmation->codeSentBy))) {
        Shell().ClosePopUp();
        co_return;
    }
    host::CancellationToken gone = session_.Token();
    std::optional<Failure> failure;
    bool expired = false;
    try {
        if (client->twoFactor) {
            co_await client->LoginTwoFactor(std::move(code));
        } else {
            co_await client->ConfirmSignIn(std::move(code));
        }
    } catch (const TwoFactorExpired&) {
        expired = true;
    } catch (...) {
        failure = FailureOf(std::current_exception());
    }
    if (gone.IsCancelled()) co_return;
    // An expired step cannot take another code, so the user goes back to the start, with the name
    // already filled in.
    if (expired) {
        SignInStep again;
        again.kind = SignInStep::Kind::StartAgain;
        again.username = client->username.value_or("");
        Shell().ClosePopUp();
        Shell().ShowSignInStep(again);
        co_return;
    }
    // A wrong code leaves the step open: the same form comes back with a message, and the client
    // is kept for the next try.
    if (failure && failure->cause == FailureCause::TwoFactorCodeWrong) {
        ShowSecondStep(*client, Localized("FAILURE_UI.TWO_FACTOR_CODE_WRONG"));
        co_return;
    }
    // A call that returned without an exception and without a sign-in is reported as an answer
    // that was not understood.
    if (failure || !client->IsLoggedIn) {
        log_.Error("LogIn() Exception in instagram.Login()");
        ShowSignInFailure(failure.value_or(Failure{FailureCause::AnswerNotUnderstood, {}, {}}));
        co_return;
    }
    co_await FinishSignIn(client, gone);
}

host::Task<void> InstagramController::ResendSignInCode() {
    co_await SendSignInCode(std::nullopt);
}

host::Task<void> InstagramController::RequestConfirmationCode(ConfirmationChannel channel) {
    co_await SendSignInCode(channel);
}

// With a channel it asks for a confirmation code by that channel, without one it has the
// two-factor code sent again.
host::Task<void> InstagramController::SendSignInCode(std::optional<ConfirmationChannel> channel) {
    std::shared_ptr<Instagram> client = instagram;
    if (!client) {
        Shell().ClosePopUp();
        co_return;
    }
    host::CancellationToken gone = session_.Token();
    bool expired = false;
    std::optional<Failure> failed;
    try {
        if (channel) {
            co_await client->RequestConfirmationCode(*channel);
        } else {
            co_await client->ResendTwoFactorCode();
        }
    } catch (const TwoFactorExpired&) {
        expired = true;
    } catch (...) {
        failed = FailureOf(std::current_exception());
    }
    if (gone.IsCancelled()) co_return;
    if (expired) {
        SignInStep again;
        again.kind = SignInStep::Kind::StartAgain;
        Shell().ClosePopUp();
        Shell().ShowSignInStep(again);
        co_return;
    }
    if (failed) {
        log_.Error("LogIn() Exception in instagram.Login()");
        ShowSignInFailure(*failed);
        co_return;
    }
    // The client's state may have changed with the request, for instance from an offer to a sent
    // code, so the step is worked out anew.
    ShowSecondStep(*client, "");
}

std::optional<std::string> InstagramController::KeptSessionName() const {
    std::optional<KeptSession> kept = keptSessions_.Latest();
    if (!kept) return std::nullopt;
    return kept->username;
}

// Signs in with stored cookies instead of a password: those of the named account, or the latest
// kept ones if no name is given. An answer of no and a failed request are kept apart, since only
// the first shows that the cookies are of no more use.
host::Task<void> InstagramController::ResumeKeptSession(std::optional<std::string> username) {
    BeginSession();
    host::CancellationToken gone = session_.Token();
    std::optional<KeptSession> kept = username ? keptSessions_.Find(*username) : keptSessions_.Latest();
    if (!kept) {
        SignInStep form;
        form.kind = SignInStep::Kind::SessionEnded;
        form.username = username.value_or("");
        Shell().ClosePopUp();
        Shell().ShowSignInStep(form);
        co_return;
    }
    bool resumed = false;
    std::optional<Failure> failed;
    std::shared_ptr<Instagram> client;
    try {
        // The password stays empty, as ResumeSession works from the cookies.
        client = std::make_shared<Instagram>(httpClientFactory_(), log_, clock_, config_, kept->username, "");
        instagram = client;
        client->OnRateLimitWait = RateLimitNotices(gone);
        resumed = co_await client->ResumeSession(kept->cookies);
    } catch (...) {
        failed = FailureOf(std::current_exception());
    }
    if (gone.IsCancelled()) co_return;
    // The kept session is not forgotten here: after a lost connection, say, the next start can try
    // the same cookies again.
    if (failed) {
        log_.Error("LogIn() Exception in instagram.Login()");
        ShowSignInFailure(*failed);
        co_return;
    }
    if (!resumed) {
        // The service ended it (signed out elsewhere, expired): only a new sign-in brings it back.
        keptSessions_.Forget(kept->userId);
        // Drops the client of the ended session, so that SignedInClient throws instead of handing
        // it out.
        instagram.reset();
        SignInStep form;
        form.kind = SignInStep::Kind::SessionEnded;
        form.username = kept->username;
        Shell().ClosePopUp();
        Shell().ShowSignInStep(form);
        co_return;
    }
    log_.Info("Signed in with the kept session");
    co_await FinishSignIn(client, gone);
}

// Clearing myUser first means that whatever needs a signed-in account refuses to work until a
// later sign-in succeeds.
void InstagramController::ShowSignInFailure(const Failure& failure) {
    myUser.reset();
    Shell().OpenPopUp("ErrorUI");
    Shell().SetErrorPopUpText(FailureText(failure));
}

// The common end of the sign-in flows. The profile has to come first, since its id names the files
// that LoadDataDisk reads and the session that KeepSession stores; the histories have to be loaded
// before the analysis starts.
host::Task<void> InstagramController::FinishSignIn(std::shared_ptr<Instagram> client,
                                                   host::CancellationToken gone) {
    // The client reports any failed profile fetch as none, so none counts as a failed attempt here;
    // otherwise a passing fault of the service would end the sign-in at once.
    Failure failure{FailureCause::AnswerNotUnderstood, {}, {}};
    for (int attempt = 1; attempt <= PROFILE_ATTEMPTS; ++attempt) {
        std::optional<User> profile;
        try {
            AccountLookup lookup = co_await client->LookUpAccount(client->username.value());
            profile = std::move(lookup.user);
            failure = lookup.failure.value_or(Failure{FailureCause::AnswerNotUnderstood, {}, {}});
        } catch (const std::exception& e) {
            profile.reset();
            failure = FailureOf(e);
        }
        // Comes before myUser is written: an ended session would otherwise put its profile in
        // place of the next account's.
        if (gone.IsCancelled()) co_return;
        // A profile without an id names no account: its lists would be stored as those of an account 0.
        if (profile && profile->Id == 0) {
            log_.Info("The profile has no id");
            profile.reset();
            failure = Failure{FailureCause::AnswerNotUnderstood, {}, {}};
        }
        myUser = std::move(profile);
        if (myUser) break;
        log_.Error("LogIn() Exception in GetAccount()");
        co_await host::WaitForSeconds(PROFILE_RETRY_SECONDS);
        if (gone.IsCancelled()) co_return;
    }
    if (!myUser) {
        log_.Error("LogIn() myUser empty.");
        ShowSignInFailure(failure);
        co_return;
    }

    LoadDataDisk();
    // So that exports made without signing in can name the account.
    RememberAccount(dataDir_.Path(), *myUser, log_);
    // Only a session whose profile was read is kept, as KeepSession takes the id from myUser.
    KeepSession(*client);
    log_.Info("My full name " + myUser->FullName.value_or(""));
    Shell().PopNextBodyUI();
    Shell().ClosePopUp();
    // The indicator still holds the end of the previous session's last run, at which loading the dashboard
    // would hide it; this run starts it from its first step.
    Shell().LoadingFixed().SetActive(true);
    Shell().LoadingFixed().InitSteps();
    Shell().LoadingFixed().Show(true);
    Shell().LoadBodyUI("AnalysisUI");
    Shell().ShowFooter(true);
    // The analysis is started, not awaited, so the sign-in ends while it is still running.
    host::Start(FollowersAnalysis(), [](std::exception_ptr) {});
}

// Needs myUser. The name the client signed in with goes before the profile's, because a resumed
// session looks the account up by the kept name. A failure to store is only logged and does not
// undo the sign-in.
void InstagramController::KeepSession(const Instagram& client) {
    KeptSession kept;
    kept.userId = myUser->Id;
    kept.username = client.username.value_or(myUser->Username.value_or(""));
    try {
        kept.cookies = client.SessionCookies();
        keptSessions_.Keep(std::move(kept));
    } catch (const std::exception& e) {
        // The next start signs in with the password again; nothing else depends on it.
        log_.Warning(std::string("The session could not be kept: ") + e.what());
    }
}

void InstagramController::Logout() {
    session_.Cancel();
    // Signing out ends the session for good: the next start asks for the password again.
    if (myUser) {
        // The kept session is found by the account id. Before the profile has arrived, a client
        // that is already signed in supplies it, which is why this happens before the client is
        // reset.
        keptSessions_.Forget(myUser->Id);
    } else if (instagram && instagram->IsLoggedIn) {
        keptSessions_.Forget(instagram->userId);
    }
    instagram.reset();
    // The download that was under way will not say END any more.
    if (mediasState == MediasState::RUNNING) mediasState = MediasState::END;
    // The next account's screens must never compare with, or show, this account's fetched lists.
    stories.reset();
    // The other lists stay as they are until the next sign-in, when BeginSession clears them
    // through ForgetAccount.
    followers.clear();
    followings.clear();
    orderedStoryViewers.reset();
    storiesRun = followersRun = followingsRun = 0;
    Shell().LoadBodyUI("LoginUI");
}

// Returns the account's members to their state before a sign-in. A new member that belongs to an
// account must be cleared here too, or the next account would start with the previous one's data.
void InstagramController::ForgetAccount() {
    myUser.reset();
    stories.reset();
    followers.clear();
    followings.clear();
    medias.clear();
    mediasState = MediasState::END;
    mediasFailed = false;
    followersIdontFollow.clear();
    followingsWhoDontFollowMe.clear();
    newStoryViewers = 0;
    newProfileViewers = 0;
    newSecretAdmirers = 0;
    newFollowers.clear();
    lostFollowers.clear();
    lostFollowings.clear();
    blockedUsers.clear();
    newBlockedUsers.clear();
    nonFollowerViewers.clear();
    profileViewers.clear();
    secretAdmirers.clear();
    orderedStoryViewers.reset();
    otherUsersStories.reset();
    oldFollowersDD.clear();
    oldFollowingsDD.clear();
    oldNewFollowersDD.clear();
    oldLostFollowersDD.clear();
    oldBlockUsersDD.clear();
    oldStoriesDD.clear();
    oldProfileViewersDD.clear();
    oldSecretAdmirersDD.clear();
    oldMyStoriesDD.clear();
    engagement = {};
    engagementHistory_ = {};
    engagementFile_.reset();
    oldHiddenStoryViewersDD.clear();
    oldNotFollowingStoryViewersDD.clear();
    storiesRun = followersRun = followingsRun = 0;
    // With the flag down and no file, MyStoriesHistory returns the empty list instead of trying to
    // load.
    myStoriesUnread_ = false;
    myStoriesFile_.reset();
    storiesFile_.reset();
    hiddenViewersFile_.reset();
    notFollowingViewersFile_.reset();
    // Gives up only this share; a picture read under way on the pool holds its own.
    storyPictures_.reset();
    storyPictureVersions_.clear();
}

host::Task<std::optional<User>> InstagramController::GetAccount(std::string userName) {
    std::shared_ptr<Instagram> client = SignedInClient();
    co_return co_await client->GetAccount(std::move(userName));
}

// Needs myUser, whose id selects the files. All histories are read now except the my-stories one,
// which waits for the first call of MyStoriesHistory.
void InstagramController::LoadDataDisk() {
    if (!myUser) throw std::logic_error("LoadDataDisk needs a signed-in account");
    log_.Info("LoadDataDisk = " + std::to_string(myUser->Id));
    const DiskData store(dataDir_.Path(), myUser->Id, log_);
    // Made before the two story files, which are given a reference to it.
    storyPictures_ = std::make_shared<StoryPictures>(store.PicturesFolder(), log_);
    myStoriesFile_ = std::make_unique<StoryHistoryFile>(store.FilePath(FileName::my_stories), *storyPictures_, log_);
    storiesFile_ = std::make_unique<StoryHistoryFile>(store.FilePath(FileName::stories), *storyPictures_, log_);
    // One record per account and content across the story histories and the viewer histories, as they were
    // shared before they were saved.
    AccountPool accounts;
    oldBlockUsersDD = store.LoadList<FollowerDD>(FileName::block_users);
    oldFollowersDD = store.LoadList<FollowerDD>(FileName::followers);
    oldFollowingsDD = store.LoadList<FollowerDD>(FileName::followings);
    hiddenViewersFile_ = std::make_unique<ViewerHistoryFile>(store.FilePath(FileName::hidden_viewers), log_);
    notFollowingViewersFile_ =
        std::make_unique<ViewerHistoryFile>(store.FilePath(FileName::viewers_not_following), log_);
    oldHiddenStoryViewersDD = hiddenViewersFile_->Load(accounts);
    oldLostFollowersDD = store.LoadList<FollowerDD>(FileName::lost_followers);
    oldMyStoriesDD.clear();
    // An empty list with this flag up means "not read yet", not "no stories"; SaveStoryHistory
    // relies on the difference to leave the file alone.
    myStoriesUnread_ = true;
    oldNewFollowersDD = store.LoadList<FollowerDD>(FileName::new_followers);
    oldNotFollowingStoryViewersDD = notFollowingViewersFile_->Load(accounts);
    oldProfileViewersDD = store.LoadList<Follower>(FileName::profile_viewers);
    oldSecretAdmirersDD = store.LoadList<Follower>(FileName::secret_admirers);
    oldStoriesDD = storiesFile_->Load(accounts);
    engagementFile_ = std::make_unique<EngagementHistoryFile>(EngagementFilePath(dataDir_.Path(), myUser->Id), log_);
    engagementHistory_ = engagementFile_->Load();
    PublishEngagement(false, 0);
}

// Loads the my-stories history at its first use and returns the list in memory from then on. Code
// that needs the stored stories must come through here, because oldMyStoriesDD is empty until
// then.
StoryItemDDList& InstagramController::MyStoriesHistory() {
    if (!myStoriesUnread_ || !myStoriesFile_) return oldMyStoriesDD;
    myStoriesUnread_ = false;
    // Its viewers become one record with their entries in the viewer histories and the other story history, as
    // the records were shared before they were saved.
    AccountPool accounts;
    // Only fills the pool, so the results are ignored. It has to happen before the load, which
    // then finds the records already in memory and uses them instead of making equal ones.
    for (const FollowerDDList* history : {&oldHiddenStoryViewersDD, &oldNotFollowingStoryViewersDD}) {
        for (const FollowerDD& entry : *history) accounts.Intern(entry.follower);
    }
    for (const auto& story : oldStoriesDD) {
        for (const FollowerPtr& viewer : story->StoryViewers) accounts.Intern(viewer);
    }
    oldMyStoriesDD = myStoriesFile_->Load(accounts);
    return oldMyStoriesDD;
}

// Accepts just the two story histories; another file name is a programming error and throws.
void InstagramController::SaveStoryHistory(FileName name) {
    if (!myUser || !myStoriesFile_) throw std::logic_error("a story history save needs a signed-in account");
    switch (name) {
        case FileName::my_stories:
            // Never read, never changed: the file holds it as it is.
            if (!myStoriesUnread_) myStoriesFile_->Save(oldMyStoriesDD);
            return;
        case FileName::stories: storiesFile_->Save(oldStoriesDD); return;
        default: throw std::logic_error("not a story history: " + std::string(FileNameText(name)));
    }
}

// Tries all three files even if one fails, so that one bad file does not cost the others their
// save. The first exception is thrown again at the end; if the first and third saves fail, the
// caller sees that of the first.
void InstagramController::SaveMyStoriesHistories() {
    if (!myUser || !hiddenViewersFile_) throw std::logic_error("the my-stories save needs a signed-in account");
    std::exception_ptr failure;
    auto attempt = [&](auto save) {
        try {
            save();
        } catch (...) {
            if (!failure) failure = std::current_exception();
        }
    };
    attempt([&] { SaveStoryHistory(FileName::my_stories); });
    attempt([&] { hiddenViewersFile_->Save(oldHiddenStoryViewersDD); });
    attempt([&] { notFollowingViewersFile_->Save(oldNotFollowingStoryViewersDD); });
    if (failure) std::rethrow_exception(failure);
}

// Bytes in memory go before the file: they are there when the last write failed, so the file may
// hold an older picture or none.
std::optional<std::vector<uint8_t>> InstagramController::StoryPicture(const StoryItemDD& story) const {
    if (!story.imageData.empty()) return story.imageData;
    if (!storyPictures_) return std::nullopt;
    return storyPictures_->Read(story);
}

// Moves a picture out of memory into its file. If that fails, the story keeps the bytes and
// nothing is thrown, so the picture can still be shown.
void InstagramController::StoreStoryPicture(StoryItemDD& story, std::vector<uint8_t> bytes) {
    try {
        if (!storyPictures_) throw std::logic_error("no signed-in account");
        story.pictureKey = storyPictures_->Store(story.Id, bytes);
        // Swapping with an empty vector gives the memory back; clear() could keep the capacity for
        // each story.
        std::vector<uint8_t>().swap(story.imageData);
        // Raises the number at the end of the picture's address, for example from "#1" to "#2", so
        // a picture stored again under the same key is not taken for the earlier one.
        ++storyPictureVersions_[story.pictureKey];
    } catch (const std::exception& error) {
        log_.Warning("Story picture of " + story.Id + " kept in memory until the next save: " + error.what());
        story.imageData = std::move(bytes);
    }
}

// The counterpart of ParseStoredPictureAddress; the two must change together. Key 255, story "7"
// and version 2 give the scheme and then "00000000000000ff:7#2".
std::string InstagramController::StoryPictureAddress(const StoryItemDD& story) const {
    std::string where = "memory";
    if (story.imageData.empty()) {
        // Neither bytes nor a key: there is no picture to name. It also keeps key 0 out of the
        // addresses, where the parser uses it for memory.
        if (story.pictureKey == 0) return {};
        // Sixteen hex digits and the closing null character.
        char key[17];
        std::snprintf(key, sizeof key, "%016llx", static_cast<unsigned long long>(story.pictureKey));
        where = key;
    }
    auto version = storyPictureVersions_.find(story.pictureKey);
    return std::string(STORED_PICTURE_SCHEME) + where + ":" + story.Id + "#" +
           std::to_string(version == storyPictureVersions_.end() ? 0 : version->second);
}

// A picture that only memory holds (its file could not be written yet); both histories may hold the story.
std::vector<uint8_t> InstagramController::PictureInMemory(const std::string& storyId) const {
    // A story that is in both lists may have its bytes in just one of them, so entries without
    // bytes are passed over and the search goes on. No match gives an empty result.
    for (const StoryItemDDList* history : {&oldMyStoriesDD, &oldStoriesDD}) {
        for (const auto& story : *history) {
            if (story && story->Id == storyId && !story->imageData.empty()) return story->imageData;
        }
    }
    return {};
}

// Without an account's picture folder, a picture that is not in memory counts as missing.
bool InstagramController::IsStoryPictureMissing(const StoryItemDD& story) const {
    if (!story.imageData.empty()) return false;
    return !storyPictures_ || storyPictures_->IsMissing(story);
}

// Made anew for each save, so the files are those of the account signed in at that moment.
HistoryWriters InstagramController::Writers() const {
    if (!myUser) throw std::logic_error("the history writers need a signed-in account");
    return HistoryWriters(DiskData(dataDir_.Path(), myUser->Id, log_), clock_);
}

namespace {

// The accounts of `source` whose ids `listed` holds, in source's order.
FollowerList ListedPart(const FollowerList& source, const FollowerList& listed) {
    // The set makes this one pass over each list instead of a search through one for every account
    // of the other.
    absl::flat_hash_set<int64_t> ids;
    ids.reserve(listed.size());
    for (const auto& account : listed) ids.insert(account->Id);
    FollowerList part;
    for (const auto& account : source) {
        if (ids.contains(account->Id)) part.push_back(account);
    }
    return part;
}

void RemoveAccounts(FollowerList& source, const FollowerList& removed) {
    absl::flat_hash_set<int64_t> ids;
    ids.reserve(removed.size());
    for (const auto& account : removed) ids.insert(account->Id);
    std::erase_if(source, [&](const FollowerPtr& account) { return ids.contains(account->Id); });
}

}  // namespace

// The list is passed as its own selection, so everything in it is saved. That works because
// ListedPart copies the accounts before any are removed.
void InstagramController::SaveNewFollowers() { SaveNewFollowers(newFollowers); }

void InstagramController::SaveLostFollowers() { SaveLostFollowers(lostFollowers); }

void InstagramController::SaveBlockedUsers() { SaveBlockedUsers(newBlockedUsers); }

// Saves only the accounts that are both listed and still pending. With 1, 2 and 3 pending and 2
// and 5 listed, account 2 is saved, 1 and 3 stay pending and 5 is ignored.
void InstagramController::SaveNewFollowers(const FollowerList& listed) {
    FollowerList saved = ListedPart(newFollowers, listed);
    if (saved.empty()) return;
    // The writer empties the list it is given, so this copy remembers which accounts to remove
    // afterwards.
    const FollowerList stored = saved;
    Writers().SaveNewFollowers(saved, oldNewFollowersDD, oldFollowersDD);
    // Reached only if the writer did not throw; after a failed save the accounts are still pending
    // and can be saved again.
    RemoveAccounts(newFollowers, stored);
}

void InstagramController::SaveLostFollowers(const FollowerList& listed) {
    FollowerList saved = ListedPart(lostFollowers, listed);
    if (saved.empty()) return;
    const FollowerList stored = saved;
    // Besides adding to the lost history, the writer takes these accounts out of oldFollowersDD,
    // so that the stored followers match.
    Writers().SaveLostFollowers(saved, oldLostFollowersDD, oldFollowersDD);
    RemoveAccounts(lostFollowers, stored);
}

void InstagramController::SaveBlockedUsers(const FollowerList& listed) {
    FollowerList saved = ListedPart(newBlockedUsers, listed);
    if (saved.empty()) return;
    const FollowerList stored = saved;
    Writers().SaveBlockedUsers(saved, oldBlockUsersDD);
    // Removes every account that was passed on, including those the writer skipped because the
    // history already had them; otherwise they would stay pending for good.
    RemoveAccounts(newBlockedUsers, stored);
}

// Writes the list as given under the account's id and leaves the histories in memory untouched.
void InstagramController::SaveList(const FollowerList& list, FileName name) const {
    if (!myUser) throw std::logic_error("saving a list needs a signed-in account");
    DiskData(dataDir_.Path(), myUser->Id, log_).SaveList(list, name);
}

}  // namespace orbilan
