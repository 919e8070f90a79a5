#include <unordered_set>

#include "service/Instagram.h"
#include "service/ServiceAnswers.h"

namespace orbilan {

host::Task<FollowerList> Instagram::SearchUser(std::string text) {
    std::string url = _endpoints.GetTopSearchLink(text);
    // Logged before the request because the address is moved into it. The status is not checked,
    // so an error answer shows up only when its body cannot be read as a user list.
    _log.Info(url);
    ResponseResult response = co_await _httpClient->GetAsync(std::move(url));
    co_return answers::ReadSearchUsers(response.ResponseBody);
}

// Reads the token and UserAgent without the lock, which works because Login writes the token
// before other operations start. UserAgent must not change while they run.
HttpHeaders Instagram::BuildFollowHeaders() const {
    return {
        {"referer", _config.profileReferer},
        {"X-CSRFToken", _csrfToken},
        {"user-agent", UserAgent},
        {"accept", "*/*"},
        {"accept-encoding", "gzip, deflate, br"},
        {"accept-language", "es-ES,es;q=0.9,ca;q=0.8,en;q=0.7"},
        {"origin", _endpoints.BaseUrl},
        {"sec-fetch-mode", "cors"},
        {"sec-fetch-site", "same-origin"},
        {"x-ig-app-id", _config.appId},
        {"x-instagram-ajax", _config.buildId},
        {"x-request-with", "XMLHttpRequest"},
    };
}

host::Task<void> Instagram::FollowUser(std::string accountId) {
    HttpHeaders followHeaders = BuildFollowHeaders();
    // Stores a copy first, since the local set is moved into the request below. With follows
    // running in parallel, each sends its own set and Headers() returns the one stored last.
    SetHeaders(followHeaders);
    ResponseResult response =
        co_await _httpClient->PostAsync(_endpoints.GetFollowLink(accountId), std::string(), std::move(followHeaders));
    CheckStatusCode(response, _log);
}

host::Task<void> Instagram::UnfollowUser(std::string accountId) {
    ResponseResult response =
        co_await _httpClient->PostAsyncCookies(_endpoints.GetUnfollowLink(accountId), std::nullopt, std::nullopt);
    CheckStatusCode(response, _log);
}

host::Task<void> Instagram::GetProfileViewers(const FollowerList& followers, const StoryList& stories,
                                              ProfileViewersResult& result) {
    result = ProfileViewersResult{};

    ResponseResult response = co_await SendGet("activity feed", _endpoints.GetActivityJsonLink());
    CheckStatusCode(response, _log);
    _log.Info(response.ResponseBody);

    // One pass over each list: the follower ids once, and the ids already routed per output list.
    std::unordered_set<std::int64_t> followerIds;
    followerIds.reserve(followers.size());
    for (const FollowerPtr& follower : followers) followerIds.insert(follower->Id);
    std::unordered_set<std::int64_t> seenProfileViewers;
    std::unordered_set<std::int64_t> seenNonFollowerViewers;
    auto route = [&](const FollowerPtr& account) {
        if (followerIds.contains(account->Id)) {
            if (seenProfileViewers.insert(account->Id).second) result.profileViewers.push_back(account);
        } else if (seenNonFollowerViewers.insert(account->Id).second) {
            result.nonFollowerViewers.push_back(account);
        }
    };

    answers::ReadActivityFeed(response.ResponseBody, [&](FollowerPtr user, std::int64_t type) {
        if (type == 3) result.newFollowers.push_back(user);
        route(user);
    });
    for (const StoryItem& story : stories) {
        if (!story.StoryViewers) continue;
        for (const FollowerPtr& viewer : *story.StoryViewers) route(viewer);
    }
}

}  // namespace orbilan
