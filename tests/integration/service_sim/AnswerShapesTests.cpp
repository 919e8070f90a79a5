// The service has sent its answers in more than one shape over the years. Each row runs its operations against the
// simulator twice, in the shape the web page's reader was written for and in the later one, with the same outcome.
#include <algorithm>

#include "ClientOnSim.h"

namespace orbilan::simtest {
namespace {

using sim::Endpoint;

// The row type below names this class in its function pointer while the class takes the row type
// as its parameter, so one of the two has to be declared ahead.
class AnswerShapeTest;

struct ShapeRow {
    const char* name;
    const char* shapes;  // the scenario's "shapes" member that turns the later shape on
    // A plain function pointer, so the lambdas of the rows capture nothing and reach the client,
    // simulator and log through t. Nearly all rows ignore the flag, since both shapes must give
    // the same outcome.
    void (*check)(AnswerShapeTest& t, bool later);
};
void PrintTo(const ShapeRow& row, std::ostream* os) { *os << row.name; }

// The checks are free functions and lambdas, not members, so the protected members of the base are
// made public here. A parameter pairs a row with the flag for the later shape.
class AnswerShapeTest : public ClientOnSim, public ::testing::WithParamInterface<std::tuple<ShapeRow, bool>> {
public:
    using ClientOnSim::clock;
    using ClientOnSim::client;
    using ClientOnSim::http;
    using ClientOnSim::log;
    using ClientOnSim::simulator;
    using ClientOnSim::sink;
};

// The flag fromApi marks the row whose later shape leaves the JSON endpoint as the source of a
// profile. Only the traffic differs between the shapes; the three lookups must end alike in both.
void ProfilesAreRead(AnswerShapeTest& t, bool later, bool fromApi) {
    std::optional<User> me = host::SyncWait(t.client->GetAccount(MY_NAME));
    ASSERT_TRUE(me) << t.sink->AllText();
    EXPECT_EQ(me->Id, ME);
    EXPECT_EQ(me->Username, MY_NAME);
    EXPECT_EQ(me->FollowedBy.value().Count, 137);
    std::optional<User> ann = host::SyncWait(t.client->GetAccount("ann lee"));
    ASSERT_TRUE(ann);
    EXPECT_EQ(ann->Id, 11);
    AccountLookup nobody = host::SyncWait(t.client->LookUpAccount("nobody.here"));
    EXPECT_FALSE(nobody.user);
    EXPECT_TRUE(nobody.notFound);

    // Sign-in has cleared the recorded requests, so these come from the three lookups above. At
    // most two are expected, for the two accounts that exist: the unknown name has to be settled
    // without this endpoint.
    const auto asked = t.simulator->Requests(Endpoint::WebProfileInfo);
    EXPECT_EQ(asked.size(), later && fromApi ? 2u : 0u);
    for (const auto& request : asked) {
        EXPECT_EQ(request.Header("x-ig-app-id"), ServiceConfig::Defaults().appId);
        EXPECT_EQ(request.status, 200);
    }
}

// The second member of a row is parsed as JSON and becomes the scenario's "shapes" in the later
// run. The names end up in test names, where GoogleTest accepts no spaces or punctuation.
const ShapeRow ROWS[] = {
    {"ProfileInALaterScript", R"({"profile": "laterScript"})",
     [](AnswerShapeTest& t, bool later) { ProfilesAreRead(t, later, false); }},
    {"ProfileOnlyFromTheJsonEndpoint", R"({"profile": "apiOnly"})",
     [](AnswerShapeTest& t, bool later) { ProfilesAreRead(t, later, true); }},
    {"HomePageWithoutSharedData", R"({"homeWithoutSharedData": true})",
     [](AnswerShapeTest& t, bool) {
         // The sign-in of the fixture already went through; the token it sent is the one of the page's cookie.
         EXPECT_TRUE(t.client->IsLoggedIn);
         const HttpHeaders headers = t.client->Headers();
         const auto token = std::find_if(headers.begin(), headers.end(),
                                         [](const auto& header) { return header.first == "X-CSRFToken"; });
         // A failed ASSERT leaves only this lambda, before the iterator is dereferenced; the test
         // body then still goes through the log.
         ASSERT_NE(token, headers.end());
         EXPECT_EQ(token->second, TOKEN);
     }},
    {"SearchHitsByPk", R"({"searchHitsByPk": true})",
     [](AnswerShapeTest& t, bool) {
         FollowerList hits = host::SyncWait(t.client->SearchUser("ann lee"));
         ASSERT_FALSE(hits.empty());
         EXPECT_EQ(hits[0]->Id, 11);
         // Whether account 11 is among the 40 followings is up to the scenario's generation, so
         // the expected flag is worked out from the simulator's own list instead of being written
         // down.
         const auto followings = t.simulator->FollowingIds();
         EXPECT_EQ(hits[0]->FollowedByViewer, std::find(followings.begin(), followings.end(), 11) != followings.end());
         for (const FollowerPtr& hit : hits) EXPECT_NE(hit->Id, 0) << hit->Username.value_or("");
     }},
    {"TappableObjects", R"({"tappableObjects": true})",
     [](AnswerShapeTest& t, bool) {
         StoryList stories = host::SyncWait(t.client->GetStories());
         ASSERT_EQ(stories.size(), 2u);
         ASSERT_TRUE(stories[0].TapableObjects);
         EXPECT_EQ(stories[0].TapableObjects->size(), 1u);
     }},
    {"OtherAccountsItemsWithoutViewers", R"({"othersItemsWithoutViewers": true})",
     [](AnswerShapeTest& t, bool) {
         StoryList stories = host::SyncWait(t.client->GetStories());
         ASSERT_EQ(stories.size(), 2u);
         for (const StoryItem& story : stories) EXPECT_EQ(story.StoryViewers.value().size(), 10u);
     }},
    // Reels without items are reels whose stories are not in this answer; the tray's page still reads them.
    {"TrayReelsWithoutItems", R"({"trayReelsWithoutItems": true})",
     [](AnswerShapeTest& t, bool) {
         StoryList stories = host::SyncWait(t.client->GetStories());
         ASSERT_EQ(stories.size(), 2u);
         for (const StoryItem& story : stories) EXPECT_EQ(story.StoryViewers.value().size(), 10u);
         StoryList firsts;
         // The result matches the 14 reels of the scenario's tray, while the list passed in holds
         // 6 stories after this one call; the two numbers are not meant to agree.
         EXPECT_EQ(host::SyncWait(t.client->GetOtherUserStories(0, firsts)), 14);
         EXPECT_EQ(firsts.size(), 6u);
     }},
    {"LeanMembers", R"({"leanMembers": true})",
     [](AnswerShapeTest& t, bool) {
         FollowerList followers = host::SyncWait(t.client->GetMyFollowers());
         EXPECT_EQ(followers.size(), 137u);
         ProfileViewersResult feed;
         // The follower list read above goes in here. The 3 new followers match the scenario's
         // "follows"; for the two viewer lists only the total of 7 is fixed, not how it is split.
         host::SyncWait(t.client->GetProfileViewers(followers, {}, feed));
         EXPECT_EQ(feed.newFollowers.size(), 3u);
         EXPECT_EQ(feed.profileViewers.size() + feed.nonFollowerViewers.size(), 7u);
         // 30 posts in pages of 24 need two requests, so the limit leaves room for retries and
         // still ends a listing that keeps failing.
         std::function<bool()> stop = [&t] { return t.simulator->Requests(Endpoint::Medias).size() > 10; };
         std::vector<Media> posts = host::SyncWait(t.client->GetMyMedias(ME, stop));
         ASSERT_EQ(posts.size(), 30u);
         EXPECT_EQ(posts[0].Owner.value().Id, ME);
         EXPECT_TRUE(posts[0].LikesCount);
     }},
    {"GenericLoginError", R"({"loginErrorObject": true})",
     [](AnswerShapeTest& t, bool) {
         // A second client is needed because the fixture's own is already signed in. It shares the
         // fixture's log, so the search for error lines at the end of the test covers the refused
         // sign-in too.
         Instagram wrong(std::make_shared<DefaultHttpClient>(), t.log, t.clock,
                         ServiceConfig::Defaults().WithOrigin(t.simulator->Origin()), MY_NAME, "not-the-password");
         // A refusal is reported through IsLoggedIn and a user id of 0, not by an exception.
         EXPECT_NO_THROW(host::SyncWait(wrong.Login()));
         EXPECT_FALSE(wrong.IsLoggedIn);
         EXPECT_EQ(wrong.userId, 0);
     }},
};

TEST_P(AnswerShapeTest, ReadTheSameInEitherShape) {
    const auto& [row, later] = GetParam();
    nlohmann::json scenario = BaseScenario();
    // In the web run the scenario stays as it is, without a "shapes" member.
    if (later) scenario["shapes"] = nlohmann::json::parse(row.shapes);
    Boot(scenario);
    SignIn();
    row.check(*this, later);
    // Signing in emptied the sink, so only what the row's own operations logged is judged. A
    // result that is right but came with an error line still fails.
    for (const auto& entry : sink->Entries()) EXPECT_NE(entry.level, host::LogLevel::Error) << entry.line;
}

INSTANTIATE_TEST_SUITE_P(Shapes, AnswerShapeTest, ::testing::Combine(::testing::ValuesIn(ROWS), ::testing::Bool()),
                         [](const auto& info) {
                             // Each row gives two tests, such as SearchHitsByPkWeb and
                             // SearchHitsByPkLater.
                             return std::string(std::get<0>(info.param).name) +
                                    (std::get<1>(info.param) ? "Later" : "Web");
                         });

}  // namespace
}  // namespace orbilan::simtest
