/*
 * Opens the recent story viewers against the simulated service and checks what the story history
 * holds afterwards. Open drives one run to its end; Rows reads the resulting rows and then clears
 * the viewers' marks, so the order of the two calls decides what counts as new. The controller's
 * oldStoriesDD carries the state from one opening to the next, while the simulator's request log
 * tells how many pictures were downloaded.
 */
#include <gtest/gtest.h>

#include "../session/SessionFlowFixture.h"
#include "stories/RecentStoryViewers.h"
#include "stories/RecentStoryViewersRun.h"

namespace orbilan::sessiontest {
namespace {

using Ids64 = std::vector<int64_t>;

// Signed in against the small scenario: one story viewed by 105 and 111; the next run adds two viewers and a
// newer story.
class RecentStoryViewersRunTest : public SessionFlowTest {
protected:
    void SetUp() override { ASSERT_TRUE(SignedInWith(StoryRunScenario())); }

    // False covers two outcomes: the task did not complete, or it completed and the run itself
    // returned false.
    bool Open(host::CancellationToken stop = {}) {
        bool merged = false;
        // The closure needs a name: a coroutine lambda reads its captures through the closure
        // object, which must therefore outlive the coroutine.
        std::function<host::Task<void>()> open = [&]() -> host::Task<void> {
            host::Task<bool> run = RunRecentStoryViewers(*controller, *log, stop);
            merged = co_await run;
        };
        return Complete(open()) && merged;
    }
    // The rows as the screen shows them, marks then cleared as the screen clears them.
    std::vector<std::pair<int64_t, bool>> Rows() {
        std::vector<std::pair<int64_t, bool>> rows;
        for (const RecentViewerRow& row : RecentViewerRows(controller->oldStoriesDD)) {
            rows.emplace_back(row.viewer->Id, row.isNew);
        }
        // The pairs above hold copies of the flags, so clearing the marks here leaves the returned
        // rows as they were.
        for (const auto& story : controller->oldStoriesDD) {
            for (const auto& viewer : story->StoryViewers) viewer->IsRecentStoryViewer = false;
        }
        return rows;
    }
    size_t PictureRequests() const { return simulator->Requests(sim::Endpoint::Picture).size(); }
};

TEST_F(RecentStoryViewersRunTest, OpeningsMarkOnlyViewersListedSinceTheLastOneAndDownloadEachPictureOnce) {
    ASSERT_TRUE(Open());
    ASSERT_EQ(controller->oldStoriesDD.size(), 1u);
    EXPECT_FALSE(controller->IsStoryPictureMissing(*controller->oldStoriesDD[0]));
    EXPECT_EQ(Rows(), (std::vector<std::pair<int64_t, bool>>{{111, true}, {105, true}}));
    EXPECT_TRUE(controller->oldMyStoriesDD.empty()) << "the my-stories history is another list";

    ASSERT_TRUE(Open());
    // With no marks left, the rows come out 105 then 111, where the first opening gave 111 then
    // 105.
    EXPECT_EQ(Rows(), (std::vector<std::pair<int64_t, bool>>{{105, false}, {111, false}}));
    EXPECT_EQ(PictureRequests(), 1u);

    controller->SaveStoryHistory(FileName::stories);
    simulator->AdvanceRun();
    ASSERT_TRUE(RunAnalysis());
    ASSERT_TRUE(Open());
    ASSERT_EQ(controller->oldStoriesDD.size(), 2u);
    EXPECT_EQ(controller->oldStoriesDD[1]->Id, "story-1") << "newest first";
    const std::vector<std::pair<int64_t, bool>> rows = Rows();
    size_t marked = 0;
    for (const auto& [id, isNew] : rows) marked += isNew;
    // If the new story had three viewers, 2 + 3 = 5 rows would be marked out of 4 + 3 = 7; the
    // unmarked two are 105 and 111.
    EXPECT_EQ(marked, 2u + controller->oldStoriesDD[0]->StoryViewers.size()) << "new viewers and the new story's";
    EXPECT_EQ(rows.size(), 4u + controller->oldStoriesDD[0]->StoryViewers.size());
    EXPECT_EQ(PictureRequests(), 2u);
}

TEST_F(RecentStoryViewersRunTest, AFailedPictureKeepsTheStoryAndItsViewersAndALaterOpeningFetchesIt) {
    simulator->AddFault(MakeFault(sim::Endpoint::Picture, sim::FaultKind::Status, -1));
    ASSERT_TRUE(Open());
    simulator->ClearFaults();
    ASSERT_EQ(controller->oldStoriesDD.size(), 1u);
    EXPECT_EQ(Ids(controller->oldStoriesDD[0]->StoryViewers), (Ids64{105, 111}));
    EXPECT_TRUE(controller->IsStoryPictureMissing(*controller->oldStoriesDD[0]));

    ASSERT_TRUE(Open());
    EXPECT_FALSE(controller->IsStoryPictureMissing(*controller->oldStoriesDD[0]));
    EXPECT_EQ(controller->oldStoriesDD.size(), 1u) << "never stored twice";
}

TEST_F(RecentStoryViewersRunTest, NoFetchedStoriesOrAStoppedOpeningLeaveTheHistoryAlone) {
    controller->stories.reset();
    EXPECT_FALSE(Open());
    EXPECT_TRUE(controller->oldStoriesDD.empty());

    ASSERT_TRUE(RunAnalysis());
    host::CancellationSource stop;
    // The hang holds the picture request open, so the cancellation lands in the middle of a
    // download.
    simulator->AddFault(MakeFault(sim::Endpoint::Picture, sim::FaultKind::Hang, 1));
    bool done = false;
    host::Task<bool> run = RunRecentStoryViewers(*controller, *log, stop.Token());
    std::function<host::Task<void>()> open = [&]() -> host::Task<void> {
        co_await run;
        done = true;
    };
    // An exception is swallowed here, but done then stays false and the wait for it below fails
    // the test.
    host::Start(open(), [](std::exception_ptr) {});
    engine.StepUntil([&] { return simulator->Requests(sim::Endpoint::Picture).size() == 1; }, FRAME, 2000);
    stop.Cancel();
    // Released only after the cancellation, so a late answer meets a run that is already stopped.
    simulator->ReleaseHangs();
    EXPECT_TRUE(engine.StepUntil([&] { return done; }, FRAME, 2000));
    EXPECT_TRUE(controller->IsStoryPictureMissing(*controller->oldStoriesDD[0])) << "a stopped opening stores nothing";
}

}  // namespace
}  // namespace orbilan::sessiontest
