/*
 * Takes the account list screens through opening, scrolling, leaving and exporting, with the
 * session's lists filled by hand and no service behind them. Screens with a stored history show
 * the new entries ahead of the stored ones and reveal them in batches of 22. Leaving such a screen
 * moves the new entries into the stored list, writes the list's file and updates the dashboard
 * entry. The tests therefore prepare session and dashboard first, then open, look and leave, and
 * compare session, disk and dashboard at the end.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <optional>
#include <sstream>

#include "ListsHarness.h"
#include "session/DiskData.h"
#include "host/platform/Files.h"
#include "host/scene/Text.h"
#include "session/export/ListExport.h"
#include <gmock/gmock.h>

namespace orbilan::test {
namespace {

using namespace std::chrono_literals;
using A = AnalysisController;

class AccountListScreens : public ::testing::Test {
protected:
    void SetUp() override { app.SignedInWithoutService(); }

    // Makes a new DiskData on each call over the same folder and account id, so LoadList reads
    // what the screens wrote to disk and not what the session holds.
    DiskData Store() { return DiskData((app.TempDir() / "data").string(), ListsHarness::ME, app.GetLog()); }
    bool Exists(FileName name) { return std::filesystem::exists(Store().FilePath(name)); }
    // Throws when the dashboard has no such item, since a reference cannot be null; GoogleTest
    // reports the exception as a failure of the running test.
    ListItemButton& Item(DashboardCount::Tab tab, int index) {
        ListItemButton* item = tab == DashboardCount::Tab::Analysis ? app.Dashboard().GetAnalysisItem(index)
                                                                    : app.Dashboard().GetEngagementItem(index);
        if (!item) throw std::runtime_error("no dashboard item");
        return *item;
    }
    // Row scrolls the entry into view and runs two frames, so asking for a mark moves the list and
    // can bring its bottom into view.
    bool Marked(size_t row) { return app.Row(row).isNewImage->ActiveSelf(); }

    ListsHarness app;
    const std::chrono::system_clock::time_point earlier = std::chrono::system_clock::now() - 48h;
};

TEST_F(AccountListScreens, ThirtyNewAndTenStoredComeInTwoBatchesWithTheMarksOnTheFirstThirty) {
    InstagramController& s = app.Session();
    // Thirty new and ten stored entries make 40 rows: 22 in the first batch and 18 after the
    // scroll. The ids tell the positions: row 21 is 100 + 21, user121, and row 30 is the first
    // stored one, user500.
    s.newFollowers = People(100, 30);
    s.oldNewFollowersDD = StoredPeople(500, 10, earlier);
    Item(DashboardCount::Tab::Engagement, A::NEW_FOLLOWERS).SetPointValue(30);
    Item(DashboardCount::Tab::Engagement, A::NEW_FOLLOWERS).ShowPoint(true);

    app.Open("NewFollowersUI");
    EXPECT_EQ(app.List().Count(), 22u);
    EXPECT_TRUE(Marked(0));
    app.Frames(30);
    EXPECT_EQ(app.List().Count(), 22u) << "the next batch waits for the bottom";
    EXPECT_EQ(app.Row(21).userNameText->GetText(), "user121");
    EXPECT_TRUE(Marked(21));
    app.ScrollToBottom();
    EXPECT_EQ(app.List().Count(), 40u);
    EXPECT_TRUE(Marked(29));
    EXPECT_FALSE(Marked(30));
    EXPECT_EQ(app.Row(30).userNameText->GetText(), "user500") << "the stored entries follow, newest first";

    app.Leave();
    EXPECT_EQ(app.TopName(), "");
    // Leaving empties the new list into the stored one, 30 + 10 = 40, and that total reaches both
    // the new_followers file and the dashboard entry. The followers file holds just the 30 new
    // accounts.
    EXPECT_TRUE(s.newFollowers.empty());
    EXPECT_EQ(s.oldNewFollowersDD.size(), 40u);
    EXPECT_EQ(Store().LoadList<FollowerDD>(FileName::new_followers).size(), 40u);
    EXPECT_EQ(Store().LoadList<FollowerDD>(FileName::followers).size(), 30u);
    EXPECT_EQ(Item(DashboardCount::Tab::Engagement, A::NEW_FOLLOWERS).GetPointText(), "40");
    EXPECT_FALSE(Item(DashboardCount::Tab::Engagement, A::NEW_FOLLOWERS).PointIsVisible());
    EXPECT_FALSE(app.Dashboard().pointTabs[1]->ActiveSelf()) << "no other news on the tab";
}

TEST_F(AccountListScreens, ExactlyOneBatchPausesOnceAndEnds) {
    app.Session().lostFollowers = People(100, 22);
    app.Open("LostFollowersUI");
    EXPECT_EQ(app.List().Count(), 22u);
    app.ScrollToBottom();
    // The second scroll reaches the bottom again with all 22 entries already revealed, so there is
    // nothing to add and nothing may be repeated.
    app.ScrollToBottom();
    EXPECT_EQ(app.List().Count(), 22u);
}

// Each screen leaves with its own closing work and writes its count back into its dashboard entry.
TEST_F(AccountListScreens, EachScreenClosesWithItsOwnWork) {
    // `file` is the list file the closing work must leave on disk; nullopt stands for a screen
    // without such work. `count` is the text expected on the dashboard entry afterwards: two new
    // entries plus a stored one give 3, screens without a stored entry give 2, and 7 is the value
    // set beforehand, left as it was.
    struct Case {
        std::string screen;
        std::optional<FileName> file;
        DashboardCount::Tab tab;
        int index;
        std::string count;
    };
    const std::vector<Case> cases = {
        {"NewFollowersUI", FileName::new_followers, DashboardCount::Tab::Engagement, A::NEW_FOLLOWERS, "3"},
        {"LostFollowersUI", FileName::lost_followers, DashboardCount::Tab::Analysis, A::LOST_FOLLOWERS, "3"},
        {"BlockedYouUI", FileName::block_users, DashboardCount::Tab::Analysis, A::BLOCKED_YOU, "3"},
        {"ProfileViewersUI", FileName::profile_viewers, DashboardCount::Tab::Analysis, A::PROFILE_VIEWERS, "2"},
        {"SecretAdmirersUI", FileName::secret_admirers, DashboardCount::Tab::Engagement, A::SECRET_ADMIRERS, "2"},
        {"NotFollowingBackUI", std::nullopt, DashboardCount::Tab::Analysis, A::NOT_FOLLOWING_BACK, "7"},
        {"NotFollowingYouBackUI", std::nullopt, DashboardCount::Tab::Analysis, A::NOT_FOLLOWING_YOU_BACK, "7"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.screen);
        InstagramController& s = app.Session();
        // Refilled in each round, because the rounds share one session and leaving a screen moves
        // entries between its lists. The lists are copies that point to the same two accounts.
        s.newFollowers = s.lostFollowers = s.blockedUsers = s.newBlockedUsers = s.profileViewers =
            s.secretAdmirers = s.followersIdontFollow = s.followingsWhoDontFollowMe = People(100, 2);
        s.nonFollowerViewers.clear();
        s.oldNewFollowersDD = s.oldLostFollowersDD = s.oldBlockUsersDD = StoredPeople(500, 1, earlier);
        ListItemButton& item = Item(c.tab, c.index);
        item.SetPointValue(7);
        item.ShowPoint(true);

        app.Open(c.screen);
        // A count of 3 tells the screens that have a stored entry, so those show three rows and
        // the others two, including the ones whose dashboard value is 7.
        EXPECT_EQ(app.List().Count(), 2u + (c.count == "3" ? 1u : 0u));
        app.Leave();

        EXPECT_EQ(app.TopName(), "");
        EXPECT_EQ(item.GetPointText(), c.count);
        EXPECT_EQ(item.PointIsVisible(), !c.file) << "the point goes with the closing work";
        if (c.file) {
            EXPECT_TRUE(Exists(*c.file));
        }
        item.ShowPoint(false);
    }
    EXPECT_EQ(app.Session().newProfileViewers, 0);
    EXPECT_EQ(app.Session().newSecretAdmirers, 0);
}

TEST_F(AccountListScreens, AnEmptyListShowsTheNoticeAndLeavesWithoutWork) {
    // The session's lists stay empty in this test. The 5 and the point are there to reveal closing
    // work that ran anyway, as it would rewrite the count or hide the point.
    ListItemButton& item = Item(DashboardCount::Tab::Analysis, A::BLOCKED_YOU);
    item.SetPointValue(5);
    item.ShowPoint(true);
    for (const char* screen : {"BlockedYouUI", "NewFollowersUI", "ProfileViewersUI", "SecretAdmirersUI"}) {
        SCOPED_TRACE(screen);
        app.Open(screen);
        EXPECT_NE(app.Screen().GetElement().Find("Content/Body/EmptyList"), nullptr);
        EXPECT_EQ(app.TextAt(std::string("NextBody/") + screen + "/Content/Body/EmptyList"), "Nothing to show yet");
        app.Leave();
        EXPECT_EQ(app.TopName(), "");
    }
    // No list file may have been written. is_empty throws for a folder that does not exist, so
    // this also needs the data folder to be there.
    EXPECT_TRUE(std::filesystem::is_empty(app.TempDir() / "data"));
    EXPECT_EQ(item.GetPointText(), "5");
    EXPECT_TRUE(item.PointIsVisible());
}

TEST_F(AccountListScreens, ProfileViewersAreMarkedOnceWhileSecretAdmirersKeepTheirMarks) {
    InstagramController& s = app.Session();
    s.profileViewers = People(100, 3);
    s.nonFollowerViewers = People(200, 2);
    // Accounts with a mark come first, so user102 leads at the first opening. Leaving takes its
    // mark away, and at the second opening user200 from the non-followers leads. The admirer
    // user301 keeps mark and place both times.
    s.profileViewers[2]->IsNewProfileViewer = true;
    s.secretAdmirers = People(300, 3);
    s.secretAdmirers[1]->IsNewSecretAdmirer = true;

    for (int opening = 0; opening < 2; ++opening) {
        SCOPED_TRACE(opening);
        app.Open("ProfileViewersUI");
        EXPECT_EQ(app.Row(0).userNameText->GetText(), opening == 0 ? "user102" : "user200");
        EXPECT_EQ(Marked(0), opening == 0);
        app.Leave();

        app.Open("SecretAdmirersUI");
        EXPECT_EQ(app.Row(0).userNameText->GetText(), "user301");
        EXPECT_TRUE(Marked(0));
        EXPECT_FALSE(Marked(1));
        app.Leave();
    }
}

}  // namespace
}  // namespace orbilan::test

namespace orbilan::test {
namespace {

// The export action writes the whole list as the screen orders it, not only the rows revealed so far, with the new
// marks and the stored entries' moments, and tells the file's name in a toast; the list stays as it was.
TEST(AccountListExport, TheWholeListInItsOrderWithMarksAndMomentsAndAToast) {
    ListsHarness app;
    app.SignedInWithoutService();
    InstagramController& s = app.Session();
    // A fixed moment lets the exported timestamp be compared exactly. The expected text goes
    // through Iso8601Local too, so it follows the machine's time zone.
    const auto stored = std::chrono::system_clock::from_time_t(1766000000);
    s.newFollowers = People(100, 30);
    s.oldNewFollowersDD = StoredPeople(500, 2, stored);
    app.Open("NewFollowersUI");
    ASSERT_EQ(app.List().Count(), 22u);

    host::Element* button = app.Canvas().GetCurrentNextBodyUI()->Find(AccountListController::EXPORT_BUTTON);
    ASSERT_NE(button, nullptr);
    app.Tap(*button);
    app.Frames(2);

    std::vector<std::filesystem::path> files;
    for (const auto& e : std::filesystem::directory_iterator(app.ExportFolder())) files.push_back(e.path());
    // directory_iterator promises no order; sorting puts the .csv file ahead of the .json one.
    std::sort(files.begin(), files.end());
    ASSERT_EQ(files.size(), 2u);
    EXPECT_TRUE(files[0].filename().string().starts_with("new_followers-me-")) << files[0];
    EXPECT_EQ(files[0].extension(), ".csv");
    EXPECT_EQ(files[1].extension(), ".json");

    std::vector<std::string> lines;
    std::istringstream csv(host::ReadTextFile(files[0].string()).value());
    for (std::string line; std::getline(csv, line);) lines.push_back(line.substr(0, line.size() - 1));  // CRLF
    // One header, 30 new and two stored entries make 33 lines. Row n stands in lines[n + 1], so id
    // 129, row 29, is in lines[30] and the first stored entry in lines[31].
    ASSERT_EQ(lines.size(), 33u);
    EXPECT_EQ(lines[0], "id,username,full_name,private,verified,timestamp,new");
    EXPECT_EQ(lines[1], "100,user100,Person 100,false,false,,true");
    EXPECT_TRUE(lines[30].starts_with("129,user129,")) << "entries past the revealed batch are there too";
    EXPECT_EQ(lines[31], "500,user500,Person 500,false,false," + Iso8601Local(stored) + ",false");

    EXPECT_EQ(app.PopUpName(), "ToastUI");
    host::Element* toastText = app.Canvas().GetCurrentPopUp()->Find("Toast/Text");
    ASSERT_NE(toastText, nullptr);
    app.Frames(2);  // the toast's own fixed text must not come back
    EXPECT_THAT(toastText->GetComponent<host::Text>()->GetText(), ::testing::HasSubstr(files[0].filename().string()));
    EXPECT_EQ(app.List().Count(), 22u);
    EXPECT_EQ(s.newFollowers.size(), 30u) << "exporting stores nothing";
}

// A stored list has one name in every export: the app's button names its files as `orbilan export` does, after
// the list's file.
TEST(AccountListExport, StoredListsAreNamedAsTheCommandLineExportNamesThem) {
    const std::pair<const char*, FileName> cases[] = {
        {"NewFollowersUI", FileName::new_followers},
        {"LostFollowersUI", FileName::lost_followers},
        {"BlockedYouUI", FileName::block_users},
    };
    for (const auto& [screen, file] : cases) {
        SCOPED_TRACE(screen);
        // Each screen gets its own harness, so the folder holds one export, a pair of files, when
        // the names are counted. The lists hold stored entries and no new ones, which is enough
        // for the screen not to be empty.
        ListsHarness app;
        app.SignedInWithoutService();
        const auto stored = std::chrono::system_clock::from_time_t(1766000000);
        app.Session().oldNewFollowersDD = StoredPeople(500, 2, stored);
        app.Session().oldLostFollowersDD = StoredPeople(600, 2, stored);
        app.Session().oldBlockUsersDD = StoredPeople(700, 2, stored);
        app.Open(screen);
        app.Tap(*app.Canvas().GetCurrentNextBodyUI()->Find(AccountListController::EXPORT_BUTTON));
        app.Frames(2);
        std::vector<std::string> names;
        for (const auto& e : std::filesystem::directory_iterator(app.ExportFolder())) names.push_back(e.path().filename().string());
        ASSERT_EQ(names.size(), 2u);
        for (const std::string& name : names) EXPECT_TRUE(name.starts_with(std::string(FileNameText(file)) + "-me-")) << name;
    }
}

}  // namespace
}  // namespace orbilan::test
