/*
 * Checks the pop-up of a single post, with saving its picture, and the screen that ranks the
 * user's posts by likes. The pop-up test signs in to the simulator, because it needs real picture
 * downloads, and saves into a temporary folder. The ranking tests use no service: they write the
 * posts and the download state straight into the session, open the screen, and change the state
 * later to play a download that ends or gives up. Frames have to run after such a change before
 * the screen can react to it.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <set>

#include "SimProfiles.h"
#include "host/platform/Gallery.h"
#include "host/scene/Button.h"
#include "session/InstagramController.h"
#include "support/TempFolder.h"
#include "ui/profile/GalleryFileName.h"
#include "ui/profile/PostController.h"
#include "ui/profile/PostsLikedMostLeastController.h"
#include "ui/profile/UserController.h"

namespace orbilan::test {
namespace {

class PostPopUpTest : public SimProfileTest {
protected:
    // SetUp() reaches this through MakeHarness(), after the whole fixture is constructed. Called
    // from a base constructor instead, it would miss this override and pictures would not exist
    // yet.
    std::shared_ptr<host::IGallery> Gallery() override {
        return std::make_shared<host::DesktopGallery>(pictures.Path().string());
    }
    // Gives an empty list while the album folder does not exist. The names are sorted because a
    // directory iterator promises no order.
    std::vector<std::string> Saved() {
        std::vector<std::string> names;
        const auto album = pictures.Path() / "Orbilan";
        if (!std::filesystem::exists(album)) return names;
        for (const auto& entry : std::filesystem::directory_iterator(album)) names.push_back(entry.path().filename());
        std::sort(names.begin(), names.end());
        return names;
    }
    TempFolder pictures{"orbilan-gallery"};
};

TEST_F(PostPopUpTest, ATappedPostShowsItsCountsAndSavesOnlyTheLoadedPictureKeepingBothSavesOfAMinute) {
    app->Canvas().PushNextBodyUI("UserUI");
    app->Settle();
    auto& profile = app->TopController<UserController>();
    ASSERT_EQ(profile.PostsShown(), 12u);
    host::Element* cell = profile.scrollRect->LiveRow(0)->Find("Post1");
    ASSERT_NE(cell, nullptr);
    app->Tap(*cell);
    ASSERT_EQ(app->PopUpName(), "PostUI");
    auto& post = *app->Canvas().GetCurrentPopUp()->GetComponent<PostController>();
    // Post1 is the scenario's post with index 1, counting from 0: 10 * (1 + 1) = 20 likes, 1
    // comment and the text "Caption 1".
    EXPECT_EQ(app->TextAt("Popups/PostUI/Card/Counts/Likes/Number"), "20");
    EXPECT_EQ(app->TextAt("Popups/PostUI/Card/Counts/Comments/Number"), "1");
    EXPECT_EQ(app->TextAt("Popups/PostUI/Card/Caption"), "Caption 1");

    // Before the picture is there, the button does nothing.
    if (!post.HasPicture()) {
        EXPECT_FALSE(post.downloadButton->interactable);
        // Called directly, since a tap would not get past the disabled button. A save started here
        // would show up as an extra file in the exact list compared at the end.
        post.ClickDownload();
    }
    ASSERT_TRUE(Until([&] { return post.HasPicture(); }));
    EXPECT_TRUE(post.downloadButton->interactable);
    // The clock starts at second 10 of a minute and moves on by 30 before the second save, so both
    // fall into the same minute and ask for the same file name.
    app->Clock().SetNow(std::chrono::sys_days{std::chrono::year{2026} / 12 / 24} + std::chrono::hours(15) +
                        std::chrono::minutes(7) + std::chrono::seconds(10));
    const std::string minute = GalleryFileName(app->Clock().LocalNow());
    app->Tap("Popups/PostUI/Card/Download");
    app->Clock().Advance(30);
    post.ClickDownload();
    auto savedLines = [&] {
        size_t n = 0;
        for (const auto& line : app->Captured().Lines()) n += line.rfind("Picture saved to ", 0) == 0;
        return n;
    };
    ASSERT_TRUE(Until([&] { return savedLines() == 2; }));
    // The second file gets the suffix -2 instead of replacing the first. It is listed first
    // because '-' sorts before '.'.
    EXPECT_EQ(Saved(), (std::vector<std::string>{minute + "-2.png", minute + ".png"}));

    app->Back();
    EXPECT_EQ(app->PopUpName(), "");
    EXPECT_EQ(app->TopName(), "UserUI") << "back closes the pop-up first";
}

class LikedPostsTest : public ::testing::Test {
protected:
    PostsLikedMostLeastController& Open(std::vector<Media> medias, MediasState state) {
        // The session is filled before the screen is pushed, so the screen finds the posts and the
        // state as soon as it starts.
        app.Session().medias = std::move(medias);
        app.Session().mediasState = state;
        app.Canvas().PushNextBodyUI("PostsLikedMostLeastUI");
        app.Settle();
        return app.TopController<PostsLikedMostLeastController>();
    }
    static std::vector<int64_t> Likes(const std::vector<Media>& posts) {
        std::vector<int64_t> likes;
        for (const auto& post : posts) likes.push_back(post.LikesCount->Count);
        return likes;
    }
    ProfileHarness app;
};

TEST_F(LikedPostsTest, TheTabsShowTheRankingFromEitherEnd) {
    std::vector<Media> five;
    for (int64_t likes : {3, 9, 1, 7, 5}) five.push_back(Post(five.size(), likes));
    auto& screen = Open(five, MediasState::END);
    EXPECT_EQ(Likes(screen.Shown(0)), (std::vector<int64_t>{9, 7, 5, 3, 1}));
    EXPECT_TRUE(screen.Shown(1).empty()) << "tab 1 fills when it is shown";
    EXPECT_EQ(screen.grids[0]->Count(), 5u);
    app.Tap("NextBody/PostsLikedMostLeastUI/Content/Tabs/Least");
    EXPECT_EQ(screen.TabId(), 1);
    EXPECT_EQ(Likes(screen.Shown(1)), (std::vector<int64_t>{1, 3, 5, 7, 9}));
    EXPECT_FALSE(screen.grids[0]->GetElement().Parent()->ActiveSelf());
    EXPECT_TRUE(screen.grids[1]->GetElement().Parent()->ActiveSelf());
    EXPECT_EQ(app.TextAt("NextBody/PostsLikedMostLeastUI/Content/Body/Least/Grid/Content/" +
                         screen.grids[1]->LiveRow(0)->Name() + "/Card/Likes/Number"),
              "1");

    // Back and forth: each tab's rows were made once, and stay.
    const Media* mostData = screen.Shown(0).data();
    const Media* leastData = screen.Shown(1).data();
    screen.ClickTab(0);
    screen.ClickTab(1);
    screen.ClickTab(0);
    EXPECT_EQ(screen.Shown(0).data(), mostData);
    EXPECT_EQ(screen.Shown(1).data(), leastData);
    EXPECT_EQ(screen.Shown(1).size(), 5u);

    std::vector<Media> hundred;
    // 37 and 100 share no factor, so the likes are 0 to 99, each once and out of order: 0, 37, 74,
    // 11 and so on. Without ties the ranking has one right answer, and a tab's 20 posts must be 99
    // down to 80 or 0 up to 19.
    for (int64_t i = 0; i < 100; ++i) hundred.push_back(Post(i, i * 37 % 100));
    app.Back();
    app.Settle();
    auto& many = Open(hundred, MediasState::END);
    many.ClickTab(1);
    ASSERT_EQ(many.Shown(0).size(), 20u);
    ASSERT_EQ(many.Shown(1).size(), 20u);
    EXPECT_EQ(many.Shown(0).front().LikesCount->Count, 99);
    EXPECT_EQ(many.Shown(0).back().LikesCount->Count, 80);
    EXPECT_EQ(many.Shown(1).front().LikesCount->Count, 0);
    EXPECT_EQ(many.Shown(1).back().LikesCount->Count, 19);
}

TEST_F(LikedPostsTest, ARunningDownloadKeepsTheLoadingPopUpAndATabChosenMeanwhileFillsAfterwards) {
    auto& screen = Open(Posts(8), MediasState::RUNNING);
    EXPECT_EQ(app.PopUpName(), "LoadingScreenUI");
    // There is no ranking yet, so this click can only record the choice. The tab has to be filled
    // later, without a second click.
    screen.ClickTab(1);
    app.Run(3.0);
    EXPECT_FALSE(screen.IsRanked());
    EXPECT_EQ(app.PopUpName(), "LoadingScreenUI");

    app.Session().mediasState = MediasState::END;
    app.Run(1.5);
    EXPECT_EQ(app.PopUpName(), "");
    EXPECT_TRUE(screen.IsRanked());
    EXPECT_EQ(screen.Shown(1).size(), 8u) << "the chosen tab filled once the ranking was made";
    EXPECT_EQ(screen.grids[1]->Count(), 8u);
}

// A download that gave up ends the wait: the posts there are get ranked, under the picture error.
TEST_F(LikedPostsTest, ADownloadThatGaveUpRanksWhatThereIsUnderTheError) {
    auto& screen = Open(Posts(4), MediasState::RUNNING);
    // No frame runs between these two assignments, so the screen sees the failure and the end of
    // the download together.
    app.Session().mediasFailed = true;
    app.Session().mediasState = MediasState::END;
    app.Run(1.5);
    EXPECT_TRUE(screen.IsRanked());
    EXPECT_EQ(screen.Shown(0).size(), 4u);
    EXPECT_EQ(app.PopUpName(), "ErrorUI");
    EXPECT_EQ(app.TextAt("Popups/ErrorUI/Card/Message"), app.Localization().GetLocalizedValue("ERROR_UI.CANNOT_DOWNLOAD_PICTURES"));
}

TEST_F(LikedPostsTest, NoPostsShowTheEmptyNoticeAndFillNoTab) {
    auto& screen = Open({}, MediasState::END);
    EXPECT_NE(app.Top().Find("Content/Body/EmptyList"), nullptr);
    screen.ClickTab(1);
    // The download has ended here too, but with nothing to rank the screen stays unranked, and
    // choosing a tab must not change that.
    EXPECT_FALSE(screen.IsRanked());
    EXPECT_EQ(screen.grids[0]->Count(), 0u);
    EXPECT_EQ(screen.grids[1]->Count(), 0u);
}

// Closing whatever pop-up is current at the end of the wait would take the error away before the
// user has read it.
TEST_F(LikedPostsTest, OnlyTheLoadingPopUpItOpenedIsClosed) {
    auto& screen = Open(Posts(3), MediasState::RUNNING);
    // An error shown meanwhile replaces the loading pop-up; the end of the wait must leave it.
    app.Canvas().OpenPopUp("ErrorUI");
    app.Session().mediasState = MediasState::END;
    app.Run(1.5);
    EXPECT_TRUE(screen.IsRanked());
    EXPECT_EQ(app.PopUpName(), "ErrorUI");
}

}  // namespace
}  // namespace orbilan::test
