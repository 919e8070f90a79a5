/*
 * Draws the list, rating and story-viewer screens offscreen or measures their texts, to catch text
 * that leaves its element and buttons that overlap. ListsLook saves screenshots, ListsLayout
 * measures without drawing, and StoryScreensLook does both for the screens with an export button.
 * The fixtures fill the session by hand, push a screen, let some frames pass so that the layout
 * settles, and then look at it. In each of them the scene borrows a text measurer, so the
 * destructors detach it before the members go.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "ListsHarness.h"
#include "../currentstories/CurrentStoriesHarness.h"
#include "host/render/FontLibrary.h"
#include "host/render/RenderTarget.h"
#include "host/render/SceneRenderer.h"
#include "host/render/TtfTextMeasurer.h"
#include "ui/localization/LanguageHelper.h"
#include "ui/rate/RateAppController.h"
#include "ui/support/TextChecks.h"

namespace orbilan::test {
namespace {

using namespace std::chrono_literals;

constexpr int WIDTH = 540;
constexpr int HEIGHT = 960;

// The list screens drawn offscreen; shots in the build folder ("screenshots/") for people to look at.
class ListsLook : public ::testing::TestWithParam<std::string> {
protected:
    // Members are built in the order they are declared, not in the order written here, so `target`
    // and `fonts` already exist when `renderer` takes them, and `dir` is set before the body uses
    // it.
    ListsLook() : app({}, WIDTH, HEIGHT), renderer(target, fonts) {
        renderer.Attach(app.GetScene());
        std::filesystem::create_directories(dir);
    }
    // `app` is declared first and so destroyed last. The scene would otherwise keep its measurer
    // after the renderer and the fonts are gone.
    ~ListsLook() override { app.GetScene().SetTextMeasurer(nullptr); }

    // A failed ASSERT leaves this function but not the test that called it, so the later shots are
    // still taken. The frames come first so that changes made just before the call are drawn.
    void Shoot(const std::string& name) {
        app.Frames(3);
        renderer.Render(app.GetScene());
        std::string error;
        ASSERT_TRUE(target.SavePng((dir / (name + ".png")).string(), &error)) << error;
    }

    ListsHarness app;
    host::FontLibrary fonts;
    host::SurfaceTarget target{WIDTH, HEIGHT};
    host::SceneRenderer renderer;
    std::filesystem::path dir = std::filesystem::path(ORBILAN_SCREENSHOT_DIR);
};

TEST_F(ListsLook, NewFollowersWithNewAndStoredRows) {
    app.SignedInWithoutService();
    InstagramController& s = app.Session();
    s.newFollowers = People(100, 3);
    // An account without a full name, to show how its row looks between two complete ones.
    s.newFollowers[1]->FullName = "";
    s.oldNewFollowersDD = StoredPeople(500, 30, std::chrono::system_clock::now() - 48h);
    app.Open("NewFollowersUI");
    app.Frames(10);
    Shoot("NewFollowersUI");
    app.Leave();
    // The stored blocked accounts are cleared so that the next screen opens with its empty notice.
    s.newFollowers.clear();
    s.oldBlockUsersDD.clear();
    app.Open("BlockedYouUI");
    Shoot("BlockedYouUI-empty");
}

TEST_F(ListsLook, RatePromptPanels) {
    app.SignedInWithoutService();
    app.Canvas().OpenPopUp("RatePopUp");
    app.Frame();
    auto* rate = app.Canvas().GetCurrentPopUp()->GetComponent<RateAppAndroidController>();
    rate->ClickStar(3);
    Shoot("RatePopUp");
    rate->ClickRateUs();
    Shoot("RatePopUp-good");
}

// Every text of these screens, in every language, measured with the fonts drawing uses, fits its element.
class ListsLayout : public ::testing::TestWithParam<std::string_view> {
protected:
    static constexpr int W = 1080;
    static constexpr int H = 1920;
    // `app` is declared last here, so it is destroyed before the measurer and the fonts. The
    // measurer is set in the body, when all members exist, and before a test opens a screen.
    ListsLayout() : app({}, W, H, std::string(GetParam())) { app.GetScene().SetTextMeasurer(&measurer); }
    ~ListsLayout() override { app.GetScene().SetTextMeasurer(nullptr); }

    // Walks the whole canvas, so the texts of the dashboard below are measured along with the
    // screen on top. Each misfit is added as a failure of its own without stopping, and one run
    // lists them all; `situation` tells which screen was open.
    void Check(const std::string& situation) {
        app.Frames(3);
        std::vector<host::Text*> texts;
        app.Canvas().GetElement().GetComponentsInChildren(texts, false);
        for (host::Text* t : texts) {
            const std::string fault = t->GetText().empty() ? std::string() : test::TextLayoutFault(*t);
            if (fault.empty()) continue;
            ADD_FAILURE() << GetParam() << ", " << situation << ": "
                          << t->GetElement().PathFrom(&app.Canvas().GetElement()) << ": " << t->GetText() << " (" << fault << ")";
        }
    }

    host::FontLibrary fonts;
    // The scale follows the width, 1080 / 600 = 1.8, so a change to W changes the measuring with
    // it.
    host::TtfTextMeasurer measurer{fonts, static_cast<float>(W) / 600.0f};
    ListsHarness app;
};

TEST_P(ListsLayout, ListsSearchAndRatePromptFit) {
    app.SignedInWithoutService();
    InstagramController& s = app.Session();
    // The seven lists are copies that point to the same two accounts, so the marks set through
    // profileViewers below show in secretAdmirers as well.
    s.newFollowers = s.lostFollowers = s.blockedUsers = s.followersIdontFollow = s.followingsWhoDontFollowMe =
        s.profileViewers = s.secretAdmirers = People(100, 2);
    for (const auto& account : s.profileViewers) account->IsNewProfileViewer = account->IsNewSecretAdmirer = true;
    for (const char* screen : {"NewFollowersUI", "LostFollowersUI", "BlockedYouUI", "NotFollowingBackUI",
                               "NotFollowingYouBackUI", "ProfileViewersUI", "SecretAdmirersUI"}) {
        app.Canvas().PushNextBodyUI(screen);
        app.Settle();
        Check(screen);
        app.Canvas().ClearNextBodiesUI();
        app.Frame();
    }
    // The same screen is opened a second time with its list empty, to measure the notice in place
    // of the rows.
    s.followersIdontFollow.clear();
    app.Canvas().PushNextBodyUI("NotFollowingBackUI");
    Check("the empty-list notice");
    app.Canvas().ClearNextBodiesUI();
    app.Canvas().PushNextBodyUI("SearchUI");
    Check("SearchUI");
    app.Canvas().ClearNextBodiesUI();
    app.Canvas().OpenPopUp("RatePopUp");
    Check("RatePopUp");
    auto* rate = app.Canvas().GetCurrentPopUp()->GetComponent<RateAppAndroidController>();
    rate->ClickStar(4);
    rate->ClickRateUs();
    Check("RatePopUp, good rating");
    app.Canvas().ClosePopUp();
    app.Canvas().OpenPopUp("RatePopUp");
    // Confirmed without choosing a star first, which leads to the panel for a bad rating; the four
    // stars above led to the one for a good rating.
    app.Canvas().GetCurrentPopUp()->GetComponent<RateAppAndroidController>()->ClickRateUs();
    Check("RatePopUp, bad rating");
}

INSTANTIATE_TEST_SUITE_P(EveryLanguage, ListsLayout, ::testing::ValuesIn(LanguageHelper::LANGUAGE_CODES),
                         [](const ::testing::TestParamInfo<std::string_view>& info) { return std::string(info.param); });

// The story-viewer screens with their export button, drawn in a short and in two long languages: the button
// overlaps nothing beside it and every text fits.
class StoryScreensLook : public ::testing::TestWithParam<std::string> {
protected:
    StoryScreensLook() : app({}, WIDTH, HEIGHT, GetParam()), renderer(target, fonts) {
        renderer.Attach(app.GetScene());
        std::filesystem::create_directories(dir);
    }
    ~StoryScreensLook() override { app.GetScene().SetTextMeasurer(nullptr); }

    // Opens one screen, checks its export button and texts, saves a picture and clears the screen
    // again, so the calls can follow one another in a single test. `button` is the path below the
    // screen, because the button does not sit in the same place on all of them.
    void Look(const std::string& screen, const std::string& button) {
        SCOPED_TRACE(screen);
        app.Canvas().PushNextBodyUI(screen);
        app.Settle();
        app.Frames(3);
        host::Element& exportButton = app.Require("NextBody/" + screen + "/" + button);
        EXPECT_TRUE(exportButton.ActiveInHierarchy());
        // Compares the button with the elements under the same parent. It skips itself, as it
        // would overlap its own rectangle, and inactive siblings, which are not shown.
        for (const auto& sibling : exportButton.Parent()->Children()) {
            if (sibling.get() == &exportButton || !sibling->ActiveInHierarchy()) continue;
            EXPECT_FALSE(exportButton.WorldRect().Overlaps(sibling->WorldRect())) << sibling->Name();
        }
        std::vector<host::Text*> texts;
        app.Canvas().GetElement().GetComponentsInChildren(texts, false);
        for (host::Text* t : texts) {
            const std::string fault = t->GetText().empty() ? std::string() : test::TextLayoutFault(*t);
            if (fault.empty()) continue;
            ADD_FAILURE() << t->GetElement().PathFrom(&app.Canvas().GetElement()) << ": " << t->GetText() << " (" << fault << ")";
        }
        renderer.Render(app.GetScene());
        std::string error;
        // The language in the name keeps the three runs from overwriting one another's pictures.
        EXPECT_TRUE(target.SavePng((dir / (screen + "-" + GetParam() + ".png")).string(), &error)) << error;
        app.Canvas().ClearNextBodiesUI();
        app.Frames(2);
    }

    CurrentStoriesHarness app;
    host::FontLibrary fonts;
    host::SurfaceTarget target{WIDTH, HEIGHT};
    host::SceneRenderer renderer;
    std::filesystem::path dir = std::filesystem::path(ORBILAN_SCREENSHOT_DIR);
};

TEST_P(StoryScreensLook, TheExportButtonStandsClear) {
    app.SignedInWithoutService();
    InstagramController& s = app.Session();
    const FollowerList viewers = People(100, 12);
    std::vector<LikesCount> ranking;
    // Gives falling counts from 40 for the first viewer to 40 - 11 = 29 for the last. The
    // subtraction is unsigned, so the list must not grow past 41 viewers.
    for (size_t i = 0; i < viewers.size(); ++i) ranking.emplace_back(viewers[i], static_cast<int32_t>(40 - i));
    s.orderedStoryViewers = ranking;
    s.oldHiddenStoryViewersDD = StoredPeople(300, 12, std::chrono::system_clock::now() - 48h);
    // The two lists hold ids 100 to 105 and 104 to 109. They share 104 and 105, and the viewers
    // 110 and 111 are in neither, so the screens get a mixture of accounts.
    app.PublishRun({CurrentStory("s1", viewers, 1766000000)}, People(100, 6), People(104, 6));

    Look("UsersViewedStoryMostUI", "Content/Body/Export");
    Look("HiddenStoryViewersNotFollowersUI", "Content/Body/Export");
    Look("RecentStoryViewersUI", "Content/Body/Export");
    Look("ActiveStoryUI", "Content/Export");
}

INSTANTIATE_TEST_SUITE_P(ShortAndLongLanguages, StoryScreensLook, ::testing::Values("en", "de", "fr"),
                         [](const ::testing::TestParamInfo<std::string>& info) { return info.param; });

}  // namespace
}  // namespace orbilan::test
