/*
 * Checks how one fetch of the user's stories is merged into the stored history, and how viewers
 * are then ranked. MergeMyStories takes the stored lists, the fetched stories with followers and
 * followings, a moment, and a test for missing pictures. It updates the stored lists in place and
 * returns the pictures still to be fetched. A viewer new to a story is compared with both account
 * lists and may enter the hidden history, the not-following history, both or neither.
 * CountStoryViewers works on the merged stories alone.
 */
#include "stories/MyStoriesAnalysis.h"

#include <gtest/gtest.h>

#include "../session/SessionTestSupport.h"
#include "service/models/StoryItem.h"

namespace orbilan {
namespace {

using namespace std::chrono_literals;
using testing_support::Account;
using testing_support::Ids;
using Ids64 = std::vector<int64_t>;

const auto T0 = std::chrono::system_clock::time_point{} + 1'700'000'000s;

StoryItem Fetched(const std::string& id, int64_t taken, FollowerList viewers) {
    StoryItem story;
    story.Id = id;
    story.TakenAtTimestamp = taken;
    story.DisplayResources = std::vector<DisplayResource>{{"http://pics/" + id + ".jpg", 1920, 1080}};
    story.StoryViewers = std::move(viewers);
    return story;
}

// A nonzero pictureKey makes the story count as having its picture, so a merge asks for no
// download unless a test sets the key back to 0.
std::shared_ptr<StoryItemDD> Stored(const std::string& id, int64_t taken, FollowerList viewers) {
    auto story = std::make_shared<StoryItemDD>();
    story->Id = id;
    story->TakenAtTimestamp = taken;
    story->StoryViewers = std::move(viewers);
    story->pictureKey = 1;
    return story;
}

// Each call makes new records, so two lists naming the same id hold different objects. The tests
// rely on this to tell matching by id from sharing a record.
FollowerList Viewers(std::initializer_list<int64_t> ids) {
    FollowerList list;
    for (int64_t id : ids) list.push_back(Account(id));
    return list;
}

std::vector<std::string> StoryIds(const StoryItemDDList& stories) {
    std::vector<std::string> ids;
    for (const auto& story : stories) ids.push_back(story->Id);
    return ids;
}

// The session's lists as the analysis finds them, and one merge over them.
struct Session {
    StoryItemDDList allStories;
    FollowerDDList hidden;
    FollowerDDList notFollowing;
    StoryList stories;
    FollowerList followers;
    FollowerList followings;
    host::Log log;

