#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "session/AccountHistory.h"
#include "session/timeline/TimelineRecords.h"

namespace orbilan {

// The values of "Your history with NAME" on another account's profile; an empty value hides its row.
struct HistorySectionTexts {
    // One line an event, newest first: its date and what happened.
    std::string events;
    size_t eventLines = 0;
    // "12, last on 9 Jun 2026".
    std::string stories;
};

// The localization key of what an event says.
std::string EventCaptionKey(TimelineEventKind kind);

// `events` oldest first, as the timeline gives them; `localized` looks a key up. `lastStoryPrefix` is the
// localized text before the last story's date.
HistorySectionTexts HistoryTexts(const std::vector<TimelineEventDD>& events, const AccountHistory& stories,
                                 std::string_view language, const std::function<std::string(const std::string&)>& localized,
                                 const std::string& lastStoryPrefix);

}  // namespace orbilan
