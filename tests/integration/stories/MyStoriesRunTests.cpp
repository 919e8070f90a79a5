/*
 * Runs the story analysis against a simulated service and checks what it leaves in the controller,
 * on disk and in the simulator's record of requests. Each test starts signed in, opens the
 * analysis and then reads the story history, the two viewer histories and the ranking from the
 * shared controller. Where a restart matters, the test saves the histories first and then reloads
 * them, so that the later checks see what went through the disk. Tests that must act while an
 * analysis is under way start it in the background and step the engine themselves.
 */
#include <gtest/gtest.h>

#include <filesystem>

#include "../session/SessionFlowFixture.h"
#include "host/platform/Files.h"
#include "session/DiskData.h"
#include "stories/MyStoriesRun.h"

namespace orbilan::sessiontest {
namespace {

using Ids64 = std::vector<int64_t>;

// Signed in against the small scenario: one story viewed by 105 (a follower the user does not follow) and 111
// (neither), and one hidden viewer the service never lists. The next run adds two viewers and a newer story.
class MyStoriesRunTest : public SessionFlowTest {
protected:
    // A fatal failure here makes GoogleTest skip the test body, so no test runs against a session
    // that is not signed in.
    void SetUp() override { ASSERT_TRUE(SignedInWith(StoryRunScenario())); }

    bool Open(host::CancellationToken stop = {}) {
        return Complete(RunMyStoriesAnalysis(*controller, *clock, *log, stop));
    }
    // Built anew on each call; the tests use it only to ask for paths.
    DiskData Store() const { return DiskData(data.Path().string(), ME, *log); }
    // Gives an empty list when the folder does not exist, where directory_iterator would throw.
    // The order of the names is unspecified, so an index is meaningful only when there is a single
    // file.
    std::vector<std::string> PictureFiles() const {
        std::vector<std::string> names;
        if (!std::filesystem::exists(Store().PicturesFolder())) return names;
        for (const auto& e : std::filesystem::directory_iterator(Store().PicturesFolder())) names.push_back(e.path());
        return names;
    }
    // Counts since the simulator was set up, not since the last opening, so a second download
    // shows as 2.
    size_t PictureRequests() const { return simulator->Requests(sim::Endpoint::Picture).size(); }
    // Sign-in's load of the stored lists, as after a restart.
    void Reload() { controller->LoadDataDisk(); }

