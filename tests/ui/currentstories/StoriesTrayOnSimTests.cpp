#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <string>
#include <thread>

#include "CurrentStoriesHarness.h"
#include "host/scene/Image.h"
#include "host/scene/ScrollRect.h"
#include "host/scene/Text.h"
#include "host/async/Start.h"
#include "sim/Simulator.h"
#include "support/SimPeople.h"
#include "ui/stories/RecentStoryViewersController.h"
#include "ui/stories/StoriesController.h"

namespace orbilan::test {
namespace {

// The user's own reel first, then followed accounts' reels: the tray pages six reels at a time.
sim::Scenario TrayScenario(int reels) {
    sim::Scenario s;
    s.seed = 11;
    s.now = 1'700'000'000;
    s.pageSize = 10;
    s.me = SimPerson(7000);
    s.me.username = "me.tray";
    s.password = "pw-tray-14";
    for (int64_t id = 101; id < 101 + reels; ++id) {
        s.accounts.push_back(SimPerson(id));
        s.followings.push_back(id);
        s.tray.push_back(sim::TrayReel{id, 1});
    }
    s.tray.insert(s.tray.begin(), sim::TrayReel{s.me.id, 1});
    sim::Story own;
    own.id = "own-1";
    own.takenAt = s.now - 50;
    s.stories.push_back(own);
    return s;
}

class StoriesTray : public ::testing::Test {
protected:
    void Start(int reels) {
        simulator = std::make_unique<sim::Simulator>(TrayScenario(reels));
        simulator->Start();
        app = std::make_unique<CurrentStoriesHarness>(simulator->Origin());
        ASSERT_TRUE(app->SignIn("me.tray", "pw-tray-14"));
        app->Canvas().LoadBodyUI("StoriesUI");
        app->Frame();
    }
    StoriesController& Tray() { return *app->Canvas().GetCurrentBodyUI()->GetComponent<StoriesController>(); }
    // Lets the page come over real HTTP and its tiles appear, one every 0.1 s. A page past the end leaves the
    // tray loading for good: then the wait ends once the simulator has answered.
    void SettlePage(bool pastTheEnd = false) {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (std::chrono::steady_clock::now() < deadline) {
            app->Frame(0.05);
            const auto& page = app->Session().otherUsersStories;
            if (pastTheEnd ? AllAnswered() && page && page->empty() : !Tray().IsLoading()) break;
        }
        app->Frames(4, 0.05);
    }
    bool AllAnswered() {
        for (const auto& request : simulator->Requests(sim::Endpoint::Reels)) {
            if (request.status == 0) return false;
        }
        return true;
    }
    void ScrollTo(float position) {
        app->Canvas().GetCurrentBodyUI()->Find("Scroll")->GetComponent<host::ScrollRect>()->SetVerticalNormalizedPosition(
            position);
        app->Frames(2);
    }
    void ScrollToBottom() { ScrollTo(0); }
    size_t ReelRequests() { return simulator->Requests(sim::Endpoint::Reels).size(); }
    // Frames until done, with real time for the pictures to be asked.
    bool WaitFor(const std::function<bool()>& done) {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (!done()) {
            if (std::chrono::steady_clock::now() > deadline) return false;
            app->Frame(0.05);
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        return true;
    }

    std::unique_ptr<sim::Simulator> simulator;
    std::unique_ptr<CurrentStoriesHarness> app;
};

TEST_F(StoriesTray, PagesComeAsTheUserReachesTheBottomWithoutTheOwnReelAndStopAtTheEnd) {
    Start(13);
    EXPECT_EQ(app->PopUpName(), "LoadingScreenUI");
    SettlePage();
    EXPECT_EQ(Tray().TileCount(), 5u) << "the own reel gets no tile";
    EXPECT_EQ(app->PopUpName(), "");
    for (size_t tiles : {11u, 13u}) {
        ScrollToBottom();
        SettlePage();
        EXPECT_EQ(Tray().TileCount(), tiles);
    }
    ScrollToBottom();
    SettlePage(true);
    EXPECT_EQ(Tray().TileCount(), 13u);
    EXPECT_EQ(Tray().ReelIndex(), 3) << "page 3 came back empty";
    EXPECT_TRUE(Tray().TrayEnded());
    const size_t requests = ReelRequests();
    ScrollToBottom();
    app->Frames(20);
    EXPECT_EQ(ReelRequests(), requests) << "nothing is asked past the end of the tray";
    EXPECT_TRUE(Tray().IsLoading());
}

TEST_F(StoriesTray, APageOfOnlyTheOwnReelShowsNothingAndEndsTheTray) {
    // An empty tray is at its bottom at once, so the next page is asked without a scroll; it is empty.
    Start(0);
    ASSERT_TRUE(WaitFor([&] { return Tray().TrayEnded(); }));
    app->Frames(10, 0.05);
    EXPECT_EQ(Tray().ReelIndex(), 1) << "page 1 came back empty";
    EXPECT_EQ(Tray().TileCount(), 0u);
    EXPECT_EQ(app->PopUpName(), "") << "the loading pop-up closes over a page without tiles";
}

// A reel whose owner the user no longer follows keeps the template's name and picture; its story still shows.
TEST_F(StoriesTray, AnOwnerNoLongerFollowedKeepsTheTemplatesNameAndPicture) {
    sim::Scenario scenario = TrayScenario(3);
    std::erase(scenario.followings, 102);
    simulator = std::make_unique<sim::Simulator>(scenario);
    simulator->Start();
    app = std::make_unique<CurrentStoriesHarness>(simulator->Origin());
    ASSERT_TRUE(app->SignIn("me.tray", "pw-tray-14"));
    const size_t picturesBefore = simulator->Requests(sim::Endpoint::Picture).size();
    app->Canvas().LoadBodyUI("StoriesUI");
    app->Frame();
    SettlePage();
    ASSERT_EQ(Tray().TileCount(), 3u);
    EXPECT_EQ(Tray().Tile(0).userNameText->GetText(), "acct101");
    EXPECT_EQ(Tray().Tile(1).userNameText->GetText(), "") << "as the template has it";
    EXPECT_EQ(Tray().Tile(2).userNameText->GetText(), "acct103");
    auto asked = [&](const std::string& part) {
        size_t count = 0;
        const auto pictures = simulator->Requests(sim::Endpoint::Picture);
        for (size_t i = picturesBefore; i < pictures.size(); ++i) count += pictures[i].path.find(part) != std::string::npos;
        return count;
    };
    ASSERT_TRUE(WaitFor([&] { return asked("/pics/s/") == 3 && asked("/pics/p/101_") && asked("/pics/p/103_"); }))
        << "every story and the followed owners' pictures";
    app->Frames(10, 0.05);
    EXPECT_EQ(asked("/pics/p/102_"), 0u);
}

// A tile keeps to its column: a long name ends in "…" inside it, and the story picture keeps its proportions.
TEST_F(StoriesTray, ALongNameEndsInAnEllipsisAndThePictureKeepsItsShape) {
    sim::Scenario scenario = TrayScenario(2);
    scenario.accounts[0].username = "a.very.long.user.name.that.runs.on.and.on";
    simulator = std::make_unique<sim::Simulator>(scenario);
    simulator->Start();
    app = std::make_unique<CurrentStoriesHarness>(simulator->Origin());
    ASSERT_TRUE(app->SignIn("me.tray", "pw-tray-14"));
    app->Canvas().LoadBodyUI("StoriesUI");
    app->Frame();
    SettlePage();
    ASSERT_EQ(Tray().TileCount(), 2u);
    host::Text& name = *Tray().Tile(0).userNameText;
    EXPECT_EQ(name.GetText(), "a.very.long.user.name.that.runs.on.and.on");
    const std::string shown = name.ShownText();
    EXPECT_TRUE(shown.ends_with("\u2026")) << shown;
    name.SetText(shown);
    EXPECT_TRUE(name.Fits()) << "the name stays inside its tile";
    EXPECT_EQ(Tray().Tile(1).userNameText->ShownText(), "acct102") << "a name that fits is left whole";
    EXPECT_TRUE(Tray().Tile(0).storyThumbnail->preserveAspect);
}

TEST_F(StoriesTray, AFailedPageShowsTheErrorNoticeAndIsAskedAgainAtTheNextBottomReach) {
    simulator = std::make_unique<sim::Simulator>(TrayScenario(8));
    simulator->Start();
    app = std::make_unique<CurrentStoriesHarness>(simulator->Origin());
    ASSERT_TRUE(app->SignIn("me.tray", "pw-tray-14"));
    sim::Fault failing;
    failing.endpoint = sim::Endpoint::Reels;
    failing.status = 500;
    failing.times = -1;
    simulator->AddFault(failing);
    app->Canvas().LoadBodyUI("StoriesUI");
    app->Frame();
    SettlePage();
    EXPECT_EQ(Tray().TileCount(), 0u);
    // The loading pop-up gives way to the error notice: the screen is not left blank without a word.
    ASSERT_EQ(app->PopUpName(), "ErrorUI");
    EXPECT_NE(app->TextAt("Popups/ErrorUI/Card/Message"), "") << "the notice says why (the failure's cause)";
    app->Canvas().ClosePopUp();
    app->Frame();
    EXPECT_FALSE(Tray().IsLoading()) << "a failed page does not end the tray";
    const size_t asked = ReelRequests();
    app->Frames(10);
    EXPECT_EQ(ReelRequests(), asked) << "not asked again in a loop while the user stays at the bottom";

    // An empty tray cannot scroll: after a pause the page is asked again. Nothing moves on it, so in a window the
    // loop sleeps through most of the pause.
    simulator->ClearFaults();
    for (int i = 0; i < 6; ++i) {
        app->GetEngine().Async().AdvanceTime(1.0);
        app->Frame(0.05);
    }
    SettlePage();
    EXPECT_GE(Tray().TileCount(), 5u);
    const auto reels = simulator->Requests(sim::Endpoint::Reels);
    ASSERT_GT(reels.size(), asked);
    EXPECT_EQ(reels[asked].Query("variables"), reels[asked - 1].Query("variables")) << "the same page, asked again";
}

// The recent-viewers screen appends to the stored stories on the main thread while a refresh runs in the
// background; the run takes what it needs of them before it leaves the main thread (ThreadSanitizer watches).
TEST_F(StoriesTray, TheRecentViewersScreenMayGrowTheHistoryWhileARefreshRuns) {
    sim::Scenario scenario = TrayScenario(3);
    for (int64_t id = 101; id < 104; ++id) scenario.followers.push_back(id);
    scenario.stories[0].viewers = {101, 102};
    sim::RunChange change;
    change.newStoryViewers = 2;
    scenario.runs = {change, change, change};
    simulator = std::make_unique<sim::Simulator>(std::move(scenario));
    simulator->Start();
    app = std::make_unique<CurrentStoriesHarness>(simulator->Origin());
    ASSERT_TRUE(app->SignIn("me.tray", "pw-tray-14"));

    for (int round = 0; round < 3; ++round) {
        simulator->AdvanceRun();
        host::Start(app->Session().FollowersAnalysis(), nullptr);
        app->Canvas().PushNextBodyUI("RecentStoryViewersUI");
        app->Frames(3);
        app->Back();
        ASSERT_TRUE(app->GetEngine().StepUntil(
            [&] { return !app->Canvas().loadingFixed->IsShown() && app->Canvas().NextBodiesCount() == 0; }, 0.05,
            4000));
    }
    EXPECT_EQ(app->PopUpName(), "");
    size_t viewers = 0;
    for (const auto& story : app->Session().oldStoriesDD) {
        if (story->Id == "own-1") viewers = story->StoryViewers.size();
    }
    EXPECT_GE(viewers, 2u);
}

}  // namespace
}  // namespace orbilan::test
