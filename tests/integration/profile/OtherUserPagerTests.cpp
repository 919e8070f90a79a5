#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <thread>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "../session/SessionFlowFixture.h"
#include "ui/profile/OtherUserPager.h"

namespace orbilan::sessiontest {
namespace {

constexpr int64_t FIFTEEN = 201;
constexpr int64_t FIFTY = 202;

sim::Scenario ProfilesScenario() {
    sim::Scenario s = SmallScenario();
    s.mediaPageSize = 50;  // the screen asks for 21 at a time
    sim::Account fifteen = SimPerson(FIFTEEN);
    fifteen.postCount = 15;
    sim::Account fifty = SimPerson(FIFTY);
    fifty.postCount = 50;
    s.accounts.push_back(fifteen);
    s.accounts.push_back(fifty);
    return s;
}

class OtherUserPagerTest : public SessionFlowTest {
protected:
    void SetUp() override {
        StartWith(ProfilesScenario());
        ASSERT_TRUE(SignIn());
        // The run's own post download is over, so the faults below meet this screen's pages only.
        ASSERT_TRUE(FinishStartedRun());
        ASSERT_TRUE(WaitForDownloads(1));
    }

    void Open(int64_t account) {
        account_ = account;
        OtherUserPager::Hooks hooks;
        hooks.fetchPage = [this](std::string endCursor, std::function<bool()> pagerGone) {
            return controller->GetMediasPageByUserId(account_, OtherUserPager::DELTA_POST, std::move(endCursor),
                                                     std::move(pagerGone));
        };
        hooks.firstMediasLoaded = [this](const Page<Media>& first) {
            ++loaded;
            firstPageSize = first.list.size();
        };
        hooks.showPosts = [this](const std::vector<Media>& posts) {
            for (const auto& post : posts) shown.push_back(*post.Id);
        };
        pager = std::make_unique<OtherUserPager>(std::move(hooks), *log);
        pager->StartLoadFirstMedias();
    }

    // Requests for the account's posts so far.
    size_t PageRequests() const {
        size_t count = 0;
        for (const auto& request : simulator->Requests(sim::Endpoint::Medias)) {
            const auto variables = request.Query("variables");
            count += variables && variables->find("\"" + std::to_string(account_) + "\"") != std::string::npos;
        }
        return count;
    }

