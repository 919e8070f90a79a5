#include <gtest/gtest.h>

#include <algorithm>

#include "SessionFlowFixture.h"
#include "session/EngagementHistory.h"

namespace orbilan::sessiontest {
namespace {

using Ids64 = std::vector<int64_t>;

sim::Comment CommentBy(std::string id, int64_t user) { return sim::Comment{std::move(id), user, "nice", 0}; }

// The small scenario with likers and comments on its six posts, two liked posts and three tagged ones.
// Followers 101-108; 111 and 112 are strangers.
sim::Scenario EngagedScenario() {
    sim::Scenario s = SmallScenario();
    const std::vector<Ids64> likers = {{101, 102, 111}, {101, 103}, {102}, {}, {101}, {111}};
    for (size_t i = 0; i < s.posts.size(); ++i) {
        s.posts[i].likers = likers[i];
        s.posts[i].likes = static_cast<int64_t>(likers[i].size());
    }
    s.posts[0].thread = {CommentBy("c1", 104), CommentBy("c2", 112)};
    s.posts[2].thread = {CommentBy("c3", 104)};
    for (auto* post : {&s.posts[0], &s.posts[2]}) post->comments = static_cast<int64_t>(post->thread.size());
    s.likedPosts = {{"700", "L700", 109, s.now - 10}, {"701", "L701", 111, s.now - 20}, {"702", "L702", 111, s.now - 30}};
    s.taggedPosts = {{"800", "T800", 109, s.now - 10}, {"801", "T801", 112, s.now - 20}, {"802", "T802", 110, s.now - 30}};
    return s;
}

class EngagementTest : public SessionFlowTest {
protected:
    void SetUp() override {}

