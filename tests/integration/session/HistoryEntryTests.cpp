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
    const auto older = clock->Now();
    controller->oldNewFollowersDD.push_back(Entry(120, older));
    clock->Advance(60);
    ASSERT_EQ(Ids(controller->newFollowers), (Ids64{101, 102, 103}));

    controller->SaveNewFollowers();

    EXPECT_TRUE(controller->newFollowers.empty());
    EXPECT_EQ(Ids(controller->oldNewFollowersDD), (Ids64{101, 102, 103, 120})) << "memory as in the file";
    const FollowerDDList saved = Store().LoadList<FollowerDD>(FileName::new_followers);
    EXPECT_EQ(Ids(saved), (Ids64{101, 102, 103, 120})) << "the file lists the newest first";
    EXPECT_EQ(saved[0].timestamp, clock->Now());
    EXPECT_EQ(saved[2].timestamp, clock->Now()) << "one save, one moment";
    EXPECT_EQ(Ids(Store().LoadList<FollowerDD>(FileName::followers)), (Ids64{101, 102, 103}));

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

// A list screen saves while the next run is looking up profiles: the run's results are made against the histories
// as they are when it publishes, so the saved accounts stay saved and are not offered again.
class SaveDuringRunTest : public SessionFlowTest {
protected:
    void SetUp() override {
        sim::Scenario scenario = SmallScenario();
        sim::RunChange change;
        change.newFollowers = Picked({111});
        scenario.runs.push_back(change);
        StartWith(std::move(scenario));
        // A stored follower who is gone, so that every run looks up one profile.
        DiskData(data.Path().string(), ME, *log).SaveList(FollowerDDList{Entry(112)}, FileName::followers);
    }
    DiskData Store() const { return DiskData(data.Path().string(), ME, *log); }
};

TEST_F(SaveDuringRunTest, ASaveDuringTheComparisonIsKeptAndNeverRepeated) {
    ASSERT_TRUE(SignIn());
    ASSERT_TRUE(FinishStartedRun());
    ASSERT_TRUE(WaitForDownloads(1));
    ASSERT_EQ(Ids(controller->newFollowers), (Ids64{101, 102, 103}));

    simulator->AdvanceRun();
    simulator->ClearRequests();
    sim::Fault slowLookup = MakeFault(sim::Endpoint::Profile, sim::FaultKind::Delay);
    slowLookup.delayMs = 400;
    simulator->AddFault(slowLookup);
    shell.step = -1;
    bool done = false;
    host::Start(MarkDone(controller->FollowersAnalysis(), &done), [](std::exception_ptr) {});
    ASSERT_TRUE(engine.StepUntil([&] { return !simulator->Requests(sim::Endpoint::Profile).empty(); }, FRAME, 20000));
    ASSERT_FALSE(done);
    controller->SaveNewFollowers();
    ASSERT_TRUE(engine.StepUntil([&] { return done; }, FRAME, 20000));

    EXPECT_EQ(Ids(controller->newFollowers), Ids64{111}) << "the saved accounts came back as new";
    EXPECT_EQ(Ids(controller->oldNewFollowersDD), (Ids64{101, 102, 103})) << "the save was undone in memory";
    EXPECT_EQ(Ids(controller->lostFollowers), Ids64{112});
    clock->Advance(60);
    controller->SaveNewFollowers();
    EXPECT_EQ(Ids(Store().LoadList<FollowerDD>(FileName::followers)), (Ids64{111, 101, 102, 103, 112}));
    EXPECT_EQ(Ids(Store().LoadList<FollowerDD>(FileName::new_followers)), (Ids64{111, 101, 102, 103}));
    WaitForDownloads(2);
}

}  // namespace
}  // namespace orbilan::sessiontest
