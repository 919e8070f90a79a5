#include <gtest/gtest.h>

#include <unordered_set>

#include "sim/Scenario.h"

namespace {

const std::string DEMO = std::string(ORBILAN_RESOURCE_DIR) + "/scenarios/demo.json";

TEST(SimScenario, DemoHoldsTheAdvertisedAccountAndIsTheSameOnEveryLoad) {
    const sim::Scenario demo = sim::Scenario::FromFile(DEMO);
    EXPECT_EQ(demo.me.username, "demo.orbilan");
    EXPECT_EQ(demo.password, "orbilan-demo");
    EXPECT_EQ(demo.followers.size(), 1200u);
    EXPECT_EQ(demo.followings.size(), 800u);
    EXPECT_EQ(demo.posts.size(), 60u);
    EXPECT_EQ(demo.stories.size(), 3u);
    EXPECT_EQ(demo.tray.size(), 40u);
    EXPECT_FALSE(demo.activity.empty());
    EXPECT_EQ(demo.autoAdvance, sim::AutoAdvance::FollowerListing);
    // Stops the test on an empty list, because runs[0] is read next.
    ASSERT_FALSE(demo.runs.empty());
    // Accounts disappear between runs; the first change names some of the first run's new followers.
    EXPECT_FALSE(demo.runs[0].vanished.Empty());

    // Some followings follow back and some don't, so every derived list has entries.
    const std::unordered_set<int64_t> followers(demo.followers.begin(), demo.followers.end());
    size_t mutual = 0;
    // The bool from contains adds as 0 or 1, so 560 of the 800 followings follow back and 240 do
    // not.
    for (int64_t id : demo.followings) mutual += followers.contains(id);
    EXPECT_EQ(mutual, 560u);

    std::unordered_set<std::string> names;
    // For a name already in the set insert gives false in second, so a duplicate fails and is
    // printed.
    for (const auto& account : demo.accounts) EXPECT_TRUE(names.insert(account.username).second) << account.username;

    // Loading twice would expose a list or name drawn from something other than the file, such as
    // an unseeded random source.
    const sim::Scenario again = sim::Scenario::FromFile(DEMO);
    EXPECT_EQ(again.followers, demo.followers);
    EXPECT_EQ(again.followings, demo.followings);
    EXPECT_EQ(again.stories[0].viewers, demo.stories[0].viewers);
    EXPECT_EQ(again.accounts[17].username, demo.accounts[17].username);
}

// The demo opens the profile of a public follower, of a private account the user does not follow and of an
// account with 50 posts.
TEST(SimScenario, DemoHoldsTheProfilesTheDemoOpens) {
    const sim::Scenario demo = sim::Scenario::FromFile(DEMO);
    const std::unordered_set<int64_t> followers(demo.followers.begin(), demo.followers.end());
    const std::unordered_set<int64_t> followings(demo.followings.begin(), demo.followings.end());
    auto find = [&](const std::string& name) -> const sim::Account* {
        for (const auto& account : demo.accounts) {
            if (account.username == name) return &account;
        }
        return nullptr;
    };
    const sim::Account* hidden = find("nora.lindqvist");
    ASSERT_NE(hidden, nullptr);
    EXPECT_TRUE(hidden->isPrivate);
    EXPECT_FALSE(followings.contains(hidden->id));
    const sim::Account* fifty = find("milo.ferreira");
    ASSERT_NE(fifty, nullptr);
    EXPECT_EQ(fifty->postCount, 50);
    EXPECT_FALSE(fifty->isPrivate);
    size_t publicFollowers = 0;
    for (const auto& account : demo.accounts) publicFollowers += followers.contains(account.id) && !account.isPrivate;
    EXPECT_GT(publicFollowers, 0u);
}

TEST(SimScenario, ListedAccountsAreReferencedByIdOrName) {
    // Mixes the accepted spellings: ids as strings or numbers, and references by name, by id
    // string or by number. The followers "ann" and "12" therefore become 11 and 12.
    const auto scenario = sim::Scenario::FromJson(R"({
        "now": 1700000000,
        "account": {"id": "10", "username": "me", "password": "pw"},
        "accounts": [{"id": "11", "username": "ann", "fullName": "Ann"}, {"id": 12, "username": "bob"}],
        "followers": ["ann", "12"], "followings": [11],
        "stories": [{"viewers": ["bob"], "hidden": 3}],
        "activity": [{"type": 3, "user": "bob"}],
        "runs": [{"lostFollowers": ["ann"], "newFollowers": 2}]})");
    EXPECT_EQ(scenario.followers, (std::vector<int64_t>{11, 12}));
    EXPECT_EQ(scenario.followings, (std::vector<int64_t>{11}));
    EXPECT_EQ(scenario.stories.at(0).viewers, (std::vector<int64_t>{12}));
    EXPECT_EQ(scenario.stories.at(0).hiddenViewers, 3);
    EXPECT_EQ(scenario.activity.at(0).userId, 12);
    EXPECT_EQ(scenario.runs.at(0).lostFollowers.ids, (std::vector<int64_t>{11}));
    // A number in a run's member sets a count, where a list such as lostFollowers sets ids.
    EXPECT_EQ(scenario.runs.at(0).newFollowers.count, 2);
}

TEST(SimScenario, ErrorsNameTheMemberAtFault) {
    const struct {
        const char* json;
        const char* expected;
    } cases[] = {
        {"[]", "root"},
        {"{", "not JSON"},
        {R"({"followers": []})", "'account'"},
        {R"({"account": {"id": "x1", "username": "me", "password": "p"}})", "'account'"},
        {R"({"account": {"id": "1", "username": "me", "password": "p"}, "followers": ["ghost"]})", "'followers'"},
        {R"({"account": {"id": "1", "username": "me", "password": "p"}, "followers": [99]})", "unknown account id 99"},
        {R"({"account": {"id": "1", "username": "me", "password": "p"}, "autoAdvance": "sometimes"})", "autoAdvance"},
        {R"({"account": {"id": "1", "username": "me", "password": "p"}, "pageSize": 0})", "page sizes"},
        // Found by the scenario fuzzer: a member of the wrong kind escaped as the JSON library's own error.
        {R"({"seed": [], "account": {"id": "1", "username": "me", "password": "p"}})", "type must be number"},
        {R"({"now": 1e30, "account": {"id": "1", "username": "me", "password": "p"}})", "numbers must be whole"},
    };
    for (const auto& c : cases) {
        try {
            sim::Scenario::FromJson(c.json);
            ADD_FAILURE() << c.json << " loaded";
        } catch (const std::runtime_error& e) {
            EXPECT_NE(std::string(e.what()).find(c.expected), std::string::npos) << c.json << " -> " << e.what();
        }
    }
}

}  // namespace
