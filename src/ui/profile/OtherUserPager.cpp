#include "ui/profile/OtherUserPager.h"

#include <utility>

#include "host/async/Awaiters.h"

namespace orbilan {

void OtherUserPager::StartShowNextPosts() {
    isMoreAvailable = false;
    StartRoutine(ShowNextPosts());
}

host::Task<std::optional<Page<Media>>> OtherUserPager::Fetch(std::string endCursor) {
    std::function<bool()> gone = [alive = AliveToken()] {
        const auto guard = alive.lock();
        return !guard || guard->stopped.load(std::memory_order_acquire);
    };
    return hooks_.fetchPage(std::move(endCursor), std::move(gone));
}

host::Routine OtherUserPager::LoadFirstMedias() {
    while (!nextMediasPage) {
        if (!mediasPage) {
            host::WaitForSeconds pause(1.0);
            co_await pause;
            mediasPage = co_await Fetch("");
        } else if (mediasPage->endCursor.empty()) {
            host::WaitForSeconds pause(1.0);
            co_await pause;
            nextMediasPage = Page<Media>{};
        } else {
            nextMediasPage = co_await Fetch(mediasPage->endCursor);
        }
    }
    log_.Info("LoadFirstMedias " + std::to_string(mediasPage->list.size()));
    isMoreAvailable = true;
    loaded = true;
    if (hooks_.firstMediasLoaded) hooks_.firstMediasLoaded(*mediasPage);
}

host::Routine OtherUserPager::ShowNextPosts() {
    if (!mediasPage) co_return;
    hooks_.showPosts(mediasPage->list);
    if (mediasPage->endCursor.empty()) co_return;

    // The page after the one just shown was fetched ahead by LoadFirstMedias; later pages are asked here.
    std::optional<Page<Media>> next = std::exchange(nextMediasPage, std::nullopt);
    fetchingPage = true;
    while (!next) {
        next = co_await Fetch(mediasPage->endCursor);
        if (next) break;
        host::WaitForSeconds pause(1.0);
        co_await pause;
    }
    fetchingPage = false;
    if (next->endCursor.empty()) {
        hooks_.showPosts(next->list);
        mediasPage = std::move(next);
        co_return;
    }
    mediasPage = std::move(next);
    isMoreAvailable = true;
}

}  // namespace orbilan
