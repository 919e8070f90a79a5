#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "host/async/Routine.h"
#include "host/async/Task.h"
#include "host/platform/Log.h"
#include "service/models/Media.h"
#include "service/models/Page.h"

namespace orbilan {

// The post pages of another account's profile: the page to show at the next bottom reach, the page after it,
// and whether another page may be shown. Its steps are routines of its own, so once it is gone (its screen
// holds it) no step resumes and no hook is called again, also for a request still in flight.
class OtherUserPager : public host::RoutineOwner {
public:
    static constexpr int32_t DELTA_POST = 21;

    struct Hooks {
        // One page request after the given cursor ("" for the first page); none when it gave up. A request
        // under way when the pager goes runs to its end; pagerGone then tells it to show no error for it.
        std::function<host::Task<std::optional<Page<Media>>>(std::string endCursor, std::function<bool()> pagerGone)>
            fetchPage;
        // The first page and the page after it are known.
        std::function<void(const Page<Media>& firstPage)> firstMediasLoaded;
        // Posts to add to the grid, in order.
        std::function<void(const std::vector<Media>& posts)> showPosts;
    };

    OtherUserPager(Hooks hooks, host::Log& log) : hooks_(std::move(hooks)), log_(log) {}

    // The first page and the one after it, asked until they come, 1 second apart.
    void StartLoadFirstMedias() { StartRoutine(LoadFirstMedias()); }
    // The screen's per-frame check: another page may be shown at the bottom.
    bool IsMoreAvailable() const { return isMoreAvailable; }
    // A bottom reach is waiting for the page after the one it showed.
    bool IsFetchingPage() const { return fetchingPage; }
    // The first page and the one after it are in (LoadFirstMedias is done).
    bool IsLoaded() const { return loaded; }
    // Shows the held page and takes the one after it, asked ahead; the last page is shown together with the one
    // before it. The page after the new held page is asked at once, so it is there by the next bottom reach.
    void StartShowNextPosts();

    const std::optional<Page<Media>>& MediasPage() const { return mediasPage; }

private:
    host::Routine LoadFirstMedias();
    host::Routine ShowNextPosts();
    // Asks the page after mediasPage into nextMediasPage, again every second until it comes.
    void StartPrefetch();
    host::Routine Prefetch(std::string endCursor);
    host::Task<std::optional<Page<Media>>> Fetch(std::string endCursor);

    Hooks hooks_;
    host::Log& log_;
    std::optional<Page<Media>> mediasPage;
    // The page after mediasPage once it has been fetched ahead; taken by the next ShowNextPosts.
    std::optional<Page<Media>> nextMediasPage;
    bool prefetching = false;
    bool isMoreAvailable = false;
    bool fetchingPage = false;
    bool loaded = false;
};

}  // namespace orbilan
