// The whole app, headless, against the simulator: what a person does, tap by tap.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>

#include <stdlib.h>
#include <memory>

#include "host/platform/FakeDevice.h"
#include "host/scene/Element.h"
#include "host/scene/Input.h"
#include "host/scene/Scene.h"
#include "host/scene/InputField.h"
#include "host/scene/Text.h"
#include "main/DemoRunner.h"
#include "main/OrbilanApp.h"
#include "support/TempFolder.h"
#include "session/InstagramController.h"
#include "sim/Simulator.h"
#include "ui/dashboard/AnalysisController.h"
#include "ui/screens/LoginInstagramController.h"
#include "ui/shell/CanvasController.h"

namespace orbilan {
namespace {

class AppFlow : public ::testing::Test {
protected:
    void SetUp() override {
        scenario = sim::Scenario::FromFile(std::string(ORBILAN_RESOURCE_DIR) + "/scenarios/demo.json");
        simulator = std::make_unique<sim::Simulator>(scenario);
        simulator->Start();
        options.headless = true;
        options.quiet = true;
        options.dataDir = dataDir.string();
        options.picturesDir = (pictures.Path() / "Pictures").string();
        options.serviceOrigin = simulator->Origin();
        options.systemLanguage = "en";
        options.clock = std::make_shared<host::VirtualClock>();
        app = std::make_unique<OrbilanApp>(options);
    }
    void TearDown() override {
        app.reset();
        simulator.reset();
    }

    // Gives an empty string while there is no body, so a StepUntil condition can call it before
    // the first screen is up.
    std::string BodyName() {
        host::Element* body = app->Canvas().GetCurrentBodyUI();
        return body ? body->Name() : "";
    }
    // An empty string means that no screen lies over the body; the tests use this to see that the
    // sign-in form has closed.
    std::string TopName() {
        host::Element* top = app->Canvas().GetCurrentNextBodyUI();
        return top ? top->Name() : "";
    }
    // False covers a null root, a path that is not found and a tap that is refused, so one
    // ASSERT_TRUE catches all three.
    bool TapPath(host::Element* root, const std::string& path) {
        host::Element* e = root ? root->Find(path) : nullptr;
        return e && app->Tap(*e);
    }
    void Settle(int frames = 60) {
        for (int i = 0; i < frames; ++i) app->Step();
    }

    // Opens the form from the sign-in screen and signs in with what the form holds after typing.
    void SignIn(const std::string& user, const std::string& password) {
        // A failed ASSERT leaves only this helper and not the calling test, which then goes on to
        // its own next check.
        ASSERT_TRUE(app->StepUntil([&] { return BodyName() == "LoginUI"; }));
        ASSERT_TRUE(TapPath(app->Canvas().GetCurrentBodyUI(), "Actions/LoginButton"));
        ASSERT_TRUE(app->StepUntil([&] { return TopName() == "LoginInstagramUI"; }));
        Settle();
        auto* form = app->Canvas().GetCurrentNextBodyUI()->GetComponent<LoginInstagramController>();
        ASSERT_NE(form, nullptr);
        // Type takes no target, so the field that is to receive the text has to be tapped first.
        ASSERT_TRUE(app->Tap(form->usernameInput->GetElement()));
        app->Type(user);
        ASSERT_TRUE(app->Tap(form->passwordInput->GetElement()));
        app->Type(password);
        ASSERT_TRUE(TapPath(app->Canvas().GetCurrentNextBodyUI(), "Content/Form/LoginButton"));
    }

