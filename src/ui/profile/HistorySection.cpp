/*
 * Turns an account's timeline events and story views into the texts of its history section.
 * HistoryTexts takes the key of each event from EventCaptionKey, passes it through the caller's
 * lookup and puts the local date in front. A part with nothing to tell stays empty.
 */
#include "ui/profile/HistorySection.h"

#include "ui/localization/DateText.h"

namespace orbilan {

std::string EventCaptionKey(TimelineEventKind kind) {
    switch (kind) {
        case TimelineEventKind::StartedFollowing: return "OTHERUSER_UI.EVENT_STARTED_FOLLOWING";
        case TimelineEventKind::StoppedFollowing: return "OTHERUSER_UI.EVENT_STOPPED_FOLLOWING";
        case TimelineEventKind::CameBack: return "OTHERUSER_UI.EVENT_CAME_BACK";
        case TimelineEventKind::BecameUnavailable: return "OTHERUSER_UI.EVENT_BECAME_UNAVAILABLE";
        case TimelineEventKind::AvailableAgain: return "OTHERUSER_UI.EVENT_AVAILABLE_AGAIN";
        case TimelineEventKind::YouFollowed: return "OTHERUSER_UI.EVENT_YOU_FOLLOWED";
        case TimelineEventKind::YouUnfollowed: return "OTHERUSER_UI.EVENT_YOU_UNFOLLOWED";
        case TimelineEventKind::FirstViewedStory: return "OTHERUSER_UI.EVENT_FIRST_VIEWED_STORY";
        case TimelineEventKind::FirstViewedProfile: return "OTHERUSER_UI.EVENT_FIRST_VIEWED_PROFILE";
    }
    // Without a default case, compilers can warn about a kind that is not handled; a value outside
    // the cases ends here with an empty key.
    return {};
}

HistorySectionTexts HistoryTexts(const std::vector<TimelineEventDD>& events, const AccountHistory& stories,
                                 std::string_view language, const std::function<std::string(const std::string&)>& localized,
                                 const std::string& lastStoryPrefix) {
    HistorySectionTexts texts;
    for (auto event = events.rbegin(); event != events.rend(); ++event) {
        // The break goes before every line but the first, so three events give two breaks and no
        // empty last line.
        if (!texts.events.empty()) texts.events += "\n";
        texts.events += LocalDateText(event->at, language) + "  " + localized(EventCaptionKey(event->kind));
        ++texts.eventLines;
    }
    if (stories.storiesViewed > 0) {
        texts.stories = std::to_string(stories.storiesViewed);
        if (stories.lastStoryViewed) {
            // Nothing is put between prefix and date, so the prefix has to bring its own space:
            // "last on ".
            texts.stories += ", " + lastStoryPrefix + LocalDateText(*stories.lastStoryViewed, language);
        }
    }
    return texts;
}

}  // namespace orbilan
