#include <exception>
#include <functional>

#include "host/async/ErrorMessage.h"
#include "service/Instagram.h"
#include "service/ServiceAnswers.h"

namespace orbilan {

namespace {

constexpr std::int32_t EDGE_PAGE_SIZE = 50;
constexpr std::size_t ALL = static_cast<std::size_t>(-1);
// The follower listing's schedule: 4, 8 and 16 seconds between attempts, then the failure passes.
constexpr double FIRST_PAGE_RETRY_DELAY = 4.0;
constexpr double MAX_PAGE_RETRY_DELAY = 30.0;

template <class T>
using PageReader = answers::CountedPage<T> (*)(const std::string&);

// Requests url(cursor) page by page until the listing ends or `limit` entries are read.
template <class T>
host::Task<std::vector<T>> PageAll(IHttpClient& http, host::IClock& clock, host::Log& log, std::string label,
                                   std::size_t limit, std::function<std::string(const std::string&)> url,
                                   HttpHeaders headers, PageReader<T> read) {
    std::vector<T> result;
    std::string cursor;
    bool morePages = true;
    double retryDelay = FIRST_PAGE_RETRY_DELAY;
    while (morePages && result.size() < limit) {
        std::exception_ptr failure;
        try {
            // Named before awaiting: GCC 12 destroys a co_await expression's temporaries twice.
            host::Task<ResponseResult> request =
                headers.empty() ? http.GetAsync(url(cursor)) : http.GetAsyncWithHeaders(url(cursor), headers);
            ResponseResult response = co_await request;
            Instagram::CheckStatusCode(response, log);
            answers::CountedPage<T> page = read(response.ResponseBody);
            result.insert(result.end(), std::make_move_iterator(page.entries.begin()),
                          std::make_move_iterator(page.entries.end()));
            // A page that lists nothing cannot move the listing on; asking again would loop forever.
            morePages = page.hasNextPage && !page.entries.empty();
            cursor = std::move(page.endCursor);
        } catch (...) {
            failure = std::current_exception();
        }
        if (!failure) continue;
        co_await clock.Delay(retryDelay);
        log.Error(label + "index " + std::to_string(result.size()) + "->" + host::ErrorMessage(failure));
        retryDelay *= 2;
        if (retryDelay > MAX_PAGE_RETRY_DELAY) std::rethrow_exception(failure);
        log.Error(label + "delay " + FormatSeconds(retryDelay));
    }
    if (result.size() > limit) result.resize(limit);
    co_return result;
}

std::string PostEdgeVariables(const std::string& shortcode, const std::string& after) {
    return GraphQlVariables()
        .Add("shortcode", shortcode)
        .Add("include_reel", true)
        .Add("first", EDGE_PAGE_SIZE)
        .Add("after", after)
        .ToString();
}

}  // namespace

host::Task<FollowerList> Instagram::GetPostLikers(std::string shortcode) {
    auto url = [this, shortcode](const std::string& after) {
        return _endpoints.GetMediaLikesJsonLink(PostEdgeVariables(shortcode, after));
    };
    return PageAll<FollowerPtr>(*_httpClient, _clock, _log, "GetPostLikers() ", ALL, url, {}, &answers::ReadLikersPage);
}

host::Task<std::vector<PostComment>> Instagram::GetPostComments(std::string shortcode) {
    auto url = [this, shortcode](const std::string& after) {
        return _endpoints.GetMediaCommentsJsonLink(PostEdgeVariables(shortcode, after));
    };
    return PageAll<PostComment>(*_httpClient, _clock, _log, "GetPostComments() ", ALL, url, {},
                                &answers::ReadCommentsPage);
}

host::Task<std::vector<LikedPost>> Instagram::GetLikedPosts(std::int32_t maxPosts) {
    auto url = [this](const std::string& maxId) { return _endpoints.GetLikedFeedLink(maxId); };
    HttpHeaders appId;
    appId.emplace_back("x-ig-app-id", _config.appId);
    return PageAll<LikedPost>(*_httpClient, _clock, _log, "GetLikedPosts() ", static_cast<std::size_t>(maxPosts), url,
                              std::move(appId), &answers::ReadLikedFeed);
}

host::Task<std::vector<Media>> Instagram::GetTaggedPosts(std::int64_t id, std::int32_t maxPosts) {
    auto url = [this, id](const std::string& after) {
        return _endpoints.GetTaggedMediasJsonLink(
            GraphQlVariables().Add("id", std::to_string(id)).Add("first", EDGE_PAGE_SIZE).Add("after", after).ToString());
    };
    return PageAll<Media>(*_httpClient, _clock, _log, "GetTaggedPosts() ", static_cast<std::size_t>(maxPosts), url, {},
                          &answers::ReadTaggedPage);
}

}  // namespace orbilan