    // Can be called repeatedly on one Session: the stored lists carry over between calls, and a
    // later moment shows whether an entry was stamped again.
    std::vector<StoryPictureToFetch> Merge(std::chrono::system_clock::time_point now = T0) {
        std::function<bool(const StoryItemDD&)> missing = [](const StoryItemDD& s) { return s.pictureKey == 0; };
        return MergeMyStories({allStories, hidden, notFollowing}, {stories, followers, followings}, now, missing,
                              log);
    }
};

std::vector<std::string> Urls(const std::vector<StoryPictureToFetch>& pictures) {
    std::vector<std::string> urls;
    for (const auto& p : pictures) urls.push_back(p.url);
    return urls;
}

TEST(MyStoriesMerge, AFirstOpeningStoresEveryStoryAndChecksEveryViewer) {
    Session s;
    s.followers = Viewers({1, 2});
    s.followings = Viewers({2, 3});
    // Accounts 3 and 4 are not followers and 1 and 4 are not followed, which gives the two
    // histories expected below; account 2 is in both lists and enters neither.
    s.stories = {Fetched("a", 100, Viewers({1, 2, 3, 4})), Fetched("b", 200, Viewers({4}))};

    const auto pictures = s.Merge();

    EXPECT_EQ(StoryIds(s.allStories), (std::vector<std::string>{"b", "a"})) << "newest first";
    // Pictures keep the fetched order, while the stories have been sorted by the time they were
    // taken.
    EXPECT_EQ(Urls(pictures), (std::vector<std::string>{"http://pics/a.jpg", "http://pics/b.jpg"}));
    EXPECT_EQ(Ids(s.allStories[1]->StoryViewers), (Ids64{1, 2, 3, 4})) << "viewers stored before any picture";
    EXPECT_EQ(Ids(s.hidden), (Ids64{3, 4})) << "4 viewed twice: one entry, moved to its last sighting";
    EXPECT_EQ(Ids(s.notFollowing), (Ids64{1, 4}));
    EXPECT_EQ(s.hidden[0].timestamp, T0);
    for (const auto& entry : s.hidden) EXPECT_TRUE(entry.follower->IsNewNotFollowerViewer);
    for (const auto& entry : s.notFollowing) EXPECT_TRUE(entry.follower->IsNewNotFollowingViewer);
    EXPECT_FALSE(s.allStories[1]->StoryViewers[1]->IsNewNotFollowerViewer) << "2 is a follower and followed";
}

// Which history a viewer enters, by whether it follows the user and whether the user follows it.
TEST(MyStoriesMerge, TheViewerCheckComparesWithFollowersAndFollowings) {
    struct Case {
        const char* viewer;
        bool follower;
        bool followed;
        bool hidden;
        bool notFollowing;
    };
    // The two checks are independent: not following decides the hidden history, not being followed
    // decides the other, so an account in neither list enters both.
    const Case cases[] = {
        {"follows and is followed", true, true, false, false},
        {"is followed, does not follow", false, true, true, false},
        {"follows, is not followed", true, false, false, true},
        {"neither", false, false, true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.viewer);
        Session s;
        if (c.follower) s.followers = Viewers({9});
        if (c.followed) s.followings = Viewers({9});
        s.stories = {Fetched("a", 1, Viewers({9}))};
        s.Merge();
        EXPECT_EQ(s.hidden.size(), c.hidden ? 1u : 0u);
        EXPECT_EQ(s.notFollowing.size(), c.notFollowing ? 1u : 0u);
        const Follower& viewer = *s.allStories[0]->StoryViewers[0];
        EXPECT_EQ(viewer.IsNewNotFollowerViewer, c.hidden);
        EXPECT_EQ(viewer.IsNewNotFollowingViewer, c.notFollowing);
        if (c.hidden) {
            // Compares pointers, so a mark set or cleared through the history shows on the story's
            // viewer as well.
            EXPECT_EQ(s.hidden[0].follower, s.allStories[0]->StoryViewers[0]) << "one record in story and history";
        }
    }
}

TEST(MyStoriesMerge, AStoredStoryGainsOnlyItsNewViewersAndNoDownload) {
    Session s;
    s.followers = Viewers({1, 2});
    s.followings = Viewers({1, 2});
    s.allStories = {Stored("a", 100, Viewers({1, 2}))};
    const FollowerPtr stranger = Account(7);
    // The fetched order is 2, 7, 1, yet the stored order 1, 2 must stay and only 7 is appended.
    s.stories = {Fetched("a", 100, {Account(2), stranger, Account(1)})};

    const auto pictures = s.Merge();

    EXPECT_TRUE(pictures.empty());
    EXPECT_EQ(Ids(s.allStories[0]->StoryViewers), (Ids64{1, 2, 7}));
    EXPECT_EQ(s.allStories[0]->StoryViewers[2], stranger) << "the fetched record itself";
    EXPECT_EQ(Ids(s.hidden), Ids64{7});
    EXPECT_EQ(Ids(s.notFollowing), Ids64{7});

    // The second merge lists the same story with no new viewer, so the missing picture alone
    // causes the download.
    s.allStories[0]->pictureKey = 0;
    EXPECT_EQ(Urls(s.Merge()), (std::vector<std::string>{"http://pics/a.jpg"}))
        << "a stored story without its picture fetches it while the service lists it";
}

TEST(MyStoriesMerge, AHiddenViewerSeenAgainMovesToTheEndWithANewMomentAndMark) {
    Session s;
    FollowerPtr old = Account(5);
    // Account 5 starts in front of 6 with the older moment, so both the move and the new timestamp
    // are visible. Following 5 keeps it out of the not-following history.
    s.hidden = {FollowerDD{old, T0 - 48h}, FollowerDD{Account(6), T0 - 24h}};
    s.followings = Viewers({5});
    // The story is not stored yet, so account 5 counts as a new viewer although the history
    // already knows it. Listing a stored viewer of the same story again would move nothing.
    s.stories = {Fetched("new", 1, Viewers({5}))};

    s.Merge(T0);

    EXPECT_EQ(Ids(s.hidden), (Ids64{6, 5}));
    EXPECT_EQ(s.hidden[1].timestamp, T0);
    EXPECT_TRUE(s.hidden[1].follower->IsNewNotFollowerViewer);
    // The old record is no longer the one in the entry: the merge put the fetched record in its
    // place instead of marking the existing one.
    EXPECT_FALSE(old->IsNewNotFollowerViewer) << "the new sighting's record carries the mark";
}

TEST(MyStoriesMerge, OpeningTwiceWithTheSameStoriesChangesNothing) {
    Session s;
    // With no followers set, every viewer enters the hidden history. Account 2 appears in both
    // stories but gets one entry, giving 1, 2, 3.
    s.stories = {Fetched("a", 1, Viewers({1, 2})), Fetched("b", 2, Viewers({2, 3}))};
    s.Merge();
    // Stands in for finished downloads; with the keys still 0 the second merge would ask for both
    // pictures again.
    for (auto& story : s.allStories) story->pictureKey = 1;
    const Ids64 hidden = Ids(s.hidden);
    const auto ranking = CountStoryViewers(s.allStories);
    const auto moment = s.hidden[0].timestamp;

    // The moment is an hour later, so an entry stamped again would fail the timestamp check below.
    EXPECT_TRUE(s.Merge(T0 + 1h).empty());

    EXPECT_EQ(s.allStories.size(), 2u);
    EXPECT_EQ(Ids(s.hidden), hidden);
    EXPECT_EQ(s.hidden[0].timestamp, moment);
    const auto again = CountStoryViewers(s.allStories);
    ASSERT_EQ(again.size(), ranking.size());
    for (size_t i = 0; i < again.size(); ++i) {
        EXPECT_EQ(again[i].user->Id, ranking[i].user->Id);
        EXPECT_EQ(again[i].likesCount, ranking[i].likesCount);
    }
}

TEST(MyStoriesMerge, OrdersNewAndStoredStoriesNewestFirst) {
    struct Case {
        const char* name;
        StoryList fetched;
        std::vector<std::string> order;
    };
    // The stored stories start oldest first, so even the empty fetch has to reorder them.
    const Case cases[] = {
        {"an old story goes to the end", {Fetched("old", 5, {})}, {"y", "x", "old"}},
        {"a new one to the front", {Fetched("new", 500, {})}, {"new", "y", "x"}},
        {"an empty fetch only orders", {}, {"y", "x"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Session s;
        s.allStories = {Stored("x", 100, Viewers({1})), Stored("y", 200, Viewers({1, 2}))};
        // Each case starts from a new Session, so no story of an earlier case is left in the
        // order.
        s.stories = c.fetched;
        s.Merge();
        EXPECT_EQ(StoryIds(s.allStories), c.order);
        EXPECT_TRUE(s.hidden.size() <= 2u);
    }
}

TEST(MyStoriesMerge, AStoryWithoutAPictureOrIdStillKeepsWhatItCan) {
    Session s;
    StoryItem bare = Fetched("bare", 1, Viewers({4}));
    bare.DisplayResources.reset();
    StoryItem anonymous = Fetched("x", 2, Viewers({5}));
    anonymous.Id.reset();
    // The same id comes twice in one fetch: the second "bare" must find the story the first one
    // just added, contribute only viewer 6 and supply the picture address. The story without an id
    // is skipped along with its viewer 5, who appears in no history.
    s.stories = {bare, anonymous, Fetched("bare", 1, Viewers({4, 6}))};

    const auto pictures = s.Merge();

    ASSERT_EQ(s.allStories.size(), 1u) << "an id the history holds never joins it twice";
    EXPECT_EQ(Ids(s.allStories[0]->StoryViewers), (Ids64{4, 6}));
    EXPECT_EQ(Urls(pictures), (std::vector<std::string>{"http://pics/bare.jpg"}))
        << "kept without a picture, it fetches one once a listing offers it";
    EXPECT_EQ(Ids(s.hidden), (Ids64{4, 6}));
}

TEST(MyStoriesCount, RanksEveryViewerByTheStoriesItViewed) {
    // Account 2 is in both stories and counts 2. Account 1 is met in A before 3 is met in B, which
    // settles their tie at 1. The two entries for 3 are separate records, so repeats within a
    // story are recognised by id.
    StoryItemDDList stories = {Stored("A", 2, Viewers({1, 2})), Stored("B", 1, Viewers({2, 3, 3}))};
    const auto ranking = CountStoryViewers(stories);
    ASSERT_EQ(ranking.size(), 3u);
    EXPECT_EQ(ranking[0].user->Id, 2);
    // likesCount holds the number of stories viewed here.
    EXPECT_EQ(ranking[0].likesCount, 2);
    EXPECT_EQ(ranking[1].user->Id, 1) << "equal counts keep the order first met";
    EXPECT_EQ(ranking[1].likesCount, 1);
    EXPECT_EQ(ranking[2].user->Id, 3);
    EXPECT_EQ(ranking[2].likesCount, 1) << "a story listing an account twice counts once";
    EXPECT_TRUE(CountStoryViewers({}).empty());
}

}  // namespace
}  // namespace orbilan