    // Sign-in's run to the end of its engagement step.
    bool SignInAndEngage() {
        const int64_t before = controller->engagement.run;
        return SignIn() && FinishStartedRun() &&
               engine.StepUntil([&] { return controller->engagement.run > before; }, FRAME, 20000);
    }
    bool NextRun() {
        simulator->AdvanceRun();
        simulator->ClearRequests();
        const int64_t before = controller->engagement.run;
        return RunAnalysis() && engine.StepUntil([&] { return controller->engagement.run > before; }, FRAME, 20000);
    }
    std::vector<std::string> AskedPosts(sim::Endpoint endpoint) const {
        std::vector<std::string> codes;
        for (const auto& request : simulator->Requests(endpoint)) {
            const std::string vars = request.Query("variables").value_or("");
            const size_t at = vars.find("\"shortcode\":\"") + 13;
            const std::string code = vars.substr(at, vars.find('"', at) - at);
            if (std::find(codes.begin(), codes.end(), code) == codes.end()) codes.push_back(code);
        }
        std::sort(codes.begin(), codes.end());
        return codes;
    }
};

Ids64 RankedIds(const std::vector<LikerRank>& ranking) {
    Ids64 ids;
    for (const auto& row : ranking) ids.push_back(row.account->Id);
    return ids;
}

Ids64 GhostIds(const std::vector<GhostFollower>& ghosts) {
    Ids64 ids;
    for (const auto& row : ghosts) ids.push_back(row.account->Id);
    return ids;
}

TEST_F(EngagementTest, AFirstRunRanksLikersFindsGhostsAndReadsTheFeeds) {
    StartWith(EngagedScenario());
    ASSERT_TRUE(SignInAndEngage());
    const EngagementResults& r = controller->engagement;
    EXPECT_FALSE(r.partial);
    // 101 liked three posts; 102 and 111 two; 103 one; 104 commented twice; 112 commented once.
    EXPECT_EQ(RankedIds(r.topLikers), (Ids64{101, 102, 111, 103, 104, 112}));
    EXPECT_EQ(r.topLikers[4].comments, 2);
    EXPECT_EQ(GhostIds(r.ghosts), (Ids64{105, 106, 107, 108})) << "followers in their order, none engaged";
    EXPECT_EQ(r.ghosts[0].postsSeen, 6);
    ASSERT_EQ(r.likedNotFollowed.size(), 1u) << "109 is followed";
    EXPECT_EQ(r.likedNotFollowed[0].account->Id, 111);
    EXPECT_EQ(r.likedNotFollowed[0].posts, 2);
    EXPECT_TRUE(r.deleted.empty());
    EXPECT_TRUE(r.removedTags.empty());
    EXPECT_EQ(AskedPosts(sim::Endpoint::MediaLikes).size(), 6u);
}

// Between the runs 102 takes back the like on post 0, the comment c3 on post 2 goes, 105 likes post 3 and the
// second tag is removed.
TEST_F(EngagementTest, WhatWentBetweenRunsAppearsOnceWithItsDateAndIsNewUntilTheScreenIsLeft) {
    sim::Scenario scenario = EngagedScenario();
    sim::RunChange change;
    change.unlikes = {{0, 102}};
    change.deletedComments = {2};
    change.postLikes = {{3, 105}};
    change.removedTags = {1};
    scenario.runs = {change};
    StartWith(std::move(scenario));
    ASSERT_TRUE(SignInAndEngage());
    WaitForDownloads(1);

    ASSERT_TRUE(NextRun());
    const EngagementResults& r = controller->engagement;
    ASSERT_EQ(r.deleted.size(), 2u);
    std::vector<std::pair<int64_t, GoneEngagement::Kind>> found;
    for (const auto& row : r.deleted) {
        found.emplace_back(row.account->Id, row.kind);
        EXPECT_TRUE(row.isNew);
        EXPECT_GT(row.at, 0);
        EXPECT_FALSE(row.thumbnail.empty());
    }
    std::sort(found.begin(), found.end());
    EXPECT_EQ(found, (std::vector<std::pair<int64_t, GoneEngagement::Kind>>{{102, GoneEngagement::Kind::Like},
                                                                            {104, GoneEngagement::Kind::Comment}}));
    EXPECT_EQ(r.newDeleted, 2);
    // Only the three posts whose counts changed were read again, each listing only where its count moved.
    EXPECT_EQ(AskedPosts(sim::Endpoint::MediaLikes), (std::vector<std::string>{"sc0", "sc3"}));
    EXPECT_EQ(AskedPosts(sim::Endpoint::MediaComments), (std::vector<std::string>{"sc2"}));
    EXPECT_EQ(GhostIds(r.ghosts), (Ids64{106, 107, 108})) << "a follower who likes one post is no ghost";
    ASSERT_EQ(r.removedTags.size(), 1u);
    EXPECT_EQ(r.removedTags[0].shortcode, "T801");
    EXPECT_EQ(r.removedTags[0].owner->Id, 112);
    EXPECT_TRUE(r.removedTags[0].isNew);

    controller->MarkDeletedEngagementSeen();
    controller->MarkRemovedTagsSeen();
    ASSERT_TRUE(NextRun());
    EXPECT_EQ(controller->engagement.deleted.size(), 2u) << "a later run finds them no second time";
    EXPECT_EQ(controller->engagement.newDeleted, 0);
    EXPECT_EQ(controller->engagement.newRemovedTags, 0);
    EXPECT_TRUE(AskedPosts(sim::Endpoint::MediaLikes).empty()) << "nothing changed, nothing is read";

    // What the file holds is what the session showed, marks included.
    EngagementHistory stored = EngagementHistoryFile(EngagementFilePath(data.Path().string(), ME), *log).Load();
    EXPECT_EQ(stored.gone.size(), 2u);
    EXPECT_EQ(stored.deletedSeen, 2);
    EXPECT_EQ(stored.removedTags.size(), 1u);
    EXPECT_EQ(stored.posts.size(), 6u);
}

TEST_F(EngagementTest, AFailedLikersListingStoresNothingAsGoneAndIsReadAgainNextRun) {
    sim::Scenario scenario = EngagedScenario();
    sim::RunChange change;
    change.unlikes = {{0, 102}};
    scenario.runs = {change, {}};
    StartWith(std::move(scenario));
    ASSERT_TRUE(SignInAndEngage());
    WaitForDownloads(1);

    sim::Fault fault = MakeFault(sim::Endpoint::MediaLikes, sim::FaultKind::Status, -1);
    fault.status = 500;
    fault.key = "sc0";
    simulator->AddFault(fault);
    ASSERT_TRUE(NextRun());
    EXPECT_TRUE(controller->engagement.partial) << "the screens say the figures may be incomplete";
    EXPECT_TRUE(controller->engagement.deleted.empty());
    EXPECT_EQ(simulator->Requests(sim::Endpoint::MediaLikes).size(), 3u) << "tried as often as a follower page";

    simulator->ClearFaults();
    ASSERT_TRUE(NextRun());
    EXPECT_FALSE(controller->engagement.partial);
    ASSERT_EQ(controller->engagement.deleted.size(), 1u) << "the unchanged count still differs from the stored one";
    EXPECT_EQ(controller->engagement.deleted[0].account->Id, 102);
}

}  // namespace
}  // namespace orbilan::sessiontest
