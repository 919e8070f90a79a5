/*
 * Checks where a row's full name comes from when its own record has none. Known answers at once
 * from the record, the two lists or an earlier fetch, and Fetch asks for the profile and calls
 * back on a later frame. A fake profile source counts the requests, and stepping the engine moves
 * its one-second answers along. Whoever asks holds a ticket, and letting go of it withdraws the
 * request.
 */
#include "ui/items/FullNames.h"

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <stdexcept>

#include "../session/SessionTestSupport.h"
#include "host/async/Awaiters.h"
#include "host/engine/Engine.h"
#include "host/platform/Clock.h"

namespace orbilan {
namespace {

using testing_support::Account;

// Profiles that take one second of frame time to arrive; "fails.*" accounts fail, "none.*" have no profile.
struct SlowProfiles {
    std::vector<std::string> asked;
    int inFlight = 0;
    int mostInFlight = 0;

    // The returned function keeps a pointer to this object, which therefore has to outlive the
    // FullNames using it.
    FullNames::FetchProfile Fetch() {
        return [this](std::string userName) -> host::Task<std::optional<User>> { return Answer(std::move(userName)); };
    }

private:
    // The name is taken by value so that it lives in the coroutine's own frame across the wait.
    host::Task<std::optional<User>> Answer(std::string userName) {
        asked.push_back(userName);
        mostInFlight = std::max(mostInFlight, ++inFlight);
        co_await host::WaitForSeconds(1.0);
        // Counted down before the failure is thrown, so that failed requests do not stay in the
        // in-flight number.
        --inFlight;
        if (userName.starts_with("fails.")) throw std::runtime_error("connection reset");
        if (userName.starts_with("none.")) co_return std::nullopt;
        User user;
        user.Username = userName;
        user.FullName = "Profile of " + userName;
        co_return user;
    }
};

FollowerPtr Nameless(int64_t id, const std::string& userName) {
    FollowerPtr account = Account(id);
    account->FullName = "";
    account->Username = userName;
    return account;
}

class FullNamesTest : public ::testing::Test {
protected:
    // 40 steps of 0.25 make ten seconds of frame time, enough for several rounds of one-second
    // requests.
    void Settle() {
        for (int i = 0; i < 40; ++i) engine.Step(0.25);
    }

    host::Engine engine{std::make_shared<host::VirtualClock>()};
    // Declared before names, so it is destroyed after it.
    SlowProfiles profiles;
    FullNames names{profiles.Fetch()};
    FollowerList followers;
    FollowerList followings;
};

TEST_F(FullNamesTest, TheRecordThenTheFollowersThenTheFollowingsThenTheProfile) {
    FollowerPtr named = Account(1);
    FollowerPtr inFollowers = Nameless(2, "two");
    FollowerPtr inFollowings = Nameless(3, "three");
    FollowerPtr nowhere = Nameless(4, "four");
    // Account 3 is among the followers without a name and among the followings with one, so the
    // search has to go on past the first match.
    followers = {Nameless(3, "three"), Account(2)};
    followers[1]->FullName = "Two from followers";
    followings = {Account(3)};
    followings[0]->FullName = "Three from followings";

    EXPECT_EQ(names.Known(*named, followers, followings), "User 1");
    EXPECT_EQ(names.Known(*inFollowers, followers, followings), "Two from followers");
    EXPECT_EQ(names.Known(*inFollowings, followers, followings), "Three from followings")
        << "a follower record without a name does not end the search";
    EXPECT_FALSE(names.Known(*nowhere, followers, followings));
    EXPECT_EQ(names.FetchCount(), 0);

    // A list replaced by another is indexed anew.
    followers = {Account(4)};
    followers[0]->FullName = "Four now a follower";
    // This account was looked up above without success; that miss must not be remembered once the
    // list changes.
    EXPECT_EQ(names.Known(*nowhere, followers, followings), "Four now a follower");
}

TEST_F(FullNamesTest, EachAccountsProfileIsFetchedOncePerSessionEvenWithoutAProfile) {
    FollowerPtr someone = Nameless(5, "five");
    FollowerPtr noProfile = Nameless(6, "none.six");
    std::map<int64_t, std::vector<std::optional<std::string>>> heard;
    // The tickets are kept until the test ends, because dropping one would silence its callback.
    std::vector<FullNames::Ticket> tickets;
    for (int row = 0; row < 3; ++row) {
        for (const FollowerPtr& account : {someone, noProfile}) {
            tickets.push_back(names.Fetch(*account, [&heard, id = account->Id](std::optional<std::string> name) {
                heard[id].push_back(name);
            }));
        }
    }
    EXPECT_TRUE(heard.empty()) << "the answer comes on a later frame";
    Settle();

    EXPECT_EQ(profiles.asked, (std::vector<std::string>{"five", "none.six"}));
    EXPECT_EQ(heard[5], (std::vector<std::optional<std::string>>(3, "Profile of five")));
    // Six rows lead to two requests. A missing profile is answered with an empty string, which is
    // remembered, whereas a failure answers with no value and is not.
    EXPECT_EQ(heard[6], (std::vector<std::optional<std::string>>(3, std::string())));
    EXPECT_EQ(names.Known(*someone, followers, followings), "Profile of five");
    EXPECT_EQ(names.Known(*noProfile, followers, followings), "") << "no profile is an answer too";

    // Another account signs in: its rows ask for themselves.
    names.BelongTo(99);
    EXPECT_FALSE(names.Known(*someone, followers, followings));
}

TEST_F(FullNamesTest, AFewAtATimeAndOnlyForRowsStillWaiting) {
    std::vector<FollowerPtr> accounts;
    // Twenty accounts. Twelve are withdrawn, of which three are already in flight and nine still
    // queued: 20 - 9 = 11 requests go out.
    for (int64_t id = 10; id < 30; ++id) accounts.push_back(Nameless(id, "user." + std::to_string(id)));
    int answers = 0;
    std::vector<FullNames::Ticket> tickets;
    for (const auto& account : accounts) {
        tickets.push_back(names.Fetch(*account, [&answers](std::optional<std::string>) { ++answers; }));
    }
    // The rows of the first twelve accounts scroll out of view before their turn.
    for (int i = 0; i < 12; ++i) tickets[i] = FullNames::Ticket();
    Settle();

    EXPECT_EQ(profiles.mostInFlight, FullNames::MAX_IN_FLIGHT);
    // The first three were under way already; the nine withdrawn before their turn never went out.
    EXPECT_EQ(profiles.asked.size(), 11u);
    // 20 - 12 = 8. The three withdrawn in flight still finish, but nobody is called for them.
    EXPECT_EQ(answers, 8);
}

TEST_F(FullNamesTest, AFailedFetchAnswersNoneAndIsAskedAgainLater) {
    FollowerPtr flaky = Nameless(7, "fails.seven");
    std::vector<std::optional<std::string>> heard;
    auto done = [&heard](std::optional<std::string> name) { heard.push_back(name); };
    FullNames::Ticket first = names.Fetch(*flaky, done);
    Settle();
    ASSERT_EQ(heard.size(), 1u);
    EXPECT_FALSE(heard[0]) << "the row's set-up ends there";
    EXPECT_FALSE(names.Known(*flaky, followers, followings));

    FullNames::Ticket second = names.Fetch(*flaky, done);
    Settle();
    // A failure leaves nothing behind to answer from, so the second call has to send a request of
    // its own.
    EXPECT_EQ(profiles.asked.size(), 2u);
}

}  // namespace
}  // namespace orbilan
