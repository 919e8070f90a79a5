#include <thread>

#include "ClientOnSim.h"

namespace orbilan::simtest {
namespace {

using sim::Endpoint;

// The jar sends a cookie only where its domain and path say: the home page sets one for the friendship paths and
// one for a foreign domain, which the jar must refuse. The same port under another host name gets nothing.
TEST_F(ClientOnSim, CookiesTravelOnlyWithinTheirDomainAndPath) {
    sim::SimulatorOptions options;
    options.homeCookies = {"scoped=s1; Path=/web/friendships/", "alien=a1; Domain=example.com; Path=/"};
    Boot(BaseScenario(), options);
    host::SyncWait(client->Login());
    ASSERT_TRUE(client->IsLoggedIn);
    host::SyncWait(client->GetFollowersByUserId(ME, 10));
    host::SyncWait(client->FollowUser("11"));

    const auto all = simulator->Requests();
    ASSERT_GE(all.size(), 5u);
    for (const sim::RecordedRequest& request : all) {
        SCOPED_TRACE(request.target);
        EXPECT_FALSE(request.Cookie("alien"));
        EXPECT_EQ(request.Cookie("scoped").has_value(), request.endpoint == Endpoint::Follow);
        if (request.endpoint != Endpoint::Home) { EXPECT_EQ(request.Cookie("csrftoken"), TOKEN); }
    }
    EXPECT_EQ(http->GetCookieByName(simulator->Origin() + "/web/friendships/11/follow/", "scoped"), "s1");
    EXPECT_FALSE(http->GetCookieByName(simulator->Origin() + "/", "scoped"));
    EXPECT_FALSE(http->GetCookieByName(simulator->Origin() + "/", "alien"));

    simulator->ClearRequests();
    const std::string otherHost = "http://localhost:" + std::to_string(simulator->Port());
    ResponseResult refused = host::SyncWait(http->GetAsync(otherHost + "/accounts/activity/?__a=1&include_reel=true"));
    EXPECT_EQ(refused.Code, 403);
    const auto requests = simulator->Requests();
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_TRUE(requests[0].cookies.empty());
}

// Listings, the post download, searches and pictures of one client at the same time, from several threads.
TEST_F(ClientOnSim, ConcurrentOperationsShareOneClient) {
    Boot();
    SignIn();
    const std::vector<std::int64_t> followerIds = simulator->FollowerIds();
    const std::vector<std::int64_t> followingIds = simulator->FollowingIds();

    constexpr int ROUNDS = 3;
    std::vector<std::vector<std::int64_t>> followers(ROUNDS), followings(ROUNDS);
    std::vector<size_t> posts(ROUNDS), hits(ROUNDS), pictureBytes(ROUNDS);
    std::vector<std::thread> threads;
    for (int r = 0; r < ROUNDS; ++r) {
        threads.emplace_back([&, r] { followers[r] = Ids(host::SyncWait(client->GetMyFollowers())); });
        threads.emplace_back([&, r] { followings[r] = Ids(host::SyncWait(client->GetMyFollowings())); });
        threads.emplace_back([&, r] { posts[r] = host::SyncWait(client->GetMyMedias(ME, PostListingGuard())).size(); });
        threads.emplace_back([&, r] { hits[r] = host::SyncWait(client->SearchUser("ann lee")).size(); });
        threads.emplace_back([&, r] {
            pictureBytes[r] = host::SyncWait(client->GetBytesFromUrl(simulator->Origin() + "/pics/m/" +
                                                                      std::to_string(r) + "_64.png"))
                                  .size();
        });
    }
    for (std::thread& thread : threads) thread.join();

    for (int r = 0; r < ROUNDS; ++r) {
        EXPECT_EQ(followers[r], followerIds);
        EXPECT_EQ(followings[r], followingIds);
        EXPECT_EQ(posts[r], 30u);
        EXPECT_GE(hits[r], 1u);
        EXPECT_GT(pictureBytes[r], 8u);
    }
    // No retries were needed: every request was answered 200.
    for (const sim::RecordedRequest& request : simulator->Requests()) EXPECT_EQ(request.status, 200) << request.target;
    EXPECT_EQ(clock.Delays(), std::vector<double>(ROUNDS * 2, 1.0));  // the post listings' one-second pauses
}

// A picture comes back as the answer's bytes, an error page's included.
TEST_F(ClientOnSim, PictureBytesWhateverTheStatus) {
    Boot();
    const std::vector<std::uint8_t> png = host::SyncWait(client->GetBytesFromUrl(simulator->Origin() + "/pics/m/7_64.png"));
    ASSERT_GE(png.size(), 8u);
    EXPECT_EQ(std::vector<std::uint8_t>(png.begin(), png.begin() + 8),
              (std::vector<std::uint8_t>{0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'}));
    const std::vector<std::uint8_t> missing = host::SyncWait(client->GetBytesFromUrl(simulator->Origin() + "/pics/nothing"));
    EXPECT_EQ(std::string(missing.begin(), missing.end()).substr(0, 15), "<!DOCTYPE html>");
    ASSERT_EQ(simulator->Requests(Endpoint::Picture).size(), 2u);
    EXPECT_EQ(simulator->Requests().back().status, 404);
}

}  // namespace
}  // namespace orbilan::simtest
