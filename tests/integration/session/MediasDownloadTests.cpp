#include <gtest/gtest.h>

#include <stdexcept>

#include "SessionFlowFixture.h"

namespace orbilan::sessiontest {
namespace {

using MediasDownloadTest = SessionFlowTest;

TEST_F(MediasDownloadTest, PostsArePublishedBeforeTheStateSaysEnd) {
    bool sawRunning = false;
    std::optional<size_t> mediasAtEnd;
    const int stage = engine.AddStage(host::FrameStage::Update, [&](double) {
        if (!controller) return;
        if (controller->mediasState == MediasState::RUNNING) sawRunning = true;
        if (sawRunning && !mediasAtEnd && controller->mediasState == MediasState::END) {
            mediasAtEnd = controller->medias.size();
        }
    });

    ASSERT_TRUE(SignIn());
    ASSERT_TRUE(FinishStartedRun());
    ASSERT_TRUE(WaitForDownloads(1));
    engine.Step(FRAME);
    engine.RemoveStage(stage);

    ASSERT_TRUE(mediasAtEnd);
    EXPECT_EQ(*mediasAtEnd, 6u) << "a screen that saw END read an old list";
    EXPECT_EQ(simulator->Requests(sim::Endpoint::Medias).size(), 2u);
}

// The post download of one run is still under way when the next run starts: both publish on the main thread,
// while the main thread keeps reading what they write.
TEST_F(MediasDownloadTest, ARefreshDuringThePreviousDownloadStaysSound) {
    sim::Fault hang = MakeFault(sim::Endpoint::Medias, sim::FaultKind::Hang);
    hang.page = 1;
    simulator->AddFault(hang);
    size_t reads = 0;
    const int stage = engine.AddStage(host::FrameStage::Update, [&](double) {
        if (!controller) return;
        reads += controller->medias.size() + controller->followers.size() + controller->newFollowers.size();
        if (controller->stories) reads += controller->stories->size();
    });

    ASSERT_TRUE(SignIn());
    ASSERT_TRUE(FinishStartedRun());
    ASSERT_TRUE(engine.StepUntil([&] { return simulator->Requests(sim::Endpoint::Medias).size() >= 2; }, FRAME));
    EXPECT_EQ(controller->mediasState, MediasState::RUNNING);

    ASSERT_TRUE(RunAnalysis());
    ASSERT_TRUE(WaitForDownloads(1));
    EXPECT_EQ(controller->medias.size(), 6u);
    simulator->ReleaseHangs();
    ASSERT_TRUE(WaitForDownloads(2));
    engine.RemoveStage(stage);

    EXPECT_EQ(controller->mediasState, MediasState::END);
    EXPECT_EQ(controller->medias.size(), 6u);
    EXPECT_EQ(shell.step, 5);
    EXPECT_EQ(shell.offMainThread.load(), 0);
    EXPECT_GT(reads, 0u);
}

TEST_F(MediasDownloadTest, DestroyingTheControllerStopsTheDownloadBeforeItsNextPage) {
    sim::Fault hang = MakeFault(sim::Endpoint::Medias, sim::FaultKind::Hang);
    hang.page = 1;
    simulator->AddFault(hang);
    ASSERT_TRUE(SignIn());
    ASSERT_TRUE(FinishStartedRun());
    ASSERT_TRUE(engine.StepUntil([&] { return simulator->Requests(sim::Endpoint::Medias).size() >= 2; }, FRAME));

    controller.reset();
    GameManager::instagramController = nullptr;
    simulator->ReleaseHangs();
    // The released page either fails (and is counted as a failed page) or, since curl repeats a request once
    // when a kept-alive connection dies before answering, comes back on the retry; either way it is the page
    // that was under way when the controller went.
    ASSERT_TRUE(engine.StepUntil([&] {
        return capture->Contains("GetMediasByUserId() delay") || simulator->Requests(sim::Endpoint::Medias).size() >= 3;
    }, FRAME));
    // Long enough for a next page to be asked for, were the download still going.
    engine.StepUntil([] { return false; }, FRAME, 40);

    EXPECT_LE(simulator->Requests(sim::Endpoint::Medias).size(), 3u);
    EXPECT_FALSE(capture->Contains(">>> GetMyMedias()"));
}

host::Task<void> PageInto(host::Task<std::optional<Page<Media>>> fetch, std::optional<Page<Media>>* out) {
    *out = co_await std::move(fetch);
}

// The other-account profile pages posts through the session: a page that keeps failing is reported once, in the
// error pop-up with the picture download text; the caller only learns that there is no page.
TEST_F(MediasDownloadTest, APostPageThatKeepsFailingOpensThePictureError) {
    ASSERT_TRUE(SignIn());
    ASSERT_TRUE(FinishStartedRun());
    ASSERT_TRUE(WaitForDownloads(1));

    shell.calls.clear();
    std::optional<Page<Media>> page;
    ASSERT_TRUE(Complete(PageInto(controller->GetMediasPageByUserId(101, 21, ""), &page)));
    ASSERT_TRUE(page);
    EXPECT_TRUE(shell.calls.empty());

    simulator->AddFault(MakeFault(sim::Endpoint::Medias, sim::FaultKind::Status, 3));
    ASSERT_TRUE(Complete(PageInto(controller->GetMediasPageByUserId(101, 21, ""), &page)));
    EXPECT_FALSE(page);
    EXPECT_EQ(shell.calls, (std::vector<std::string>{"OpenPopUp ErrorUI",
                                                      "SetErrorPopUpText text:ERROR_UI.CANNOT_DOWNLOAD_PICTURES"}));
    EXPECT_EQ(shell.offMainThread.load(), 0);
}

// A service that keeps failing the post pages ends the download as a follower listing ends: after three
// attempts, in END, with the previous posts kept and the failure on record for the screens that waited.
TEST_F(MediasDownloadTest, APostListingThatKeepsFailingGivesUpAfterThreeAttempts) {
    ASSERT_TRUE(SignIn());
    ASSERT_TRUE(FinishStartedRun());
    ASSERT_TRUE(WaitForDownloads(1));
    EXPECT_FALSE(controller->mediasFailed);
    const size_t before = simulator->Requests(sim::Endpoint::Medias).size();

    simulator->AddFault(MakeFault(sim::Endpoint::Medias, sim::FaultKind::Status, -1));
    ASSERT_TRUE(RunAnalysis());
    ASSERT_TRUE(engine.StepUntil([&] { return controller->mediasFailed; }, FRAME, 20000));
    EXPECT_EQ(controller->mediasState, MediasState::END);
    EXPECT_EQ(controller->medias.size(), 6u);
    EXPECT_EQ(simulator->Requests(sim::Endpoint::Medias).size() - before, 3u);
    EXPECT_EQ(capture->Count(">>> GetMyMedias() 6"), 1u);

    simulator->ClearFaults();
    ASSERT_TRUE(RunAnalysis());
    ASSERT_TRUE(WaitForDownloads(2));
    EXPECT_FALSE(controller->mediasFailed) << "a download that completes clears the failure";
}

// Delays fail once armed; the post download is the only part of a run that waits when nothing fails.
class FailingDelayClock final : public host::IClock {
public:
    std::chrono::system_clock::time_point Now() const override { return inner.Now(); }
    double MonotonicSeconds() const override { return inner.MonotonicSeconds(); }
    host::Task<void> Delay(double seconds) override {
        if (armed) throw std::runtime_error("clock failure");
        return inner.Delay(seconds);
    }
    std::atomic<bool> armed{false};
    host::VirtualClock inner;
};

TEST_F(MediasDownloadTest, AFailedDownloadEndsTheWaitAndKeepsThePreviousPosts) {
    FailingDelayClock failingClock;
    controller = std::make_unique<InstagramController>(ServiceConfig::Defaults().WithOrigin(simulator->Origin()), *log,
                                                       failingClock, host::DataDir(data.Path().string()));
    GameManager::Register(*controller, nullptr, shell, nullptr, localizer);
    ASSERT_TRUE(SignIn());
    ASSERT_TRUE(FinishStartedRun());
    ASSERT_TRUE(WaitForDownloads(1));

    failingClock.armed = true;
    ASSERT_TRUE(RunAnalysis());
    ASSERT_TRUE(engine.StepUntil([&] { return controller->mediasState == MediasState::END; }, FRAME));

    EXPECT_EQ(controller->medias.size(), 6u);
    EXPECT_EQ(capture->Count(">>> GetMyMedias() 6"), 1u);
    controller.reset();
}

}  // namespace
}  // namespace orbilan::sessiontest
