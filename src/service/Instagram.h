#pragma once

#include <cstdint>
#include <exception>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "host/async/Task.h"
#include "host/platform/Clock.h"
#include "host/platform/Log.h"
#include "host/platform/Texture2D.h"
#include "service/Endpoints.h"
#include "service/ServiceConfig.h"
#include "service/exceptions/FailureCause.h"
#include "service/interfaces/IHttpClient.h"
#include "service/models/Engagement.h"
#include "service/models/Follower.h"
#include "service/models/Media.h"
#include "service/models/Page.h"
#include "service/models/SignInSteps.h"
#include "service/models/StoryItem.h"
#include "service/models/User.h"

namespace orbilan {

using StoryList = std::vector<StoryItem>;

// What the activity feed and the story viewers sort into; filled step by step, so a failed read leaves what
// was sorted before it.
struct ProfileViewersResult {
    FollowerList profileViewers;      // followers, first-seen order, each once
    FollowerList nonFollowerViewers;  // everybody else, first-seen order, each once
    FollowerList newFollowers;        // accounts of new-follower activities, feed order
};

// What a profile lookup found: the profile, or none and whether the service said there is no such account.
struct AccountLookup {
    std::optional<User> user;
    bool notFound = false;  // the service answered "not found"; any other failure leaves it false
    std::optional<Failure> failure;  // why there is no profile, when the lookup failed
};

// The service client: one object per sign-in attempt. It signs in the way the service's web page does and reads
// the account's data. Operations resume on the executor they were awaited from. Login runs once, before anything
// else; after it, the other operations may run at the same time on one object.
//
// The client reads no session state: what an operation needs from the session comes in as an argument, and what
// it writes there goes into an output the caller hands in, filled step by step.
class Instagram {
public:
    static constexpr std::int32_t MAX_LIKES_PER_REQUEST = 500;

    Instagram(std::shared_ptr<IHttpClient> httpClient, host::Log& log, host::IClock& clock, const ServiceConfig& config,
              std::string username, std::string password);
    Instagram(const Instagram&) = delete;
    Instagram& operator=(const Instagram&) = delete;

    std::string UserAgent;
    bool IsLoggedIn = false;
    // Set by Login and read-only afterwards.
    std::int64_t userId = 0;
    std::optional<std::string> username;
    // Told each time a request starts waiting out a rate limit (the failure, with the seconds until it tries
    // again) and when it sends again after the wait (none); called on the thread the request resumed on. Set
    // before the first operation.
    std::function<void(std::optional<Failure>)> OnRateLimitWait;

    // Sign-in. A refusal with a status other than 200 fails with a std::runtime_error whose message is that status
    // ("400": the account is blocked); a 200 that is not authenticated completes with IsLoggedIn false.
    // When the service asks for a second step it fails with a ServiceFailure instead: TwoFactorNeeded with
    // twoFactor set, or ConfirmationNeeded with confirmation set (and what it offers read from its challenge).
    host::Task<void> Login();

    // The pending second step of this sign-in, as the last answer left it.
    std::optional<TwoFactorInfo> twoFactor;
    std::optional<ConfirmationInfo> confirmation;
    // Sends the code of the pending two-factor step; the answer is read like the login answer. A refused code
    // fails with TwoFactorCodeWrong (the step stays open for another code); an attempt the service no longer
    // knows fails with TwoFactorExpired (twoFactor cleared: the sign-in starts again).
    host::Task<void> LoginTwoFactor(std::string code);
    // A new code by text message; the service names the attempt anew.
    host::Task<void> ResendTwoFactorCode();
    // Asks the confirmation to send its code there, then confirms with the code; a refused code fails with
    // TwoFactorCodeWrong. A confirmed sign-in is signed in.
    host::Task<void> RequestConfirmationCode(ConfirmationChannel channel);
    host::Task<void> ConfirmSignIn(std::string code);
    // Signs in with the cookies of a session kept from an earlier sign-in. False when the service no longer
    // takes it (it answers as to a signed-out visitor, or 401/403); a failure to ask fails as any request does.
    host::Task<bool> ResumeSession(std::vector<std::string> cookies);
    // The session's cookies, to keep once signed in. A secret: never log them.
    std::vector<std::string> SessionCookies() const;
    host::Task<std::optional<std::string>> GetUsername();
    // The account's profile, or absent on any failure (logged); never fails.
    host::Task<std::optional<User>> GetAccount(std::string accountUsername);
    // The same lookup, telling an account the service does not know from a lookup that failed otherwise (a rate
    // limit, a dropped connection, a time-out). Never fails.
    host::Task<AccountLookup> LookUpAccount(std::string accountUsername);

    static std::optional<std::string> ExtractSharedDataFromBodyAsString(std::string_view body);
    // The data of newer pages' window.__additionalDataLoaded('/NAME/', {...}) script, or absent.
    static std::optional<std::string> ExtractAdditionalDataFromBody(std::string_view body);
    // Returns for 200; throws InstagramNotFoundException for 404 and InstagramException for anything else.
    static void CheckStatusCode(const ResponseResult& response, host::Log& log);

    host::Task<FollowerList> GetMyFollowers();
    host::Task<FollowerList> GetMyFollowings();
    host::Task<FollowerList> GetFollowersByUserId(std::int64_t id, std::int32_t count);
    host::Task<FollowerList> GetFollowingsByUserId(std::int64_t id, std::int32_t count);

