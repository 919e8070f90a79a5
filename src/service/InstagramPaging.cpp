#include <algorithm>
#include <exception>

#include "host/async/ErrorMessage.h"
#include "service/Instagram.h"
#include "service/ServiceAnswers.h"

namespace orbilan {

namespace {

constexpr std::int32_t ALL_ENTRIES = 2147483647;
constexpr double MAX_PAGE_RETRY_DELAY = 30.0;
constexpr std::int32_t MAX_MEDIAS = 32767;
constexpr double MEDIA_PAUSE = 1.0;
constexpr double MEDIA_PAGE_PAUSE = 1.5;
constexpr int MEDIA_PAGE_ATTEMPTS = 3;
// The own post listing fails as often as a follower listing may (its pause reaches the cap on the third).
constexpr int MY_MEDIAS_FAILURES = 3;
// A followings page is logged only this far: whole pages of a long listing would push every other line out of
// the bounded log.
constexpr std::size_t LOGGED_BODY_BYTES = 2000;

// Both numbers are handed over as text. The loops start with an empty cursor, which goes into the
// first request as it is.
std::string PageVariables(std::int64_t id, std::int32_t first, const std::string& after) {
    return GraphQlVariables().Add("id", std::to_string(id)).Add("first", std::to_string(first)).Add("after", after).ToString();
}

// The start of a body and its length, cut on a character boundary so the line stays valid UTF-8.
std::string BodyExcerpt(const std::string& body) {
    if (body.size() <= LOGGED_BODY_BYTES) return body + " (" + std::to_string(body.size()) + " bytes)";
    std::size_t cut = LOGGED_BODY_BYTES;
    while (cut > 0 && (static_cast<unsigned char>(body[cut]) & 0xC0) == 0x80) --cut;
    return body.substr(0, cut) + "... (" + std::to_string(body.size()) + " bytes)";
}

}  // namespace

// Relies on the userId that Login stores; before that it is 0.
host::Task<FollowerList> Instagram::GetMyFollowers() { return GetFollowersByUserId(userId, ALL_ENTRIES); }

host::Task<FollowerList> Instagram::GetMyFollowings() { return GetFollowingsByUserId(userId, ALL_ENTRIES); }

host::Task<FollowerList> Instagram::GetFollowersByUserId(std::int64_t id, std::int32_t count) {
    return PageFollowers(Edge::Followers, id, count);
}

host::Task<FollowerList> Instagram::GetFollowingsByUserId(std::int64_t id, std::int32_t count) {
    return PageFollowers(Edge::Followings, id, count);
}

host::Task<FollowerList> Instagram::PageFollowers(Edge edge, std::int64_t id, std::int32_t count) {
    const bool followers = edge == Edge::Followers;
    // The labels are crossed on purpose: the followers listing has always logged as GetFollowings() and the
    // other way round, and log readers go by these texts.
    const std::string label = followers ? "GetFollowings() " : "GetFollowers() ";

    FollowerList result;
    std::int64_t counter = 0;
    bool morePages = true;
    std::string cursor;
    double retryDelay = FIRST_PAGE_RETRY_DELAY;

    while (counter < count && morePages) {
        std::exception_ptr failure;
        try {
            std::string variables = PageVariables(id, count, cursor);
            std::string url = followers ? _endpoints.GetAccountFollowersJsonLink(variables)
                                        : _endpoints.GetAccountFollowingsJsonLink(variables);
            ResponseResult response = co_await SendGet(followers ? "followers page" : "followings page", std::move(url), 1);
            CheckStatusCode(response, _log);
            if (!followers) _log.Info(BodyExcerpt(response.ResponseBody));
            answers::FollowerPage page =
                answers::ReadFollowerPage(response.ResponseBody, followers ? "edge_followed_by" : "edge_follow");
            // A page joins the list only once all of it has been read, so its retry cannot add it twice.
            counter += static_cast<std::int64_t>(page.entries.size());
            result.insert(result.end(), std::make_move_iterator(page.entries.begin()),
                          std::make_move_iterator(page.entries.end()));
            cursor = std::move(page.endCursor);
            morePages = page.hasNextPage;
        } catch (...) {
            failure = std::current_exception();
        }
        if (!failure) continue;
        host::Task<void> pause = AfterPageFailure(failure, label, counter, retryDelay);
        co_await pause;
    }
    co_return result;
}

host::Task<void> Instagram::AfterPageFailure(std::exception_ptr failure, const std::string& label, std::int64_t index,
                                             double& retryDelay) {
    // The request has waited out the rate limit as long as it may already.
    if (FailureOf(failure).cause == FailureCause::RateLimited) {
        _log.Error(label + "index " + std::to_string(index) + "->" + host::ErrorMessage(failure));
        std::rethrow_exception(failure);
    }
    co_await _clock.Delay(retryDelay);
    _log.Error(label + "index " + std::to_string(index) + "->" + host::ErrorMessage(failure));
    retryDelay *= 2;
    if (retryDelay > MAX_PAGE_RETRY_DELAY) std::rethrow_exception(failure);
    _log.Error(label + "delay " + FormatSeconds(retryDelay));
}

host::Task<std::vector<Media>> Instagram::GetMyMedias(std::int64_t myUserId, std::function<bool()> isCancelled) {
    std::vector<Media> result;
    std::int32_t counter = 0;
    bool morePages = true;
    std::string cursor;
    double delay = MEDIA_PAUSE;
    int failures = 0;

    do {
        co_await _clock.Delay(delay);
        std::exception_ptr failure;
        try {
            ResponseResult response = co_await _httpClient->GetAsync(
                _endpoints.GetAccountMediasJsonLink(PageVariables(myUserId, MAX_MEDIAS, cursor)));
            CheckStatusCode(response, _log);
            answers::MediaPage page = answers::ReadMediaPage(response.ResponseBody);
            counter += static_cast<std::int32_t>(page.entries.size());
            result.insert(result.end(), std::make_move_iterator(page.entries.begin()),
                          std::make_move_iterator(page.entries.end()));
            cursor = std::move(page.endCursor);
            morePages = page.hasNextPage;
            _log.Info("Media counting: " + std::to_string(result.size()));
            delay = MEDIA_PAUSE;
        } catch (...) {
            failure = std::current_exception();
        }
        if (failure) {
            _log.Error("GetMediasByUserId() index " + std::to_string(counter) + "->" + host::ErrorMessage(failure));
            if (++failures == MY_MEDIAS_FAILURES) std::rethrow_exception(failure);
            delay *= 2;
            _log.Error("GetMediasByUserId() delay " + FormatSeconds(delay));
        }
        if (isCancelled && isCancelled()) break;
    } while (counter < MAX_MEDIAS && morePages);
    co_return result;
}

host::Task<std::optional<Page<Media>>> Instagram::GetMediasPageByUserId(std::int64_t id, std::int32_t count,
                                                                         std::string endCursor,
                                                                         std::function<void()> onGivingUp) {
    int errors = 0;
    while (true) {
        // The pause also precedes the first attempt, so three failed ones include 4.5 seconds of
        // waiting.
        co_await _clock.Delay(MEDIA_PAGE_PAUSE);
        try {
            ResponseResult response =
                co_await _httpClient->GetAsync(_endpoints.GetAccountMediasJsonLink(PageVariables(id, count, endCursor)));
            CheckStatusCode(response, _log);
            answers::MediaPage read = answers::ReadMediaPage(response.ResponseBody);
            Page<Media> page;
            page.list = std::move(read.entries);
            // The cursor is handed on only if another page follows; on the last page the one in
            // the answer is dropped.
            if (read.hasNextPage) page.endCursor = std::move(read.endCursor);
            _log.Info("Media page counting: " + std::to_string(page.list.size()));
            co_return page;
        } catch (const std::exception& e) {
            _log.Error(std::string("GetMediasPageByUserId() ") + e.what());
        }
        // Counted before comparing, so the loop ends right after the third failure.
        if (++errors == MEDIA_PAGE_ATTEMPTS) break;
    }
    _log.Error("GetMediasByUserId() Errors " + std::to_string(errors));
    if (onGivingUp) onGivingUp();
    co_return std::nullopt;
}

host::Task<std::shared_ptr<host::Sprite>> Instagram::GetSpriteFromUrl(std::string url) {
    std::vector<std::uint8_t> bytes = co_await _httpClient->GetAsyncImage(std::move(url));
    co_return host::SpriteFromBytes(bytes);
}

// Hands the client's task straight to the caller, so a failed download surfaces there.
host::Task<std::vector<std::uint8_t>> Instagram::GetBytesFromUrl(std::string url) {
    return _httpClient->GetAsyncImage(std::move(url));
}

}  // namespace orbilan
