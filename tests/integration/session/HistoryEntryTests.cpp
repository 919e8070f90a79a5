/*
 * Checks what the controller's save methods leave in memory and on disk: the saved list is
 * emptied, its accounts enter a history file, and the stored followers change to match. Each case
 * starts after a complete run and its download, then adds to or replaces the controller's lists.
 * Results are read back through a separate DiskData, so they show what was really written.
 */
#include <gtest/gtest.h>

#include <filesystem>

#include "SessionFlowFixture.h"
#include "session/DiskData.h"

namespace orbilan::sessiontest {
namespace {

using Ids64 = std::vector<int64_t>;

class HistoryEntryTest : public SessionFlowTest {
protected:
    void SetUp() override {
        SessionFlowTest::SetUp();
        ASSERT_TRUE(SignIn());
        ASSERT_TRUE(FinishStartedRun());
        ASSERT_TRUE(WaitForDownloads(1));
    }

    DiskData Store() const { return DiskData(data.Path().string(), ME, *log); }
    bool Exists(FileName name) const { return std::filesystem::exists(Store().FilePath(name)); }
};

TEST_F(HistoryEntryTest, NewFollowersGoToTheirHistoryNewestFirstAndOnlyOnce) {
    // Account 120 is stamped 60 seconds before the save. It therefore comes last in the file,
    // which is sorted by time, although it stands first in memory.
    const auto older = clock->Now();
    controller->oldNewFollowersDD.push_back(Entry(120, older));
    clock->Advance(60);
    ASSERT_EQ(Ids(controller->newFollowers), (Ids64{101, 102, 103}));

    controller->SaveNewFollowers();

    EXPECT_TRUE(controller->newFollowers.empty());
    EXPECT_EQ(Ids(controller->oldNewFollowersDD), (Ids64{120, 101, 102, 103})) << "memory keeps its order";
    const FollowerDDList saved = Store().LoadList<FollowerDD>(FileName::new_followers);
    EXPECT_EQ(Ids(saved), (Ids64{101, 102, 103, 120})) << "the file lists the newest first";
    EXPECT_EQ(saved[0].timestamp, clock->Now());
    EXPECT_EQ(saved[2].timestamp, clock->Now()) << "one save, one moment";
    EXPECT_EQ(Ids(Store().LoadList<FollowerDD>(FileName::followers)), (Ids64{101, 102, 103}));

    // With the file removed, a second save that wrote anything at all would bring it back.
    std::filesystem::remove(Store().FilePath(FileName::new_followers));
    controller->SaveNewFollowers();
    EXPECT_FALSE(Exists(FileName::new_followers)) << "nothing new, nothing written";
}

TEST_F(HistoryEntryTest, LostAndBlockedAccountsGoToTheirHistories) {
    FollowerPtr returning = Acct(101);
    // Account 101 is stored twice, once built from the object in lostFollowers and once from the
    // bare id. Removal must therefore compare ids and must not stop at the first match.
    controller->oldFollowersDD = {Entry(returning), Entry(104), Entry(101)};
    controller->lostFollowers = {returning};
    controller->newBlockedUsers = {Acct(102)};

    controller->SaveLostFollowers();
    controller->SaveBlockedUsers();

    EXPECT_EQ(Ids(Store().LoadList<FollowerDD>(FileName::lost_followers)), Ids64{101});
    EXPECT_EQ(Ids(Store().LoadList<FollowerDD>(FileName::followers)), Ids64{104}) << "every entry of the id goes";
    EXPECT_EQ(Ids(Store().LoadList<FollowerDD>(FileName::block_users)), Ids64{102});
    EXPECT_TRUE(controller->lostFollowers.empty());
    EXPECT_TRUE(controller->newBlockedUsers.empty());

    std::filesystem::remove(Store().FilePath(FileName::block_users));
    controller->SaveBlockedUsers();
    EXPECT_FALSE(Exists(FileName::block_users));
}

}  // namespace
}  // namespace orbilan::sessiontest