    // Every post of the signed-in account, retrying failed pages with a growing pause; ends when the pages end or
    // isCancelled() is true at a check (one after every request). Fails with the third failed request's error.
    host::Task<std::vector<Media>> GetMyMedias(std::int64_t myUserId, std::function<bool()> isCancelled);
    // One page of an account's posts, or absent after three failed attempts; onGivingUp runs then (the session
    // opens the error pop-up there), on the executor the operation was awaited from.
    host::Task<std::optional<Page<Media>>> GetMediasPageByUserId(std::int64_t id, std::int32_t count,
                                                                  std::string endCursor,
                                                                  std::function<void()> onGivingUp = {});
    // Who liked and who commented on a post, by its short code; the liked feed, newest first; the posts `id` is
    // tagged in. Each pages until the listing ends (or `maxPosts` are read) and retries a failed page as the
    // follower listing does; a page that still fails fails the operation. A page joins only once read whole.
    host::Task<FollowerList> GetPostLikers(std::string shortcode);
    host::Task<std::vector<PostComment>> GetPostComments(std::string shortcode);
    host::Task<std::vector<LikedPost>> GetLikedPosts(std::int32_t maxPosts);
    host::Task<std::vector<Media>> GetTaggedPosts(std::int64_t id, std::int32_t maxPosts);

    // The picture at url as the screens show it; bytes that are no picture give the blank 2 by 2 sprite.
    host::Task<std::shared_ptr<host::Sprite>> GetSpriteFromUrl(std::string url);
    host::Task<std::vector<std::uint8_t>> GetBytesFromUrl(std::string url);

    // The signed-in account's own stories with their viewers. The caller replaces its otherUsersStories list by
    // an empty one before calling.
    host::Task<StoryList> GetStories();
    // Clears otherUsersStories and fills it with the first story of each reel of page `index` (6 reels a page);
    // yields the number of reels in the tray. On a failure otherUsersStories keeps what was appended.
    // The caller keeps otherUsersStories alive and untouched until the task completes.
    host::Task<std::int32_t> GetOtherUserStories(std::int32_t index, StoryList& otherUsersStories);
    std::vector<std::int64_t> ReelIds() const;

    host::Task<FollowerList> SearchUser(std::string text);
    host::Task<void> FollowUser(std::string accountId);
    host::Task<void> UnfollowUser(std::string accountId);
    // Reads the activity feed and sorts its accounts and the viewers of `stories` by whether `followers` holds
    // them. The caller keeps all three arguments alive and untouched until the task completes.
    host::Task<void> GetProfileViewers(const FollowerList& followers, const StoryList& stories,
                                       ProfileViewersResult& result);

    // The header set the last sign-in or follow request was built with.
    HttpHeaders Headers() const;

private:
    using Request = std::function<host::Task<ResponseResult>()>;
    // Sends request and, after a passing failure (no answer, a time-out, a 5xx), again a few times with a growing
    // pause; a rate limit is waited out (OnRateLimitWait tells) up to a limit. Any other answer is returned.
    // Fails with the last failure's cause; `what` names the request in the log.
    // A request and three more after a passing failure; a caller with a retry of its own asks for one.
    static constexpr int PASSING_ATTEMPTS = 4;
    host::Task<ResponseResult> Send(std::string what, Request request, int attempts = PASSING_ATTEMPTS);
    host::Task<ResponseResult> SendGet(std::string what, std::string url, int attempts = PASSING_ATTEMPTS);
    // The same for a GET whose body is wanted only with a 2xx status.
    host::Task<std::string> SendGetString(std::string what, std::string url);

    enum class Edge { Followers, Followings };
    host::Task<void> FetchToken();
    HttpHeaders SignInHeaders();
    // Takes a sign-in answer of status 200: signed in, or the service's "not authenticated".
    host::Task<void> AcceptSignIn(const ResponseResult& response);
    // Any other status: never returns.
    host::Task<void> RefuseSignIn(const ResponseResult& response);
    host::Task<void> FinishConfirmedSignIn();
    host::Task<FollowerList> PageFollowers(Edge edge, std::int64_t id, std::int32_t count);
    // After a failed page of a paged listing: a rate limit (its request has waited it out as long as it may)
    // passes at once; anything else is tried again after 4, 8 and 16 s, then passes. Logged under `label`.
    static constexpr double FIRST_PAGE_RETRY_DELAY = 4.0;
    host::Task<void> AfterPageFailure(std::exception_ptr failure, const std::string& label, std::int64_t index,
                                      double& retryDelay);
    // Pages url(cursor) with read(body) until the listing ends or `limit` entries are in (InstagramEngagement.cpp).
    template <class T, class Read>
    host::Task<std::vector<T>> PageAll(std::string label, std::string what, std::size_t limit,
                                       std::function<std::string(const std::string&)> url, HttpHeaders headers,
                                       Read read);
    HttpHeaders BuildFollowHeaders() const;
    void SetHeaders(HttpHeaders headers);

    std::shared_ptr<IHttpClient> _httpClient;
    host::Log& _log;
    host::IClock& _clock;
    const ServiceConfig _config;
    const Endpoints _endpoints;
    const std::string _username;
    const std::string _password;
    std::string _csrfToken;  // written by Login only

    mutable std::mutex _mutex;  // guards what concurrent operations may write: the header set and the reel ids
    HttpHeaders _headers;
    std::vector<std::int64_t> _reelIds;
};

// "username=...&password=..." with both values form-encoded.
std::string BuildLoginForm(std::string_view username, std::string_view password);
// application/x-www-form-urlencoded: letters, digits and *-._ stay, space is "+", every other byte "%XX".
std::string FormUrlEncode(std::string_view text);
// A pause in seconds as the log lines show it: "8", "1.5".
std::string FormatSeconds(double seconds);

}  // namespace orbilan