    // Frames stepped until done, for up to 5 seconds of real time: requests under way take real time.
    bool WaitReal(const std::function<bool()>& done) {
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(5);
        while (!done()) {
            if (std::chrono::steady_clock::now() > end) return false;
            engine.Step(FRAME);
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        return true;
    }

    bool Loaded() { return engine.StepUntil([&] { return loaded == 1; }, FRAME, 4000); }

    // One bottom reach, to the point where the screen could ask again.
    bool ReachBottom() {
        if (!pager->IsMoreAvailable()) return false;
        const size_t before = shown.size();
        pager->StartShowNextPosts();
        engine.StepUntil([&] { return !pager->IsFetchingPage(); }, FRAME, 4000);
        return shown.size() > before;
    }

    std::vector<std::string> PostIds(size_t from, size_t to) const {
        const auto posts = simulator->PostsOf(account_);
        std::vector<std::string> ids;
        for (size_t i = from; i < to; ++i) ids.push_back(posts.at(i).id);
        return ids;
    }

    int64_t account_ = 0;
    std::unique_ptr<OtherUserPager> pager;
    int loaded = 0;
    size_t firstPageSize = 0;
    std::vector<std::string> shown;
};

// A profile's pages come one after another, so every frame a page waits for is paid once per page: the request,
// its pause and the reading of its answer go on while no frame runs, and the caller has the page one frame later.
TEST_F(OtherUserPagerTest, APageIsReadWithoutFramesAndReachesItsCallerInTheNextFrame) {
    std::optional<Page<Media>> page;
    bool done = false;
    host::Start(
        [](InstagramController& session, std::optional<Page<Media>>* out, bool* finished) -> host::Task<void> {
            *out = co_await session.GetMediasPageByUserId(FIFTY, OtherUserPager::DELTA_POST, "");
            *finished = true;
        }(*controller, &page, &done),
        nullptr);
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (!capture->Contains("Media page counting: 21") && std::chrono::steady_clock::now() < end) {
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    ASSERT_TRUE(capture->Contains("Media page counting: 21")) << "the page needed frames to be asked or read";
    host::MainThreadQueue& queue = engine.Async().MainQueue();
    while (queue.Pending() == 0 && std::chrono::steady_clock::now() < end) queue.WaitForWork(std::chrono::milliseconds(1));
    engine.Step(FRAME);
    EXPECT_TRUE(done);
    ASSERT_TRUE(page.has_value());
    EXPECT_EQ(page->list.size(), 21u);
}

TEST_F(OtherUserPagerTest, OnePageIsShownOnceAndNothingMoreIsAsked) {
    Open(FIFTEEN);
    ASSERT_TRUE(Loaded());
    EXPECT_EQ(firstPageSize, 15u);
    EXPECT_TRUE(shown.empty()) << "posts wait for the first bottom reach";
    EXPECT_TRUE(capture->Contains("LoadFirstMedias 15"));

    ASSERT_TRUE(ReachBottom());
    for (int i = 0; i < 40; ++i) engine.Step(FRAME);
    EXPECT_EQ(shown, PostIds(0, 15));
    EXPECT_FALSE(pager->IsMoreAvailable());
    EXPECT_EQ(PageRequests(), 1u);
}

// No page is asked twice, and never more pages than a request at each bottom reach would ask.
TEST_F(OtherUserPagerTest, TheLastPageComesWithTheOneBeforeItAndThePrefetchedPageIsNotAskedAgain) {
    Open(FIFTY);
    ASSERT_TRUE(Loaded());
    EXPECT_EQ(firstPageSize, 21u);
    EXPECT_EQ(PageRequests(), 2u);

    ASSERT_TRUE(ReachBottom());
    EXPECT_EQ(shown, PostIds(0, 21));
    EXPECT_TRUE(pager->IsMoreAvailable());
    ASSERT_TRUE(WaitReal([&] { return PageRequests() == 3; })) << "the page after the held one is asked at once";

    ASSERT_TRUE(ReachBottom());
    EXPECT_EQ(shown, PostIds(0, 50));
    EXPECT_FALSE(pager->IsMoreAvailable());
    EXPECT_EQ(PageRequests(), 3u);
}

TEST_F(OtherUserPagerTest, AFailedPageIsAskedAgainUntilItComes) {
    struct Case {
        const char* name;
        int failingPage;  // 0: the first page, asked by LoadFirstMedias; 2: the last, asked at a bottom reach
        int failures;     // three failed attempts make one request that gives up
    };
    const Case cases[] = {{"first page, one give-up", 0, 3}, {"last page, two give-ups", 2, 6}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        sim::Fault fault = MakeFault(sim::Endpoint::Medias, sim::FaultKind::Status, c.failures);
        fault.status = 500;
        fault.page = c.failingPage;
        simulator->AddFault(fault);
        capture->Clear();
        shell.calls.clear();
        shown.clear();
        loaded = 0;
        Open(FIFTY);
        ASSERT_TRUE(Loaded());
        ASSERT_TRUE(ReachBottom());
        while (pager->IsMoreAvailable()) ASSERT_TRUE(ReachBottom());
        EXPECT_EQ(shown, PostIds(0, 50));
        EXPECT_EQ(capture->Count("GetMediasByUserId() Errors 3"), static_cast<size_t>(c.failures / 3));
        EXPECT_EQ(std::count(shell.calls.begin(), shell.calls.end(), "OpenPopUp ErrorUI"), c.failures / 3);
        EXPECT_TRUE(simulator->PendingFaults().empty());
    }
}

TEST_F(OtherUserPagerTest, APageUnderWayWhenTheScreenGoesReachesNobody) {
    sim::Fault hang = MakeFault(sim::Endpoint::Medias, sim::FaultKind::Hang);
    hang.page = 1;
    simulator->AddFault(hang);
    Open(FIFTY);
    ASSERT_TRUE(engine.StepUntil([&] { return PageRequests() == 2; }, FRAME, 4000));
    pager.reset();
    simulator->ReleaseHangs();
    // The dropped attempt is followed by the request's other two, which succeed; nobody takes their page.
    ASSERT_TRUE(WaitReal([&] { return capture->Contains("Media page counting: 21") && PageRequests() >= 3; }));
    for (int i = 0; i < 100; ++i) engine.Step(FRAME);
    EXPECT_EQ(loaded, 0);
    EXPECT_TRUE(shown.empty());
}

// A page that keeps failing is asked again while the screen exists, and never after: the request under way when
// the screen closes makes its attempts and gives up without an error pop-up for a closed screen.
TEST_F(OtherUserPagerTest, ARetryEndsWithTheScreenAndShowsNoErrorForIt) {
    // The first request fails its three attempts, the second request's first attempt is held until the screen has
    // closed (its attempts run off the main thread, so only a held one can be caught under way), then all fail.
    sim::Fault failing = MakeFault(sim::Endpoint::Medias, sim::FaultKind::Status, 3);
    failing.status = 500;
    simulator->AddFault(failing);
    simulator->AddFault(MakeFault(sim::Endpoint::Medias, sim::FaultKind::Hang));
    failing.times = -1;
    simulator->AddFault(failing);
    shell.calls.clear();
    Open(FIFTEEN);
    ASSERT_TRUE(WaitReal([&] { return PageRequests() == 4; })) << "the second request began";
    EXPECT_EQ(std::count(shell.calls.begin(), shell.calls.end(), "OpenPopUp ErrorUI"), 1);
    pager.reset();
    simulator->ReleaseHangs();
    ASSERT_TRUE(WaitReal([&] { return capture->Count("GetMediasByUserId() Errors 3") == 2; }));
    // curl may send the held request again on a fresh connection, so the count is taken here, not assumed.
    const size_t asked = PageRequests();
    EXPECT_GE(asked, 6u);
    for (int i = 0; i < 100; ++i) {
        engine.Step(FRAME);
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    EXPECT_EQ(PageRequests(), asked) << "no request after the one under way";
    EXPECT_EQ(capture->Count("GetMediasByUserId() Errors 3"), 2);
    EXPECT_EQ(std::count(shell.calls.begin(), shell.calls.end(), "OpenPopUp ErrorUI"), 1) << "none for a closed screen";
    EXPECT_EQ(loaded, 0);
}

}  // namespace
}  // namespace orbilan::sessiontest
