/*
 * Runs the story screen against a simulated service, from sign-in through the analysis to the
 * pictures on the tiles. The simulator has to be started before the shell, which needs its origin
 * address, and the tests then step the engine until a condition holds. They cover a picture that
 * arrives, one that is read back from its file and one that fails. Expected counts follow from the
 * small scenario of one story and three viewers.
 */
#include <gtest/gtest.h>

#include "StoriesHarness.h"
#include "host/async/Start.h"
#include "host/templates/TemplateLoader.h"
#include "sim/Simulator.h"

namespace orbilan::test {
namespace {

// Of the viewers 202, 205 and 206, only 202 is a follower, which leaves two for the entry of
// viewers who do not follow. None of the three is among the followings 201 and 204, so the entry
// of viewers not followed shows three.
sim::Scenario OneStory() {
    sim::Scenario s;
    s.seed = 5;
    s.now = 1'700'000'000;
    s.me.id = 7100;
    s.me.username = "me.orbilan";
    s.me.fullName = "Me";
    s.password = "pw-story-17";
    for (int64_t id = 201; id <= 206; ++id) {
        sim::Account a;
        a.id = id;
        a.username = "acct" + std::to_string(id);
        s.accounts.push_back(a);
    }
    s.followers = {201, 202, 203};
    s.followings = {201, 204};
    sim::Story story;
    story.id = "story-9";
    story.takenAt = s.now - 60;
    story.viewers = {202, 205, 206};
    s.stories.push_back(story);
    return s;
}

class MyStoriesOnSimTest : public ::testing::Test {
protected:
    void SignInAndRun() {
        bool done = false;
        app.StartSignIn("me.orbilan", "pw-story-17", done);
        ASSERT_TRUE(app.GetEngine().StepUntil([&] { return done; }, 0.05, 20000));
        // Being signed in is not enough: the screen needs stories, followers and followings that
        // belong to the same run.
        ASSERT_TRUE(app.GetEngine().StepUntil([&] { return app.Session().StoryListsOfOneRun(); }, 0.05, 20000));
    }
    bool TilePictureShown() {
        bool shown = false;
        app.MyStories().scrollRect->ForEachLiveRow([&](host::Element& row, size_t) {
            // Rows without a tile controller are passed over. One tile with a picture is enough,
            // as the scenario has a single story.
            if (auto* tile = row.GetComponent<StoryItemGridController>()) shown = shown || tile->ShowsPicture();
        });
        return shown;
    }

    sim::Simulator simulator{OneStory()};
    // The initializer starts the simulator before it reads the origin. simulator must stay
    // declared above app, so that it exists by then and is destroyed after it.
    StoriesHarness app{[this] {
        simulator.Start();
        return simulator.Origin();
    }()};
};

TEST_F(MyStoriesOnSimTest, TheFooterTabShowsTheStoryWithItsPictureFromTheService) {
    SignInAndRun();
    app.Tap("Main/Footer/Tab1");
    ASSERT_EQ(app.BodyName(), "MyStoriesUI");
    ASSERT_TRUE(app.AnalysisEnds());
    // The analysis can end before the picture has arrived, so the tile is awaited separately.
    ASSERT_TRUE(app.GetEngine().StepUntil([&] { return TilePictureShown(); }, 0.05, 20000));
    EXPECT_EQ(app.TileCounts(), std::vector<std::string>{"3"});
    EXPECT_EQ(app.Entry(0).GetPointText(), "2");
    EXPECT_EQ(app.Entry(3).GetPointText(), "3");
    EXPECT_TRUE(app.Session().MyStoriesHistory()[0]->imageData.empty()) << "the picture went to its file at once";

    // A second opening reads the picture from its file: no download.
    app.Tap("Main/Footer/Tab0");
    // Counted before the second opening; any further download would make the comparison below
    // fail.
    const size_t downloads = simulator.Requests(sim::Endpoint::Picture).size();
    app.Tap("Main/Footer/Tab1");
    ASSERT_TRUE(app.AnalysisEnds());
    ASSERT_TRUE(app.GetEngine().StepUntil([&] { return TilePictureShown(); }, 0.05, 20000));
    EXPECT_EQ(simulator.Requests(sim::Endpoint::Picture).size(), downloads);
    EXPECT_EQ(app.Entry(0).GetPointText(), "2") << "the same viewers, still marked until their screen shows them";
}

TEST_F(MyStoriesOnSimTest, AFailedPictureLeavesAPlaceholderTileWithItsCount) {
    sim::Fault fault;
    fault.endpoint = sim::Endpoint::Picture;
    fault.kind = sim::FaultKind::Status;
    fault.times = -1;
    // Added before sign-in, so that even the first picture request meets it.
    simulator.AddFault(fault);
    SignInAndRun();
    app.Tap("Main/Footer/Tab1");
    ASSERT_TRUE(app.AnalysisEnds());
    // No picture will come to wait for, so a fixed number of frames gives the request time to
    // fail.
    app.Frames(20);
    EXPECT_TRUE(app.Captured().Contains("Story picture of story-9 not downloaded"));
    EXPECT_FALSE(TilePictureShown());
    EXPECT_EQ(app.TileCounts(), std::vector<std::string>{"3"});
    EXPECT_EQ(app.PopUpName(), "");
}

// The tile's second form: the count at once, the picture once its download is done; a failed one leaves the
// template's placeholder.
TEST_F(MyStoriesOnSimTest, ATileFilledFromAnAddressShowsTheCountFirstAndThenThePicture) {
    SignInAndRun();
    struct Case {
        const char* address;
        bool picture;
    };
    const Case cases[] = {{"/pics/s/story-9_320.jpg", true}, {"/pics/none", false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.address);
        host::Element& tile = app.Loader().Instantiate("UIPrefabs/ItemsGrid/StoryItemGrid", app.Canvas().GetElement(), "Tile");
        app.Frame();
        auto* controller = tile.GetComponent<StoryItemGridController>();
        bool done = false;
        // The task and the flag are parameters, not captures: a coroutine keeps its parameters in
        // its own frame, while captures would be gone with the temporary lambda at the end of this
        // statement.
        host::Start([](host::Task<void> fill, bool* d) -> host::Task<void> {
            co_await std::move(fill);
            *d = true;
        }(controller->SetData(simulator.Origin() + c.address, "12"), &done), nullptr);
        // Checked before the engine steps on, so the count cannot have waited for the download.
        EXPECT_EQ(controller->viewsText->GetText(), "12");
        ASSERT_TRUE(app.GetEngine().StepUntil([&] { return done; }, 0.05, 20000));
        EXPECT_EQ(controller->ShowsPicture(), c.picture);
        tile.Destroy();
        app.Frame();
    }
}

}  // namespace
}  // namespace orbilan::test
