#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "DashboardHarness.h"
#include "host/scene/Image.h"
#include "host/scene/Text.h"
#include "sim/Simulator.h"
#include "support/SimPeople.h"

namespace orbilan::test {
namespace {

using A = AnalysisController;

sim::Scenario TwoWayScenario() {
    sim::Scenario s;
    s.seed = 3;
    s.now = 1'700'000'000;
    s.pageSize = 4;
    s.me = SimPerson(7000, "me.orbilan", "Me Myself");
    s.password = "pw-dash-41";
    for (int64_t id = 101; id <= 110; ++id) s.accounts.push_back(SimPerson(id));
    s.followers = {101, 102, 103, 104, 105, 106};
    s.followings = {101, 102, 107, 108};
    sim::Story story;
    story.id = "story-1";
    story.takenAt = s.now - 100;
    story.viewers = {103};
    s.stories.push_back(story);
    return s;
}

// Sign-in over real HTTP against the simulator: the dashboard appears with the account's name and picture,
// follows the run that sign-in starts, and ends up showing that run's counts.
TEST(DashboardOnSimTest, SignInShowsTheAccountAndTheFirstRunsCounts) {
    sim::Simulator simulator(TwoWayScenario());
    simulator.Start();
    DashboardHarness app(simulator.Origin());

    bool signedIn = false;
    app.StartSignIn("me.orbilan", "pw-dash-41", signedIn);
    ASSERT_TRUE(app.GetEngine().StepUntil([&] { return signedIn; }, 0.05, 20000));
    ASSERT_EQ(app.Canvas().GetCurrentBodyUI()->Name(), "AnalysisUI");

    AnalysisController& d = app.Dashboard();

    // The run's last step, then the dashboard's next look at the indicator.
    ASSERT_TRUE(app.GetEngine().StepUntil(
        [&] { return app.Indicator().GetStep() > LoadingFixedController::STEP_MAX || !app.PopUpName().empty(); }, 0.05,
        20000));
    ASSERT_EQ(app.PopUpName(), "");
    ASSERT_TRUE(app.GetEngine().StepUntil([&] { return d.profileImage->sprite != nullptr; }, 0.05, 20000));
    app.Run(1.5, 0.05);

    EXPECT_EQ(d.nameText->GetText(), "Me Myself");
    EXPECT_TRUE(d.profileActiveStories->ActiveSelf());
    const std::vector<std::string> lines = d.DescribeCounts();
    ASSERT_EQ(lines.size(), 9u);
    EXPECT_EQ(lines[A::ACTIVE_STORIES], "Active stories: 1");
    EXPECT_EQ(lines[A::NOT_FOLLOWING_YOU_BACK], "Not following you back: 2");
    EXPECT_EQ(lines[A::NOT_FOLLOWING_BACK], "You don't follow back: 4");
    EXPECT_EQ(app.TopOffset(), 0.0f);

    // The run's background post download ends before the session goes.
    EXPECT_TRUE(app.GetEngine().StepUntil([&] { return app.Session().mediasState == MediasState::END; }, 0.05, 20000));
}

}  // namespace
}  // namespace orbilan::test
