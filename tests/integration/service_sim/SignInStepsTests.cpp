#include <optional>

#include "service/exceptions/FailureCause.h"
#include "service/exceptions/TwoFactorExpired.h"
#include "sim/Codec.h"

#include "ClientOnSim.h"

namespace orbilan::simtest {
namespace {

std::optional<FailureCause> CauseOf(host::Task<void> step) {
    try {
        host::SyncWait(std::move(step));
    } catch (const std::exception& e) {
        return FailureOf(e).cause;
    }
    return std::nullopt;
}

std::string FormValue(const sim::RecordedRequest& request, std::string_view name) {
    for (const auto& [key, value] : sim::DecodeForm(request.body)) {
        if (key == name) return value;
    }
    return "<none>";
}

struct TwoFactorCase {
    const char* name;
    const char* methods;  // the scenario's "methods" array
    bool sms;
    bool app;
    const char* phoneEnding;
};
void PrintTo(const TwoFactorCase& c, std::ostream* os) { *os << c.name; }

class TwoFactorTest : public ClientOnSim, public ::testing::WithParamInterface<TwoFactorCase> {
protected:
    void BootWithTwoFactor() {
        nlohmann::json scenario = BaseScenario();
        scenario["account"]["twoFactor"] = {{"methods", nlohmann::json::parse(GetParam().methods)},
                                            {"phone", "+34 611 222 312"},
                                            {"code", "135790"}};
        Boot(scenario);
    }
};

TEST_P(TwoFactorTest, WrongCodeThenRightCodeSignsIn) {
    const TwoFactorCase& c = GetParam();
    BootWithTwoFactor();

    EXPECT_EQ(CauseOf(client->Login()), FailureCause::TwoFactorNeeded);
    EXPECT_FALSE(client->IsLoggedIn);
    ASSERT_TRUE(client->twoFactor);
    EXPECT_EQ(client->twoFactor->sms, c.sms);
    EXPECT_EQ(client->twoFactor->app, c.app);
    EXPECT_EQ(client->twoFactor->phoneEnding, c.phoneEnding);
    EXPECT_EQ(client->twoFactor->CanResend(), c.sms);
    EXPECT_EQ(client->twoFactor->username, MY_NAME);
    const std::string identifier = client->twoFactor->identifier;
    ASSERT_FALSE(identifier.empty());

    // A wrong code leaves the attempt open for the next one.
    EXPECT_EQ(CauseOf(client->LoginTwoFactor("000000")), FailureCause::TwoFactorCodeWrong);
    EXPECT_FALSE(client->IsLoggedIn);
    ASSERT_TRUE(client->twoFactor);
    EXPECT_EQ(client->twoFactor->identifier, identifier);

    EXPECT_EQ(CauseOf(client->LoginTwoFactor("135790")), std::nullopt);
    EXPECT_TRUE(client->IsLoggedIn);
    EXPECT_EQ(client->userId, ME);
    EXPECT_EQ(client->username, MY_NAME);
    EXPECT_FALSE(client->twoFactor);

    const auto posts = simulator->Requests(sim::Endpoint::TwoFactorLogin);
    ASSERT_EQ(posts.size(), 2u);
    for (const auto& post : posts) {
        EXPECT_EQ(FormValue(post, "username"), MY_NAME);
        EXPECT_EQ(FormValue(post, "identifier"), identifier);
        EXPECT_EQ(post.Header("X-CSRFToken"), TOKEN);
    }
    EXPECT_EQ(FormValue(posts[1], "verificationCode"), "135790");
    // The session works: the profile is there.
    EXPECT_TRUE(host::SyncWait(client->GetAccount(MY_NAME)));
    // The attempt's identifier, the code and the password stay out of the log.
    for (const std::string& secret : {identifier, std::string("135790"), std::string("canary")}) {
        EXPECT_EQ(sink->AllText().find(secret), std::string::npos) << secret;
    }
    EXPECT_TRUE(sink->Contains("400 two_factor_required")) << sink->AllText();
}

const TwoFactorCase TWO_FACTOR_CASES[] = {
    {"BySms", R"(["sms"])", true, false, "12"},
    {"ByApp", R"(["app"])", false, true, ""},
};
INSTANTIATE_TEST_SUITE_P(Methods, TwoFactorTest, ::testing::ValuesIn(TWO_FACTOR_CASES),
                         [](const auto& info) { return std::string(info.param.name); });

class TwoFactorSteps : public ClientOnSim {
protected:
    void SetUp() override {
        nlohmann::json scenario = BaseScenario();
        scenario["account"]["twoFactor"] = {{"methods", {"sms"}}, {"code", "135790"}};
        Boot(scenario);
        ASSERT_EQ(CauseOf(client->Login()), FailureCause::TwoFactorNeeded);
    }
};

TEST_F(TwoFactorSteps, AnExpiredAttemptEndsTheStepAndASecondSignInOpensANewOne) {
    const std::string first = client->twoFactor->identifier;
    simulator->ExpireTwoFactorAttempts();
    EXPECT_THROW(host::SyncWait(client->LoginTwoFactor("135790")), TwoFactorExpired);
    EXPECT_FALSE(client->twoFactor);
    EXPECT_FALSE(client->IsLoggedIn);

    EXPECT_EQ(CauseOf(client->Login()), FailureCause::TwoFactorNeeded);
    ASSERT_TRUE(client->twoFactor);
    EXPECT_NE(client->twoFactor->identifier, first);
    EXPECT_EQ(CauseOf(client->LoginTwoFactor("135790")), std::nullopt);
    EXPECT_TRUE(client->IsLoggedIn);
}

TEST_F(TwoFactorSteps, ResendNamesTheAttemptAnew) {
    const std::string first = client->twoFactor->identifier;
    host::SyncWait(client->ResendTwoFactorCode());
    ASSERT_TRUE(client->twoFactor);
    EXPECT_NE(client->twoFactor->identifier, first);
    const auto resends = simulator->Requests(sim::Endpoint::TwoFactorResend);
    ASSERT_EQ(resends.size(), 1u);
    EXPECT_EQ(FormValue(resends[0], "identifier"), first);
    EXPECT_EQ(CauseOf(client->LoginTwoFactor("135790")), std::nullopt);
    EXPECT_TRUE(client->IsLoggedIn);
}

class ConfirmationTest : public ClientOnSim {
protected:
    void BootWith(nlohmann::json confirmation) {
        nlohmann::json scenario = BaseScenario();
        scenario["account"]["confirmation"] = std::move(confirmation);
        Boot(scenario);
    }
    bool SignsInWithANewClient() {
        auto fresh = std::make_unique<Instagram>(std::make_shared<DefaultHttpClient>(), log, clock,
                                                 ServiceConfig::Defaults().WithOrigin(simulator->Origin()), MY_NAME,
                                                 PASSWORD);
        return !CauseOf(fresh->Login()) && fresh->IsLoggedIn;
    }
};

TEST_F(ConfirmationTest, ACodeByEmailConfirmsTheSignIn) {
    BootWith({{"email", "m***@example.com"}, {"phone", "+34 *** *** *12"}, {"code", "654321"}});
    EXPECT_EQ(CauseOf(client->Login()), FailureCause::ConfirmationNeeded);
    ASSERT_TRUE(client->confirmation);
    EXPECT_TRUE(client->confirmation->OffersCode());
    EXPECT_EQ(client->confirmation->email, "m***@example.com");
    EXPECT_EQ(client->confirmation->phone, "+34 *** *** *12");

    host::SyncWait(client->RequestConfirmationCode(ConfirmationChannel::Email));
    EXPECT_EQ(client->confirmation->sentTo, "m***@example.com");
    EXPECT_EQ(CauseOf(client->ConfirmSignIn("111111")), FailureCause::TwoFactorCodeWrong);
    EXPECT_FALSE(client->IsLoggedIn);
    EXPECT_EQ(CauseOf(client->ConfirmSignIn("654321")), std::nullopt);
    EXPECT_TRUE(client->IsLoggedIn);
    EXPECT_EQ(client->userId, ME);
    EXPECT_EQ(client->username, MY_NAME);
    EXPECT_TRUE(host::SyncWait(client->GetAccount(MY_NAME)));

    const auto posts = simulator->Requests(sim::Endpoint::Challenge);
    ASSERT_EQ(posts.size(), 4u);  // the form, the choice, two codes
    EXPECT_EQ(posts[1].body, "choice=1");
    // Confirmed once, later sign-ins pass.
    EXPECT_TRUE(SignsInWithANewClient());
}

TEST_F(ConfirmationTest, WithoutAnOfferOnlyTheAppConfirms) {
    BootWith(nlohmann::json::object());
    EXPECT_EQ(CauseOf(client->Login()), FailureCause::ConfirmationNeeded);
    ASSERT_TRUE(client->confirmation);
    EXPECT_FALSE(client->confirmation->OffersCode());
    EXPECT_FALSE(SignsInWithANewClient());

    simulator->ConfirmSignIn();
    EXPECT_TRUE(SignsInWithANewClient());
}

host::Task<void> Resume(std::unique_ptr<Instagram> client, std::vector<std::string> cookies) {
    co_await client->ResumeSession(std::move(cookies));
}

class KeptSessionTest : public ClientOnSim {
protected:
    std::unique_ptr<Instagram> NewClient() {
        return std::make_unique<Instagram>(std::make_shared<DefaultHttpClient>(), log, clock,
                                           ServiceConfig::Defaults().WithOrigin(simulator->Origin()), MY_NAME, "");
    }
};

TEST_F(KeptSessionTest, CookiesOfOneClientSignInTheNextUntilTheSessionEnds) {
    Boot();
    SignIn();
    const std::vector<std::string> cookies = client->SessionCookies();
    ASSERT_FALSE(cookies.empty());

    auto second = NewClient();
    EXPECT_TRUE(host::SyncWait(second->ResumeSession(cookies)));
    EXPECT_TRUE(second->IsLoggedIn);
    EXPECT_EQ(second->userId, ME);
    EXPECT_EQ(second->username, MY_NAME);
    EXPECT_TRUE(host::SyncWait(second->GetAccount(MY_NAME)));
    EXPECT_TRUE(simulator->Requests(sim::Endpoint::Login).empty()) << "no password was sent";

    simulator->ExpireSessions();
    auto third = NewClient();
    EXPECT_FALSE(host::SyncWait(third->ResumeSession(cookies)));
    EXPECT_FALSE(third->IsLoggedIn);
    EXPECT_TRUE(sink->Contains("The kept session has ended (403)")) << sink->AllText();
}

TEST_F(KeptSessionTest, AnEndedSessionAnsweredAsAVisitorIsEndedAndAGarbledAnswerIsAFailure) {
    nlohmann::json scenario = BaseScenario();
    scenario["sessions"] = {{"expired", "visitor"}};
    Boot(scenario);
    SignIn();
    const std::vector<std::string> cookies = client->SessionCookies();
    simulator->ExpireSessions();
    EXPECT_FALSE(host::SyncWait(NewClient()->ResumeSession(cookies)));
    EXPECT_TRUE(sink->Contains("The kept session has ended (signed out)")) << sink->AllText();

    simulator->AddFault({.endpoint = sim::Endpoint::Username, .kind = sim::FaultKind::NotJson});
    EXPECT_EQ(CauseOf(Resume(NewClient(), cookies)), FailureCause::AnswerNotUnderstood);
}

}  // namespace
}  // namespace orbilan::simtest
