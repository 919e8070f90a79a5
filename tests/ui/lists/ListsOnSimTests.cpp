/*
 * Checks the account search, the rows of a list screen and the storing of new followers, with the
 * app signed in against a simulator of the service. A scenario and any added faults decide what
 * the simulator answers; typed text, taps or a started run send the requests; frames then run
 * until a condition holds, and the tests compare the screen, the captured log and the recorded
 * requests. The simulator has to start before its origin goes to the harness, and a fault has to
 * be added before the action it should slow down or break. Recorded requests pile up until they
 * are cleared, so tests clear them before counting.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "ListsHarness.h"
#include "host/scene/InputField.h"
#include "session/DiskData.h"
#include "sim/Simulator.h"
#include "support/SimPeople.h"
#include "ui/search/SearchController.h"

namespace orbilan::test {
namespace {

// 25 "river" accounts, 3 "stone" accounts, a few followers.
sim::Scenario SearchScenario() {
    // The ids matter to the tests below: "river0" to "river24" are 200 to 224 and "stone0" to
    // "stone2" are 300 to 302. Only 200, 201 and 300 follow the user, so an id such as 210 or 224
    // has a profile but is not a follower.
    sim::Scenario s;
    s.seed = 5;
    s.now = 1'700'000'000;
    s.pageSize = 10;
    s.me = SimPerson(7100, "me.search", "Me Searching");
    s.password = "pw-search-7";
    for (int64_t i = 0; i < 25; ++i) s.accounts.push_back(SimPerson(200 + i, "river" + std::to_string(i), "River " + std::to_string(i)));
    for (int64_t i = 0; i < 3; ++i) s.accounts.push_back(SimPerson(300 + i, "stone" + std::to_string(i), "Stone " + std::to_string(i)));
    s.followers = {200, 201, 300};
    s.followings = {200};
    return s;
}

// Opens the search screen the way a user does, by signing in and tapping the magnifier in the
// title bar. A failed ASSERT in SetUp makes the test body be skipped, so the bodies can use the
// screen and field pointers without checking them.
class SearchOnSim : public ::testing::Test {
protected:
    void SetUp() override {
        simulator.Start();
        app = std::make_unique<ListsHarness>(simulator.Origin());
        ASSERT_TRUE(app->SignIn("me.search", "pw-search-7"));
        host::Element* magnifier = app->Canvas().GetCurrentBodyUI()->Find("TitleBar/Search");
        ASSERT_NE(magnifier, nullptr);
        app->Tap(*magnifier);
        app->Settle();
        ASSERT_EQ(app->TopName(), "SearchUI");
        screen = app->Canvas().GetCurrentNextBodyUI()->GetComponent<SearchController>();
        field = app->Require("NextBody/SearchUI/Content/Search").GetComponent<host::InputField>();
    }

    // Replaces the whole text rather than adding to it, and runs a single frame without waiting
    // for an answer. That lets a test look at the state while the search is still in flight; the
    // others call Settled() next.
    void Type(const std::string& text) {
        field->SetText(text);
        app->Frame();
    }
    // Depends on Type() having run its frame: before the search has started nothing is in flight,
    // and the wait would end at once on the old results.
    bool Settled() {
        return app->RunUntil([&] { return !screen->SearchInFlight(); });
    }
    // True for the hint and for the failure notice alike, since both use the same element. A test
    // that cares which one is up has to read the text as well.
    bool HintShown() { return screen->infoText->ActiveSelf(); }
    bool ResultsShown() { return screen->scrollBack->ActiveSelf(); }
    // An account without a username is kept as an empty string, so the size of the list still
    // equals the number of results.
    std::vector<std::string> Shown() {
        std::vector<std::string> names;
        for (const auto& r : screen->Results()) names.push_back(r.follower->Username.value_or(""));
        return names;
    }
    // Counts log lines since the harness was made, so the number only grows during a test.
    size_t Cancelled() { return app->Captured().Count(SearchController::CANCELLED_LINE); }

    // Declared before the harness so that it is destroyed after it: the app can still reach the
    // simulator's address while it shuts down.
    sim::Simulator simulator{SearchScenario()};
    std::unique_ptr<ListsHarness> app;
    SearchController* screen = nullptr;
    host::InputField* field = nullptr;
};

TEST_F(SearchOnSim, QuickTypingCancelsTheSearchesInFlightAndTheLastFillsTheGrid) {
    sim::Fault slow;
    slow.endpoint = sim::Endpoint::TopSearch;
    slow.kind = sim::FaultKind::Delay;
    // Long enough that the three keystrokes come before the first answer, also in a sanitizer's slow frames.
    slow.delayMs = 1500;
    // One delay for each of the three keystrokes below, so no answer comes early and ends a search
    // before the next letter replaces it.
    slow.times = 3;
    simulator.AddFault(slow);

    Type("s");
    Type("st");
    Type("sto");
    // The three answers may come back in any order: wait for all of them, not only the last search's.
    ASSERT_TRUE(app->RunUntil([&] { return !screen->SearchInFlight() && Cancelled() >= 2; }))
        << "cancelled lines: " << Cancelled();
    // All three searches reached the simulator. Cancelling drops the answer of a search, it does
    // not hold back its request.
    EXPECT_EQ(simulator.Requests(sim::Endpoint::TopSearch).size(), 3u);
    // The wait above accepts two or more cancelled lines so that it can end; this pins the number
    // to exactly two, for "s" and "st", with "sto" left to finish.
    EXPECT_EQ(Cancelled(), 2u);
    EXPECT_EQ(Shown(), (std::vector<std::string>{"stone0", "stone1", "stone2"}));
    EXPECT_FALSE(HintShown());
    EXPECT_TRUE(ResultsShown());
    // Results() is the controller's data; this reads the text of the row itself, to see that the
    // data reached the grid.
    EXPECT_EQ(app->Row(0).userNameText->GetText(), "stone0");
}

TEST_F(SearchOnSim, TwentyFiveMatchesShowTenAndNoMatchEmptiesTheGrid) {
    Type("river");
    ASSERT_TRUE(Settled());
    EXPECT_EQ(Shown().size(), 10u);
    EXPECT_EQ(app->List().Count(), 10u);

    Type("nobody-like-this");
    ASSERT_TRUE(Settled());
    // The ten earlier rows have to go from both the data and the grid. The result area stays on,
    // which sets a search without matches apart from an empty text, where the hint takes its
    // place.
    EXPECT_TRUE(Shown().empty());
    EXPECT_EQ(app->List().Count(), 0u);
    EXPECT_TRUE(ResultsShown()) << "the empty result area";
}

TEST_F(SearchOnSim, TheEmptyTextShowsTheHintAndStillSearches) {
    Type("stone");
    ASSERT_TRUE(Settled());
    ASSERT_TRUE(ResultsShown());
    // Drops the request of "stone", so that the single request counted further down can only be
    // the one for the empty text.
    simulator.ClearRequests();

    Type("");
    // Looked at before the answer is awaited: the switch from results to hint comes with the
    // typing itself. The same two checks are made again after Settled(), when the answer could
    // have switched them back.
    EXPECT_TRUE(HintShown());
    EXPECT_FALSE(ResultsShown());
    ASSERT_TRUE(Settled());
    EXPECT_EQ(simulator.Requests(sim::Endpoint::TopSearch).size(), 1u);
    EXPECT_TRUE(HintShown()) << "its answer never hides the hint";
    EXPECT_FALSE(ResultsShown());
}

// A failed search says so where the hint would be: above the results of the last search, which stay, or alone
// when nothing was found before. The next search that answers takes the notice away again.
TEST_F(SearchOnSim, AFailedSearchSaysSoAndKeepsTheGrid) {
    const std::string failed = "The search failed.";
    sim::Fault broken;
    broken.endpoint = sim::Endpoint::TopSearch;
    broken.kind = sim::FaultKind::Status;
    broken.status = 500;
    // The fault has to last for the whole search, so the test ends it itself with ClearFaults().
    broken.times = -1;
    simulator.AddFault(broken);
    Type("river");
    ASSERT_TRUE(Settled());
    EXPECT_TRUE(HintShown());
    // rfind with position 0 gives 0 only when the text starts with the sentence, so more words may
    // follow it.
    EXPECT_EQ(app->TextAt("NextBody/SearchUI/Content/Info/Text").rfind(failed, 0), 0u)
        << app->TextAt("NextBody/SearchUI/Content/Info/Text");
    EXPECT_FALSE(ResultsShown());

    simulator.ClearFaults();
    Type("stone");
    ASSERT_TRUE(Settled());
    EXPECT_FALSE(HintShown());
    ASSERT_EQ(Shown().size(), 3u);
    // Where the results begin with no notice above them. The last part of the test compares
    // against it, to see that the space made for the notice is given back.
    const float resultsTop = screen->scrollBack->WorldRect().Top();

    simulator.AddFault(broken);
    Type("river");
    ASSERT_TRUE(Settled());
    // Still the three "stone" accounts, although the field now says "river": a failed search
    // leaves the earlier results alone.
    EXPECT_EQ(Shown().size(), 3u);
    EXPECT_TRUE(ResultsShown());
    ASSERT_TRUE(HintShown());
    EXPECT_EQ(app->TextAt("NextBody/SearchUI/Content/Info/Text").rfind(failed, 0), 0u);
    // World coordinates grow upwards here, so a top edge at or below the notice's bottom edge
    // means the two do not overlap.
    EXPECT_LE(screen->scrollBack->WorldRect().Top(), screen->infoText->WorldRect().Bottom()) << "the notice hides rows";
    EXPECT_FALSE(screen->SearchInFlight());
    // Each text was typed only after the search before it had ended, so none was replaced, and a
    // failure must not be logged as a cancelled search.
    EXPECT_EQ(Cancelled(), 0u);

    simulator.ClearFaults();
    Type("stone");
    ASSERT_TRUE(Settled());
    EXPECT_FALSE(HintShown());
    EXPECT_FLOAT_EQ(screen->scrollBack->WorldRect().Top(), resultsTop);
    // The failure text was written into the hint's own element, so the hint has to get its wording
    // back and not merely be shown again.
    Type("");
    EXPECT_EQ(app->TextAt("NextBody/SearchUI/Content/Info/Text"), "Type a name or username to find an account.");
}

TEST_F(SearchOnSim, TheBackKeyClosesAtOnceAndASearchInFlightTouchesNothing) {
    sim::Fault slow;
    slow.endpoint = sim::Endpoint::TopSearch;
    slow.kind = sim::FaultKind::Delay;
    slow.delayMs = 300;
    simulator.AddFault(slow);
    Type("river");
    // Comes while the answer is held back for 300 ms. The controller's screen is closed from here
    // on, so the rest of the test asks only the harness and leaves the screen and field pointers
    // alone.
    app->Back();
    EXPECT_EQ(app->TopName(), "") << "no closing slide";
    app->Run(1.0, 0.05);
    EXPECT_EQ(app->TopName(), "");
}

TEST_F(SearchOnSim, ARowOpensTheAccountsProfile) {
    // Also matches "river10" to "river19", so the check of the name at the end tells that the
    // exact username comes first.
    Type("river1");
    ASSERT_TRUE(Settled());
    ASSERT_FALSE(Shown().empty());
    UserItemGridController& row = app->Row(0);
    // The button is off until the row has its picture, and a tap before that would open nothing.
    ASSERT_TRUE(app->RunUntil([&] { return row.button->ActiveSelf(); }));
    const std::string name = row.userNameText->GetText();
    app->Tap(*row.button);
    EXPECT_EQ(app->TopName(), "OtherUserUI");
    EXPECT_EQ(name, "river1");
}

// Rows of a list screen against the simulator's profiles and pictures.
class RowsOnSim : public SearchOnSim {
protected:
    // Replaces the base's SetUp without calling it, so the search screen is never opened and
    // screen and field stay null. Type(), Settled() and the other search helpers must not be used
    // in tests of this fixture.
    void SetUp() override {
        simulator.Start();
        app = std::make_unique<ListsHarness>(simulator.Origin());
        ASSERT_TRUE(app->SignIn("me.search", "pw-search-7"));
    }
    // A stored record without its full name, of an account that is neither a follower nor a following.
    FollowerDD Stored(int64_t id, const std::string& username) {
        auto account = std::make_shared<Follower>();
        account->Id = id;
        account->Username = username;
        account->FullName = "";
        account->ProfilePicUrl = simulator.Origin() + "/pics/p/" + std::to_string(id) + "_150.jpg";
        return FollowerDD{account, std::chrono::system_clock::now()};
    }
    size_t ProfileRequests(const std::string& username) {
        // Counts by substring, so a name that begins another one would count both: "river1" would
        // include "river10". The names used here, "river10" and "river11", do not contain each
        // other.
        size_t n = 0;
        for (const auto& r : simulator.Requests(sim::Endpoint::Profile)) n += r.path.find(username) != std::string::npos;
        return n;
    }
};

TEST_F(RowsOnSim, AMissingFullNameIsFetchedOnceAndATapWaitsForThePicture) {
    sim::Fault slowPictures;
    slowPictures.endpoint = sim::Endpoint::Picture;
    slowPictures.kind = sim::FaultKind::Delay;
    slowPictures.delayMs = 600;
    slowPictures.times = -1;
    simulator.AddFault(slowPictures);
    simulator.ClearRequests();
    InstagramController& s = app->Session();
    // Each call of Stored() makes its own Follower, so the two rows of 210 share no object. The
    // fetched name has to be brought to both of them.
    s.oldLostFollowersDD = {Stored(210, "river10"), Stored(210, "river10"), Stored(211, "river11")};

    app->Canvas().PushNextBodyUI("LostFollowersUI");
    app->Frames(3);
    UserItemGridController& first = app->Row(0);
    EXPECT_EQ(first.fullNameText->GetText(), "");
    EXPECT_FALSE(first.button->ActiveSelf());
    app->Tap(first.GetElement());
    EXPECT_EQ(app->TopName(), "LostFollowersUI") << "a row without its picture cannot be tapped";

    ASSERT_TRUE(app->RunUntil([&] { return first.fullNameText->GetText() == "River 10"; }));
    ASSERT_TRUE(app->RunUntil([&] { return app->Row(1).button->ActiveSelf() && app->Row(2).button->ActiveSelf(); }));
    EXPECT_EQ(app->Row(1).fullNameText->GetText(), "River 10");
    EXPECT_EQ(app->Row(2).fullNameText->GetText(), "River 11");
    EXPECT_EQ(ProfileRequests("river10"), 1u) << "one fetch for both rows of the account";

    app->Tap(*app->Row(0).button);
    EXPECT_EQ(app->TopName(), "OtherUserUI");
}

// A list screen left while a refresh run compares: what it stored stays stored, and the next opening shows
// only the run's own news.
TEST(SaveDuringRunOnSim, LeavingTheNewFollowersDuringARunKeepsWhatItStored) {
    sim::Scenario scenario = SearchScenario();
    scenario.activity = {{sim::ACTIVITY_FOLLOW, 200, scenario.now - 30}, {sim::ACTIVITY_FOLLOW, 201, scenario.now - 40}};
    sim::RunChange change;
    // 200 and 201 are the news of the first run, through the two follow activities; 202 starts
    // following only when AdvanceRun() is called.
    change.newFollowers.ids = {202};
    scenario.runs.push_back(change);
    sim::Simulator simulator(std::move(scenario));
    simulator.Start();
    ListsHarness app(simulator.Origin());
    // A stored follower who is gone, so that every run looks up one profile.
    const int64_t me = 7100;
    // Uses the same folder and user id as the app, so the list saved here before signing in is
    // what the first run finds as the earlier followers. 224 is in that list but not among the
    // scenario's followers.
    DiskData store((app.TempDir() / "data").string(), me, app.GetLog());
    store.SaveList(FollowerDDList{FollowerDD{Person(224), std::chrono::system_clock::now()}}, FileName::followers);
    ASSERT_TRUE(app.SignIn("me.search", "pw-search-7"));
    InstagramController& session = app.Session();
    ASSERT_EQ(session.newFollowers.size(), 2u);

    app.Open("NewFollowersUI");
    simulator.AdvanceRun();
    // Without this the wait below could be met by a profile request of the first run, before the
    // second one has begun comparing.
    simulator.ClearRequests();
    sim::Fault slowLookup;
    slowLookup.endpoint = sim::Endpoint::Profile;
    slowLookup.kind = sim::FaultKind::Delay;
    // Holds the run at its profile lookup long enough for the screen to be left in the middle of
    // it.
    slowLookup.delayMs = 400;
    simulator.AddFault(slowLookup);
    // Handed to the run by reference, so it has to stay alive until the run has ended.
    bool done = false;
    app.StartRun(done);
    ASSERT_TRUE(app.RunUntil([&] { return !simulator.Requests(sim::Endpoint::Profile).empty(); }));
    ASSERT_FALSE(done) << "the run is comparing";
    app.Leave();
    ASSERT_TRUE(app.RunUntil([&] { return done; }));

    std::vector<int64_t> news;
    for (const auto& f : session.newFollowers) news.push_back(f.get()->Id);
    EXPECT_EQ(news, std::vector<int64_t>{202}) << "what the screen stored is not news again";

    app.Open("NewFollowersUI");
    EXPECT_EQ(app.Row(0).userNameText->GetText(), "river2");
    EXPECT_TRUE(app.Row(0).isNewImage->ActiveSelf());
    EXPECT_FALSE(app.Row(1).isNewImage->ActiveSelf());
    app.Leave();
    // Read back from disk into a vector, not a set, so that an account stored twice would show.
    // Sorting leaves the order on disk out of the check.
    std::vector<int64_t> stored;
    for (const auto& e : store.LoadList<FollowerDD>(FileName::new_followers)) stored.push_back(e.follower->Id);
    std::sort(stored.begin(), stored.end());
    EXPECT_EQ(stored, (std::vector<int64_t>{200, 201, 202})) << "each stored once";
}

}  // namespace
}  // namespace orbilan::test
