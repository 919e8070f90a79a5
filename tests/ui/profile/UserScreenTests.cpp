/*
 * Drives the profile screen through a harness with its own session, canvas and captured log, and
 * checks the texts and post grid that result. Each test puts a profile, a post list and a download
 * state into the session, pushes the screen, and reads labels by their path or asks the controller
 * how many posts it shows. Tests of a running download then change the session and let frames or
 * seconds pass, so the screen has to notice the change by itself.
 */
#include <gtest/gtest.h>

#include "ProfileHarness.h"
#include "session/InstagramController.h"
#include "ui/profile/ProfileStatistics.h"
#include "ui/profile/UserController.h"

namespace orbilan::test {
namespace {

class UserScreenTest : public ::testing::Test {
protected:
    // Fills the session before the push, so the screen finds profile, posts and state as it opens.
    // mediasFailed is left as it was, which the test of the failed download relies on.
    UserController& Open(User me, std::vector<Media> medias, MediasState state) {
        app.Session().myUser = std::move(me);
        app.Session().medias = std::move(medias);
        app.Session().mediasState = state;
        app.Canvas().PushNextBodyUI("UserUI");
        app.Settle();
        return app.TopController<UserController>();
    }
    std::string Text(const std::string& path) { return app.TextAt("NextBody/UserUI/Content/" + path); }
    // Stands for a download that completes: a new list and the END state together. An open screen
    // is not told, so callers run frames or scroll afterwards.
    void Publish(std::vector<Media> medias) {
        app.Session().medias = std::move(medias);
        app.Session().mediasState = MediasState::END;
    }
    size_t CountLines() { return CountLinesOf("count = "); }
    // rfind with position 0 can match only at the start of a line, so a prefix found further in
    // does not count. Each comparison adds 0 or 1.
    size_t CountLinesOf(const std::string& prefix) {
        size_t n = 0;
        for (const auto& line : app.Captured().Lines()) n += line.rfind(prefix, 0) == 0;
        return n;
    }

