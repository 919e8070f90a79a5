#include <algorithm>
#include <unordered_set>

#include "service/Instagram.h"
#include "service/ServiceAnswers.h"

namespace orbilan {

namespace {
constexpr std::size_t REELS_PER_PAGE = 6;
}

host::Task<StoryList> Instagram::GetStories() {
    std::string url = _endpoints.GetAccountStoriesJsonLink(GraphQlVariables()
                                                               .Add("only_stories", true)
                                                               .Add("stories_prefetch", true)
                                                               .Add("stories_video_dash_manifest", false)
                                                               .ToString());
    _log.Info(url);
    // Other statuses are not looked at: an error answer fails when its body is read.
    ResponseResult response = co_await SendGet("own stories", std::move(url));
    StoryList stories = answers::ReadOwnStories(std::move(response.ResponseBody), userId);
    // Ids that the reader could not keep apart (odd text, numbers past 64 bits) come out alike; the history
    // would merge such stories into one, so only the first of an id stays.
    std::unordered_set<std::string> seen;
    std::erase_if(stories, [&](const StoryItem& story) {
        if (!story.Id || seen.insert(*story.Id).second) return false;
        _log.Warning("A fetched story with the id of an earlier one is left out of the history.");
        return true;
    });
    co_return stories;
}

host::Task<std::int32_t> Instagram::GetOtherUserStories(std::int32_t index, StoryList& otherUsersStories) {
    otherUsersStories.clear();

    std::vector<std::int64_t> reelIds = ReelIds();
    if (reelIds.empty()) {
        ResponseResult tray = co_await SendGet("story tray", _endpoints.GetAccountStoriesLink());
        std::vector<std::int64_t> read;
        std::exception_ptr failure;
        try {
            answers::ReadTrayReelIds(tray.ResponseBody, read);
        } catch (...) {
            failure = std::current_exception();
        }
        {
            // The ids read before a failure are kept; another call that filled the cache meanwhile wins.
            std::lock_guard lock(_mutex);
            if (_reelIds.empty()) _reelIds = read;
            reelIds = _reelIds;
        }
        if (failure) std::rethrow_exception(failure);
    }

    const std::size_t first = static_cast<std::size_t>(std::max(index, 0)) * REELS_PER_PAGE;
    if (index >= 0 && first < reelIds.size()) {
        std::vector<std::int64_t> page(reelIds.begin() + static_cast<std::ptrdiff_t>(first),
                                       reelIds.begin() + static_cast<std::ptrdiff_t>(
                                                             std::min(first + REELS_PER_PAGE, reelIds.size())));
        std::string variables =
            GraphQlVariables().Add("precomposed_overlay", false).Add("reel_ids", page).ToString();
        ResponseResult reels = co_await SendGet("reels", _endpoints.GetOtherUserStoriesJsonLink(variables));
        answers::ReadFirstStoryOfReels(reels.ResponseBody, otherUsersStories);
    }
    co_return static_cast<std::int32_t>(reelIds.size());
}

std::vector<std::int64_t> Instagram::ReelIds() const {
    std::lock_guard lock(_mutex);
    return _reelIds;
}

}  // namespace orbilan
