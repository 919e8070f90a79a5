#include <gtest/gtest.h>

#include <chrono>
#include <random>
#include <thread>

#include "SessionFlowFixture.h"
#include "session/DiskData.h"

namespace orbilan::sessiontest {
namespace {

constexpr int64_t OTHER = 6000;
constexpr int64_t SHIFT = 100;  // the other account's world: accounts 201..212
constexpr int64_t OTHER_GENERATED = 5'100'000'000;

// Each sign-in after the first meets the account's next state: new followers, lost ones, a vanished one.
sim::Scenario Changing(sim::Scenario s) {
    s.autoAdvance = sim::AutoAdvance::Login;
    for (int i = 0; i < 6; ++i) {
        sim::RunChange change;
        change.newFollowers.count = 2;
        change.lostFollowers.count = 1;
        change.vanished.count = i % 2;
        change.lostFollowings.count = 1;
        s.runs.push_back(change);
    }
    return s;
}

// The other account: the same shape, with ids that never meet the first account's.
sim::Scenario OtherScenario() {
    sim::Scenario s = SmallScenario(OTHER, "other.orbilan");
    s.seed = 8;
    for (auto& account : s.accounts) {
        account.id += SHIFT;
        account.username = "acct" + std::to_string(account.id);
    }
    for (auto& id : s.followers) id += SHIFT;
    for (auto& id : s.followings) id += SHIFT;
    for (auto& story : s.stories) {
        story.id = "other-" + story.id;
        for (auto& id : story.viewers) id += SHIFT;
    }
    for (auto& activity : s.activity) activity.userId += SHIFT;
    s.nextGeneratedId = OTHER_GENERATED;
    return s;
}

bool OfTheOtherAccount(int64_t id) { return (id > 200 && id < 300) || id >= OTHER_GENERATED; }

// Every id that a stored file of `owner` holds, with the file's name.
std::vector<std::pair<std::string, int64_t>> StoredIds(const host::testing::TempDir& data, int64_t owner, host::Log& log) {
    const DiskData store(data.Path().string(), owner, log);
    std::vector<std::pair<std::string, int64_t>> ids;
    for (FileName name : {FileName::followers, FileName::new_followers, FileName::lost_followers,
                          FileName::followings, FileName::block_users, FileName::hidden_viewers,
                          FileName::viewers_not_following}) {
        for (const FollowerDD& entry : store.LoadList<FollowerDD>(name)) {
            ids.emplace_back(std::string(FileNameText(name)), entry.follower->Id);
        }
    }
    for (FileName name : {FileName::profile_viewers, FileName::secret_admirers}) {
        for (const FollowerPtr& account : store.LoadList<Follower>(name)) {
            ids.emplace_back(std::string(FileNameText(name)), account->Id);
        }
    }
    for (FileName name : {FileName::stories, FileName::my_stories}) {
        for (const auto& story : store.LoadList<StoryItemDD>(name)) {
            for (const FollowerPtr& viewer : story->StoryViewers) ids.emplace_back(std::string(FileNameText(name)), viewer->Id);
        }
    }
    return ids;
}

class TwoAccountsTest : public SessionFlowTest {
protected:
    void SetUp() override {
        StartWith(Changing(SmallScenario()));
        other = std::make_unique<sim::Simulator>(Changing(OtherScenario()));
        other->Start();
    }
    std::unique_ptr<sim::Simulator> other;
};

// Two accounts take turns on one phone, each signing out while its run, its post download or a history save is
// under way. No file of one may ever hold an account of the other's lists.
TEST_F(TwoAccountsTest, AlternatingSessionsWithRunsInFlightNeverMixTheirFiles) {
    std::mt19937 random(1717);
    std::uniform_int_distribution<int> frames(0, 30);
    int signedIn = 0;
    int saves = 0;
    for (int turn = 0; turn < 100; ++turn) {
        const bool first = turn % 2 == 0;
        controller->SetServiceConfig(ServiceConfig::Defaults().WithOrigin(first ? simulator->Origin() : other->Origin()));
        ASSERT_TRUE(SignIn(first ? ME_NAME : "other.orbilan", ME_PASSWORD)) << "turn " << turn;
        ASSERT_TRUE(controller->myUser) << "turn " << turn;
        ASSERT_EQ(controller->myUser->Id, first ? ME : OTHER);
        ++signedIn;
        // The run goes on for a while in real time too (the network's), every fourth time to its end; then the
        // screens store what they show, also while the run still compares.
        if (turn % 4 == 1) {
            ASSERT_TRUE(FinishStartedRun()) << "turn " << turn;
        } else {
            for (int i = frames(random) * 2; i > 0; --i) {
                std::this_thread::sleep_for(std::chrono::microseconds(500));
                engine.Step(FRAME);
            }
        }
        if (turn % 3 != 0) {
            controller->SaveNewFollowers();
            controller->SaveLostFollowers();
            controller->SaveBlockedUsers();
            ++saves;
        }
        for (int i = frames(random) / 3; i > 0; --i) engine.Step(FRAME);
        controller->Logout();
        for (int i = frames(random) / 3; i > 0; --i) engine.Step(FRAME);

        for (const auto& [file, id] : StoredIds(data, ME, *log)) {
            ASSERT_FALSE(OfTheOtherAccount(id)) << "turn " << turn << ": " << ME << file << " holds " << id;
        }
        for (const auto& [file, id] : StoredIds(data, OTHER, *log)) {
            ASSERT_TRUE(OfTheOtherAccount(id)) << "turn " << turn << ": " << OTHER << file << " holds " << id;
        }
    }
    EXPECT_EQ(signedIn, 100);
    // Both accounts did store histories, so the check above looked at real files.
    EXPECT_FALSE(StoredIds(data, ME, *log).empty());
    EXPECT_FALSE(StoredIds(data, OTHER, *log).empty());
    EXPECT_GT(saves, 50);
    EXPECT_EQ(shell.offMainThread.load(), 0);
}

}  // namespace
}  // namespace orbilan::sessiontest
