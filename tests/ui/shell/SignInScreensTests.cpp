/*
 * Walks through the sign-in form and the settings screen with taps, typed text and back presses,
 * and checks the fields, pop-ups and stacked screens that result. Requests the screens make are
 * read from the harness's calls record. SignInForm opens the form before each test, while Settings
 * builds its harness inside Open, because the language is given at construction. The trimming
 * function is also tested alone, with a table of inputs.
 */
#include <string>

#include <gtest/gtest.h>

#include "host/scene/Dropdown.h"
#include "host/scene/Image.h"
#include "host/scene/InputField.h"
#include "ui/screens/LoginInstagramController.h"
#include "ShellFixture.h"

namespace orbilan::test {
namespace {

// Ends in a slash so that child paths can be appended directly.
constexpr const char* FORM = "NextBody/LoginInstagramUI/";

class SignInForm : public ::testing::Test {
protected:
    void SetUp() override {
        app.Tap("Main/Body/LoginUI/Actions/LoginButton");
        // Lets the opening animation finish, so that tests start with the form fully open.
        app.Settle();
        ASSERT_EQ(app.TopName(), "LoginInstagramUI");
    }
    host::InputField& Field(const char* name) {
        return *app.Require(std::string(FORM) + "Content/Form/" + name).GetComponent<host::InputField>();
    }
    // Enters text the way a user does: the tap focuses the field, and the queued text event is
    // handled in the next frame.
    void Type(const char* field, const std::string& text) {
        app.Tap(std::string(FORM) + "Content/Form/" + field);
        app.Queue(host::input::TextInput{text});
        app.Frame();
    }
    void ClickSignIn() { app.Tap(std::string(FORM) + "Content/Form/LoginButton"); }

