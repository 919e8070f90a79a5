/*
 * Puts the profile screens and their pop-ups into the states with the longest texts, once for each
 * language, and reports texts that do not fit. The texts are measured with real fonts on a scene
 * without a service, so the session's fields are set by hand and states that need a fetched
 * profile are switched on directly. Each state is set up first and then passed to Check(), which
 * lays it out and names it in the failure message.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <ctime>
#include <memory>
#include <string>
#include <vector>

#include "ProfileHarness.h"
#include "host/render/FontLibrary.h"
#include "host/render/TtfTextMeasurer.h"
#include "host/scene/Text.h"
#include "session/InstagramController.h"
#include "ui/localization/DateText.h"
#include "ui/localization/LanguageHelper.h"
#include "ui/profile/HistorySection.h"
#include "ui/profile/OtherUserController.h"
#include "ui/profile/PostController.h"
#include "ui/support/TextChecks.h"

namespace orbilan::test {
namespace {

// Every text of the profile screens, in every language, measured with the fonts drawing uses, fits its element.
class ProfileLayout : public ::testing::TestWithParam<std::string_view> {
protected:
    static constexpr int WIDTH = 1080;
    static constexpr int HEIGHT = 1920;

    void SetUp() override {
        app = std::make_unique<ProfileHarness>(WIDTH, HEIGHT, std::string(GetParam()));
        app->GetScene().SetTextMeasurer(&measurer);
    }
    void TearDown() override {
        // The scene was given only the address of the fixture's measurer, so it is taken away
        // before the app is torn down.
        app->GetScene().SetTextMeasurer(nullptr);
        app.reset();
    }
    void Check(const std::string& situation) {
        // Changed texts and newly shown elements need these frames to be laid out before they are
        // measured. Faults are added as non-fatal failures, so one run lists every text that does
        // not fit.
        app->Frames(2);
        std::vector<host::Text*> texts;
        app->Canvas().GetElement().GetComponentsInChildren(texts, false);
        for (host::Text* t : texts) {
            const std::string fault = t->GetText().empty() ? std::string() : test::TextLayoutFault(*t);
            if (fault.empty()) continue;
            ADD_FAILURE() << GetParam() << ", " << situation << ": "
                          << t->GetElement().PathFrom(&app->Canvas().GetElement()) << ": " << t->GetText() << " (" << fault << ")";
        }
    }
    std::string Text(const char* key) { return app->Localization().GetLocalizedValue(key); }
    // The path must exist on the top screen, as the result of Find() is used unchecked. The same
    // holds for SetText().
    void Show(const std::string& path, bool shown) { app->Top().Find(path)->SetActive(shown); }
    void SetText(const std::string& path, const std::string& text) {
        app->Top().Find(path)->GetComponent<host::Text>()->SetText(text);
    }

    // The order of these members matters: the measurer is built from the fonts, so they have to be
    // declared before it. Its scale is 1080 / 600 = 1.8.
    host::FontLibrary fonts;
    host::TtfTextMeasurer measurer{fonts, static_cast<float>(WIDTH) / 600.0f};
    std::unique_ptr<ProfileHarness> app;
};

TEST_P(ProfileLayout, EveryProfileScreenFits) {
    CanvasController& canvas = app->Canvas();
    // The translations are what is checked; the account's own texts are of a usual length.
    User me = Profile(999'999, 9'999'999, "lena.hoffmann");
    me.FullName = "Lena Hoffmann";
    app->Session().myUser = me;
    std::vector<Media> posts = Posts(30, 123'456);
    app->Session().medias = posts;
    app->Session().mediasState = MediasState::END;

    canvas.PushNextBodyUI("UserUI");
    app->Settle();
    Check("UserUI");
    for (const char* info : {"EngagementRateInfoUI", "AverageLikesInfoUI", "FollowerRatioInfoUI"}) {
        canvas.OpenPopUp(info);
        Check(info);
    }
    Media post = Post(1, 2'500'000, 12'345);
    post.Caption = EdgeMediaToCaption{std::vector<EdgeMediaToCaptionEdge>{
        EdgeMediaToCaptionEdge{FluffyNode{std::string("Sunset over the harbour, the last ferry leaving.")}}}};
    canvas.OpenPopUp("PostUI");
    canvas.GetCurrentPopUp()->GetComponent<PostController>()->SetData(post);
    Check("PostUI");
    canvas.ClosePopUp();
    canvas.ClearNextBodiesUI();

    // No service here: the profile cannot be fetched, which shows the unavailable notice; the other states are
    // switched on by hand with their longest texts.
    canvas.PushNextBodyUI("OtherUserUI");
    app->Settle();
    Check("OtherUserUI without profile");
    // The notice belongs to a missing profile, so it is hidden before the states of a loaded one
    // are shown.
    Show("Content/Unavailable", false);
    for (const char* relation : {"OTHERUSER_UI.FOLLOWING_EACH_OTHER", "OTHERUSER_UI.FOLLOWER", "OTHERUSER_UI.FOLLOWING"}) {
        Show("Content/Relation", true);
        SetText("Content/Relation/Text", Text(relation));
        Show("Content/Private", true);
        Check(std::string("OtherUserUI, private, ") + relation);
    }
    // The history section with every row and the widest dates of the language: two-digit days in its longest
    // month names, and a long list.
    std::vector<AccountHistory::Moment> widest;
    for (int month = 0; month < 12; ++month) {
        std::tm day{};
        day.tm_year = 2026 - 1900;
        day.tm_mon = month;
        // Day 28 has two digits and exists in every month, February included. Noon and tm_isdst =
        // -1, which lets mktime work out daylight saving, keep the local date from slipping to a
        // neighbouring day.
        day.tm_mday = 28;
        day.tm_hour = 12;
        day.tm_isdst = -1;
        widest.push_back(std::chrono::system_clock::from_time_t(std::mktime(&day)));
    }
    // Widths are measured in the size and style of the text that will show the dates. Sorting them
    // in ascending order leaves the widest date at widest.back().
    const host::Text& value = *app->Top().Find("Content/History/Events/Value")->GetComponent<host::Text>();
    const auto width = [&](AccountHistory::Moment m) {
        return measurer.Measure(LocalDateText(m, GetParam()), value.fontSize, value.fontStyle, 0).width;
    };
    std::sort(widest.begin(), widest.end(), [&](auto a, auto b) { return width(a) < width(b); });
    // Every kind of event once, at the widest date.
    std::vector<TimelineEventDD> events;
    // The numbers 1 to 9 must each name an event kind, because the result of the conversion is
    // dereferenced unchecked. A kind with a higher number is covered only once this bound is
    // raised.
    for (uint8_t kind = 1; kind <= 9; ++kind) {
        events.push_back({7, "lena.hoffmann", *TimelineEventKindFromNumber(kind), widest.back()});
    }
    AccountHistory history;
    history.storiesViewed = 99'999;
    history.lastStoryViewed = widest.back();
    Show("Content/Private", true);
    // Without a profile the screen has no account to read a history for, so the finished texts are
    // handed to it directly.
    app->TopController<OtherUserController>().ShowHistoryTexts(
        "lena.hoffmann", HistoryTexts(events, history, GetParam(), [&](const std::string& key) { return Text(key.c_str()); },
                                      Text("OTHERUSER_UI.HISTORY_LAST_STORY")));
    Check("OtherUserUI, history");
    canvas.ClearNextBodiesUI();

    canvas.PushNextBodyUI("PostsLikedMostLeastUI");
    app->Settle();
    Check("PostsLikedMostLeastUI");
}

// The language code becomes part of the test name, and gtest accepts only letters, digits and
// underscores there. A code with a hyphen would need converting first.
INSTANTIATE_TEST_SUITE_P(EveryLanguage, ProfileLayout, ::testing::ValuesIn(LanguageHelper::LANGUAGE_CODES),
                         [](const ::testing::TestParamInfo<std::string_view>& info) { return std::string(info.param); });

}  // namespace
}  // namespace orbilan::test
