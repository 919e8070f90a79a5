#include "session/EngagementHistory.h"

#include <gtest/gtest.h>

#include "SessionTestSupport.h"
#include "host/platform/Files.h"
#include "session/EngagementAnalysis.h"

namespace orbilan {
namespace {

using testing_support::Account;

FollowerPtr Named(int64_t id, std::string name) {
    FollowerPtr account = Account(id);
    account->Username = std::move(name);
    return account;
}

EngagementChange::Post PostWith(std::string code, int64_t takenAt, std::vector<int64_t> likers,
                                std::vector<EngagementChange::CommentRef> comments = {}) {
    EngagementChange::Post post;
    post.shortcode = std::move(code);
    post.id = "id-" + post.shortcode;
    post.thumbnail = "thumb-" + post.shortcode;
    post.takenAt = takenAt;
    post.likeCount = static_cast<int64_t>(likers.size());
    post.commentCount = static_cast<int64_t>(comments.size());
    post.likersAdded = std::move(likers);
    post.commentsAdded = std::move(comments);
    return post;
}

std::vector<int64_t> Ranked(const EngagementHistory& history) {
    std::vector<int64_t> ids;
    for (const LikerRank& row : RankLikers(history)) ids.push_back(row.account->Id);
    return ids;
}

// Ties in likes go to comments, ties in both to the user name; accounts with neither are left out.
TEST(EngagementRanking, MostLikesThenCommentsThenName) {
    EngagementHistory history;
    EngagementChange change;
    change.accounts = {Named(1, "zed"), Named(2, "amy"), Named(3, "bob"), Named(4, "cat"), Named(5, "dan")};
    change.posts = {PostWith("a", 30, {1, 2, 3}, {{"c1", 3}, {"c2", 4}}), PostWith("b", 20, {1, 2}),
                    PostWith("c", 10, {3, 2})};
    history.Apply(change);
    // amy 3 likes; bob 2 likes 1 comment; zed 2 likes; cat 0 likes 1 comment; dan nothing.
    EXPECT_EQ(Ranked(history), (std::vector<int64_t>{2, 3, 1, 4}));

    // A new account that sorts first by name joins the name order where it belongs.
    EngagementChange more;
    more.accounts = {Named(6, "aaron")};
    more.posts = {PostWith("d", 5, {6})};
    more.posts[0].likersAdded = {6, 4};
    history.Apply(more);
    EXPECT_EQ(Ranked(history), (std::vector<int64_t>{2, 3, 1, 4, 6})) << "cat 1 like 1 comment before aaron";
}

TEST(EngagementGhosts, FollowersWithoutLikeOrCommentCountThePostsSinceTheyFollow) {
    EngagementHistory history;
    EngagementChange change;
    change.accounts = {Named(1, "a"), Named(2, "b")};
    change.posts = {PostWith("new", 300, {1}), PostWith("mid", 200, {}, {{"c", 2}}), PostWith("old", 100, {})};
    history.Apply(change);
    const FollowerList followers = {Named(3, "c"), Named(1, "a"), Named(4, "d"), Named(2, "b")};
    const std::vector<GhostFollower> ghosts = GhostFollowers(history, followers, FollowSince{{4, 200}});
    ASSERT_EQ(ghosts.size(), 2u);
    EXPECT_EQ(ghosts[0].account->Id, 3);
    EXPECT_EQ(ghosts[0].postsSeen, 3) << "not known since when: every stored post";
    EXPECT_EQ(ghosts[1].account->Id, 4);
    EXPECT_EQ(ghosts[1].postsSeen, 2) << "the posts taken at or after it followed";
}

class EngagementFileTest : public ::testing::Test {
protected:
    std::string Path() const { return folder.File("42engagement"); }
    host::testing::TempDir folder;
    host::Log log;
};

// Each run appends what it found; a reload replays it to the same history, and a damaged last segment leaves
// the runs before it.
TEST_F(EngagementFileTest, RunsAppendAndAReloadOrADamagedTailKeepsWhatWasWhole) {
    EngagementHistory history;
    EngagementHistoryFile file(Path(), log);
    EngagementChange first;
    first.at = 1000;
    first.accounts = {Named(1, "a"), Named(2, "b")};
    first.posts = {PostWith("p", 10, {1, 2}, {{"c1", 2}})};
    first.tagsAdded = {{"t1", "T1", "thumb", 1, 5, 1000}};
    file.Commit(history, first);
    const auto afterFirst = host::ReadFile(Path())->size();

    EngagementChange second;
    second.at = 2000;
    EngagementChange::Post update;
    update.shortcode = "p";
    update.id = "id-p";
    update.takenAt = 10;
    update.likeCount = 1;
    update.commentCount = 0;
    update.likersGone = {2};
    update.commentsGone = {"c1"};
    second.posts = {update};
    second.tagsGone = {"t1"};
    file.Commit(history, second);
    EXPECT_EQ(history.gone.size(), 2u);
    EXPECT_EQ(history.removedTags.size(), 1u);
    EXPECT_EQ(history.removedTags[0].since, 2000);
    EXPECT_LT(host::ReadFile(Path())->size() - afterFirst, afterFirst) << "the second run appended its change only";

    EngagementHistory reloaded = EngagementHistoryFile(Path(), log).Load();
    ASSERT_EQ(reloaded.posts.size(), 1u);
    EXPECT_EQ(reloaded.posts[0].likers, history.posts[0].likers);
    EXPECT_EQ(reloaded.gone.size(), 2u);
    EXPECT_EQ(reloaded.gone[1].kind, GoneEngagement::Kind::Comment);
    EXPECT_EQ(reloaded.gone[1].at, 2000);
    EXPECT_TRUE(reloaded.tags.empty());

    // A kill in the middle of the second append: the file ends inside its segment.
    std::vector<uint8_t> bytes = *host::ReadFile(Path());
    bytes.resize(afterFirst + 7);
    host::WriteFileAtomic(Path(), bytes);
    EngagementHistoryFile damaged(Path(), log);
    EngagementHistory kept = damaged.Load();
    ASSERT_EQ(kept.posts.size(), 1u);
    EXPECT_EQ(kept.posts[0].likers.size(), 2u) << "the first run is whole";
    EXPECT_TRUE(kept.gone.empty()) << "nothing of the torn segment is taken";
    // The next save writes a fresh copy instead of appending to the torn file.
    damaged.Commit(kept, second);
    EXPECT_EQ(EngagementHistoryFile(Path(), log).Load().gone.size(), 2u);
}

TEST(EngagementChangeCodec, ASegmentNamingAnUnknownAccountIsDamageAndChangesNothing) {
    EngagementHistory history;
    EngagementChange change;
    change.accounts = {Named(1, "a")};
    change.posts = {PostWith("p", 10, {1, 99})};
    EXPECT_THROW(history.Apply(DecodeEngagementChange(EncodeEngagementChange(change))), ListFormatError);
    EXPECT_TRUE(history.accounts.empty());
    EXPECT_TRUE(history.posts.empty());
    const std::vector<uint8_t> bytes = EncodeEngagementChange(change);
    EXPECT_THROW(DecodeEngagementChange(std::span(bytes).first(bytes.size() - 1)), ListFormatError);
}

}  // namespace
}  // namespace orbilan
