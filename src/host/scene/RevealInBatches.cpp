#include "host/scene/RevealInBatches.h"

#include <algorithm>

#include "host/async/Awaiters.h"
#include "host/scene/RecyclingListView.h"

namespace host {

Routine RevealInBatches(RecyclingListView& list, size_t total, size_t batch,
                        std::function<void(size_t begin, size_t end)> reveal) {
    batch = std::max<size_t>(batch, 1);
    size_t revealed = 0;
    while (revealed < total) {
        const size_t end = std::min(total, revealed + batch);
        if (reveal) reveal(revealed, end);
        revealed = end;
        list.SetCount(revealed);
        co_await NextFrame();
        // Only a scroll brings the list to its end, and a scroll wakes the loop: waiting costs no frames.
        while (!list.IsAtEnd()) co_await PollNextFrame();
    }
}

}  // namespace host