    sim::Scenario scenario;
    std::unique_ptr<sim::Simulator> simulator;
    test::TempFolder folder{"orbilan-app-test"};
    const std::filesystem::path& dataDir = folder.Path();
    test::TempFolder pictures{"orbilan-app-pictures"};
    AppOptions options;
    std::unique_ptr<OrbilanApp> app;
};

TEST_F(AppFlow, SignsInRunsTheAnalysisAndFillsTheDashboard) {
    // The padding is deliberate: the test passes only if spaces around the user name do not stop
    // the sign-in.
    SignIn("  " + scenario.me.username + " ", scenario.password);
    ASSERT_TRUE(app->StepUntil([&] { return BodyName() == "AnalysisUI"; }));
    EXPECT_EQ(TopName(), "");
    auto& indicator = app->Canvas().LoadingFixed();
    ASSERT_TRUE(app->StepUntil([&] { return indicator.GetStep() >= 6; })) << "the analysis run did not finish";
    EXPECT_EQ(app->Canvas().GetCurrentPopUp(), nullptr);
    EXPECT_EQ(app->Session().followers.size(), scenario.followers.size());
    EXPECT_EQ(app->Session().followings.size(), scenario.followings.size());

    auto* dashboard = app->Canvas().GetCurrentBodyUI()->GetComponent<AnalysisController>();
    ASSERT_NE(dashboard, nullptr);
    // The dashboard's update routine polls once a second.
    ASSERT_TRUE(app->StepUntil([&] {
        // The caption with its colon and space is 23 characters long, so "You don't follow back:
        // 9", at 24, is the first length that proves a count has arrived. A caption with no count
        // yet keeps the wait going.
        for (const auto& line : dashboard->DescribeCounts()) {
            if (line.rfind("You don't follow back: ", 0) == 0) return line.size() > 23;
        }
        return false;
    }, 1.0 / 60.0, 600));
    // This compares with the plain number, so the demo scenario must keep this count small: the
    // dashboard tests expect 1500 to show as "1K".
    const std::string expected =
        "You don't follow back: " + std::to_string(app->Session().followersIdontFollow.size());
    const auto lines = dashboard->DescribeCounts();
    EXPECT_NE(std::find(lines.begin(), lines.end(), expected), lines.end());
}

// A second sign-in after a sign-out runs the analysis like the first: its indicator shows for the whole run and
// holds the pull gesture off, so no second run starts over it.
TEST_F(AppFlow, ASecondSignInShowsItsRunAndBlocksThePull) {
    auto& indicator = app->Canvas().LoadingFixed();
    SignIn(scenario.me.username, scenario.password);
    ASSERT_TRUE(app->StepUntil([&] { return BodyName() == "AnalysisUI" && indicator.GetStep() >= 6; }));
    // Past the refresh lock of the first run, so that only the indicator can hold the pull off.
    ASSERT_TRUE(app->StepUntil([&] { return app->Canvas().CanUpdateData(); }, 0.5, 1000));
    app->Session().Logout();
    simulator->AddFault({.endpoint = sim::Endpoint::Activity, .kind = sim::FaultKind::Delay, .delayMs = 300});
    const size_t runsBefore = simulator->Requests(sim::Endpoint::OwnStories).size();

    SignIn(scenario.me.username, scenario.password);
    ASSERT_TRUE(app->StepUntil([&] { return BodyName() == "AnalysisUI"; }));
    int frames = 0;
    int shown = 0;
    bool pulled = false;
    ASSERT_TRUE(app->StepUntil([&] {
        if (indicator.GetStep() < 6) {
            ++frames;
            if (indicator.IsShown()) ++shown;
        }
        if (!pulled && indicator.GetStep() == 4) {
            pulled = true;
            const host::Vector2 start{app->GetScene().ScreenWidth() / 2.0f, app->GetScene().ScreenHeight() * 0.3f};
            app->Inject(host::input::PointerDown{start});
            app->Step();
            for (int i = 1; i <= 12; ++i) {
                app->Inject(host::input::PointerMove{{start.x, start.y + 16.0f * static_cast<float>(i)}});
                app->Step();
            }
            app->Inject(host::input::PointerUp{{start.x, start.y + 192.0f}});
        }
        return indicator.GetStep() >= 6;
    }));
    EXPECT_TRUE(pulled);
    EXPECT_EQ(shown, frames) << "frames of the run without the indicator";
    Settle(120);
    EXPECT_EQ(simulator->Requests(sim::Endpoint::OwnStories).size(), runsBefore + 1) << "the pull started another run";
}

// A dashboard nobody touches presents no frame, however many frames pass; one visible change presents one.
TEST_F(AppFlow, AnIdleScreenPresentsNothingAndAChangePresentsOneFrame) {
    SignIn(scenario.me.username, scenario.password);
    ASSERT_TRUE(app->StepUntil([&] { return BodyName() == "AnalysisUI"; }));
    ASSERT_TRUE(app->StepUntil([&] { return app->Canvas().LoadingFixed().GetStep() >= 6; }));
    Settle(300);  // the counts arrive within a second and the header slides away

    const uint64_t settled = app->FramesPresented();
    Settle(600);
    EXPECT_EQ(app->FramesPresented(), settled) << "frames presented while nothing changed";
    // The dashboard's watchers (the next run, a touch) do not keep a window's loop awake: it may sleep.
    int quiet = 0;
    for (int i = 0; i < 120; ++i) {
        app->Step();
        quiet += app->GetEngine().LastFrameWasQuiet();
    }
    EXPECT_GE(quiet, 110) << "something on the still dashboard asks for every frame";

    // One text on screen changes.
    host::Element* body = app->Canvas().GetCurrentBodyUI();
    std::vector<host::Text*> texts;
    body->GetComponentsInChildren(texts, false);
    host::Text* shown = nullptr;
    const host::Rect screen = app->GetScene().CanvasRect();
    for (host::Text* t : texts) {
        const host::Rect r = t->GetElement().WorldRect();
        if (t->GetElement().ActiveInHierarchy() && !t->text.empty() && t->color.a > 0 && r.Bottom() > screen.Bottom() &&
            r.Top() < screen.Top() && r.Left() >= 0 && r.Right() <= screen.Right()) {
            shown = t;
            break;
        }
    }
    ASSERT_NE(shown, nullptr);
    shown->SetText(shown->GetText() + " 1");
    app->Step();
    EXPECT_EQ(app->FramesPresented(), settled + 1);
    Settle(120);
    EXPECT_EQ(app->FramesPresented(), settled + 1);
}

// Every screen the demo shows, once settled, lets a window's loop sleep: over two seconds only a few frames are
// not quiet (a once-a-second poll). A screen whose routine awaits every frame keeps the loop at 60 frames a
// second, about 1 % of a core; this bound is a tenth of that.
TEST_F(AppFlow, EveryStillScreenLetsTheLoopSleep) {
    constexpr int FRAMES = 120;
    constexpr int MOST_BUSY = 6;
    std::vector<std::pair<std::string, int>> busy;
    DemoShotWatch watch = [&](const std::string& shot) {
        // Pictures and pages still arriving from the simulator wake the loop rightly: settle means a run of
        // quiet frames, which a screen that asks for every frame never reaches. Under load an arrival may still
        // fall into a window, so the quietest of three counts; a busy screen is awake in every one.
        for (int quiet = 0, i = 0; quiet < 30 && i < 1200; ++i) {
            app->Step();
            quiet = app->GetEngine().LastFrameWasQuiet() ? quiet + 1 : 0;
        }
        int fewest = FRAMES;
        for (int window = 0; window < 3 && fewest > MOST_BUSY; ++window) {
            int awake = 0;
            for (int i = 0; i < FRAMES; ++i) {
                app->Step();
                awake += !app->GetEngine().LastFrameWasQuiet();
            }
            fewest = std::min(fewest, awake);
        }
        busy.emplace_back(shot, fewest);
    };
    const test::TempFolder shots("orbilan-still-shots");
    EXPECT_EQ(RunHeadlessDemo(*app, DemoCredentials{scenario.me.username, scenario.password}, shots.Path(),
                              DemoPacing::Fixed, watch),
              0);
    EXPECT_GT(busy.size(), 20u) << "the demo stopped early";
    for (const auto& [shot, awake] : busy) EXPECT_LE(awake, MOST_BUSY) << shot << " kept the loop awake";
}

TEST_F(AppFlow, AWrongPasswordKeepsTheFormWithItsMessage) {
    SignIn(scenario.me.username, "not-the-password");
    ASSERT_TRUE(app->StepUntil([&] { return app->Canvas().GetCurrentPopUp() == nullptr && TopName() == "LoginInstagramUI"; }));
    Settle(30);
    // The body under the form must still be the sign-in screen, which shows that the failed
    // attempt did not move on to the analysis.
    EXPECT_EQ(BodyName(), "LoginUI");
    auto* form = app->Canvas().GetCurrentNextBodyUI()->GetComponent<LoginInstagramController>();
    ASSERT_NE(form, nullptr);
    EXPECT_FALSE(form->errorText->GetText().empty());
}

// A save that a kill cut short left its temporary file; the next start removes it, and the log it starts is private.
TEST_F(AppFlow, AStartRemovesWhatKilledSavesLeftAndKeepsItsLogPrivate) {
    app.reset();
    const auto stale = dataDir / "1790000001followers.tmp-Q1w2E3";
    { std::ofstream(stale) << "half a list"; }
    // Story pictures are written into each account's own folder.
    std::filesystem::create_directories(dataDir / "1790000001story_pictures");
    const auto stalePicture = dataDir / "1790000001story_pictures" / "00ab.png.tmp-Z9y8X7";
    const auto picture = dataDir / "1790000001story_pictures" / "00ab.png";
    { std::ofstream(stalePicture) << "half a picture"; }
    { std::ofstream(picture) << "a picture"; }
    // The export folder is shared with other processes: a young temporary may be an export under way.
    const auto exports = folder.Path() / "exports";
    std::filesystem::create_directories(exports);
    const auto staleExport = exports / "blocked_you-demo-2027-01-04_06-00-00.csv.tmp-Kq3mN8";
    const auto youngExport = exports / "followers-demo-2027-01-04_06-00-00.csv.tmp-Lp4oP9";
    { std::ofstream(staleExport) << "half an export"; }
    { std::ofstream(youngExport) << "an export under way"; }
    std::filesystem::last_write_time(staleExport, std::filesystem::file_time_type::clock::now() - std::chrono::hours(1));
    options.exportDir = exports.string();
    app = std::make_unique<OrbilanApp>(options);
    EXPECT_FALSE(std::filesystem::exists(stale));
    EXPECT_FALSE(std::filesystem::exists(stalePicture));
    EXPECT_TRUE(std::filesystem::exists(picture));
    EXPECT_FALSE(std::filesystem::exists(staleExport));
    EXPECT_TRUE(std::filesystem::exists(youngExport));
    const auto perms = std::filesystem::status(dataDir / "orbilan.log").permissions();
    EXPECT_EQ(perms & std::filesystem::perms::all, std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);
}

// The headless demo's verdict is the app's: it waits for the outcome and exits non-zero when a step failed.
TEST_F(AppFlow, TheHeadlessDemoExitsWithTheAppsOutcome) {
    struct Case {
        const char* name;
        std::optional<sim::Fault> fault;
        std::string password;
        int exitCode;
        const char* shot;  // saved only on this path
    };
    const Case cases[] = {
        {"finished", std::nullopt, scenario.password, 0, "AnalysisUI-refreshed.png"},
        {"analysis failed", sim::Fault{.endpoint = sim::Endpoint::Followers, .kind = sim::FaultKind::Status, .times = -1},
         scenario.password, 1, "ErrorUI.png"},
        {"sign-in refused", std::nullopt, "not-the-password", 1, "LoginInstagramUI-failed.png"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        app.reset();
        simulator = std::make_unique<sim::Simulator>(scenario);
        simulator->Start();
        if (c.fault) simulator->AddFault(*c.fault);
        options.serviceOrigin = simulator->Origin();
        std::filesystem::remove_all(dataDir);
        app = std::make_unique<OrbilanApp>(options);
        const test::TempFolder shotsFolder("orbilan-demo-shots");
        const std::filesystem::path& shots = shotsFolder.Path();

        EXPECT_EQ(RunHeadlessDemo(*app, DemoCredentials{scenario.me.username, c.password}, shots, DemoPacing::Fixed),
                  c.exitCode);
        EXPECT_TRUE(std::filesystem::exists(shots / c.shot));
    }
    // The demo saves a post's picture; it goes to the folder the test named, never to the user's own.
    size_t saved = 0;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(pictures.Path())) {
        saved += entry.path().extension() == ".png";
    }
    EXPECT_GT(saved, 0u);
}

TEST_F(AppFlow, BackClosesTheFormThenQuitsFromTheSignInScreen) {
    ASSERT_TRUE(app->StepUntil([&] { return BodyName() == "LoginUI"; }));
    ASSERT_TRUE(TapPath(app->Canvas().GetCurrentBodyUI(), "Actions/LoginButton"));
    ASSERT_TRUE(app->StepUntil([&] { return TopName() == "LoginInstagramUI"; }));
    Settle();
    app->Back();
    ASSERT_TRUE(app->StepUntil([&] { return TopName().empty(); }));
    // The cast to a reference throws if the app does not run on the fake device, so a wrong setup
    // fails here and not in the counts below.
    auto& device = dynamic_cast<host::FakeDevice&>(app->Device());
    // The first Back is used up by closing the form; only the second, with no form left, may raise
    // the count to 1.
    EXPECT_EQ(device.QuitRequests(), 0);
    app->Back();
    Settle(2);
    EXPECT_EQ(device.QuitRequests(), 1);
}

}  // namespace
}  // namespace orbilan