    ProfileHarness app;
};

TEST_F(UserScreenTest, TheNumbersOfTheScreen) {
    // 400 followers, 160 followings; ten posts with 300 likes in all.
    std::vector<Media> posts;
    // The id is the size before the push, so the posts get 0 to 9.
    for (int64_t likes : {10, 20, 30, 40, 50, 20, 30, 40, 30, 30}) posts.push_back(Post(posts.size(), likes));
    Open(Profile(400, 160), posts, MediasState::END);
    // 400 / 160 = 2.50; 300 likes / 10 posts = 30; 30 / 400 followers = 7.50%.
    EXPECT_EQ(Text("Stats/FollowerRatio/Number"), "2.50");
    EXPECT_EQ(Text("Stats/AverageLikes/Number"), "30");
    EXPECT_EQ(Text("Stats/EngagementRate/Number"), "7.50%");
    EXPECT_EQ(Text("Profile/UserName"), "me.orbilan");
    EXPECT_EQ(Text("Profile/Name"), "Me Myself");
    EXPECT_EQ(Text("Profile/Followers/Number"), "400");
}

TEST_F(UserScreenTest, FifteenPostsOfAnEndedDownloadComeInOneBatchAndTheRoutineEnds) {
    UserController& screen = Open(Profile(1000, 100), Posts(15, 20), MediasState::END);
    // 20 likes a post over 1000 followers.
    EXPECT_EQ(Text("Stats/EngagementRate/Number"), "2.00%");
    EXPECT_EQ(Text("Stats/AverageLikes/Number"), "20");
    EXPECT_EQ(screen.PostsShown(), 15u);
    // One such line is expected per batch, so a count of 1 means all fifteen posts came together.
    EXPECT_EQ(CountLines(), 1u);
    EXPECT_TRUE(app.Captured().Contains("count = 15; media.count = 15"));
    // Ended: a later list is not added.
    Publish(Posts(30));
    // Reaching the bottom brings the next batch while posts are still to come; here it must bring
    // none, though the session now holds 30.
    app.ScrollToBottom(*screen.scrollRect);
    app.Frames(10);
    EXPECT_EQ(screen.PostsShown(), 15u);
}

TEST_F(UserScreenTest, AFirstDownloadStillRunningShowsTheRatioUntilItEnds) {
    UserController& screen = Open(Profile(2000, 1000), {}, MediasState::RUNNING);
    EXPECT_EQ(Text("Stats/FollowerRatio/Number"), "2.00");
    // The label as it stands before there are statistics. Comparing with this text later keeps the
    // test free of the template's wording.
    const std::string templateRate = Text("Stats/EngagementRate/Number");
    app.Run(3.0);
    EXPECT_EQ(Text("Stats/EngagementRate/Number"), templateRate);
    EXPECT_EQ(screen.PostsShown(), 0u);

    std::vector<Media> fifty;
    // Only the first 21 posts have 40 likes. An average over all fifty would be (21 * 40 + 29 *
    // 4000) / 50 = 2336.8, so a wrong range cannot pass unnoticed.
    for (int i = 0; i < 50; ++i) fifty.push_back(Post(i, i < 21 ? 40 : 4000));
    Publish(fifty);
    app.Run(1.5);
    EXPECT_EQ(Text("Stats/AverageLikes/Number"), "40") << "over posts 1 to 21";
    EXPECT_EQ(Text("Stats/EngagementRate/Number"), "2.00%");
    EXPECT_EQ(ProfileHarness::Ids(screen.Grid().Posts()), ProfileHarness::Ids(std::vector(fifty.begin(), fifty.begin() + 21)));
    app.ScrollToBottom(*screen.scrollRect);
    // Each reach of the bottom adds up to 21 posts: 21, then 42, then the last 8 make 50.
    EXPECT_EQ(screen.PostsShown(), 42u);
    app.ScrollToBottom(*screen.scrollRect);
    EXPECT_EQ(ProfileHarness::Ids(screen.Grid().Posts()), ProfileHarness::Ids(fifty));
}

// The statistics wait for the download; one that gave up shows the posts there are and says it could not, as a
// screen opened after the failure does, until a download completes.
TEST_F(UserScreenTest, ADownloadThatGaveUpEndsTheWaitWithThePictureError) {
    std::vector<Media> three;
    for (int i = 0; i < 3; ++i) three.push_back(Post(i, 40));
    UserController& screen = Open(Profile(2000, 1000), three, MediasState::RUNNING);
    app.Run(2.0);
    // Waiting alone is no failure: two seconds of a running download open no pop-up.
    EXPECT_EQ(app.PopUpName(), "");
    // Flag and end state are both set before the next frames run, so the screen meets them
    // together.
    app.Session().mediasFailed = true;
    app.Session().mediasState = MediasState::END;
    app.Run(1.5);
    EXPECT_EQ(app.PopUpName(), "ErrorUI");
    EXPECT_EQ(app.TextAt("Popups/ErrorUI/Card/Message"), app.Localization().GetLocalizedValue("ERROR_UI.CANNOT_DOWNLOAD_PICTURES"));
    EXPECT_EQ(Text("Stats/AverageLikes/Number"), "40");
    EXPECT_EQ(screen.PostsShown(), 3u);

    app.Canvas().ClosePopUp();
    app.Back();
    app.Settle();
    // The flag is still set, so a screen that opens on an ended download has to report the failure
    // too.
    Open(Profile(2000, 1000), three, MediasState::END);
    EXPECT_EQ(app.PopUpName(), "ErrorUI");

    app.Canvas().ClosePopUp();
    app.Back();
    app.Settle();
    app.Session().mediasFailed = false;
    Open(Profile(2000, 1000), three, MediasState::END);
    EXPECT_EQ(app.PopUpName(), "");
}

TEST_F(UserScreenTest, ARefreshUnderWayWaitsAtTheBottomWithoutFloodingTheLog) {
    UserController& screen = Open(Profile(100, 100), Posts(30), MediasState::RUNNING);
    EXPECT_EQ(Text("Stats/AverageLikes/Number"), "10") << "statistics at once over the old list";
    EXPECT_EQ(screen.PostsShown(), 21u);

    app.ScrollToBottom(*screen.scrollRect);
    // The baseline is taken after the bottom was reached; the 120 frames spent there must add no
    // line to it.
    const size_t positionLines = CountLinesOf("scrollRect.normalizedPosition.y = ");
    app.Frames(120);
    EXPECT_EQ(screen.PostsShown(), 21u) << "9 left and the download not ended: it waits";
    EXPECT_EQ(CountLinesOf("scrollRect.normalizedPosition.y = "), positionLines) << "one line per reach";

    // The new list has a new post first: the grid goes on without showing a post twice.
    std::vector<Media> fresh{Post(100, 5)};
    // The new post moves the old ones down by one, 35 in all. Going on at index 21 leaves 14
    // entries, of which the first is already on the grid: 21 + 13 = 34.
    for (const Media& post : Posts(34)) fresh.push_back(post);
    Publish(fresh);
    app.Frames(3);
    auto ids = ProfileHarness::Ids(screen.Grid().Posts());
    // Sorting puts equal ids side by side, which adjacent_find needs to see a repeat.
    std::sort(ids.begin(), ids.end());
    EXPECT_EQ(std::adjacent_find(ids.begin(), ids.end()), ids.end()) << "a post shown twice";
    EXPECT_EQ(screen.PostsShown(), 34u);
}

TEST_F(UserScreenTest, AShorterListOrNoPostsNeverBreakTheGrid) {
    UserController& screen = Open(Profile(100, 0), Posts(30), MediasState::RUNNING);
    // No followings means a division by zero, so a fixed text takes the number's place.
    EXPECT_EQ(Text("Stats/FollowerRatio/Number"), std::string(UNDEFINED_NUMBER));
    app.ScrollToBottom(*screen.scrollRect);
    // Five posts against 21 shown: a plain subtraction would give a batch of -16, which the log
    // check below would catch.
    Publish(Posts(5));
    app.Frames(10);
    EXPECT_EQ(screen.PostsShown(), 21u);
    EXPECT_FALSE(app.Captured().Contains("count = -"));

    ProfileHarness empty;
    // No followers and no posts: both the engagement rate and the average would divide by zero.
    // The ratio is still defined, 0 / 10.
    empty.Session().myUser = Profile(0, 10);
    empty.Session().mediasState = MediasState::END;
    empty.Canvas().PushNextBodyUI("UserUI");
    empty.Settle();
    auto& none = empty.TopController<UserController>();
    EXPECT_EQ(none.PostsShown(), 0u);
    for (const char* stat : {"EngagementRate", "AverageLikes"}) {
        const std::string text = empty.TextAt(std::string("NextBody/UserUI/Content/Stats/") + stat + "/Number");
        EXPECT_EQ(text.find("NaN"), std::string::npos);
        EXPECT_EQ(text.find("nan"), std::string::npos);
    }
    EXPECT_EQ(empty.TextAt("NextBody/UserUI/Content/Stats/FollowerRatio/Number"), "0.00");
}

TEST_F(UserScreenTest, DecimalCommaInTheLanguagesThatWriteIt) {
    ProfileHarness german;
    // The language is set before the screen is pushed, so its texts are written in German from the
    // start. The values are those of the first test, 2.50 and 7.50%.
    german.Localization().ChangeLanguage("de");
    german.Session().myUser = Profile(400, 160);
    german.Session().medias = Posts(10, 30);
    german.Session().mediasState = MediasState::END;
    german.Canvas().PushNextBodyUI("UserUI");
    german.Settle();
    EXPECT_EQ(german.TextAt("NextBody/UserUI/Content/Stats/FollowerRatio/Number"), "2,50");
    EXPECT_EQ(german.TextAt("NextBody/UserUI/Content/Stats/EngagementRate/Number"), "7,50%");
}

}  // namespace
}  // namespace orbilan::test
