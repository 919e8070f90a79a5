/*
 * Checks the dates and lines a profile's history section shows. LocalNoon builds moments in the
 * device's time zone, LocalDateText turns a moment into a language's short date, and HistoryTexts
 * joins such dates with event labels and a story count. The time zone tests change the
 * process-wide TZ setting for the length of a scope.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <optional>
#include <string>

#include "ui/localization/DateText.h"
#include "ui/profile/HistorySection.h"

namespace orbilan {
namespace {

using Moment = AccountHistory::Moment;

// Noon of a day in the device's time zone.
Moment LocalNoon(int year, int month, int day) {
    std::tm local{};
    local.tm_year = year - 1900;
    local.tm_mon = month - 1;
    local.tm_mday = day;
    local.tm_hour = 12;
    // Lets mktime work out whether daylight saving applies on that date, so the result is noon on
    // the local clock in summer too.
    local.tm_isdst = -1;
    return std::chrono::system_clock::from_time_t(std::mktime(&local));
}

// Runs with the device's time zone set to a POSIX rule (no zone database needed), then puts the old one back.
class TimeZone {
public:
    explicit TimeZone(const char* rule) {
        // Copied into a string before setenv, which may invalidate the pointer getenv returned.
        if (const char* old = std::getenv("TZ")) old_ = old;
        setenv("TZ", rule, 1);
        tzset();
    }
    // A variable that was not set before is removed again, not left empty. The tzset call makes
    // the C library take up the restored value.
    ~TimeZone() {
        if (old_) {
            setenv("TZ", old_->c_str(), 1);
        } else {
            unsetenv("TZ");
        }
        tzset();
    }

private:
    std::optional<std::string> old_;
};

TEST(DateText, EachLanguageWritesItsShortDate) {
    struct Case {
        const char* language;
        const char* march;
        const char* february;
    };
    const Case cases[] = {
        {"en", "3 Mar 2026", "28 Feb 2027"},     {"da", "3. mar. 2026", "28. feb. 2027"},
        {"de", "3. März 2026", "28. Feb. 2027"}, {"es", "3 mar 2026", "28 feb 2027"},
        {"fr", "3 mars 2026", "28 févr. 2027"},  {"it", "3 mar 2026", "28 feb 2027"},
        {"pt", "3 mar 2026", "28 fev 2027"},     {"tr", "3 Mar 2026", "28 Şub 2027"},
        {"xx", "3 Mar 2026", "28 Feb 2027"},  // an unknown language: English
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.language);
        EXPECT_EQ(LocalDateText(LocalNoon(2026, 3, 3), c.language), c.march);
        EXPECT_EQ(LocalDateText(LocalNoon(2027, 2, 28), c.language), c.february);
    }
}

TEST(DateText, TheDayIsTheDevicesLocalDay) {
    // 20:00 UTC on 3 March is already 4 March nine hours east, and still 3 March five hours west.
    const Moment evening = std::chrono::system_clock::from_time_t(1'772'568'000);  // 2026-03-03T20:00:00Z
    {
        // POSIX rules give the offset with the sign reversed: -9 is nine hours ahead of UTC, so
        // 20:00 becomes 05:00 the next day.
        TimeZone east("XST-9");
        EXPECT_EQ(LocalDateText(evening, "en"), "4 Mar 2026");
    }
    {
        // Five hours behind UTC, 15:00 on the same day.
        TimeZone west("YST5");
        EXPECT_EQ(LocalDateText(evening, "en"), "3 Mar 2026");
    }
}

TEST(HistorySection, EventsNewestFirstInTheUsersLanguageAndTheStoriesViewed) {
    // Given oldest first, so the expected text below shows that the order is turned round.
    const std::vector<TimelineEventDD> events = {
        {7, "fan", TimelineEventKind::StartedFollowing, LocalNoon(2026, 3, 3)},
        {7, "fan", TimelineEventKind::StoppedFollowing, LocalNoon(2026, 4, 20)},
        {7, "fan", TimelineEventKind::CameBack, LocalNoon(2026, 6, 9)},
    };
    AccountHistory stories;
    stories.storiesViewed = 12;
    stories.lastStoryViewed = LocalNoon(2026, 7, 14);
    // Wraps each key in brackets instead of translating it, so the expected text shows which key
    // was asked for.
    const auto key = [](const std::string& k) { return "<" + k + ">"; };
    HistorySectionTexts texts = HistoryTexts(events, stories, "de", key, "zuletzt am ");
    EXPECT_EQ(texts.events,
              "9. Juni 2026  <OTHERUSER_UI.EVENT_CAME_BACK>\n20. Apr. 2026  <OTHERUSER_UI.EVENT_STOPPED_FOLLOWING>\n"
              "3. März 2026  <OTHERUSER_UI.EVENT_STARTED_FOLLOWING>");
    EXPECT_EQ(texts.eventLines, 3u);
    // The count, then the caller's phrase with its trailing space, then the date in the chosen
    // language.
    EXPECT_EQ(texts.stories, "12, zuletzt am 14. Juli 2026");

    texts = HistoryTexts({}, AccountHistory{}, "en", key, "last on ");
    EXPECT_EQ(texts.events + texts.stories, "") << "nothing stored: both rows hidden";
}

}  // namespace
}  // namespace orbilan
