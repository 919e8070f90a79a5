/*
 * Provides the simulated accounts and the fixture for profile tests that need a service. SetUp()
 * starts the simulator, signs the app in and returns only when the followers and the user's own
 * posts are there, so a test can open screens at once. The scenario's ids, names and counts are
 * repeated as literals in the tests, so a change here has to be carried over to them.
 */
#pragma once

#include <string>

#include "ProfileHarness.h"
#include "sim/Simulator.h"

namespace orbilan::test {

inline constexpr const char* ME_NAME = "me.orbilan";
inline constexpr const char* ME_PASSWORD = "pw-prof-52";

inline sim::Account SimAccount(int64_t id, std::string username, bool isPrivate, int posts, int64_t followers = 250,
                               int64_t followings = 100) {
    sim::Account account;
    account.id = id;
    account.username = std::move(username);
    account.fullName = "Account " + std::to_string(id);
    account.isPrivate = isPrivate;
    account.postCount = posts;
    account.followerCount = followers;
    account.followingCount = followings;
    return account;
}

// The signed-in account has 12 posts; the others are the profiles the screens open.
inline sim::Scenario ProfilesScenario() {
    sim::Scenario s;
    s.seed = 11;
    s.now = 1'700'000'000;
    s.mediaPageSize = 50;
    s.me = SimAccount(7000, ME_NAME, false, 0);
    s.password = ME_PASSWORD;
    s.accounts = {SimAccount(301, "mutual.one", false, 15),  SimAccount(302, "fan.two", false, 50),
                  SimAccount(303, "idol.three", true, 5),    SimAccount(304, "stranger.four", true, 10),
                  SimAccount(305, "quiet.five", false, 0, 0, 0)};
    s.accounts[1].biography = "Coffee, trains and the sea.";
    // Together the two lists cover each relation: 301 is in both, 302 only follows, 303 is only
    // followed and 304 is in neither.
    s.followers = {301, 302};
    s.followings = {301, 303};
    for (int i = 0; i < 12; ++i) {
        sim::Post post;
        post.id = std::to_string(800 + i);
        post.shortcode = "me" + std::to_string(i);
        post.caption = "Caption " + std::to_string(i);
        post.likes = 10 * (i + 1);
        post.comments = i;
        // Each post is 1000 seconds older than the one before, so the list runs from newest to
        // oldest.
        post.takenAt = s.now - 1000 * i;
        s.posts.push_back(post);
    }
    return s;
}

// Signed in to the simulator, the sign-in's run and post download over.
class SimProfileTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Has to come before MakeHarness(), which asks the simulator for its origin.
        simulator.Start();
        app = MakeHarness();
        bool signedIn = false;
        app->StartSignIn(ME_NAME, ME_PASSWORD, signedIn);
        ASSERT_TRUE(Until([&] { return signedIn; }));
        // The run has published the followers (the relation badge reads them) and the posts.
        ASSERT_TRUE(Until([&] { return app->Canvas().LoadingFixed().GetStep() >= 6; })) << app->Captured().AllText();
        ASSERT_TRUE(Until([&] { return app->Captured().Contains(">>> GetMyMedias() 12"); })) << app->Captured().AllText();
        app->Frames(3);
    }
    virtual std::unique_ptr<ProfileHarness> MakeHarness() {
        return std::make_unique<ProfileHarness>(simulator.Origin(), Gallery());
    }
    virtual std::shared_ptr<host::IGallery> Gallery() { return nullptr; }

    // Frames until done, with time for the simulator to answer.
    bool Until(const std::function<bool()>& done, int seconds = 10) {
        // The condition is tested before the first frame and again after each one, so a condition
        // that already holds costs no frame. The deadline uses real time, while each frame moves
        // the app on by 0.05; the short sleep lets the simulator's answers arrive.
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
        while (!done()) {
            if (std::chrono::steady_clock::now() > end) return false;
            app->Frame(0.05);
            std::this_thread::sleep_for(std::chrono::microseconds(300));
        }
        return true;
    }

    size_t PageRequests(int64_t account) const {
        size_t count = 0;
        for (const auto& request : simulator.Requests(sim::Endpoint::Medias)) {
            const auto variables = request.Query("variables");
            // The quotes around the id keep 301 from matching inside a longer number such as 3010.
            // A request without variables adds 0.
            count += variables && variables->find("\"" + std::to_string(account) + "\"") != std::string::npos;
        }
        return count;
    }

    // Declared before the app, so it is destroyed after it and outlives the app's connections.
    sim::Simulator simulator{ProfilesScenario()};
    std::unique_ptr<ProfileHarness> app;
};

}  // namespace orbilan::test
