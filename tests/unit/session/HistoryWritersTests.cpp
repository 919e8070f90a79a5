/*
 * Checks how newly found accounts move from a run's lists into the stored histories, in memory and
 * on disk together. Each save call takes a source list and one or two histories, stamps the new
 * entries with the clock's time, writes the files and then empties the source. The tests compare
 * the lists in memory with what the store reads back. An empty source writes nothing, and a failed
 * write leaves source and histories unchanged, so that repeating a call neither loses an account
 * nor stores it twice.
 */
#include "session/HistoryWriters.h"

#include <filesystem>

#include <gtest/gtest.h>

#include "SessionTestSupport.h"

namespace orbilan {
namespace {

using namespace std::chrono_literals;
using testing_support::Account;
using testing_support::Accounts;
using testing_support::Entries;
using testing_support::Ids;
using TempFolder = host::testing::TempDir;
using Ids_ = std::vector<int64_t>;

// Gives each test its own temporary folder, a virtual clock and a real store, so saves go through
// actual files and the expected moments are exact.
class HistoryWritersTest : public ::testing::Test {
protected:
    HistoryWritersTest() : store(folder.Path().string(), 42, log), writers(store, clock) {}

    // Reads through the store, so it shows what reached the disk and not what the writers hold in
    // memory.
    FollowerDDList Stored(FileName name) { return store.LoadList<FollowerDD>(name); }
    bool Exists(FileName name) { return std::filesystem::exists(store.FilePath(name)); }

