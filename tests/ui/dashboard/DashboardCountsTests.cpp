#include <gtest/gtest.h>

#include <fstream>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "DashboardHarness.h"
#include "DashboardTestData.h"
#include "host/scene/Image.h"
#include "host/scene/Text.h"

namespace orbilan::test {
namespace {

using A = AnalysisController;

// Text and point are compared together through the defaulted equality, so a right number with a
// wrong point still fails.
struct Shown {
    std::string text;
    bool point;
    friend bool operator==(const Shown&, const Shown&) = default;
};

// GoogleTest uses this operator in failure messages, giving for example "3" without point in place
// of raw bytes.
std::ostream& operator<<(std::ostream& os, const Shown& s) {
    return os << '"' << s.text << '"' << (s.point ? " with point" : " without point");
}

// An entry by tab (0 analysis, 1 engagement) and index.
struct Entry {
    int tab;
    int index;
};

// Tab 0 reads the analysis list and any other value the engagement list. A missing item comes back
// as "<missing>", which no case expects, so the comparison fails with a readable message and no
// null pointer is followed.
Shown Read(AnalysisController& dashboard, Entry entry) {
    ListItemButton* item = entry.tab == 0 ? dashboard.GetAnalysisItem(entry.index) : dashboard.GetEngagementItem(entry.index);
    return item ? Shown{item->GetPointText(), item->PointIsVisible()} : Shown{"<missing>", false};
}

bool TabPoint(AnalysisController& dashboard, int tab) { return dashboard.pointTabs.at(static_cast<size_t>(tab))->ActiveSelf(); }

// The set function edits the session before the dashboard loads. The expected list names only the
// entries worth checking in that case, while both tab points are checked every time.
struct CountsCase {
    const char* name;
    std::function<void(InstagramController&)> set;
    std::vector<std::pair<Entry, Shown>> expected;
    bool analysisTabPoint;
    bool engagementTabPoint;
};

// Without this, GoogleTest would have no readable form for a parameter that holds a std::function.
void PrintTo(const CountsCase& c, std::ostream* os) { *os << c.name; }

class DashboardCountsTest : public ::testing::TestWithParam<CountsCase> {};

// A dashboard loaded after a run has ended shows that run's counts at once.
TEST_P(DashboardCountsTest, ShowsNewValuesWithPointsAndOtherValuesWithout) {
    DashboardHarness app;
    app.RunCompleted();
    GetParam().set(app.Session());
    AnalysisController& dashboard = app.LoadDashboard();

    EXPECT_EQ(app.TopOffset(), 0.0f);
    for (const auto& [entry, shown] : GetParam().expected)
        EXPECT_EQ(Read(dashboard, entry), shown) << "tab " << entry.tab << " item " << entry.index;
    EXPECT_EQ(TabPoint(dashboard, 0), GetParam().analysisTabPoint);
    EXPECT_EQ(TabPoint(dashboard, 1), GetParam().engagementTabPoint);
}

// Two rules run through the cases: a new value replaces the stored or total one and brings a
// point, and an entry with nothing to count shows empty text, not "0". A tab header has a point
// when an entry of its tab has one.
INSTANTIATE_TEST_SUITE_P(
    Cases, DashboardCountsTest,
    ::testing::Values(
        CountsCase{"stored blocked accounts without news",
                   [](InstagramController& s) { s.oldBlockUsersDD = StoredAccounts(3); },
                   {{{0, A::BLOCKED_YOU}, {"3", false}}},
                   false, false},
        CountsCase{"many new followers",
                   [](InstagramController& s) {
                       // The text stops at "+9K" for 12345 and does not become "12K". The four
                       // stored accounts do not count towards it.
                       s.newFollowers = Accounts(12345);
                       s.oldNewFollowersDD = StoredAccounts(4);
                   },
                   {{{1, A::NEW_FOLLOWERS}, {"+9K", true}}},
                   false, true},
        CountsCase{"stored values everywhere and no news",
                   [](InstagramController& s) {
                       s.stories = CurrentStories(1);
                       // Thousands are cut, not rounded: 1500 shows as "1K".
                       s.followingsWhoDontFollowMe = Accounts(1500);
                       s.oldBlockUsersDD = StoredAccounts(3);
                       s.oldLostFollowersDD = StoredAccounts(2);
                       // Profile viewers add up both lists, 3 and 2, to the expected "5".
                       s.profileViewers = Accounts(3);
                       s.nonFollowerViewers = Accounts(2);
                       // Story viewers are summed over the stored stories: 4 + 3 gives "7".
                       s.oldStoriesDD = StoredStories({4, 3});
                       s.followersIdontFollow = Accounts(9);
                       s.oldNewFollowersDD = StoredAccounts(8);
                       s.secretAdmirers = Accounts(6);
                   },
                   {{{0, A::ACTIVE_STORIES}, {"1", false}},
                    {{0, A::NOT_FOLLOWING_YOU_BACK}, {"1K", false}},
                    {{0, A::BLOCKED_YOU}, {"3", false}},
                    {{0, A::LOST_FOLLOWERS}, {"2", false}},
                    {{0, A::PROFILE_VIEWERS}, {"5", false}},
                    {{0, A::RECENT_STORY_VIEWERS}, {"7", false}},
                    {{0, A::NOT_FOLLOWING_BACK}, {"9", false}},
                    {{1, A::NEW_FOLLOWERS}, {"8", false}},
                    {{1, A::SECRET_ADMIRERS}, {"6", false}}},
                   false, false},
        CountsCase{"news on the analysis tab only",
                   [](InstagramController& s) {
                       // With 2 new and 3 stored the entry shows "2", neither the stored count nor
                       // the sum of 5.
                       s.newBlockedUsers = Accounts(2);
                       s.oldBlockUsersDD = StoredAccounts(3);
                       // Exactly 1000 already takes the short form, "1K".
                       s.lostFollowers = Accounts(1000);
                       // Here the news is a number and not a list, and 4 is shown in place of the
                       // total of 30.
                       s.newProfileViewers = 4;
                       s.profileViewers = Accounts(30);
                       s.newStoryViewers = 11;
                       s.oldStoriesDD = StoredStories({40});
                       // Stored followers alone show "8" without a point, so the engagement tab
                       // stays unmarked while the analysis tab has news.
                       s.oldNewFollowersDD = StoredAccounts(8);
                   },
                   {{{0, A::BLOCKED_YOU}, {"2", true}},
                    {{0, A::LOST_FOLLOWERS}, {"1K", true}},
                    {{0, A::PROFILE_VIEWERS}, {"4", true}},
                    {{0, A::RECENT_STORY_VIEWERS}, {"11", true}},
                    {{1, A::NEW_FOLLOWERS}, {"8", false}}},
                   true, false},
        CountsCase{"new secret admirers",
                   [](InstagramController& s) {
                       s.newSecretAdmirers = 2;
                       s.secretAdmirers = Accounts(6);
                   },
                   {{{1, A::SECRET_ADMIRERS}, {"2", true}}},
                   false, true},
        CountsCase{"nothing fetched or stored",
                   [](InstagramController&) {},
                   {{{0, A::ACTIVE_STORIES}, {"", false}},
                    {{0, A::BLOCKED_YOU}, {"", false}},
                    {{0, A::RECENT_STORY_VIEWERS}, {"", false}},
                    {{1, A::NEW_FOLLOWERS}, {"", false}},
                    {{1, A::MOST_LEAST_LIKED}, {"", false}}},
                   false, false}),
    [](const auto& info) {
        // GoogleTest accepts only letters, digits and underscores here, so "many new followers"
        // becomes "many_new_followers". Names must still differ after this change, because
        // duplicate test names are refused.
        std::string name = info.param.name;
        for (char& c : name)
            if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
        return name;
    });

TEST(DashboardProfileTest, ShowsTheFullNameOrElseTheUserNameAndMarksCurrentStories) {
    struct Case {
        std::optional<std::string> fullName;
        int stories;
        std::string shown;
        bool marker;
    };
    // An empty full name and an absent one must both fall back to the user name. The marker
    // depends on the number of stories alone, so it is also expected beside a fallback name.
    for (const Case& c : {Case{"Ana Lima", 2, "Ana Lima", true}, Case{"", 0, "ana.lima", false},
                          Case{std::nullopt, 1, "ana.lima", true}}) {
        DashboardHarness app;
        app.RunCompleted();
        User me;
        me.Id = 42;
        me.Username = "ana.lima";
        me.FullName = c.fullName;
        app.Session().myUser = me;
        app.Session().stories = CurrentStories(c.stories);
        AnalysisController& dashboard = app.LoadDashboard();
        EXPECT_EQ(dashboard.nameText->GetText(), c.shown);
        EXPECT_EQ(dashboard.profileActiveStories->ActiveSelf(), c.marker) << c.shown << " with " << c.stories;
    }
}

// What a list screen does when it closes: its count goes back without a point, and the tab header keeps its
// point only while another entry of the tab still has one.
TEST(DashboardWriteBackTest, ClearingAnEntrysPointClearsTheTabPointOnlyWhenNoOtherIsLeft) {
    // The first round leaves new followers as the only news on the tab; the second adds 2 new
    // secret admirers, which must keep the header's point alive.
    for (const bool otherNews : {false, true}) {
        DashboardHarness app;
        app.RunCompleted();
        app.Session().newFollowers = Accounts(3);
        app.Session().newSecretAdmirers = otherNews ? 2 : 0;
        AnalysisController& dashboard = app.LoadDashboard();
        ASSERT_TRUE(TabPoint(dashboard, 1));

        ListItemButton* item = dashboard.GetEngagementItem(A::NEW_FOLLOWERS);
        item->SetPointValue(5);
        item->ShowPoint(false);
        // The header is checked after this call, which has to come after ShowPoint so that it
        // finds the entry's point already gone.
        dashboard.CheckTabsPoints();
        // The extra parentheses keep the macro from splitting its arguments at the comma inside
        // the braces.
        EXPECT_EQ(Read(dashboard, {1, A::NEW_FOLLOWERS}), (Shown{"5", false}));
        EXPECT_EQ(TabPoint(dashboard, 1), otherNews);
        EXPECT_FALSE(TabPoint(dashboard, 0));
    }
}

TEST(ListItemButtonTest, ThePointIsTheBadgesAlphaAndTheCountsColourWhileTheCountStaysVisible) {
    DashboardHarness app;
    app.RunCompleted();
    AnalysisController& dashboard = app.LoadDashboard();
    ListItemButton* item = dashboard.GetAnalysisItem(A::LOST_FOLLOWERS);
    auto* badge = item->GetElement().Find(ListItemButton::POINT_IMAGE)->GetComponent<host::Image>();
    auto* count = item->GetElement().Find(ListItemButton::POINT_IMAGE)->GetComponentInChildren<host::Text>();
    // A copy taken before any change, so that the end of the test can tell whether red, green and
    // blue were left alone.
    const host::Color badgeColour = badge->color;

    item->SetPointValue(7);
    item->ShowPoint(true);
    EXPECT_TRUE(item->PointIsVisible());
    EXPECT_EQ(badge->Alpha(), 1.0f);
    EXPECT_EQ(count->color, host::Color::White());

    // Hiding the point makes the badge transparent and turns the count grey; the text "7" has to
    // remain readable.
    item->ShowPoint(false);
    EXPECT_FALSE(item->PointIsVisible());
    EXPECT_EQ(badge->Alpha(), 0.0f);
    EXPECT_EQ(count->color, (host::Color{0.5f, 0.5f, 0.5f, 1.0f}));
    EXPECT_EQ(count->GetText(), "7");
    // The channels are compared one by one because alpha is the part ShowPoint is meant to change.
    EXPECT_EQ(badge->color.r, badgeColour.r);
    EXPECT_EQ(badge->color.g, badgeColour.g);
    EXPECT_EQ(badge->color.b, badgeColour.b);
}

// The demo reads the counts through these lines; their captions are the ones the screen shows in English.
TEST(DashboardDescribeTest, OneLinePerCountedEntryWithTheEnglishCaptionAndTheShownText) {
    DashboardHarness app;
    app.RunCompleted();
    app.Session().lostFollowers = Accounts(12);
    app.Session().secretAdmirers = Accounts(3);
    AnalysisController& dashboard = app.LoadDashboard();
    dashboard.ClickTab(1);  // captions fill in once their tab is shown
    app.Frame();
    dashboard.ClickTab(0);
    app.Frame();

    // The screen shows no count for 0; the console says 0.
    auto caption = [](ListItemButton* item) { return item->GetElement().Find("Caption")->GetComponent<host::Text>()->GetText(); };
    auto shown = [](ListItemButton* item) { return item->GetPointText().empty() ? std::string("0") : item->GetPointText(); };
    std::vector<std::string> expected;
    for (int i = 0; i < 7; ++i) {
        ListItemButton* item = dashboard.GetAnalysisItem(i);
        expected.push_back(caption(item) + ": " + shown(item));
    }
    for (int i : {A::NEW_FOLLOWERS, A::SECRET_ADMIRERS}) {
        ListItemButton* item = dashboard.GetEngagementItem(i);
        expected.push_back(caption(item) + ": " + shown(item));
    }
    const std::vector<std::string> lines = dashboard.DescribeCounts();
    EXPECT_EQ(lines, expected);
    ASSERT_EQ(lines.size(), 9u);
    EXPECT_EQ(lines[A::LOST_FOLLOWERS], "Lost followers: 12");
    EXPECT_EQ(lines[A::BLOCKED_YOU], "Who blocked you: 0");
    EXPECT_EQ(lines[8], "Secret admirers: 3");
}

}  // namespace
}  // namespace orbilan::test
