/*
 * Checks the sign-ins that take more than a password: a two-factor code, a confirmation of the
 * account, and a session kept on disk from an earlier start. Each test starts its own scenario,
 * signs in, and then answers the form through Step, which runs one controller flow and leaves just
 * that flow's screen calls to check. The form's state is read from the last recorded step, success
 * from the dashboard being loaded. The kept session is followed through its file, from sign-in
 * over a restart to its end by the service or by signing out.
 */
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <filesystem>

#include "SessionFlowFixture.h"
#include "host/platform/Files.h"

namespace orbilan::sessiontest {
namespace {

// What the last step shown on the form was.
const SignInStep& LastStep(const FakeShell& shell) {
    // Static because the function returns a reference. The reference into steps may dangle once
    // another step is recorded, so tests ask again after each flow.
    static const SignInStep none{};
    return shell.steps.empty() ? none : shell.steps.back();
}

// Looks at the calls since the last SignIn or Step, so an earlier visit to the dashboard does not
// count.
bool OnDashboard(const FakeShell& shell) { return shell.Saw("LoadBodyUI AnalysisUI"); }

class SignInStepsTest : public SessionFlowTest {
protected:
    // Starts nothing, because each test needs its own scenario; until StartWith is called,
    // controller and simulator are null.
    void SetUp() override {}

    // True means that the flow ended, whether or not the service took the code.
    bool Step(host::Task<void> step) {
        shell.calls.clear();
        shell.step = -1;
        return Complete(std::move(step));
    }