    // Members are built in declaration order: the store needs folder and log, the writers need the
    // store and clock, and earlier reads the clock. Moving one above what it uses would read an
    // unbuilt object.
    TempFolder folder;
    host::Log log;
    host::VirtualClock clock;
    DiskData store;
    HistoryWriters writers;
    const std::chrono::system_clock::time_point earlier = clock.Now() - 24h;
};

TEST_F(HistoryWritersTest, NewFollowersGetOneMomentAndLeadTheSavedFilesInTheirOrder) {
    // The ids are deliberately unsorted, so a result ordered by id instead of by the source's
    // order would show.
    FollowerList newFollowers = Accounts({7, 5, 6});
    FollowerDDList oldNew = Entries({1, 2}, earlier);
    FollowerDDList oldFollowers = Entries({3}, earlier);
    // Account 4 is an hour newer than 3 but stands behind it, so the save has to put 4 ahead of 3
    // while adding the new entries.
    oldFollowers.push_back(FollowerDD{Account(4), earlier + 1h});

    writers.SaveNewFollowers(newFollowers, oldNew, oldFollowers);

    EXPECT_TRUE(newFollowers.empty());
    // Memory is ordered like the files, so a screen shows the same order before and after the next sign-in.
    EXPECT_EQ(Ids(oldNew), (Ids_{7, 5, 6, 1, 2}));
    EXPECT_EQ(Ids(oldFollowers), (Ids_{7, 5, 6, 4, 3}));
    EXPECT_EQ(oldNew[0].follower, oldFollowers[0].follower) << "both histories hold the same account";

    FollowerDDList savedNew = Stored(FileName::new_followers);
    EXPECT_EQ(Ids(savedNew), (Ids_{7, 5, 6, 1, 2}));
    for (int i = 0; i < 3; ++i) EXPECT_EQ(savedNew[i].timestamp, clock.Now());
    EXPECT_EQ(Ids(Stored(FileName::followers)), (Ids_{7, 5, 6, 4, 3}));
}

TEST_F(HistoryWritersTest, LostFollowersLeaveEveryStoredEntryWithTheirId) {
    FollowerList lost = Accounts({2, 9});
    FollowerDDList oldLost = Entries({8}, earlier);
    // Account 2 is stored twice, and both entries have to go; removing just the first match would
    // leave 1, 3, 2.
    FollowerDDList oldFollowers = Entries({1, 2, 3, 2, 9}, earlier);

    writers.SaveLostFollowers(lost, oldLost, oldFollowers);

    EXPECT_TRUE(lost.empty());
    EXPECT_EQ(Ids(oldLost), (Ids_{2, 9, 8}));
    EXPECT_EQ(Ids(oldFollowers), (Ids_{1, 3}));
    EXPECT_EQ(Ids(Stored(FileName::lost_followers)), (Ids_{2, 9, 8}));
    EXPECT_EQ(Ids(Stored(FileName::followers)), (Ids_{1, 3}));
}

// Where the leaving accounts sit in the stored followers decides the runs the followers' file is written from.
TEST_F(HistoryWritersTest, LostFollowersLeaveTheFollowersFileWhereverTheySit) {
    struct Case {
        const char* name;
        std::vector<int64_t> followers;
        Ids_ kept;
    };
    const Case cases[] = {
        {"first", {2, 1, 3}, {1, 3}},
        {"last two together", {1, 3, 2, 9}, {1, 3}},
        {"every other", {2, 1, 9, 3, 2}, {1, 3}},
        {"all of them", {9, 2}, {}},
        {"none of them", {1, 3}, {1, 3}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FollowerList lost = Accounts({2, 9});
        FollowerDDList oldLost;
        FollowerDDList oldFollowers;
        for (size_t i = 0; i < c.followers.size(); ++i) {
            // Each entry is a minute older than the one before, so the list is already newest
            // first and sorting cannot hide a misplaced entry.
            oldFollowers.push_back(FollowerDD{Account(c.followers[i]), earlier - std::chrono::minutes(i)});
        }
        writers.SaveLostFollowers(lost, oldLost, oldFollowers);
        EXPECT_EQ(Ids(oldFollowers), c.kept);
        EXPECT_EQ(Ids(Stored(FileName::followers)), c.kept);
        EXPECT_EQ(Ids(Stored(FileName::lost_followers)), (Ids_{2, 9}));
    }
}

// The second file of a save failing must leave memory as it was, or leaving again would store the accounts twice.
TEST_F(HistoryWritersTest, AFailedFollowersFileChangesNeitherHistoryInMemory) {
    // A directory under the file's name makes writing the followers' file fail, while the other
    // history's file in the same folder can still be written.
    std::filesystem::create_directory(store.FilePath(FileName::followers));
    FollowerList gone = Accounts({2});
    FollowerList arrived = Accounts({7});
    FollowerDDList oldLost = Entries({8}, earlier);
    FollowerDDList oldNew = Entries({6}, earlier);
    FollowerDDList oldFollowers = Entries({1, 2}, earlier);

    EXPECT_THROW(writers.SaveLostFollowers(gone, oldLost, oldFollowers), std::system_error);
    EXPECT_THROW(writers.SaveNewFollowers(arrived, oldNew, oldFollowers), std::system_error);

    EXPECT_EQ(Ids(gone), (Ids_{2}));
    EXPECT_EQ(Ids(arrived), (Ids_{7}));
    EXPECT_EQ(Ids(oldLost), (Ids_{8}));
    EXPECT_EQ(Ids(oldNew), (Ids_{6}));
    EXPECT_EQ(Ids(oldFollowers), (Ids_{1, 2}));
}

TEST_F(HistoryWritersTest, BlockedUsersGoOnlyToTheBlockedHistory) {
    FollowerList newBlocked = Accounts({5});
    FollowerDDList oldBlocked = Entries({4}, earlier);

    writers.SaveBlockedUsers(newBlocked, oldBlocked);

    EXPECT_TRUE(newBlocked.empty());
    EXPECT_EQ(Ids(oldBlocked), (Ids_{5, 4}));
    EXPECT_EQ(Ids(Stored(FileName::block_users)), (Ids_{5, 4}));
    EXPECT_FALSE(Exists(FileName::followers));
}

TEST_F(HistoryWritersTest, EmptySourceWritesNothing) {
    FollowerList none;
    FollowerDDList prunedHistory = Entries({1}, earlier);
    FollowerDDList followers = Entries({2}, earlier);
    // The history is not empty, but the source is, and the source alone decides: a history changed
    // by pruning is not written on its own account.
    writers.SaveNewFollowers(none, prunedHistory, followers);
    writers.SaveLostFollowers(none, prunedHistory, followers);
    writers.SaveBlockedUsers(none, prunedHistory);
    EXPECT_TRUE(folder.Names().empty());

    // Leaving the screen a second time: the first call emptied the source.
    FollowerList newBlocked = Accounts({3});
    writers.SaveBlockedUsers(newBlocked, prunedHistory);
    // With the file deleted, a second write would be visible as a new file.
    std::filesystem::remove(store.FilePath(FileName::block_users));
    writers.SaveBlockedUsers(newBlocked, prunedHistory);
    EXPECT_FALSE(Exists(FileName::block_users));
    EXPECT_EQ(Ids(prunedHistory), (Ids_{3, 1}));
}

TEST_F(HistoryWritersTest, FailedSaveChangesNothingSoARetryStoresEachAccountOnce) {
    // The folder does not exist yet, so the save fails; creating it further down lets the same
    // store and writers succeed with the same lists.
    const std::string broken = folder.Path().string() + "/gone";
    DiskData brokenStore(broken, 42, log);
    HistoryWriters brokenWriters(brokenStore, clock);
    FollowerList newFollowers = Accounts({7});
    FollowerDDList oldNew = Entries({1}, earlier);
    FollowerDDList oldFollowers = Entries({1}, earlier);

    EXPECT_THROW(brokenWriters.SaveNewFollowers(newFollowers, oldNew, oldFollowers), std::system_error);
    EXPECT_EQ(Ids(newFollowers), (Ids_{7}));
    EXPECT_EQ(Ids(oldNew), (Ids_{1}));
    EXPECT_EQ(Ids(oldFollowers), (Ids_{1}));

    std::filesystem::create_directory(broken);
    // The failed attempt left 7 in the source and out of both histories, so this retry adds it
    // exactly once to each.
    brokenWriters.SaveNewFollowers(newFollowers, oldNew, oldFollowers);
    EXPECT_EQ(Ids(oldNew), (Ids_{7, 1}));
    EXPECT_EQ(Ids(brokenStore.LoadList<FollowerDD>(FileName::followers)), (Ids_{7, 1}));
}

TEST_F(HistoryWritersTest, BlockedAccountsAreStoredOnceEach) {
    FollowerDDList oldBlocked = Entries({4}, earlier);
    // Of 5, 4, 5, 6 the 4 is already stored and the second 5 is a repeat, so 5 and 6 go in front
    // of the stored 4.
    FollowerList newBlocked = Accounts({5, 4, 5, 6});

    writers.SaveBlockedUsers(newBlocked, oldBlocked);

    EXPECT_TRUE(newBlocked.empty());
    EXPECT_EQ(Ids(oldBlocked), (Ids_{5, 6, 4}));
    EXPECT_EQ(Ids(Stored(FileName::block_users)), (Ids_{5, 6, 4}));
}

TEST_F(HistoryWritersTest, AHistoryOutOfOrderIsSortedNewestFirstWithTheNewEntries) {
    FollowerDDList oldNew = Entries({1}, earlier);
    oldNew.push_back(FollowerDD{Account(2), earlier + 2h});
    FollowerDDList later = Entries({3}, clock.Now() + 1h);  // a clock set back since
    FollowerList newFollowers = Accounts({9});

    writers.SaveNewFollowers(newFollowers, oldNew, later);

    EXPECT_EQ(Ids(oldNew), (Ids_{9, 2, 1}));
    // The entry of 3 lies an hour ahead of the clock, so the new 9 goes behind it: position
    // follows the timestamp, not the moment of adding.
    EXPECT_EQ(Ids(later), (Ids_{3, 9}));
    EXPECT_EQ(Ids(Stored(FileName::followers)), (Ids_{3, 9}));
}

TEST(HistoryOrder, NewestFirstKeepsTheOrderOfEqualMoments) {
    const auto t0 = std::chrono::system_clock::time_point{} + 1000h;
    FollowerDDList list;
    // (id, hours after t0), in list order.
    for (auto [id, hours] : std::vector<std::pair<int64_t, int>>{{1, 0}, {2, 5}, {3, 0}, {4, 5}, {5, -1}, {6, 5}}) {
        list.push_back(FollowerDD{Account(id), t0 + std::chrono::hours(hours)});
    }
    // At hour 5 stand 2, 4 and 6, at hour 0 stand 1 and 3, and 5 comes last at hour -1. Equal
    // moments keep their list order, so the sort has to be stable; the next check shows that it
    // returns a sorted copy.
    EXPECT_EQ(Ids(HistoryWriters::NewestFirst(list)), (Ids_{2, 4, 6, 1, 3, 5}));
    EXPECT_EQ(Ids(list), (Ids_{1, 2, 3, 4, 5, 6}));
}

}  // namespace
}  // namespace orbilan
