#pragma once

#include <cstddef>
#include <functional>

#include "host/async/Routine.h"

namespace host {

class RecyclingListView;

// Shows `total` entries in a list `batch` at a time, as the user reaches its end: reveal(begin, end) is told
// which entries become visible (where a screen reads and clears their marks), the list's count then grows to
// `end`, and after one frame the routine waits, without asking for frames, until the list is at its end before revealing
// more. After the last batch it waits once more, then ends. Start it on the screen that owns the list.
Routine RevealInBatches(RecyclingListView& list, size_t total, size_t batch,
                        std::function<void(size_t begin, size_t end)> reveal);

}  // namespace host
