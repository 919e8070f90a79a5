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

}  // namespace
}  // namespace orbilan
