/*
 * Runs the session controller against a simulated service, on an engine that tests step frame by
 * frame with a virtual clock. StartWith starts the simulator, builds a controller on its origin
 * and registers it with the fake screens; SignIn then drives the login flow, FinishStartedRun
 * steps through the analysis it starts, and WaitForDownloads waits for the posts, which may arrive
 * after the run has ended. Tests judge the outcome from three records: the shell's calls, the
 * captured log and the simulator's requests. The shell, the log and the data folder live for the
 * whole test, even when the controller is replaced.
 */
#pragma once

#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <string>
#include <vector>

#include "../../unit/platform/TestSupport.h"
#include "../../unit/session/SessionTestSupport.h"
#include "host/async/Start.h"
#include "host/engine/Engine.h"
#include "host/platform/Clock.h"
#include "host/platform/Log.h"
#include "service/DefaultHttpClient.h"
#include "session/GameManager.h"
#include "session/InstagramController.h"
#include "session/SessionShell.h"
#include "sim/Simulator.h"
#include "support/SimPeople.h"

namespace orbilan::sessiontest {

// The screens as the session sees them: every call is recorded in order, and a call off the main thread is
// counted, since the session promises to make none.
class FakeShell final : public ISessionShell, public ILoadingIndicator {
public:
    // The context is kept by reference, so the engine that owns it must outlive the shell.
    explicit FakeShell(host::AsyncContext& context) : context_(context) {}

    void LoadBodyUI(const std::string& name) override { Record("LoadBodyUI " + name); }
    void PopNextBodyUI() override { Record("PopNextBodyUI"); }
    int NextBodiesCount() const override { return 0; }
    void OpenPopUp(const std::string& name) override { Record("OpenPopUp " + name); }
    void ClosePopUp() override { Record("ClosePopUp"); }
    void ShowFooter(bool shown) override { Record(std::string("ShowFooter ") + (shown ? "on" : "off")); }
    void ShowLogError(const std::string& message) override { Record("ShowLogError " + message); }
    // Keeps the whole step for checks on its fields and a text form for checks on order. An empty
    // message leaves a trailing space, as in "ShowSignInStep 0 ".
    void ShowSignInStep(const SignInStep& step) override {
        steps.push_back(step);
        Record("ShowSignInStep " + std::to_string(static_cast<int>(step.kind)) + " " + step.message);
    }
    void SetErrorPopUpText(const std::string& text) override { Record("SetErrorPopUpText " + text); }
    // The shell is its own indicator, so screen and indicator calls land in one list and their
    // relative order can be checked.
    ILoadingIndicator& LoadingFixed() override { return *this; }

    void SetActive(bool active) override { Record(std::string("Indicator.SetActive ") + (active ? "on" : "off")); }
    void InitSteps() override {
        step = 0;
        Record("Indicator.InitSteps");
    }
    void ToNextStep() override {
        ++step;
        Record("Indicator.ToNextStep");
    }
    int GetStep() const override { return step; }
    void Show(bool shown) override { Record(std::string("Indicator.Show ") + (shown ? "on" : "off")); }
    // Fixed answer that does not follow Show().
    bool IsShown() const override { return true; }
    void ShowNotice(const std::string& text) override { Record("Indicator.ShowNotice " + text); }

    // Compares whole strings, so a call must be given with its arguments; "OpenPopUp" alone does
    // not match "OpenPopUp ErrorUI".
    bool Saw(const std::string& call) const { return std::find(calls.begin(), calls.end(), call) != calls.end(); }