    ShellHarness app;
};

TEST_F(SignInForm, TrimsBothFieldsShowsTheLoadingPopUpAndSignsInAfterTheDelay) {
    // The name ends in a no-break space (U+00A0) after a normal one, so both kinds must go. The
    // password below has an inner space that must stay.
    Type("Username", "  \t alice.b \u00A0");
    Type("Password", " pa ss  ");
    ClickSignIn();
    EXPECT_EQ(Field("Username").GetText(), "alice.b");
    EXPECT_EQ(Field("Password").GetText(), "pa ss");
    EXPECT_EQ(app.PopUpName(), "LoadingScreenUI");
    EXPECT_TRUE(app.calls.logIns.empty());  // not before 0.1 s
    app.Run(0.15);
    ASSERT_EQ(app.calls.logIns.size(), 1u);
    EXPECT_EQ(app.calls.logIns[0], std::make_pair(std::string("alice.b"), std::string("pa ss")));
    // The password never reaches the log.
    EXPECT_EQ(app.Captured().AllText().find("pa ss"), std::string::npos);
}

TEST_F(SignInForm, AnEmptyFieldAfterTrimmingDoesNothing) {
    struct Case {
        const char* user;
        const char* password;
    };
    // Each case leaves a field empty after trimming: the user, then the password (an ideographic
    // space and a blank), then both.
    for (const Case c : {Case{"   ", "secret"}, Case{"alice", "\u3000 "}, Case{"", ""}}) {
        Field("Username").SetText(c.user);
        Field("Password").SetText(c.password);
        ClickSignIn();
        // Runs past the 0.1 s delay, so a sign-in that was only scheduled would show up as well.
        app.Run(0.2);
        EXPECT_EQ(app.PopUpName(), "") << "user \"" << c.user << "\"";
        EXPECT_TRUE(app.calls.logIns.empty());
    }
    EXPECT_EQ(Field("Username").GetText(), "");  // the field shows the trimmed text
}

TEST_F(SignInForm, BackDuringTheDelayCancelsTheSignIn) {
    Type("Username", "alice");
    Type("Password", "secret");
    ClickSignIn();
    // Pressed while the sign-in is still waiting. The run after it lasts five times the delay, so
    // a request that outlived the form would be recorded.
    app.Back();
    app.Run(0.5);
    EXPECT_EQ(app.PopUpName(), "");
    EXPECT_EQ(app.Canvas().NextBodiesCount(), 0);
    EXPECT_TRUE(app.calls.logIns.empty());
}

TEST_F(SignInForm, EyeButtonTogglesMaskingAndItsColour) {
    Type("Password", "secret");
    host::Image& eye = *app.Require(std::string(FORM) + "Content/Form/Password/Eye").GetComponent<host::Image>();
    host::InputField& password = Field("Password");
    EXPECT_EQ(password.DisplayText(), "******");
    // The form starts masked and each tap flips it, so the rounds expect shown, masked, shown; the
    // third proves that unmasking works again after masking.
    for (const bool shown : {true, false, true}) {
        app.Tap(eye.GetElement());
        EXPECT_EQ(password.contentType, shown ? host::ContentType::Standard : host::ContentType::Password);
        EXPECT_EQ(password.textComponent->GetText(), shown ? "secret" : "******");
        EXPECT_EQ(eye.color, shown ? LoginInstagramController::EYE_SHOWN : LoginInstagramController::EYE_MASKED);
    }
}

TEST_F(SignInForm, ErrorsReplaceTheExplanationAndOnlyReachTheTopForm) {
    host::Element& info = app.Require(std::string(FORM) + "Content/Info");
    EXPECT_TRUE(info.ActiveSelf());
    EXPECT_EQ(app.TextAt(std::string(FORM) + "Content/Form/Error"), "");

    const std::string message = app.Localization().GetLocalizedValue("LOGININSTAGRAM_UI.USER_BLOCKED");
    app.Canvas().ShowLogError(message);
    EXPECT_FALSE(info.ActiveSelf());
    EXPECT_EQ(app.TextAt(std::string(FORM) + "Content/Form/Error"), message);

    // Covers the form without closing it, so info can still be read below.
    app.Canvas().PushNextBodyUI("TermsConditionsUI");
    app.Canvas().ShowLogError("");  // the form is not on top: ignored
    EXPECT_FALSE(info.ActiveSelf());
}

TEST(LoginTrim, RemovesAsciiAndUnicodeSpacesAtBothEndsOnly) {
    struct Case {
        const char* in;
        const char* out;
    };
    // The escapes are Unicode spaces and the byte order mark U+FEFF. The cases with U+00F6 and
    // U+00E9 make sure that letters of several UTF-8 bytes stay whole: U+00E9 is C3 A9, and a
    // trimmer that judged single bytes could cut such a letter in half.
    for (const Case c : {Case{"", ""}, Case{"   ", ""}, Case{"a", "a"}, Case{" a b ", "a b"}, Case{"\t\r\n x \v\f", "x"},
                         Case{"\u00A0\u2009j\u00F6rg\u202F", "j\u00F6rg"}, Case{"\u3000\uFEFF", ""},
                         Case{"\u00E9 ", "\u00E9"}})
        EXPECT_EQ(LoginInstagramController::TrimWhitespace(c.in), c.out) << "\"" << c.in << "\"";
}

// ---- Settings ----

class Settings : public ::testing::Test {
protected:
    // Starts the app in the given language and opens settings from the dashboard. A second call
    // replaces the harness, and the new one is built before the old one is destroyed.
    void Open(const std::string& language) {
        app = std::make_unique<ShellHarness>(600, 1200, language);
        app->Canvas().LoadBodyUI("AnalysisUI");
        app->Canvas().ShowFooter(true);
        app->Tap("Main/Body/AnalysisUI/TitleBar/Settings");
        app->Settle();
        ASSERT_EQ(app->TopName(), "SettingsUI");
    }
    // Looked up at each call and not kept, because Open and a change of language both destroy the
    // screen that holds the drop-down.
    host::Dropdown& Languages() {
        return *app->Require("NextBody/SettingsUI/Content/Language").GetComponent<host::Dropdown>();
    }
    // Opens the drop-down and taps an entry, as the user does.
    void Choose(int id) {
        app->Tap(Languages().GetElement());
        ASSERT_TRUE(Languages().IsExpanded());
        // The number in an entry's name is its option index, so Choose(3) taps "Item 3". The list
        // is read only after the check that it is expanded.
        app->Tap(*Languages().List()->FindChild("Item " + std::to_string(id)));
    }
    // Null until Open runs, so a test must call Open before any other helper.
    std::unique_ptr<ShellHarness> app;
};

TEST_F(Settings, TheDropDownShowsTheCurrentLanguage) {
    // Ids count from 0, so "tr" at 7 is the last of the eight options.
    for (const auto& [code, id] : {std::pair{"en", 0}, std::pair{"de", 2}, std::pair{"tr", 7}}) {
        Open(code);
        EXPECT_EQ(Languages().Value(), id) << code;
        EXPECT_EQ(Languages().options.size(), 8u);
    }
}

TEST_F(Settings, ChoosingAnotherLanguageRebuildsTheScreensInIt) {
    Open("en");
    // The dashboard has the same name before and after the change, so only the pointer can show
    // that it was rebuilt.
    host::Element* oldDashboard = app->Canvas().GetCurrentBodyUI();
    Choose(3);
    EXPECT_EQ(app->Localization().GetCurrentLanguageLocalizationSufix(), "es");
    // The choice has to be stored as well as applied.
    EXPECT_EQ(app->Preferences().GetString(LocalizationManager::PREF_LANGUAGE), "es");
    EXPECT_EQ(app->Canvas().NextBodiesCount(), 0);
    EXPECT_EQ(app->BodyName(), "AnalysisUI");
    EXPECT_NE(app->Canvas().GetCurrentBodyUI(), oldDashboard);
    app->Frame();
    EXPECT_EQ(app->TextAt("Main/Body/AnalysisUI/TitleBar/Title"),
              app->Localization().GetLocalizedValue("ANALYSIS_UI.TAB_ANALYSIS"));
    // A literal beside the looked-up value: if the language had not changed, both sides of the
    // check above would still agree.
    EXPECT_EQ(app->TextAt("Main/Body/AnalysisUI/TitleBar/Title"), "An\u00E1lisis");
    // The footer stays, but speaks the new language too.
    EXPECT_EQ(app->TextAt("Main/Footer/Tab1/Label"), app->Localization().GetLocalizedValue("FOOTER_UI.MY_STORIES"));
    EXPECT_NE(app->TextAt("Main/Footer/Tab1/Label"), "My stories");

    // The rebuilt dashboard answers the pull.
    app->Pull(150);
    EXPECT_EQ(app->calls.analyses, 1);
}

TEST_F(Settings, ChoosingTheCurrentLanguageKeepsTheScreen) {
    Open("fr");
    host::Element* settings = app->Canvas().GetCurrentNextBodyUI();
    // Entry 4 is "fr", the language the app was opened in.
    Choose(4);
    EXPECT_EQ(app->Canvas().GetCurrentNextBodyUI(), settings);
    EXPECT_FALSE(settings->IsDestroyed());
}

TEST_F(Settings, SignOutShowsTheSignInBodyWithoutFooter) {
    Open("en");
    app->Tap("NextBody/SettingsUI/Content/Logout");
    EXPECT_EQ(app->calls.logouts, 1);
    app->Frame();
    EXPECT_EQ(app->BodyName(), "LoginUI");
    EXPECT_EQ(app->Canvas().NextBodiesCount(), 0);
    EXPECT_FALSE(app->Require("Main/Footer").ActiveSelf());
    EXPECT_FALSE(app->Canvas().LoadingFixed().IsShown());
}

TEST_F(Settings, TermsAndPrivacyStackOverSettingsAndCloseBackToIt) {
    Open("en");
    // The second round also proves that settings still takes taps after a screen above it has
    // closed.
    for (const char* row : {"Terms", "Privacy"}) {
        app->Tap(std::string("NextBody/SettingsUI/Content/") + row);
        app->Settle();
        EXPECT_EQ(app->Canvas().NextBodiesCount(), 2);
        app->Back();
        // Lets the closing clip end before the top screen is read.
        app->Settle();
        EXPECT_EQ(app->TopName(), "SettingsUI");
    }
}

}  // namespace
}  // namespace orbilan::test
