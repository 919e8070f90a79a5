#pragma once

#include <chrono>
#include <ctime>
#include <filesystem>
#include <memory>
#include <string>

#include "session/InstagramController.h"
#include "session/timeline/AccountTimeline.h"

namespace orbilan::test {

// Noon of a day in the device's time zone, so the dates shown do not depend on where the test runs.
inline std::chrono::system_clock::time_point LocalNoon(int year, int month, int day) {
    std::tm local{};
    local.tm_year = year - 1900;
    local.tm_mon = month - 1;
    local.tm_mday = day;
    local.tm_hour = 12;
    local.tm_isdst = -1;
    return std::chrono::system_clock::from_time_t(std::mktime(&local));
}

inline std::shared_ptr<StoryItemDD> StoredStory(const char* id, std::chrono::system_clock::time_point taken,
                                                FollowerList viewers) {
    auto story = std::make_shared<StoryItemDD>();
    story->Id = id;
    story->TakenAtTimestamp = std::chrono::system_clock::to_time_t(taken);
    story->StoryViewers = std::move(viewers);
    return story;
}

// Stored histories and the timeline of the profiles scenario: "fan.two" (302) followed on 3 Mar, left on
// 20 Apr, came back on 9 Jun and viewed three stored stories (one stored in both story histories), the last on
// 14 Jul; "mutual.one" (301) followed, blocked the user, was there again and left, and viewed two;
// "stranger.four" (304) followed four times and left three times; "idol.three" appears nowhere.
inline void StoreHistoriesOfTheProfiles(InstagramController& session, const std::string& dataFolder) {
    auto account = [](int64_t id, const char* username) {
        auto a = std::make_shared<Follower>();
        a->Id = id;
        a->Username = username;
        return a;
    };
    const auto fan = account(302, "fan.two");
    const auto mutual = account(301, "mutual.one");
    const auto stranger = account(304, "stranger.four");
    session.oldNewFollowersDD = {{mutual, LocalNoon(2026, 1, 5)},    {fan, LocalNoon(2026, 3, 3)},
                                 {fan, LocalNoon(2026, 6, 9)},       {stranger, LocalNoon(2026, 1, 10)},
                                 {stranger, LocalNoon(2026, 3, 20)}, {stranger, LocalNoon(2026, 9, 1)},
                                 {stranger, LocalNoon(2026, 12, 1)}};
    session.oldLostFollowersDD = {{fan, LocalNoon(2026, 4, 20)},
                                  {mutual, LocalNoon(2026, 5, 1)},
                                  {stranger, LocalNoon(2026, 2, 14)},
                                  {stranger, LocalNoon(2026, 8, 30)},
                                  {stranger, LocalNoon(2026, 11, 28)}};
    session.oldBlockUsersDD = {{mutual, LocalNoon(2026, 2, 2)}};
    session.MyStoriesHistory() = {StoredStory("s1", LocalNoon(2026, 5, 2), {fan}),
                                  StoredStory("s2", LocalNoon(2026, 7, 14), {mutual, fan}),
                                  StoredStory("s3", LocalNoon(2026, 8, 1), {mutual})};
    session.oldStoriesDD = {StoredStory("s2", LocalNoon(2026, 7, 14), {fan}),
                            StoredStory("s4", LocalNoon(2026, 6, 30), {fan})};

    // One run a day on which something changed, from an empty start on 1 Jan.
    struct Change {
        int month, day;
        FollowerPtr joined, left, unavailable;
    };
    const Change changes[] = {{1, 1, nullptr, nullptr, nullptr},   {1, 5, mutual, nullptr, nullptr},
                              {1, 10, stranger, nullptr, nullptr}, {2, 2, nullptr, mutual, mutual},
                              {2, 14, nullptr, stranger, nullptr}, {3, 1, mutual, nullptr, nullptr},
                              {3, 3, fan, nullptr, nullptr},       {3, 20, stranger, nullptr, nullptr},
                              {4, 20, nullptr, fan, nullptr},      {5, 1, nullptr, mutual, nullptr},
                              {6, 9, fan, nullptr, nullptr},       {8, 30, nullptr, stranger, nullptr},
                              {9, 1, stranger, nullptr, nullptr},  {11, 28, nullptr, stranger, nullptr},
                              {12, 1, stranger, nullptr, nullptr}};
    host::Log quiet;
    AccountTimeline timeline(dataFolder, session.myUser.value().Id, quiet);
    // The run of the sign-in has started one already; these runs replace it.
    for (const std::string& file : {timeline.RunsPath(), timeline.EventsPath(), timeline.IndexPath(), timeline.SnapshotPath()}) {
        std::filesystem::remove(file);
    }
    FollowerList followers;
    const FollowerList none;
    for (const Change& change : changes) {
        if (change.joined) followers.push_back(change.joined);
        if (change.left) std::erase(followers, change.left);
        const FollowerList unavailable = change.unavailable ? FollowerList{change.unavailable} : FollowerList{};
        timeline.AppendRun(TimelineRun{LocalNoon(2026, change.month, change.day), followers, none, unavailable, none,
                                       none, {}});
    }
}

}  // namespace orbilan::test