    std::vector<std::string> calls;
    // SignIn and RunAnalysis clear calls but not this list, so its last entry may come from an
    // earlier flow of the same test.
    std::vector<SignInStep> steps;
    int step = 0;
    // Atomic because the calls it counts come from other threads. The fixture does not reset it,
    // so a check covers the whole test so far.
    std::atomic<int> offMainThread{0};

private:
    void Record(std::string call) {
        if (!context_.IsMainThread()) offMainThread.fetch_add(1);
        calls.push_back(std::move(call));
    }
    host::AsyncContext& context_;
};

// Shows which key a text came from.
class FakeLocalizer final : public ILocalizer {
public:
    // The prefix tells a localized text from a raw one: an empty notice is recorded with nothing
    // after the call name, while an empty key would give "text:".
    std::string GetLocalizedValue(const std::string& key) override { return "text:" + key; }
};

constexpr int64_t ME = 5000;
constexpr const char* ME_NAME = "me.orbilan";
// Tests search the log and the kept session file for this text, so it must stay unlike anything
// else written there.
constexpr const char* ME_PASSWORD = "pw-canary-93";

using test::SimPerson;

// `count` posts, one every 1,000 s back from the scenario's now.
inline void AddPosts(sim::Scenario& s, int count) {
    // The first post is the newest. Six posts get the ids 900 to 905 and times from now back to
    // now - 5000, so the scenario's now must be set before the call.
    for (int i = 0; i < count; ++i) {
        sim::Post post;
        post.id = std::to_string(900 + i);
        post.shortcode = "sc" + std::to_string(i);
        post.likes = 10 + i;
        post.takenAt = s.now - 1000 * i;
        s.posts.push_back(post);
    }
}

// Eight followers (three of them from follow activities), five followings, one story, some posts over two
// pages and paging of three accounts, so every list takes several requests.
inline sim::Scenario SmallScenario(int64_t me = ME, const std::string& username = ME_NAME) {
    sim::Scenario s;
    s.seed = 7;
    s.now = 1'700'000'000;
    // With three to a page, the eight followers split 3+3+2 and the five followings 3+2; with four
    // to a page, the six posts split 4+2. Tests that count post requests or hang page 1 rely on
    // this.
    s.pageSize = 3;
    s.mediaPageSize = 4;
    s.me = SimPerson(me, username, "Me Myself");
    s.password = ME_PASSWORD;
    for (int64_t id = 101; id <= 112; ++id) s.accounts.push_back(SimPerson(id));
    s.followers = {101, 102, 103, 104, 105, 106, 107, 108};
    // Accounts 101 to 103 follow both ways, 104 to 108 only follow, and 109 and 110 are only
    // followed.
    s.followings = {101, 102, 103, 109, 110};
    AddPosts(s, 6);
    sim::Story story;
    story.id = "story-1";
    story.takenAt = s.now - 100;
    story.viewers = {105, 111};
    story.hiddenViewers = 1;
    s.stories.push_back(story);
    s.activity = {{sim::ACTIVITY_LIKE, 104, s.now - 10},
                  {sim::ACTIVITY_LIKE, 112, s.now - 20},
                  {sim::ACTIVITY_FOLLOW, 101, s.now - 30},
                  {sim::ACTIVITY_FOLLOW, 102, s.now - 40},
                  {sim::ACTIVITY_FOLLOW, 103, s.now - 50}};
    return s;
}

// The small scenario whose next run adds two viewers to its story and one newer story.
inline sim::Scenario StoryRunScenario() {
    sim::Scenario scenario = SmallScenario();
    sim::RunChange change;
    change.newStoryViewers = 2;
    change.newStories = 1;
    scenario.runs = {change};
    return scenario;
}

inline FollowerPtr Acct(int64_t id) {
    auto account = std::make_shared<Follower>();
    account->Id = id;
    account->Username = "acct" + std::to_string(id);
    return account;
}

inline FollowerDD Entry(int64_t id, std::chrono::system_clock::time_point at = {}) { return FollowerDD{Acct(id), at}; }

inline FollowerDD Entry(FollowerPtr account) { return FollowerDD{std::move(account), {}}; }

// A positive count fails that many requests; tests pass -1 for a fault that stays. Status, page,
// key and member keep their defaults until the test sets them.
inline sim::Fault MakeFault(sim::Endpoint endpoint, sim::FaultKind kind, int times = 1) {
    sim::Fault fault;
    fault.endpoint = endpoint;
    fault.kind = kind;
    fault.times = times;
    return fault;
}

inline sim::Pick Picked(std::vector<int64_t> ids) {
    sim::Pick pick;
    pick.ids = std::move(ids);
    return pick;
}

using testing_support::Ids;

// A task that throws skips the write, so the flag means the flow ended normally.
inline host::Task<void> MarkDone(host::Task<void> task, bool* done) {
    co_await std::move(task);
    *done = true;
}

// One engine on a virtual clock, one simulator, one controller registered with fake screens.
class SessionFlowTest : public ::testing::Test {
protected:
    void SetUp() override { StartWith(SmallScenario()); }

    // The controller goes first, while the engine, shell and simulator it works with still exist.
    // The registration is cleared before the registered members are destroyed.
    void TearDown() override {
        controller.reset();
        GameManager::Clear();
        log->RemoveSink(capture.get());
    }