    // Keeps the controller's order, so a comparison checks the ranks as well as the counts.
    // value() throws if no ranking has been set.
    std::vector<std::pair<int64_t, int32_t>> Ranking() const {
        std::vector<std::pair<int64_t, int32_t>> ranking;
        for (const auto& entry : controller->orderedStoryViewers.value()) {
            ranking.emplace_back(entry.user->Id, entry.likesCount);
        }
        return ranking;
    }
};

TEST_F(MyStoriesRunTest, AFirstOpeningStoresTheStoryItsPictureAndItsViewersAndTheyOutliveARestart) {
    ASSERT_TRUE(Open());

    ASSERT_EQ(controller->MyStoriesHistory().size(), 1u);
    const auto& story = *controller->MyStoriesHistory()[0];
    EXPECT_EQ(story.Id, "story-1");
    EXPECT_EQ(Ids(story.StoryViewers), (Ids64{105, 111}));
    const std::optional<std::vector<uint8_t>> picture = controller->StoryPicture(story);
    ASSERT_TRUE(picture && LooksLikePicture(*picture));
    EXPECT_EQ(PictureRequests(), 1u);
    // 105 follows the user, so only 111 belongs here; the user follows neither, so the next list
    // holds both.
    EXPECT_EQ(Ids(controller->oldHiddenStoryViewersDD), Ids64{111});
    EXPECT_EQ(Ids(controller->oldNotFollowingStoryViewersDD), (Ids64{105, 111}));
    // There is one story, so each viewer counts once.
    EXPECT_EQ(Ranking(), (std::vector<std::pair<int64_t, int32_t>>{{105, 1}, {111, 1}}));

    controller->SaveMyStoriesHistories();
    EXPECT_TRUE(controller->MyStoriesHistory()[0]->imageData.empty()) << "a saved picture leaves memory";
    EXPECT_EQ(PictureFiles().size(), 1u);
    Reload();

    ASSERT_EQ(controller->MyStoriesHistory().size(), 1u);
    const auto& reloaded = *controller->MyStoriesHistory()[0];
    // The picture was copied before the save emptied imageData, so equal bytes must have come back
    // from the disk.
    EXPECT_EQ(controller->StoryPicture(reloaded), picture) << "every byte of the picture";
    ASSERT_EQ(Ids(reloaded.StoryViewers), (Ids64{105, 111}));
    EXPECT_EQ(controller->oldHiddenStoryViewersDD[0].follower, reloaded.StoryViewers[1])
        << "the viewer and its history entry are one record again";
    // A change made through the story's viewer must show through the history entry, which works
    // only if both point to one object. The flag checked last belongs to the other history's first
    // entry, 105, and must still be set after the reload.
    reloaded.StoryViewers[1]->IsNewNotFollowerViewer = false;
    EXPECT_FALSE(controller->oldHiddenStoryViewersDD[0].follower->IsNewNotFollowerViewer);
    EXPECT_TRUE(controller->oldNotFollowingStoryViewersDD[0].follower->IsNewNotFollowingViewer);
}

TEST_F(MyStoriesRunTest, ANextRunAddsViewersAndAStoryDownloadingOnlyTheNewPicture) {
    ASSERT_TRUE(Open());
    controller->SaveMyStoriesHistories();
    // The analysis has to run again after this step, so that the next opening sees the new story
    // and viewers.
    simulator->AdvanceRun();
    ASSERT_TRUE(RunAnalysis());

    ASSERT_TRUE(Open());

    ASSERT_EQ(controller->MyStoriesHistory().size(), 2u);
    EXPECT_EQ(controller->MyStoriesHistory()[1]->Id, "story-1") << "the new story is newer";
    // The two viewers of the first opening stay and two are added, which makes four.
    EXPECT_EQ(controller->MyStoriesHistory()[1]->StoryViewers.size(), 4u);
    EXPECT_EQ(controller->MyStoriesHistory()[0]->StoryViewers.size(), 2u);
    EXPECT_EQ(PictureRequests(), 2u) << "one download per story, ever";

    // The first save holds one story with two viewers, the second two stories with six viewer
    // entries between them, so the file must grow.
    const uint64_t before = std::filesystem::file_size(Store().FilePath(FileName::my_stories));
    controller->SaveMyStoriesHistories();
    EXPECT_GT(std::filesystem::file_size(Store().FilePath(FileName::my_stories)), before);
    Reload();
    EXPECT_EQ(controller->MyStoriesHistory().size(), 2u);
    EXPECT_EQ(controller->MyStoriesHistory()[1]->StoryViewers.size(), 4u);
}

TEST_F(MyStoriesRunTest, AFailedPictureKeepsTheViewersAndALaterOpeningFetchesIt) {
    struct Case {
        const char* failure;
        sim::FaultKind kind;
    };
    const Case cases[] = {{"an error status", sim::FaultKind::Status},
                          {"a page that is no picture", sim::FaultKind::NotJson},
                          {"a dropped connection", sim::FaultKind::Drop}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.failure);
        // All cases share one session, so the histories are emptied to make each case begin like a
        // first opening.
        controller->MyStoriesHistory().clear();
        controller->oldHiddenStoryViewersDD.clear();
        controller->oldNotFollowingStoryViewersDD.clear();
        // Always, as long as the first opening runs: the transport may try a dropped request again.
        simulator->AddFault(MakeFault(sim::Endpoint::Picture, c.kind, -1));

        ASSERT_TRUE(Open());
        simulator->ClearFaults();
        ASSERT_EQ(controller->MyStoriesHistory().size(), 1u);
        EXPECT_EQ(controller->MyStoriesHistory()[0]->StoryViewers.size(), 2u);
        EXPECT_TRUE(controller->IsStoryPictureMissing(*controller->MyStoriesHistory()[0]));
        EXPECT_EQ(controller->oldHiddenStoryViewersDD.size(), 1u);
        EXPECT_EQ(controller->orderedStoryViewers->size(), 2u) << "the count ran";
        EXPECT_TRUE(capture->Contains("Story picture of story-1 not downloaded"));
        // The story goes through the disk without its picture, so the second opening has to notice
        // the gap from the reloaded data.
        controller->SaveMyStoriesHistories();
        Reload();

        ASSERT_TRUE(Open());
        EXPECT_FALSE(controller->IsStoryPictureMissing(*controller->MyStoriesHistory()[0]));
        EXPECT_EQ(controller->MyStoriesHistory()[0]->StoryViewers.size(), 2u);
        EXPECT_EQ(controller->oldHiddenStoryViewersDD.size(), 1u) << "no viewer checked twice";
    }
}

TEST_F(MyStoriesRunTest, ADamagedPictureFileIsFetchedAgainAndTheRestGoesOn) {
    ASSERT_TRUE(Open());
    controller->SaveMyStoriesHistories();
    const std::string file = PictureFiles().at(0);
    std::vector<uint8_t> bytes = *host::ReadFile(file);
    // XOR with a nonzero value always changes the byte, and the length stays the same, so only a
    // check of the content can notice the damage.
    bytes[bytes.size() / 3] ^= 0x55;
    host::WriteFileAtomic(file, bytes);
    Reload();

    // The damage costs the picture alone: the story and its two viewers still load.
    EXPECT_EQ(controller->StoryPicture(*controller->MyStoriesHistory()[0]), std::nullopt);
    EXPECT_TRUE(capture->Contains("unreadable (checksum mismatch); moved to"));
    EXPECT_EQ(controller->MyStoriesHistory()[0]->StoryViewers.size(), 2u);

    ASSERT_TRUE(Open());
    // One request from the first opening and one to replace the damaged file.
    EXPECT_EQ(PictureRequests(), 2u);
    controller->SaveMyStoriesHistories();
    Reload();
    EXPECT_TRUE(controller->StoryPicture(*controller->MyStoriesHistory()[0]).has_value());
}

TEST_F(MyStoriesRunTest, AStoppedOpeningLeavesTheSessionAlone) {
    host::CancellationSource screen;
    // The delay holds the picture back, so that the cancel below falls between the story's arrival
    // in the history and the end of its download.
    simulator->AddFault([] {
        sim::Fault slow = MakeFault(sim::Endpoint::Picture, sim::FaultKind::Delay);
        slow.delayMs = 200;
        return slow;
    }());
    // The background task writes to this flag, so the test must step until it is set before
    // leaving the scope.
    bool done = false;
    host::Start(MarkDone(RunMyStoriesAnalysis(*controller, *clock, *log, screen.Token()), &done),
                [](std::exception_ptr) {});
    ASSERT_TRUE(engine.StepUntil([&] { return controller->MyStoriesHistory().size() == 1; }, FRAME, 200));
    screen.Cancel();
    ASSERT_TRUE(engine.StepUntil([&] { return done; }, FRAME, 20000));

    EXPECT_TRUE(controller->MyStoriesHistory()[0]->imageData.empty()) << "the picture that came late is dropped";
    EXPECT_TRUE(controller->orderedStoryViewers->empty()) << "no count for a screen that is gone";
}

// Sign-in starts a run that publishes the stories first: an opening then must wait for that run's followers and
// followings, or every viewer would count as neither following nor followed.
TEST_F(MyStoriesRunTest, AnOpeningDuringARunComparesWithThatRunsLists) {
    // SetUp has already signed in, so the test signs out to get a sign-in whose run is still going
    // when the opening starts.
    controller->Logout();
    EXPECT_FALSE(controller->stories.has_value()) << "a signed-out session keeps no fetched lists";
    shell.calls.clear();
    shell.step = -1;
    bool signedIn = false;
    host::Start(MarkDone(controller->LogIn(ME_NAME, ME_PASSWORD), &signedIn), [](std::exception_ptr) {});
    ASSERT_TRUE(engine.StepUntil([&] { return signedIn; }, FRAME, 20000));
    bool opened = false;
    host::Start(MarkDone(RunMyStoriesAnalysis(*controller, *clock, *log, {}), &opened), [](std::exception_ptr) {});
    ASSERT_TRUE(engine.StepUntil([&] { return opened; }, FRAME, 20000));

    // Equal run numbers show that the followings come from the same run as the stories.
    EXPECT_EQ(controller->followingsRun, controller->storiesRun);
    // Compared with a follower list that had not arrived yet, 105 would be listed here too, giving
    // 105 and 111.
    EXPECT_EQ(Ids(controller->oldHiddenStoryViewersDD), Ids64{111}) << "105 follows the user";
}

}  // namespace
}  // namespace orbilan::sessiontest
