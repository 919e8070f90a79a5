/*
 * Keeps a profile's posts one page ahead of the grid. LoadFirstMedias fills the held page and the
 * one after it, then sets isMoreAvailable. Each bottom reach goes through StartShowNextPosts,
 * which shows the held page, moves the next one into its place and asks for the page after that.
 * An empty endCursor marks the last page, after which isMoreAvailable stays false.
 */
#include "ui/profile/OtherUserPager.h"

#include <utility>

#include "host/async/Awaiters.h"

namespace orbilan {

void OtherUserPager::StartShowNextPosts() {
    // Cleared before the routine starts, so a per-frame check cannot start a second ShowNextPosts
    // while the first still waits for its page.
    isMoreAvailable = false;
    StartRoutine(ShowNextPosts());
}

host::Task<std::optional<Page<Media>>> OtherUserPager::Fetch(std::string endCursor) {
    // The callback locks a weak token instead of using the pager itself, so a request that
    // outlives the pager can still ask. An expired token and a stopped one both count as gone.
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
            // A one-page account gets an empty page here just to end the loop; ShowNextPosts
            // returns on the empty cursor before it would take it.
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

    // The page after the one just shown was asked ahead (by LoadFirstMedias, then by each bottom reach as soon
    // as the page before it came), so a user at the bottom seldom waits for a whole request.
    fetchingPage = true;
    StartPrefetch();
    while (!nextMediasPage) {
        host::NextFrame frame;
        co_await frame;
    }
    fetchingPage = false;
    Page<Media> next = std::move(*nextMediasPage);
    nextMediasPage.reset();
    // With pages A, B and C, the first reach shows A and holds B; the second shows B, finds that C
    // has no cursor and shows it too.
    if (next.endCursor.empty()) {
        hooks_.showPosts(next.list);
        mediasPage = std::move(next);
        co_return;
    }
    mediasPage = std::move(next);
    StartPrefetch();
    isMoreAvailable = true;
}

void OtherUserPager::StartPrefetch() {
    // One request at a time: nothing starts while a page is on its way, already waiting to be
    // taken, or known not to exist.
    if (prefetching || nextMediasPage || !mediasPage || mediasPage->endCursor.empty()) return;
    prefetching = true;
    StartRoutine(Prefetch(mediasPage->endCursor));
}

host::Routine OtherUserPager::Prefetch(std::string endCursor) {
    std::optional<Page<Media>> next;
    while (!next) {
        next = co_await Fetch(endCursor);
        if (next) break;
        host::WaitForSeconds pause(1.0);
        co_await pause;
    }
    nextMediasPage = std::move(next);
    prefetching = false;
}

}  // namespace orbilan
