#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "session/AccountHistory.h"

namespace orbilan {

// The values of "Your history with NAME" on another account's profile; an empty value hides its row.
struct HistorySectionTexts {
    // Dates newest first: when the account was seen as a new follower, as a lost follower, as having blocked
    // the user.
    std::string followed;
    std::string left;
    std::string blocked;
    // "12, last on 9 Jun 2026".
    std::string stories;
};

// At most this many dates on a row; the older ones are counted as "+N", so the row keeps one line however
// long the history grows.
inline constexpr size_t HISTORY_DATES_SHOWN = 2;

std::string MomentsText(const std::vector<AccountHistory::Moment>& moments, std::string_view language);
// `lastStoryPrefix` is the localized text before the last story's date.
HistorySectionTexts HistoryTexts(const AccountHistory& history, std::string_view language,
                                 const std::string& lastStoryPrefix);

}  // namespace orbilan
