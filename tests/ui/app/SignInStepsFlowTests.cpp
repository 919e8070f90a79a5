// Sign-ins that need more than a password, and a session kept between starts: the whole app, headless, against
// the simulator's sign-in scenarios.
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>

#include "host/scene/Element.h"
#include "host/scene/InputField.h"
#include "host/scene/Text.h"
#include "main/OrbilanApp.h"
#include "session/InstagramController.h"
#include "sim/Simulator.h"
#include "support/TempFolder.h"
#include "ui/screens/LoginInstagramController.h"
#include "ui/shell/CanvasController.h"

namespace orbilan {
namespace {

constexpr const char* PASSWORD = "orbilan-demo";

class SignInStepsFlow : public ::testing::Test {
protected:
    void Boot(const std::string& scenarioFile) {
        scenario = sim::Scenario::FromFile(std::string(ORBILAN_RESOURCE_DIR) + "/scenarios/" + scenarioFile);
        simulator = std::make_unique<sim::Simulator>(scenario);
        simulator->Start();
        StartApp();
    }
    // A start of the app over the same data folder.
    void StartApp() {
        app.reset();
        AppOptions options;
        options.headless = true;
        options.quiet = true;
        options.dataDir = folder.Path().string();
        options.picturesDir = (folder.Path() / "Pictures").string();
        options.serviceOrigin = simulator->Origin();
        options.systemLanguage = "en";
        options.clock = std::make_shared<host::VirtualClock>();
        app = std::make_unique<OrbilanApp>(options);
        ASSERT_TRUE(app->StepUntil([&] { return BodyName() == "LoginUI"; }));
        Settle();
    }
    void TearDown() override {
        app.reset();
        simulator.reset();
    }

    std::string BodyName() {
        host::Element* body = app->Canvas().GetCurrentBodyUI();
        return body ? body->Name() : "";
    }
    std::string TopName() {
        host::Element* top = app->Canvas().GetCurrentNextBodyUI();
        return top ? top->Name() : "";
    }
    std::string PopUpName() {
        host::Element* popUp = app->Canvas().GetCurrentPopUp();
        return popUp ? popUp->Name() : "";
    }
    void Settle(int frames = 60) {
        for (int i = 0; i < frames; ++i) app->Step();
    }
    host::Element& Require(host::Element* root, const std::string& path) {
        host::Element* e = root ? root->Find(path) : nullptr;
        if (!e) throw std::runtime_error("no element " + path);
        return *e;
    }
    std::string TextOf(host::Element* root, const std::string& path) {
        auto* text = Require(root, path).GetComponent<host::Text>();
        return text ? text->GetText() : "";
    }
    std::string Localized(const std::string& key) { return app->Canvas().Localize(key); }
    LoginInstagramController& Form() { return *app->Canvas().GetCurrentNextBodyUI()->GetComponent<LoginInstagramController>(); }
    host::Element* FormRoot() { return app->Canvas().GetCurrentNextBodyUI(); }
    host::Element* LoginRoot() { return app->Canvas().GetCurrentBodyUI(); }

    // Waits until the sign-in's loading pop-up is gone: the flow ended on a screen.
    void AwaitOutcome() {
        ASSERT_TRUE(app->StepUntil([&] { return PopUpName() != "LoadingScreenUI"; }, 1.0 / 60.0, 20000));
        Settle(30);
    }

    void SignInWithPassword(const std::string& user) {
        app->Tap(Require(LoginRoot(), "Actions/LoginButton"));
        ASSERT_TRUE(app->StepUntil([&] { return TopName() == "LoginInstagramUI"; }));
        Settle();
        ASSERT_TRUE(app->Tap(Form().usernameInput->GetElement()));
        app->Type(user);
        ASSERT_TRUE(app->Tap(Form().passwordInput->GetElement()));
        app->Type(PASSWORD);
        ASSERT_TRUE(app->Tap(Require(FormRoot(), "Content/Form/LoginButton")));
        AwaitOutcome();
    }

    void EnterCode(const std::string& code) {
        ASSERT_TRUE(app->Tap(Form().codeInput->GetElement()));
        app->Type(code);
        ASSERT_TRUE(app->Tap(Require(FormRoot(), "Content/Form/LoginButton")));
        AwaitOutcome();
    }

    bool OnDashboardAfterItsRun() {
        return app->StepUntil([&] { return BodyName() == "AnalysisUI" && app->Canvas().LoadingFixed().GetStep() >= 6; },
                              1.0 / 60.0, 40000);
    }

    void Screenshot(const std::string& name) {
        std::filesystem::create_directories(ORBILAN_SCREENSHOT_DIR);
        std::string error;
        EXPECT_TRUE(app->SaveScreenshot(std::filesystem::path(ORBILAN_SCREENSHOT_DIR) / (name + ".png"), &error)) << error;
    }