    // Needs a live controller, so it cannot be called between destroying one and making the next.
    std::string KeptFile() const { return controller->Kept().PathOf(ME); }
};

struct TwoFactorCase {
    const char* name;
    bool sms;
    bool app;
    // The expected last two digits of the scenario's phone number, or empty when the code comes
    // from an app.
    const char* phoneEnding;
};
// GoogleTest finds this by name and uses it to print the case in a failure message.
void PrintTo(const TwoFactorCase& c, std::ostream* os) { *os << c.name; }

class TwoFactorSignIn : public SignInStepsTest, public ::testing::WithParamInterface<TwoFactorCase> {};

TEST_P(TwoFactorSignIn, AsksForTheCodeSaysAWrongOneIsWrongAndSignsInWithTheRightOne) {
    const TwoFactorCase& c = GetParam();
    sim::Scenario scenario = SmallScenario();
    scenario.twoFactor = sim::TwoFactor{.sms = c.sms, .app = c.app, .phone = "+45 20 30 40 12", .code = "424242"};
    StartWith(std::move(scenario));

    ASSERT_TRUE(SignIn());
    // The match is exact: kind 0 with an empty message. After a wrong code the same kind comes
    // back with a text.
    ASSERT_TRUE(shell.Saw("ShowSignInStep 0 ")) << "the form asks for the code";
    // An assertion rather than an expectation, since the next lines dereference the optional.
    ASSERT_TRUE(LastStep(shell).twoFactor);
    EXPECT_EQ(LastStep(shell).twoFactor->sms, c.sms);
    EXPECT_EQ(LastStep(shell).twoFactor->phoneEnding, c.phoneEnding);
    EXPECT_TRUE(shell.Saw("ClosePopUp"));
    EXPECT_FALSE(OnDashboard(shell));
    EXPECT_FALSE(shell.Saw("ShowLogError text:LOGININSTAGRAM_UI.USER_BLOCKED"));

    ASSERT_TRUE(Step(controller->SubmitSignInCode("111111")));
    EXPECT_TRUE(shell.Saw("ShowSignInStep 0 text:FAILURE_UI.TWO_FACTOR_CODE_WRONG"));
    EXPECT_FALSE(OnDashboard(shell));

    // The right code is accepted without a new SignIn, so a wrong one must leave the attempt open.
    ASSERT_TRUE(Step(controller->SubmitSignInCode("424242")));
    EXPECT_TRUE(OnDashboard(shell));
    ASSERT_TRUE(controller->myUser);
    EXPECT_EQ(controller->myUser->Id, ME);
    ASSERT_TRUE(FinishStartedRun());
    EXPECT_FALSE(shell.Saw("OpenPopUp ErrorUI"));
    EXPECT_TRUE(std::filesystem::exists(KeptFile())) << "the signed-in session is kept";
}

const TwoFactorCase TWO_FACTOR_CASES[] = {
    {"BySms", true, false, "12"},
    {"ByApp", false, true, ""},
};
INSTANTIATE_TEST_SUITE_P(Methods, TwoFactorSignIn, ::testing::ValuesIn(TWO_FACTOR_CASES),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(SignInStepsTest, AnExpiredTwoFactorAttemptAsksTheFormToSignInAgain) {
    sim::Scenario scenario = SmallScenario();
    scenario.twoFactor = sim::TwoFactor{.sms = true, .code = "424242"};
    StartWith(std::move(scenario));
    ASSERT_TRUE(SignIn());
    // The code sent next is the right one, so the refusal can come only from the expired attempt.
    simulator->ExpireTwoFactorAttempts();
    ASSERT_TRUE(Step(controller->SubmitSignInCode("424242")));
    EXPECT_EQ(LastStep(shell).kind, SignInStep::Kind::StartAgain);
    EXPECT_FALSE(OnDashboard(shell));
    EXPECT_FALSE(shell.Saw("OpenPopUp ErrorUI"));
}

TEST_F(SignInStepsTest, AConfirmationWithACodeOffersItAndTakesTheCode) {
    sim::Scenario scenario = SmallScenario();
    scenario.confirmation = sim::Confirmation{.email = "m***@example.com", .phone = "+45 ** ** ** 12", .code = "777000"};
    StartWith(std::move(scenario));

    ASSERT_TRUE(SignIn());
    EXPECT_EQ(LastStep(shell).kind, SignInStep::Kind::ConfirmationOffer);
    EXPECT_EQ(LastStep(shell).message, "text:FAILURE_UI.CONFIRMATION_NEEDED");
    ASSERT_TRUE(LastStep(shell).confirmation);
    EXPECT_EQ(LastStep(shell).confirmation->phone, "+45 ** ** ** 12");

    ASSERT_TRUE(Step(controller->RequestConfirmationCode(ConfirmationChannel::Sms)));
    EXPECT_EQ(LastStep(shell).kind, SignInStep::Kind::ConfirmationCode);
    // The offer held an email and a phone; choosing Sms must send the code to the phone.
    EXPECT_EQ(LastStep(shell).confirmation->sentTo, "+45 ** ** ** 12");

    // Confirmation codes go through the same call as two-factor codes, so the controller has to
    // know which of the two is pending.
    ASSERT_TRUE(Step(controller->SubmitSignInCode("000777")));
    EXPECT_EQ(LastStep(shell).message, "text:FAILURE_UI.TWO_FACTOR_CODE_WRONG");
    ASSERT_TRUE(Step(controller->SubmitSignInCode("777000")));
    EXPECT_TRUE(OnDashboard(shell));
    ASSERT_TRUE(FinishStartedRun());
}

TEST_F(SignInStepsTest, AConfirmationWithoutACodeSaysWhatToDoAndADisabledAccountStaysBlocked) {
    sim::Scenario scenario = SmallScenario();
    // Present but with no email, phone or code set, so there is nothing for the form to offer.
    scenario.confirmation = sim::Confirmation{};
    StartWith(std::move(scenario));
    ASSERT_TRUE(SignIn());
    EXPECT_TRUE(shell.Saw("ShowLogError text:FAILURE_UI.CONFIRMATION_NEEDED"));
    // This works because no earlier flow in the test showed a step; SignIn does not clear the
    // list.
    EXPECT_TRUE(shell.steps.empty());

    simulator->ConfirmSignIn();
    ASSERT_TRUE(SignIn());
    EXPECT_TRUE(OnDashboard(shell));
    ASSERT_TRUE(FinishStartedRun());

    sim::Scenario disabled = SmallScenario();
    disabled.blocked = true;
    // Replaces both the simulator and the controller, so the sign-in above has no part in the
    // refusal.
    StartWith(std::move(disabled));
    ASSERT_TRUE(SignIn());
    EXPECT_TRUE(shell.Saw("ShowLogError text:LOGININSTAGRAM_UI.USER_BLOCKED"));
}

TEST_F(SignInStepsTest, AKeptSessionSignsInTheNextStartUntilTheServiceEndsIt) {
    StartWith(SmallScenario());
    ASSERT_TRUE(SignIn());
    ASSERT_TRUE(FinishStartedRun());

    struct stat info {};
    ASSERT_EQ(::stat(KeptFile().c_str(), &info), 0);
    // Read and write for the owner and nothing for others, since the file can sign in without a
    // password.
    EXPECT_EQ(info.st_mode & 0777, 0600u);
    const std::string kept = host::ReadTextFile(KeptFile()).value_or("");
    EXPECT_EQ(kept.find(ME_PASSWORD), std::string::npos);
    // An unreadable file gives an empty text, which would pass the password check above; this line
    // makes sure that there was content.
    EXPECT_NE(kept.find("sessionid"), std::string::npos);

    // The next start: a new controller over the same folder.
    controller.reset();
    controller = MakeController(simulator->Origin());
    // The earlier registration named the controller just destroyed, so the new one must be
    // registered before any flow runs.
    GameManager::Register(*controller, nullptr, shell, nullptr, localizer);
    EXPECT_EQ(controller->KeptSessionName(), ME_NAME);
    // Drops the first sign-in's requests, so the check for an empty login list covers the resume
    // alone.
    simulator->ClearRequests();
    ASSERT_TRUE(Step(controller->ResumeKeptSession()));
    EXPECT_TRUE(OnDashboard(shell));
    EXPECT_TRUE(simulator->Requests(sim::Endpoint::Login).empty()) << "no password was needed";
    ASSERT_TRUE(FinishStartedRun());
    EXPECT_FALSE(shell.Saw("OpenPopUp ErrorUI"));

    // Signed out everywhere: the form opens with the name and the kept session is gone.
    simulator->ExpireSessions();
    ASSERT_TRUE(Step(controller->ResumeKeptSession()));
    EXPECT_EQ(LastStep(shell).kind, SignInStep::Kind::SessionEnded);
    EXPECT_EQ(LastStep(shell).username, ME_NAME);
    EXPECT_FALSE(OnDashboard(shell));
    EXPECT_FALSE(std::filesystem::exists(KeptFile()));
    EXPECT_EQ(controller->KeptSessionName(), std::nullopt);
}

TEST_F(SignInStepsTest, SignOutDeletesTheKeptSession) {
    StartWith(SmallScenario());
    ASSERT_TRUE(SignIn());
    ASSERT_TRUE(FinishStartedRun());
    // Without this, the check after Logout would also pass if no file had ever been written.
    ASSERT_TRUE(std::filesystem::exists(KeptFile()));
    controller->Logout();
    EXPECT_FALSE(std::filesystem::exists(KeptFile()));
    EXPECT_EQ(controller->KeptSessionName(), std::nullopt);
}

}  // namespace
}  // namespace orbilan::sessiontest
