#include "session/AccountHistory.h"

#include <gtest/gtest.h>

#include "SessionTestSupport.h"
#include "session/HistoryWriters.h"

namespace orbilan {
namespace {

using namespace std::chrono_literals;

// An account that followed, left and came back, with the histories written by the history writers as leaving
// the list screens writes them, and stories it viewed.
TEST(AccountHistory, AnAccountThatFollowedLeftAndCameBack) {
    host::testing::TempDir folder;
    host::Log log;
    host::VirtualClock clock;
    HistoryWriters writers(DiskData(folder.Path().string(), 42, log), clock);
    FollowerDDList oldNew, oldLost, oldFollowers, oldBlocked;
    const auto start = clock.Now();

    FollowerList derived = {testing_support::Account(7), testing_support::Account(8)};
    writers.SaveNewFollowers(derived, oldNew, oldFollowers);
    clock.Advance(24 * 3600);
    derived = {testing_support::Account(7)};
    writers.SaveLostFollowers(derived, oldLost, oldFollowers);
    clock.Advance(24 * 3600);
    derived = {testing_support::Account(7)};
    writers.SaveNewFollowers(derived, oldNew, oldFollowers);

    auto story = [](const char* id, int64_t taken, FollowerList viewers) {
        auto s = std::make_shared<StoryItemDD>();
        s->Id = id;
        s->TakenAtTimestamp = taken;
        s->StoryViewers = std::move(viewers);
        return s;
    };
    const StoryItemDDList myStories = {story("s1", 500, {testing_support::Account(7)}),
                                       story("s2", 900, {testing_support::Account(8), testing_support::Account(7)}),
                                       story("s3", 950, {testing_support::Account(8)})};
    // The recent-stories history holds one of the same stories again: it counts once.
    const StoryItemDDList recent = {story("s2", 900, {testing_support::Account(7)})};

    const StoredHistories stored{oldNew, oldLost, oldBlocked, {&myStories, &recent}};
    const AccountHistory history = HistoryWith(7, stored);
    EXPECT_EQ(history.newFollower, (std::vector<AccountHistory::Moment>{start, start + 48h}));
    EXPECT_EQ(history.lostFollower, (std::vector<AccountHistory::Moment>{start + 24h}));
    EXPECT_TRUE(history.blockedUser.empty());
    EXPECT_EQ(history.storiesViewed, 2);
    EXPECT_EQ(history.lastStoryViewed, std::chrono::system_clock::from_time_t(900));
    EXPECT_FALSE(history.Empty());

    const AccountHistory stranger = HistoryWith(99, stored);
    EXPECT_TRUE(stranger.Empty());
    EXPECT_FALSE(stranger.lastStoryViewed);
}

// Read a slice at a time, the story histories give what one pass gives, whatever the slice, also when the list
// being read grows between slices.
TEST(AccountHistory, ASlicedScanFindsWhatOnePassFinds) {
    FollowerDDList oldNew = {{testing_support::Account(7), std::chrono::system_clock::from_time_t(100)}};
    const FollowerDDList none;
    StoryItemDDList myStories, recent;
    for (int i = 0; i < 40; ++i) {
        auto story = std::make_shared<StoryItemDD>();
        story->Id = "s" + std::to_string(i % 30);  // the last ten are stored twice
        story->TakenAtTimestamp = 1000 + (i * 37) % 41;
        for (int v = 0; v <= i % 5; ++v)
            story->StoryViewers.push_back(testing_support::Account(i % 3 == 0 ? 7 : 8 + v));
        (i < 25 ? myStories : recent).push_back(std::move(story));
    }
    auto late = std::make_shared<StoryItemDD>();
    late->Id = "late";
    late->TakenAtTimestamp = 5000;
    late->StoryViewers = {testing_support::Account(7)};
    const StoredHistories stored{oldNew, none, none, {&myStories, &recent}};
    const AccountHistory before = HistoryWith(7, stored);
    ASSERT_GT(before.storiesViewed, 5);
    for (size_t budget : {size_t{1}, size_t{3}, size_t{7}, size_t{1000}}) {
        SCOPED_TRACE(budget);
        AccountHistoryScan scan(7, stored);
        int steps = 1;
        while (!scan.Step(budget)) {
            // Stored meanwhile, with a thousand more stories: the vector moves, the scan follows it.
            if (++steps == 2) {
                for (int i = 0; i < 1000; ++i) recent.push_back(recent.front());
                recent.push_back(late);
            }
        }
        const AccountHistory expected = steps > 1 ? HistoryWith(7, stored) : before;
        EXPECT_TRUE(scan.Done());
        EXPECT_EQ(scan.Result().newFollower, expected.newFollower);
        EXPECT_EQ(scan.Result().storiesViewed, expected.storiesViewed);
        EXPECT_EQ(scan.Result().lastStoryViewed, expected.lastStoryViewed);
        EXPECT_EQ(steps > 1, budget < 100);
        recent.resize(15);
    }
}

}  // namespace
}  // namespace orbilan