    sim::Scenario scenario;
    std::unique_ptr<sim::Simulator> simulator;
    test::TempFolder folder{"orbilan-signin-steps"};
    std::unique_ptr<OrbilanApp> app;
};

struct TwoFactorCase {
    const char* name;
    const char* scenarioFile;
    const char* prompt;  // the English prompt over the code field
    bool resend;
    const char* code;
};
void PrintTo(const TwoFactorCase& c, std::ostream* os) { *os << c.name; }

class TwoFactorFlow : public SignInStepsFlow, public ::testing::WithParamInterface<TwoFactorCase> {};

TEST_P(TwoFactorFlow, TheFormAsksForTheCodeTakesAWrongOneAndThenSignsIn) {
    const TwoFactorCase& c = GetParam();
    Boot(c.scenarioFile);
    SignInWithPassword(scenario.me.username);

    ASSERT_EQ(TopName(), "LoginInstagramUI");
    EXPECT_EQ(Form().CurrentMode(), LoginInstagramController::Mode::Code);
    EXPECT_TRUE(Form().codeInput->GetElement().ActiveInHierarchy());
    EXPECT_FALSE(Form().passwordInput->GetElement().ActiveInHierarchy());
    EXPECT_EQ(TextOf(FormRoot(), "Content/Form/Prompt"), c.prompt);
    EXPECT_EQ(Require(FormRoot(), "Content/Steps/Resend").ActiveInHierarchy(), c.resend);
    EXPECT_EQ(TextOf(FormRoot(), "Content/Form/LoginButton/Label"), "Confirm");
    EXPECT_EQ(TextOf(FormRoot(), "Content/Form/Error"), "");
    Screenshot(std::string("signin-code-") + c.name);

    EnterCode("000000");
    ASSERT_EQ(TopName(), "LoginInstagramUI");
    EXPECT_EQ(TextOf(FormRoot(), "Content/Form/Error"), Localized("FAILURE_UI.TWO_FACTOR_CODE_WRONG"));
    EXPECT_EQ(Form().CurrentMode(), LoginInstagramController::Mode::Code);
    Screenshot(std::string("signin-code-wrong-") + c.name);

    Form().codeInput->SetText("");
    EnterCode(c.code);
    EXPECT_TRUE(OnDashboardAfterItsRun());
    EXPECT_EQ(TopName(), "");
}

const TwoFactorCase TWO_FACTOR_CASES[] = {
    {"Sms", "two-factor-sms.json", "Enter the 6-digit code we sent to the number ending in 12", true, "123456"},
    {"App", "two-factor-app.json", "Enter the 6-digit code from your authentication app", false, "246810"},
};
INSTANTIATE_TEST_SUITE_P(Methods, TwoFactorFlow, ::testing::ValuesIn(TWO_FACTOR_CASES),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(SignInStepsFlow, AnExpiredCodeStartsTheSignInAgainWithANewCode) {
    Boot("two-factor-sms.json");
    SignInWithPassword(scenario.me.username);
    simulator->ExpireTwoFactorAttempts();
    EnterCode("123456");
    // The form signed in again by itself: a new attempt waits for its code.
    ASSERT_TRUE(app->StepUntil([&] { return simulator->Requests(sim::Endpoint::Login).size() == 2; }));
    AwaitOutcome();
    EXPECT_EQ(Form().CurrentMode(), LoginInstagramController::Mode::Code);
    EXPECT_EQ(TextOf(FormRoot(), "Content/Form/Error"), Localized("LOGININSTAGRAM_UI.ATTEMPT_EXPIRED"));
    EnterCode("123456");
    EXPECT_TRUE(OnDashboardAfterItsRun());
}

TEST_F(SignInStepsFlow, AConfirmationOffersACodeBySmsAndTakesIt) {
    Boot("confirmation-code.json");
    SignInWithPassword(scenario.me.username);
    ASSERT_EQ(TopName(), "LoginInstagramUI");
    EXPECT_EQ(Form().CurrentMode(), LoginInstagramController::Mode::ConfirmationOffer);
    EXPECT_EQ(TextOf(FormRoot(), "Content/Form/Prompt"),
              "Instagram wants to confirm it's you. Open Instagram, confirm the sign-in, then try again here.");
    EXPECT_EQ(TextOf(FormRoot(), "Content/Steps/SendSms/Label"), "Text a code to +34 *** *** *12");
    EXPECT_EQ(TextOf(FormRoot(), "Content/Steps/SendEmail/Label"), "E-mail a code to c*****e@example.com");
    EXPECT_FALSE(Require(FormRoot(), "Content/Steps/Resend").ActiveInHierarchy());
    EXPECT_NE(TextOf(FormRoot(), "Content/Form/Error"), Localized("LOGININSTAGRAM_UI.USER_BLOCKED"));
    Screenshot("signin-confirmation-offer");

    ASSERT_TRUE(app->Tap(Require(FormRoot(), "Content/Steps/SendSms")));
    AwaitOutcome();
    EXPECT_EQ(Form().CurrentMode(), LoginInstagramController::Mode::Code);
    EXPECT_EQ(TextOf(FormRoot(), "Content/Form/Prompt"), "Enter the code we sent to +34 *** *** *12");
    Screenshot("signin-confirmation-code");
    EnterCode("654321");
    EXPECT_TRUE(OnDashboardAfterItsRun());
}

TEST_F(SignInStepsFlow, AConfirmationWithoutACodeSaysWhatToDoAndTheSameFormSignsInOnceConfirmed) {
    Boot("confirmation-app.json");
    SignInWithPassword(scenario.me.username);
    ASSERT_EQ(TopName(), "LoginInstagramUI");
    EXPECT_EQ(TextOf(FormRoot(), "Content/Form/Error"),
              "Instagram wants to confirm it's you. Open Instagram, confirm the sign-in, then try again here.");
    EXPECT_EQ(Form().CurrentMode(), LoginInstagramController::Mode::Password);
    Screenshot("signin-confirmation-in-app");

    simulator->ConfirmSignIn();
    ASSERT_TRUE(app->Tap(Require(FormRoot(), "Content/Form/LoginButton")));
    AwaitOutcome();
    EXPECT_TRUE(OnDashboardAfterItsRun());
}

TEST_F(SignInStepsFlow, AKeptSessionSignsTheNextStartInWithOneTapUntilItEnds) {
    Boot("session-expiry.json");
    EXPECT_EQ(TextOf(LoginRoot(), "Actions/LoginButton/Label"), "Sign in with Instagram");
    EXPECT_FALSE(Require(LoginRoot(), "Actions/OtherAccount").ActiveInHierarchy());
    SignInWithPassword(scenario.me.username);
    ASSERT_TRUE(OnDashboardAfterItsRun());

    // The next start: still "LoginUI", now offering the kept account.
    StartApp();
    EXPECT_EQ(TextOf(LoginRoot(), "Actions/LoginButton/Label"), "Sign in as " + scenario.me.username);
    EXPECT_TRUE(Require(LoginRoot(), "Actions/OtherAccount").ActiveInHierarchy());
    Screenshot("signin-kept-session");
    simulator->ClearRequests();
    ASSERT_TRUE(app->Tap(Require(LoginRoot(), "Actions/LoginButton")));
    EXPECT_EQ(PopUpName(), "LoadingScreenUI");
    ASSERT_TRUE(OnDashboardAfterItsRun());
    EXPECT_TRUE(simulator->Requests(sim::Endpoint::Login).empty()) << "the password was sent again";
    EXPECT_EQ(TopName(), "");

    // Signed out everywhere else: the tap opens the form with the name filled in.
    simulator->ExpireSessions();
    StartApp();
    ASSERT_TRUE(app->Tap(Require(LoginRoot(), "Actions/LoginButton")));
    AwaitOutcome();
    ASSERT_EQ(TopName(), "LoginInstagramUI");
    Settle();
    EXPECT_EQ(Form().usernameInput->GetText(), scenario.me.username);
    EXPECT_EQ(Form().passwordInput->GetText(), "");
    EXPECT_EQ(TextOf(FormRoot(), "Content/Form/Error"), Localized("LOGININSTAGRAM_UI.SESSION_ENDED"));
    Screenshot("signin-session-ended");
}

TEST_F(SignInStepsFlow, AnotherAccountOpensTheEmptyFormAndSignOutForgetsTheSession) {
    Boot("session-expiry.json");
    SignInWithPassword(scenario.me.username);
    ASSERT_TRUE(OnDashboardAfterItsRun());
    StartApp();
    ASSERT_TRUE(app->Tap(Require(LoginRoot(), "Actions/OtherAccount")));
    ASSERT_TRUE(app->StepUntil([&] { return TopName() == "LoginInstagramUI"; }));
    EXPECT_EQ(Form().usernameInput->GetText(), "");

    app->Canvas().PopNextBodyUI();
    ASSERT_TRUE(app->Tap(Require(LoginRoot(), "Actions/LoginButton")));
    ASSERT_TRUE(OnDashboardAfterItsRun());
    app->Session().Logout();
    Settle();
    EXPECT_EQ(BodyName(), "LoginUI");
    EXPECT_EQ(TextOf(LoginRoot(), "Actions/LoginButton/Label"), "Sign in with Instagram");
}

}  // namespace
}  // namespace orbilan
