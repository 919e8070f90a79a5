#include <gtest/gtest.h>

#include "CurrentStoriesHarness.h"
#include "host/scene/ScrollRect.h"
#include "sim/Simulator.h"
#include "ui/stories/StoriesController.h"

namespace orbilan::test {
namespace {

sim::Account Account(int64_t id) {
    sim::Account account;
    account.id = id;
    account.username = "acct" + std::to_string(id);
    account.fullName = "Account " + std::to_string(id);
    return account;
}

// The user's own reel first, then followed accounts' reels: the tray pages six reels at a time.
sim::Scenario TrayScenario(int reels) {
    sim::Scenario s;
    s.seed = 11;
    s.now = 1'700'000'000;
    s.pageSize = 10;
    s.me = Account(7000);
    s.me.username = "me.tray";
    s.password = "pw-tray-14";
    for (int64_t id = 101; id < 101 + reels; ++id) {
        s.accounts.push_back(Account(id));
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
    // Lets the page come and its tiles appear, one every 0.1 s.
    void SettlePage() {
        app->GetEngine().StepUntil([&] { return !Tray().IsLoading(); }, 0.05, 200);
        app->Frames(4);
    }
    void ScrollTo(float position) {
        app->Canvas().GetCurrentBodyUI()->Find("Scroll")->GetComponent<host::ScrollRect>()->SetVerticalNormalizedPosition(
            position);
        app->Frames(2);
    }
    void ScrollToBottom() { ScrollTo(0); }
    size_t ReelRequests() { return simulator->Requests(sim::Endpoint::Reels).size(); }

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
    SettlePage();
    EXPECT_EQ(Tray().TileCount(), 13u);
    EXPECT_EQ(Tray().ReelIndex(), 3) << "page 3 came back empty";
    const size_t requests = ReelRequests();
    ScrollToBottom();
    app->Frames(20);
    EXPECT_EQ(ReelRequests(), requests) << "nothing is asked past the end of the tray";
    EXPECT_TRUE(Tray().IsLoading());
}

TEST_F(StoriesTray, AFailedPageClosesTheLoadingPopUpAndIsAskedAgainAtTheNextBottomReach) {
    Start(8);
    SettlePage();
    ASSERT_EQ(Tray().TileCount(), 5u);
    sim::Fault failing;
    failing.endpoint = sim::Endpoint::Reels;
    failing.status = 500;
    failing.times = -1;
    simulator->AddFault(failing);
    ScrollToBottom();
    SettlePage();
    EXPECT_EQ(Tray().TileCount(), 5u);
    EXPECT_FALSE(Tray().IsLoading()) << "a failed page does not end the tray";
    const size_t asked = ReelRequests();
    app->Frames(10);
    EXPECT_EQ(ReelRequests(), asked) << "not asked again while the user stays at the bottom";
    simulator->ClearFaults();
    ScrollTo(1);
    ScrollToBottom();
    SettlePage();
    EXPECT_EQ(Tray().TileCount(), 8u);
    EXPECT_EQ(Tray().ReelIndex(), 1) << "the same page, asked again";
}

}  // namespace
}  // namespace orbilan::test
