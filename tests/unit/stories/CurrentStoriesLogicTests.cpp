/*
 * Checks the logic behind the current stories screens: which accounts each tab lists, how names
 * are filtered, where tray tiles land, and how recent viewers are collected. The recent viewer
 * tests follow one path. MergeRecentStoryViewers marks viewers not stored before and returns the
 * stories the history lacks, InsertStoryOnce adds such a story later, and RecentViewerRows
 * flattens the history into rows. The mark lives on the shared account record, so clearing it
 * through a row also changes what the next call reports.
 */
#include <gtest/gtest.h>

#include "../session/SessionTestSupport.h"
#include "stories/ActiveStoryLists.h"
#include "stories/RecentStoryViewers.h"
#include "stories/TrayColumns.h"

namespace orbilan {
namespace {

using testing_support::Account;
using testing_support::Ids;

// Builds a story as the service would deliver it, with one picture; Stored below builds the
// history's counterpart.
StoryItem Story(std::string id, FollowerList viewers, int64_t takenAt = 0) {
    StoryItem story;
    story.Id = std::move(id);
    story.StoryViewers = std::move(viewers);
    story.TakenAtTimestamp = takenAt;
    DisplayResource picture;
    // The address reads story.Id because the parameter id was already moved from.
    picture.Src = "http://127.0.0.1/" + *story.Id + ".jpg";
    story.DisplayResources = std::vector<DisplayResource>{picture};
    return story;
}

std::shared_ptr<StoryItemDD> Stored(std::string id, FollowerList viewers, int64_t takenAt = 0) {
    auto story = std::make_shared<StoryItemDD>();
    story->Id = std::move(id);
    story->StoryViewers = std::move(viewers);
    story->TakenAtTimestamp = takenAt;
    return story;
}

TEST(ActiveStoryListsTest, EachTabListsItsAccountsInSourceOrder) {
    auto a = Account(1), b = Account(2), c = Account(3), d = Account(4);
    // A follows and is followed, B follows only, C is followed only; D follows and has not viewed.
    const StoryList stories = {Story("s1", {a, b, c}), Story("s2", {c})};
    // The second argument holds the followers, the third the accounts the user follows.
    const ActiveStoryLists lists = ComputeActiveStoryLists(stories, {a, b, d}, {a, c});

    struct Case {
        int story, tab;
        std::vector<int64_t> ids;
    };
    // Tab 1 lists viewers who do not follow, tab 3 viewers who are not followed, and tab 4
    // followers who have not viewed. For s2 only C viewed, so tab 3 is empty and tab 4 holds all
    // three followers.
    const Case cases[] = {
        {0, 0, {1, 2, 3}}, {0, 2, {1, 2, 3}}, {0, 1, {3}}, {0, 3, {2}}, {0, 4, {4}},
        {1, 0, {3}},       {1, 1, {3}},       {1, 3, {}},  {1, 4, {1, 2, 4}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("story " + std::to_string(c.story) + " tab " + std::to_string(c.tab));
        const FollowerList* shown = lists.ForTab(c.story, c.tab);
        ASSERT_NE(shown, nullptr);
        EXPECT_EQ(Ids(*shown), c.ids);
    }
    // Tabs run from 0 to 4 and stories from 0 to 1 here; an index past either end gives null, not
    // an empty list.
    EXPECT_EQ(lists.ForTab(0, 5), nullptr);
    EXPECT_EQ(lists.ForTab(2, 0), nullptr);
    // The records are the story's own: a mark set through a list shows on the story.
    EXPECT_EQ(lists.ForTab(0, 1)->front(), c);
}

TEST(ActiveStoryListsTest, NameFilterIsCaseInsensitiveSubstring) {
    struct Case {
        const char* text;
        const char* filter;
        bool shown;
    };
    // An empty filter matches, a filter longer than the text does not, case is ignored beyond
    // ASCII too, and a byte that is not valid UTF-8 must not stop the rest from matching.
    const Case cases[] = {
        {"ANNA.K", "anna", true},     {"Anna Karenina", "karen", true}, {"anna", "", true},
        {"bob", "anna", false},       {"Zoë Ærø", "ZOË ÆRØ", true},     {"ŞEYMA", "şeyma", true},
        {"Ирина", "ИРИНА", true},     {"an", "anna", false},            {"bad \xFF byte", "BYTE", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.text) + " / " + c.filter);
        EXPECT_EQ(ContainsIgnoringCase(c.text, c.filter), c.shown);
    }
}

TEST(TrayColumnsTest, TilesGoToTheShorterColumnAndTheContentGrows) {
    TrayColumns columns(10, 20);
    struct Step {
        int heightIndex;
        int column;
        float x, y, content;
    };
    // Heights 250, 400, 500 with spacing (10, 20) on 200-wide tiles.
    const Step steps[] = {{0, 0, -105, -145, 290}, {1, 1, 105, -220, 440}, {2, 0, -105, -540, 810}};
    // Columns are centred on zero, so x is (200 + 10) / 2 = 105 to either side. The first tile's
    // centre lies at -(20 + 250 / 2) = -145 and the content is 20 + 250 + 20 = 290. The third tile
    // goes left because that column ends at 270 against 420, giving y = -(270 + 20 + 500 / 2) =
    // -540 and content 270 + 20 + 500 + 20 = 810.
    for (const Step& s : steps) {
        SCOPED_TRACE(s.heightIndex);
        TilePlacement placed = columns.Place(200, s.heightIndex);
        EXPECT_EQ(placed.column, s.column);
        EXPECT_FLOAT_EQ(placed.x, s.x);
        EXPECT_FLOAT_EQ(placed.y, s.y);
        EXPECT_FLOAT_EQ(columns.ContentHeight(), s.content);
    }

    TrayColumns even;
    // The first tile goes left and the second right, which leaves both columns equally high for
    // the tie below.
    even.Place(100, 1);
    even.Place(100, 1);
    EXPECT_EQ(even.Place(100, 0).column, 0) << "equal columns place the next tile on the left";
}

TEST(RecentStoryViewersTest, FirstOpeningMarksEveryViewerOfANewStory) {
    auto a = Account(1), b = Account(2), c = Account(3);
    StoryItemDDList history;
    StoryList fresh = MergeRecentStoryViewers(history, {Story("s1", {a, b, c}, 100)});
    ASSERT_EQ(fresh.size(), 1u);
    EXPECT_TRUE(history.empty()) << "a new story joins the history once its picture is there";
    EXPECT_TRUE(a->IsRecentStoryViewer && b->IsRecentStoryViewer && c->IsRecentStoryViewer);
    EXPECT_FALSE(a->IsVerified) << "the service's badge is not the mark";

    auto stored = std::make_shared<StoryItemDD>(fresh[0], std::vector<uint8_t>{});
    EXPECT_TRUE(InsertStoryOnce(history, stored));
    // A separate copy with the same id is refused, so duplicates are recognised by id and not by
    // pointer.
    EXPECT_FALSE(InsertStoryOnce(history, std::make_shared<StoryItemDD>(*stored)));
    ASSERT_EQ(history.size(), 1u);

    std::vector<RecentViewerRow> rows = RecentViewerRows(history);
    ASSERT_EQ(rows.size(), 3u);
    EXPECT_EQ(rows[0].viewer, c) << "the row made last stands first";
    EXPECT_EQ(rows[2].viewer, a);
    EXPECT_TRUE(rows[0].isNew && rows[1].isNew && rows[2].isNew);
}

TEST(RecentStoryViewersTest, AStoryWithoutAnIdIsLeftOut) {
    auto a = Account(1);
    // Story builds the picture address from the id, so the id can only be removed afterwards.
    StoryItem nameless = Story("x", {a}, 100);
    nameless.Id.reset();
    StoryItemDDList history;
    EXPECT_TRUE(MergeRecentStoryViewers(history, {nameless}).empty()) << "it would be stored under no id";
    EXPECT_FALSE(a->IsRecentStoryViewer);
}

TEST(RecentStoryViewersTest, LaterOpeningsMarkOnlyViewersNotStoredYet) {
    auto a = Account(1), b = Account(2), c = Account(3), d = Account(4), e = Account(5);
    // The fetch below brings new records for accounts 1 and 2, so stored viewers have to be
    // matched by id.
    StoryItemDDList history = {Stored("s1", {a, b, c}, 100)};

    // Fetched again with two more viewers: only they are marked and go on top.
    EXPECT_TRUE(MergeRecentStoryViewers(history, {Story("s1", {Account(1), d, Account(2), e}, 100)}).empty());
    std::vector<RecentViewerRow> rows = RecentViewerRows(history);
    std::vector<int64_t> order;
    for (const auto& row : rows) order.push_back(row.viewer->Id);
    // Accounts 4 and 5 join in fetched order and are shown last first, while the unmarked rows 1,
    // 2, 3 keep their stored order.
    EXPECT_EQ(order, (std::vector<int64_t>{5, 4, 1, 2, 3}));
    EXPECT_TRUE(rows[0].isNew && rows[1].isNew);
    EXPECT_FALSE(rows[2].isNew || rows[3].isNew || rows[4].isNew);
    // The merge returned no new story but still added both viewers to the stored one.
    EXPECT_EQ(history[0]->StoryViewers.size(), 5u);

    // The marks are cleared once shown; nothing new the next time.
    for (const auto& row : rows) row.viewer->IsRecentStoryViewer = false;
    // Accounts 1 and 4 are both stored by now, so neither is marked again.
    MergeRecentStoryViewers(history, {Story("s1", {a, d}, 100)});
    for (const auto& row : RecentViewerRows(history)) EXPECT_FALSE(row.isNew);
}

TEST(RecentStoryViewersTest, AnAccountGetsARowPerStoryNewestStoryFirst) {
    auto a = Account(1), b = Account(2);
    // The stories start unsorted and "mid" has no viewers: after sorting, the rows are "new" with
    // 1, "new" with 2, then "old" with 1.
    StoryItemDDList history = {Stored("old", {a}, 100), Stored("new", {a, b}, 300), Stored("mid", {}, 200)};
    SortNewestFirst(history);
    EXPECT_EQ(history[0]->Id, "new");
    EXPECT_EQ(history[2]->Id, "old");
    std::vector<RecentViewerRow> rows = RecentViewerRows(history);
    ASSERT_EQ(rows.size(), 3u);
    EXPECT_EQ(rows[0].story->Id, "new");
    EXPECT_EQ(rows[2].story->Id, "old");
    EXPECT_EQ(rows[2].viewer, a);
    // The count is per story, so account 1 counts twice.
    EXPECT_EQ(StoredViewerCount(history), 3);
    EXPECT_TRUE(RecentViewerRows({}).empty());
}

}  // namespace
}  // namespace orbilan