    // The simulator must be running before its origin is read for the controller. A second call in
    // one test replaces both, while the clock, log and data folder carry on.
    void StartWith(sim::Scenario scenario) {
        simulator = std::make_unique<sim::Simulator>(std::move(scenario));
        simulator->Start();
        log->AddSink(capture);
        controller = MakeController(simulator->Origin());
        GameManager::Register(*controller, nullptr, shell, nullptr, localizer);
    }

    // Each controller works on the same data folder, so a second one finds what the first stored,
    // as after a restart of the app.
    std::unique_ptr<InstagramController> MakeController(const std::string& origin) {
        return std::make_unique<InstagramController>(ServiceConfig::Defaults().WithOrigin(origin), *log, *clock,
                                                     host::DataDir(data.Path().string()), [] {
                                                         HttpClientOptions options;
                                                         options.requestTimeout = std::chrono::milliseconds(3000);
                                                         return std::make_shared<DefaultHttpClient>(options);
                                                     });
    }

    // Runs a flow of the controller to its end, frame by frame.
    bool Complete(host::Task<void> flow, int maxFrames = 20000) {
        bool done = false;
        // The exception is dropped here; a flow that throws shows up as false once the frames run
        // out. At 0.05 s a frame, 20000 frames are 1000 s of engine time.
        host::Start(MarkDone(std::move(flow), &done), [](std::exception_ptr) {});
        return engine.StepUntil([&] { return done; }, FRAME, maxFrames);
    }

    // True means that the login flow ended, not that the service accepted it: a refused sign-in
    // returns true as well.
    bool SignIn(const std::string& user = ME_NAME, const std::string& password = ME_PASSWORD) {
        shell.calls.clear();
        // Without this reset, a 5 left by an earlier run would make FinishStartedRun return at
        // once.
        shell.step = -1;
        return Complete(controller->LogIn(user, password));
    }
    // The simulator started with `scenario`, signed in, and the run that sign-in starts over.
    bool SignedInWith(sim::Scenario scenario) {
        StartWith(std::move(scenario));
        return SignIn() && FinishStartedRun();
    }

    // The run that sign-in started, to its last progress step or its error pop-up.
    bool FinishStartedRun() {
        // A run that failed with the error pop-up also counts as finished, so tests that need a
        // good run check for the pop-up themselves.
        const bool finished =
            engine.StepUntil([&] { return shell.step == 5 || shell.Saw("OpenPopUp ErrorUI"); }, FRAME, 20000);
        if (!finished) Dump();
        return finished;
    }

    // What the screens and the log saw, for a flow that did not end.
    void Dump() const {
        std::string text = "screen calls:\n";
        for (const auto& call : shell.calls) text += "  " + call + "\n";
        text += "log:\n" + capture->AllText();
        if (simulator) {
            text += "requests:\n";
            for (const auto& request : simulator->Requests()) {
                text += "  " + std::string(sim::ToString(request.endpoint)) + " " + request.target + " -> " +
                        std::to_string(request.status) + "\n";
            }
        }
        ADD_FAILURE() << text;
    }

    bool RunAnalysis() {
        shell.calls.clear();
        shell.step = -1;
        return Complete(controller->FollowersAnalysis());
    }

    // Every post download started so far has published its posts.
    bool WaitForDownloads(size_t started) {
        // The count runs from the start of the test, so a second download is awaited with 2. The 6
        // is the number of posts in SmallScenario; a scenario with another number needs its own
        // wait.
        return engine.StepUntil([&] { return capture->Count(">>> GetMyMedias() 6") >= started; }, FRAME, 20000);
    }

    static constexpr double FRAME = 0.05;

    std::shared_ptr<host::VirtualClock> clock = std::make_shared<host::VirtualClock>();
    std::shared_ptr<host::Log> log = std::make_shared<host::Log>();
    std::shared_ptr<host::CaptureSink> capture = std::make_shared<host::CaptureSink>();
    host::testing::TempDir data;
    host::Engine engine{clock, log, host::Engine::Options{.poolThreads = 4}};
    // Declared after the engine, and so destroyed before it, because it refers to the engine's
    // context.
    FakeShell shell{engine.Async()};
    FakeLocalizer localizer;
    std::unique_ptr<sim::Simulator> simulator;
    std::unique_ptr<InstagramController> controller;
};

}  // namespace orbilan::sessiontest
