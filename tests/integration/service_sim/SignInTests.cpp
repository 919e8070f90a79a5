#include <functional>
#include <optional>

#include "sim/Codec.h"

#include "ClientOnSim.h"

namespace orbilan::simtest {
namespace {

struct SignInCase {
    const char* name;
    std::function<void(nlohmann::json& scenario, std::string& password)> arrange;
    std::optional<sim::Fault> fault;
    // Expected outcome.
    std::optional<std::string> error;  // the failure's message; "" for a failure whose text is not ours
    bool isLoggedIn;
    std::int64_t userId;
    std::optional<std::string> username;
    std::optional<std::string> tokenSent;  // the X-CSRFToken of the login POST; absent: no POST at all
    const char* logLine;                   // a line the log must hold ("" for none)
};
void PrintTo(const SignInCase& c, std::ostream* os) { *os << c.name; }

const SignInCase SIGN_IN_CASES[] = {
    {"Accepted", {}, std::nullopt, std::nullopt, true, ME, MY_NAME, TOKEN, ""},
    {"HomePageWithoutToken", {},
     sim::Fault{.endpoint = sim::Endpoint::Home, .kind = sim::FaultKind::MissingMember, .member = "/config/csrf_token"},
     "403", false, 0, std::nullopt, "", "403 {"},
    {"Refused400", [](nlohmann::json& s, std::string&) { s["account"]["blocked"] = true; }, std::nullopt, "400",
     false, 0, std::nullopt, TOKEN, "inactive_user"},
    {"NotAuthenticated", [](nlohmann::json&, std::string& password) { password = "wrong"; }, std::nullopt,
     std::nullopt, false, 0, std::nullopt, TOKEN, "authModel.authenticated false"},
    // A home page that is down once is asked again; one that stays down ends the sign-in before its POST.
    {"HomePageDownOnce", {}, sim::Fault{.endpoint = sim::Endpoint::Home, .kind = sim::FaultKind::Status, .status = 503},
     std::nullopt, true, ME, MY_NAME, TOKEN, ""},
    {"HomePageDown", {},
     sim::Fault{.endpoint = sim::Endpoint::Home, .kind = sim::FaultKind::Status, .status = 503, .times = -1},
     "", false, 0, std::nullopt, std::nullopt, ""},
    // The account is signed in before its name is read, so a broken name answer leaves it signed in.
    {"UsernameNotJson", {}, sim::Fault{.endpoint = sim::Endpoint::Username, .kind = sim::FaultKind::NotJson}, "",
     true, ME, std::nullopt, TOKEN, ""},
};

class SignInTest : public ClientOnSim, public ::testing::WithParamInterface<SignInCase> {};

TEST_P(SignInTest, OutcomeAndWhatReachedTheService) {
    const SignInCase& c = GetParam();
    nlohmann::json scenario = BaseScenario();
    std::string password = PASSWORD;
    if (c.arrange) c.arrange(scenario, password);
    Boot(scenario, {}, password);
    if (c.fault) simulator->AddFault(*c.fault);

    std::optional<std::string> error;
    try {
        host::SyncWait(client->Login());
    } catch (const std::exception& e) {
        error = e.what();
    }
    if (c.error && !c.error->empty()) {
        EXPECT_EQ(error, c.error);
    } else {
        EXPECT_EQ(error.has_value(), c.error.has_value()) << error.value_or("");
        if (error) { EXPECT_NE(*error, "200"); }
    }
    EXPECT_EQ(client->IsLoggedIn, c.isLoggedIn);
    EXPECT_EQ(client->userId, c.userId);
    EXPECT_EQ(client->username, c.username);
    if (*c.logLine) { EXPECT_TRUE(sink->Contains(c.logLine)) << sink->AllText(); }

    const auto logins = simulator->Requests(sim::Endpoint::Login);
    if (!c.tokenSent) {
        EXPECT_TRUE(logins.empty());
        return;
    }
    ASSERT_EQ(logins.size(), 1u);
    const sim::RecordedRequest& login = logins[0];
    EXPECT_EQ(login.Header("X-CSRFToken"), c.tokenSent);
    EXPECT_EQ(login.Header("referer"), simulator->Origin() + "/");
    EXPECT_EQ(login.Header("user-agent"), client->UserAgent);
    EXPECT_EQ(login.Header("Content-Type"), "application/x-www-form-urlencoded");
    // "&", "=", "+", "%" and a non-ASCII letter arrive as typed once the service decodes the form.
    EXPECT_EQ(sim::DecodeForm(login.body), (sim::NameValues{{"username", MY_NAME}, {"password", password}}));
    EXPECT_EQ(client->Headers(), (HttpHeaders{{"referer", simulator->Origin() + "/"},
                                             {"X-CSRFToken", *c.tokenSent},
                                             {"user-agent", client->UserAgent}}));
    EXPECT_EQ(simulator->Requests(sim::Endpoint::Username).size(), c.isLoggedIn ? 1u : 0u);
}

INSTANTIATE_TEST_SUITE_P(Cases, SignInTest, ::testing::ValuesIn(SIGN_IN_CASES),
                         [](const auto& info) { return std::string(info.param.name); });

// Everything a session does after signing in, with a failure or two on the way, leaves no secret in the log: the
// followings listing logs whole answers, failed statuses log their bodies, and errors name their requests.
TEST_F(ClientOnSim, SecretsNeverReachTheLog) {
    Boot();
    simulator->AddFault({.endpoint = sim::Endpoint::Followers, .kind = sim::FaultKind::Status, .page = 1,
                         .status = 500});
    simulator->AddFault({.endpoint = sim::Endpoint::Follow, .kind = sim::FaultKind::Status, .status = 403});
    host::SyncWait(client->Login());
    ASSERT_TRUE(client->IsLoggedIn);
    host::SyncWait(client->GetMyFollowers());
    host::SyncWait(client->GetMyFollowings());
    StoryList stories = host::SyncWait(client->GetStories());
    EXPECT_THROW(host::SyncWait(client->FollowUser("11")), InstagramException);
    host::SyncWait(client->UnfollowUser("11"));
    ProfileViewersResult viewers;
    host::SyncWait(client->GetProfileViewers({}, stories, viewers));
    EXPECT_TRUE(host::SyncWait(client->GetAccount("ann lee")));
    EXPECT_FALSE(host::SyncWait(client->GetAccount("nobody.here")));

    const auto session = simulator->Requests(sim::Endpoint::Activity).at(0).Cookie("sessionid");
    ASSERT_TRUE(session);
    const std::string everything = sink->AllText();
    ASSERT_FALSE(everything.empty());
    for (const std::string& secret : {std::string("canary"), std::string(TOKEN), *session}) {
        EXPECT_EQ(everything.find(secret), std::string::npos) << secret;
    }
}

}  // namespace
}  // namespace orbilan::simtest
