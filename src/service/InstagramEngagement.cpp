#include <exception>
#include <functional>

#include "service/Instagram.h"
#include "service/ServiceAnswers.h"

namespace orbilan {

namespace {

constexpr std::int32_t EDGE_PAGE_SIZE = 50;
constexpr std::size_t ALL = static_cast<std::size_t>(-1);

std::string PostEdgeVariables(const std::string& shortcode, const std::string& after) {
    return GraphQlVariables()
        .Add("shortcode", shortcode)
        .Add("include_reel", true)
        .Add("first", EDGE_PAGE_SIZE)
        .Add("after", after)
        .ToString();
}

}  // namespace

// Paced and retried as the follower listing is: one attempt per request, the page's own retries after it.
template <class T, class Read>
host::Task<std::vector<T>> Instagram::PageAll(std::string label, std::string what, std::size_t limit,
                                              std::function<std::string(const std::string&)> url, HttpHeaders headers,
                                              Read read) {
    std::vector<T> result;
    std::string cursor;
    bool morePages = true;
    double retryDelay = FIRST_PAGE_RETRY_DELAY;
    while (morePages && result.size() < limit) {
        std::exception_ptr failure;
        try {
            Request request = [this, address = url(cursor), headers]() {
                return headers.empty() ? _httpClient->GetAsync(address)
                                       : _httpClient->GetAsyncWithHeaders(address, headers);
            };
            ResponseResult response = co_await Send(what, std::move(request), 1);
            CheckStatusCode(response, _log);
            answers::CountedPage<T> page = read(response.ResponseBody);
            result.insert(result.end(), std::make_move_iterator(page.entries.begin()),
                          std::make_move_iterator(page.entries.end()));
            // A page that lists nothing cannot move the listing on; asking again would loop for ever.
            morePages = page.hasNextPage && !page.entries.empty();
            cursor = std::move(page.endCursor);
        } catch (...) {
            failure = std::current_exception();
        }
        if (!failure) continue;
        host::Task<void> pause = AfterPageFailure(failure, label, static_cast<std::int64_t>(result.size()), retryDelay);
        co_await pause;
    }
    if (result.size() > limit) result.resize(limit);
    co_return result;
}

host::Task<FollowerList> Instagram::GetPostLikers(std::string shortcode) {
    auto url = [this, shortcode](const std::string& after) {
        return _endpoints.GetMediaLikesJsonLink(PostEdgeVariables(shortcode, after));
    };
    return PageAll<FollowerPtr>("GetPostLikers() ", "likers page", ALL, url, {}, &answers::ReadLikersPage);
}

host::Task<std::vector<PostComment>> Instagram::GetPostComments(std::string shortcode) {
    auto url = [this, shortcode](const std::string& after) {
        return _endpoints.GetMediaCommentsJsonLink(PostEdgeVariables(shortcode, after));
    };
    return PageAll<PostComment>("GetPostComments() ", "comments page", ALL, url, {}, &answers::ReadCommentsPage);
}

host::Task<std::vector<LikedPost>> Instagram::GetLikedPosts(std::int32_t maxPosts) {
    auto url = [this](const std::string& maxId) { return _endpoints.GetLikedFeedLink(maxId); };
    HttpHeaders appId;
    appId.emplace_back("x-ig-app-id", _config.appId);
    return PageAll<LikedPost>("GetLikedPosts() ", "liked feed page", static_cast<std::size_t>(maxPosts), url,
                              std::move(appId), &answers::ReadLikedFeed);
}

host::Task<std::vector<Media>> Instagram::GetTaggedPosts(std::int64_t id, std::int32_t maxPosts) {
    auto url = [this, id](const std::string& after) {
        return _endpoints.GetTaggedMediasJsonLink(
            GraphQlVariables().Add("id", std::to_string(id)).Add("first", EDGE_PAGE_SIZE).Add("after", after).ToString());
    };
    return PageAll<Media>("GetTaggedPosts() ", "tagged page", static_cast<std::size_t>(maxPosts), url, {},
                          &answers::ReadTaggedPage);
}

}  // namespace orbilan
