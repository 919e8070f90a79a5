#include <gtest/gtest.h>

#include "CurrentStoriesHarness.h"
#include "ui/support/ExportedFiles.h"
#include <gmock/gmock.h>
#include "host/scene/InputField.h"
#include "host/scene/ScrollRect.h"
#include "ui/shell/MenuBarController.h"
#include "ui/stories/ActiveStoryController.h"
#include "ui/stories/StoryItemGridController.h"

namespace orbilan::test {
namespace {

using Ids = std::vector<int64_t>;

class ActiveStoryScreen : public ::testing::Test {
protected:
    void SetUp() override { app.SignedInWithoutService(); }

    ActiveStoryController& Open() {
        app.Canvas().PushNextBodyUI("ActiveStoryUI");
        app.Settle();
        return Screen();
    }
    ActiveStoryController& Screen() { return app.Top<ActiveStoryController>(); }
    Ids Shown() {
        Ids ids;
        for (const Follower* account : Screen().ShownAccounts()) ids.push_back(account->Id);
        return ids;
    }
    // Scrolls the tab strip as a finger would so the tab is in view, then taps it.
    void Tab(int id) {
        app.Require("NextBody/ActiveStoryUI/Content/TabStrip").GetComponent<host::ScrollRect>()->SetHorizontalNormalizedPosition(
            static_cast<float>(id) / 4.0f);
        app.Frame();
        app.Tap("NextBody/ActiveStoryUI/Content/TabStrip/Tabs/Tab" + std::to_string(id));
        app.Frames(2);
    }
    host::Element& ExportButton() { return app.Require("NextBody/ActiveStoryUI/Content/Export"); }
    // Taps the export button and reads what it wrote, leaving the folder empty for the next one.
    ExportedFiles Export() {
        app.Tap(ExportButton());
        app.Frames(2);
        ExportedFiles files = TheExportIn(app.ExportFolder());
        EXPECT_THAT(ToastText(app.Canvas()), ::testing::HasSubstr(files.csv.filename().string()));
        app.Canvas().ClosePopUp();
        app.Frames(2);
        std::filesystem::remove_all(app.ExportFolder());
        return files;
    }
    host::InputField& Filter() { return *app.Require("NextBody/ActiveStoryUI/Content/Filter").GetComponent<host::InputField>(); }

    CurrentStoriesHarness app;
    // A follows and is followed, B follows only, C is followed only; D follows and viewed nothing.
    FollowerPtr a = Person(1, "Anna Berg"), b = Person(2, "Bo Lind"), c = Person(3, "Cleo ANNAN"), d = Person(4);
};

TEST_F(ActiveStoryScreen, EachTabShowsItsListOfTheSelectedStory) {
    app.PublishRun({CurrentStory("s1", {a, b, c}, 100, 120), CurrentStory("s2", {c}, 200)}, {a, b, d}, {a, c});
    Open();
    EXPECT_EQ(app.TextAt("NextBody/ActiveStoryUI/Content/Selector/Content/Page0/StoryItemGrid/Views/Text"), "120")
        << "the service's view count, not the viewers listed";
    const std::pair<int, Ids> tabs[] = {{0, {1, 2, 3}}, {1, {3}}, {2, {1, 2, 3}}, {3, {2}}, {4, {4}}};
    for (const auto& [tab, ids] : tabs) {
        SCOPED_TRACE(tab);
        Tab(tab);
        EXPECT_EQ(Shown(), ids);
        EXPECT_EQ(app.Require("NextBody/ActiveStoryUI/Content/List").GetComponent<host::RecyclingListView>()->Count(),
                  ids.size());
    }

    // The second story, with the same tab.
    app.Require("NextBody/ActiveStoryUI/Content/Selector").GetComponent<host::ScrollSnapRect>()->SetPage(1, false);
    app.Frames(2);
    EXPECT_EQ(Shown(), (Ids{1, 2, 4}));
    Tab(0);
    EXPECT_EQ(Shown(), (Ids{3}));
}

TEST_F(ActiveStoryScreen, TheNameFilterIgnoresCaseAndAChangeOfTabClearsIt) {
    app.PublishRun({CurrentStory("s1", {a, b, c}, 100)}, {a, b, d}, {a, c});
    Open();
    Filter().SetText("USER2");
    app.Frame();
    EXPECT_EQ(Shown(), (Ids{2}));
    Filter().SetText("anna");
    app.Frame();
    EXPECT_EQ(Shown(), (Ids{1, 3})) << "full names in mixed case";
    Filter().SetText("zzz");
    app.Frame();
    EXPECT_TRUE(Shown().empty());
    Tab(3);
    EXPECT_EQ(Filter().GetText(), "");
    EXPECT_EQ(Shown(), (Ids{2}));
}

TEST_F(ActiveStoryScreen, ListsWaitForOneRunsFollowersAndFollowings) {
    app.PublishRun({CurrentStory("s1", {a, b, c}, 100)}, {a, b, d}, {a, c});
    // A refresh has published its stories and not yet its followers.
    app.Session().storiesRun += 1;
    Open();
    EXPECT_FALSE(Screen().Ready());
    EXPECT_TRUE(Shown().empty());
    app.Session().followersRun = app.Session().followingsRun = app.Session().storiesRun;
    app.Frames(2);
    EXPECT_TRUE(Screen().Ready());
    EXPECT_EQ(Shown(), (Ids{1, 2, 3}));
}

// The export writes the rows the selected story's tab shows, in their order and after the name filter; with no
// rows there is no button.
TEST_F(ActiveStoryScreen, TheExportWritesTheRowsTheTabShows) {
    app.PublishRun({CurrentStory("s1", {a, b, c}, 100), CurrentStory("s2", {c}, 200)}, {a, b, d}, {a, c});
    Open();
    ExportedFiles all = Export();
    EXPECT_TRUE(all.csv.filename().string().starts_with("story_viewers-me-")) << all.csv;
    EXPECT_EQ(all.csvLines, (std::vector<std::string>{"id,username,full_name,private,verified",
                                                       "1,user1,Anna Berg,false,false", "2,user2,Bo Lind,false,false",
                                                       "3,user3,Cleo ANNAN,false,false"}));
    EXPECT_EQ(all.doc["list"], "story_viewers");
    EXPECT_EQ(all.doc["entries"][2]["full_name"], "Cleo ANNAN");

    app.Require("NextBody/ActiveStoryUI/Content/Selector").GetComponent<host::ScrollSnapRect>()->SetPage(1, false);
    app.Frames(2);
    Tab(4);
    ExportedFiles notViewed = Export();
    EXPECT_EQ(notViewed.doc["list"], "followers_not_viewed");
    EXPECT_EQ(notViewed.csvLines, (std::vector<std::string>{"id,username,full_name,private,verified",
                                                             "1,user1,Anna Berg,false,false",
                                                             "2,user2,Bo Lind,false,false",
                                                             "4,user4,Person 4,false,false"}));

    Filter().SetText("lind");
    app.Frame();
    EXPECT_EQ(Export().csvLines, (std::vector<std::string>{"id,username,full_name,private,verified",
                                                          "2,user2,Bo Lind,false,false"}));
    Filter().SetText("zzz");
    app.Frame();
    EXPECT_FALSE(ExportButton().ActiveInHierarchy());
    Filter().SetText("");
    app.Frame();
    EXPECT_TRUE(ExportButton().ActiveInHierarchy());
}

}  // namespace
}  // namespace orbilan::test
