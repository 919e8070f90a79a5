#include "ui/profile/HistorySection.h"

#include <algorithm>

#include "ui/localization/DateText.h"

namespace orbilan {

std::string MomentsText(const std::vector<AccountHistory::Moment>& moments, std::string_view language) {
    std::string text;
    const size_t shown = std::min(moments.size(), HISTORY_DATES_SHOWN);
    // The histories keep them oldest first; the newest matter most.
    for (size_t i = 0; i < shown; ++i) {
        if (i > 0) text += ", ";
        text += LocalDateText(moments[moments.size() - 1 - i], language);
    }
    if (moments.size() > shown) text += " +" + std::to_string(moments.size() - shown);
    return text;
}

HistorySectionTexts HistoryTexts(const AccountHistory& history, std::string_view language,
                                 const std::string& lastStoryPrefix) {
    HistorySectionTexts texts;
    texts.followed = MomentsText(history.newFollower, language);
    texts.left = MomentsText(history.lostFollower, language);
    texts.blocked = MomentsText(history.blockedUser, language);
    if (history.storiesViewed > 0) {
        texts.stories = std::to_string(history.storiesViewed);
        if (history.lastStoryViewed) {
            texts.stories += ", " + lastStoryPrefix + LocalDateText(*history.lastStoryViewed, language);
        }
    }
    return texts;
}

}  // namespace orbilan
