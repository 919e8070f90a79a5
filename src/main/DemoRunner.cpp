#include "main/DemoRunner.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <functional>
#include <optional>
#include <thread>

#include "host/scene/Element.h"
#include "host/scene/Scene.h"
#include "host/scene/InputField.h"
#include "host/scene/ScrollRect.h"
#include "host/scene/Text.h"
#include "main/AccountListsDemo.h"
#include "main/OrbilanApp.h"
#include "main/ProfileDemo.h"
#include "ui/dashboard/AnalysisController.h"
#include "ui/growth/GrowthController.h"
#include "ui/shell/CanvasController.h"
#include "session/InstagramController.h"
#include "session/SessionShell.h"
#include "ui/shell/LoadingFixedController.h"
#include "ui/screens/LoginInstagramController.h"
#include "ui/stories/ActiveStoryController.h"
#include "ui/engagement/EngagementListController.h"
#include "ui/stories/MyStoriesController.h"
#include "ui/stories/StoriesController.h"

namespace orbilan {

namespace {

// Engine time the demo gives the app to reach an outcome. The app never waits forever by itself (every request
// times out, every retry gives up), so this only ends a wait whose app has stopped answering.
constexpr double OUTCOME_SECONDS = 5 * 60.0;
constexpr double FRAME_SECONDS = 1.0 / 60.0;

LoginInstagramController* OpenForm(OrbilanApp& app) {
    host::Element* top = app.Canvas().GetCurrentNextBodyUI();
    if (!top || top->Name() != "LoginInstagramUI") return nullptr;
    return top->GetComponent<LoginInstagramController>();
}

std::string BodyName(OrbilanApp& app) {
    host::Element* body = app.Canvas().GetCurrentBodyUI();
    return body ? body->Name() : std::string();
}

class Demo {
public:
    Demo(OrbilanApp& app, std::filesystem::path shots, DemoPacing pacing, DemoShotWatch watch)
        : app_(app), shots_(std::move(shots)), pacing_(pacing), watch_(std::move(watch)) {}

    // Steps frames until done holds, on the engine clock: the app decides how long its work takes.
    bool Wait(const char* what, const std::function<bool()>& done) {
        using Clock = std::chrono::steady_clock;
        const double start = app_.GetEngine().Time();
        Clock::time_point last = Clock::now();
        while (!done()) {
            // The rate prompt opens on its own timer, over whatever the demo is doing.
            if (!closingRatePrompt_) {
                closingRatePrompt_ = true;
                CloseRatePrompt(app_, Tools());
                closingRatePrompt_ = false;
            }
            if (app_.GetEngine().Time() - start > OUTCOME_SECONDS) {
                std::fprintf(stderr, "demo: gave up waiting for %s\n", what);
                stalled_ = true;
                return false;
            }
            double delta = FRAME_SECONDS;
            if (pacing_ == DemoPacing::RealTime) {
                std::this_thread::sleep_until(last + std::chrono::milliseconds(16));
                const Clock::time_point now = Clock::now();
                delta = std::clamp(std::chrono::duration<double>(now - last).count(), FRAME_SECONDS / 4, 0.25);
                last = now;
            }
            app_.Step(delta);
        }
        return true;
    }

    // Skips engine time that nothing but a timer waits for (the refresh lock), in half-second frames.
    bool SkipTime(const char* what, const std::function<bool()>& done) {
        if (app_.StepUntil(done, 0.5, static_cast<int>(OUTCOME_SECONDS / 0.5))) return true;
        std::fprintf(stderr, "demo: gave up waiting for %s\n", what);
        stalled_ = true;
        return false;
    }

    // Lets animations settle, then saves the screen as <name>.png.
    void Shot(const std::string& name) {
        for (int i = 0; i < 45; ++i) app_.Step();
        std::string error;
        const auto file = shots_ / (name + ".png");
        if (app_.SaveScreenshot(file, &error)) {
            ++shotsSaved_;
            std::printf("demo: saved %s\n", file.filename().string().c_str());
        } else {
            std::fprintf(stderr, "demo: could not save %s: %s\n", file.string().c_str(), error.c_str());
        }
        if (watch_) watch_(name);
    }

    bool TapPath(host::Element& root, const std::string& path) {
        host::Element* e = root.Find(path);
        if (!e) {
            std::fprintf(stderr, "demo: no element %s/%s\n", root.Name().c_str(), path.c_str());
            return false;
        }
        return app_.Tap(*e);
    }

    // Back from the stacked screens to the body. Back closes an error pop-up first, and a screen whose requests
    // keep failing may open one again before it is left: each is shot, closed, and back pressed again.
    bool CloseStacked() {
        for (int attempt = 0; attempt < 10; ++attempt) {
            ShootAndClosePopUp();
            if (app_.Canvas().NextBodiesCount() == 0) return true;
            app_.Back();
            if (!Wait("the screen to close", [&] {
                    return app_.Canvas().NextBodiesCount() == 0 || !PopUpName().empty();
                })) {
                return false;
            }
        }
        return app_.Canvas().NextBodiesCount() == 0;
    }

    // Pushes a stacked screen the way its button would, shoots it, and goes back.
    void Visit(const std::string& name) {
        app_.Canvas().PushNextBodyUI(name);
        Shot(name);
        CloseStacked();
    }

    // "GrowthUI" as My profile's button opens it, with the runs stored so far.
    void VisitGrowth() {
        app_.Canvas().PushNextBodyUI("GrowthUI");
        Wait("GrowthUI", [&] { return app_.Canvas().GetCurrentNextBodyUI() != nullptr; });
        if (auto* screen = app_.Canvas().GetCurrentNextBodyUI()->GetComponent<GrowthController>()) {
            std::printf("demo: growth over time: %zu runs stored\n", screen->Runs().size());
        }
        Shot("GrowthUI");
        app_.Back();
        Wait("the screen to close", [&] { return app_.Canvas().NextBodiesCount() == 0; });
    }

    // Footer tab 1: waits for the opening's analysis, prints the four entries, shoots the screen and each
    // viewer screen, and goes back to the dashboard.
    bool VisitMyStories(const std::string& shot, bool viewerScreens) {
        host::Element& canvas = app_.Canvas().GetElement();
        TapPath(canvas, "Main/Footer/Tab1");
        auto screen = [&]() -> MyStoriesController* {
            host::Element* body = app_.Canvas().GetCurrentBodyUI();
            return body ? body->GetComponent<MyStoriesController>() : nullptr;
        };
        if (!Wait("the my-stories analysis", [&] { return screen() && screen()->AnalysisDone(); })) return false;
        for (const std::string& line : screen()->DescribeEntries()) std::printf("%s\n", line.c_str());
        Shot(shot);
        if (viewerScreens) {
            for (const char* name : {"UsersViewedStoryMostUI", "UsersViewedStoryLeastUI",
                                     "HiddenStoryViewersNotFollowersUI", "ViewersStoryDontFollowUI"}) {
                Visit(name);
            }
        }
        TapPath(canvas, "Main/Footer/Tab0");
        return Wait("the dashboard", [&] { return BodyName(app_) == "AnalysisUI"; });
    }

    // "RecentStoryViewersUI" from the dashboard's item: the rows, the new ones on top, then back (which saves).
    void VisitRecentViewers(const std::string& shot) {
        app_.Canvas().PushNextBodyUI("RecentStoryViewersUI");
        Shot(shot);
        CloseStacked();
    }

    // "ActiveStoryUI" on each tab, then the second story with a name typed into the filter; "StoriesUI"
    // scrolled until the tray has shown every reel.
    bool VisitCurrentStories() {
        app_.Canvas().PushNextBodyUI("ActiveStoryUI");
        auto active = [&]() -> ActiveStoryController* {
            host::Element* top = app_.Canvas().GetCurrentNextBodyUI();
            return top ? top->GetComponent<ActiveStoryController>() : nullptr;
        };
        if (!Wait("the active stories", [&] { return active() && active()->Ready(); })) return false;
        host::Element& screen = active()->GetElement();
        host::ScrollRect* strip = screen.Find("Content/TabStrip")->GetComponent<host::ScrollRect>();
        for (int tab = 4; tab >= 0; --tab) {
            strip->SetHorizontalNormalizedPosition(static_cast<float>(tab) / 4.0f);
            app_.Step();
            TapPath(screen, "Content/TabStrip/Tabs/Tab" + std::to_string(tab));
            for (int i = 0; i < 3; ++i) app_.Step();
            host::Element* tabElement = screen.Find("Content/TabStrip/Tabs/Tab" + std::to_string(tab));
            auto* caption = tabElement ? tabElement->GetComponentInChildren<host::Text>() : nullptr;
            std::printf("demo: active stories, tab \"%s\": %zu accounts\n", caption ? caption->GetText().c_str() : "",
                        active()->ShownAccounts().size());
        }
        Shot("ActiveStoryUI");
        if (auto* selector = screen.Find("Content/Selector")) {
            if (auto* pages = selector->GetComponent<host::ScrollSnapRect>()) pages->SetPage(1);
        }
        for (int i = 0; i < 30; ++i) app_.Step();
        const std::vector<const Follower*> shown = active()->ShownAccounts();
        if (auto* filter = screen.Find("Content/Filter")) {
            if (auto* field = filter->GetComponent<host::InputField>(); field && !shown.empty()) {
                const std::string name = shown.front()->Username.value_or("").substr(0, 4);
                field->SetText(name);
                std::printf("demo: active stories, the second story filtered by \"%s\": %zu of %zu accounts\n", name.c_str(),
                            active()->ShownAccounts().size(), shown.size());
            }
        }
        Shot("ActiveStoryUI-filtered");
        CloseStacked();

        host::Element& canvas = app_.Canvas().GetElement();
        TapPath(canvas, "Main/Footer/Tab2");
        auto tray = [&]() -> StoriesController* {
            host::Element* body = app_.Canvas().GetCurrentBodyUI();
            return body ? body->GetComponent<StoriesController>() : nullptr;
        };
        auto settled = [&] { return tray() && (!tray()->IsLoading() || tray()->TrayEnded()); };
        if (!Wait("the story tray", settled)) return false;
        // Each reach of the bottom brings the next page, until one comes back empty.
        for (int page = 0; page < 20 && !tray()->TrayEnded(); ++page) {
            if (auto* scroll = app_.Canvas().GetCurrentBodyUI()->Find("Scroll")) {
                if (auto* view = scroll->GetComponent<host::ScrollRect>()) view->SetVerticalNormalizedPosition(0.0f);
            }
            app_.Step();
            if (!Wait("a tray page", settled)) return false;
        }
        std::printf("demo: the story tray shows %zu reels\n", tray() ? tray()->TileCount() : size_t{0});
        Shot("StoriesUI");
        TapPath(canvas, "Main/Footer/Tab0");
        return Wait("the dashboard", [&] { return BodyName(app_) == "AnalysisUI"; });
    }

    void PrintCounts() {
        host::Element* body = app_.Canvas().GetCurrentBodyUI();
        auto* dashboard = body ? body->GetComponent<AnalysisController>() : nullptr;
        if (!dashboard) return;
        for (const std::string& line : dashboard->DescribeCounts()) std::printf("%s\n", line.c_str());
    }

    // Waits out the refresh lock, pulls the dashboard down as a finger would and follows the new run, which
    // meets the simulated account's next state (new, lost and vanished followers).
    // True when the run ended on the dashboard, false when it ended in the error pop-up or never ended.
    bool RefreshAfterTheLock(ILoadingIndicator& indicator) {
        std::printf("demo: waiting out the refresh lock\n");
        // The lock counts engine time, which needs no real waiting here.
        if (!SkipTime("the refresh lock", [&] { return app_.Canvas().CanUpdateData(); })) return false;
        CloseRatePrompt(app_, Tools());
        for (int i = 0; i < 3; ++i) app_.Step(1.0);
        const host::Vector2 start{app_.GetScene().ScreenWidth() / 2.0f, app_.GetScene().ScreenHeight() * 0.3f};
        app_.Inject(host::input::PointerDown{start});
        app_.Step();
        for (int i = 1; i <= 12; ++i) {
            app_.Inject(host::input::PointerMove{{start.x, start.y + 16.0f * static_cast<float>(i)}});
            app_.Step();
        }
        app_.Inject(host::input::PointerUp{{start.x, start.y + 192.0f}});
        app_.Step();
        if (!Wait("the refresh to start", [&] { return indicator.GetStep() < 6; })) return false;
        std::printf("demo: pulled to refresh; a new run meets the account's next state\n");
        const bool ended = Wait("the second run", [&] { return RunEnded(indicator); });
        const bool finished = ended && indicator.GetStep() >= 6;
        SettleDashboard();
        std::printf("demo: second run %s\n", finished ? "finished" : "failed");
        PrintCounts();
        Shot("AnalysisUI-refreshed");
        ShootAndClosePopUp();
        // The lists that the first run leaves empty have rows now.
        return finished && VisitMyStories("MyStoriesUI-refreshed", false) &&
               RunChangedListsDemo(app_, Tools(), "-refreshed") && VisitEngagement(2);
    }

    // The four engagement screens once the engagement step of run `run` is in: a line and a shot each, the
    // likers screen on both tabs.
    bool VisitEngagement(int64_t run) {
        InstagramController& session = app_.Session();
        if (!Wait("the engagement step", [&] { return session.engagement.run >= run; })) return false;
        for (const char* name : {"UserWhoHaveLikedYouUI", "UserWhoHaveDeletedLikesCommentsUI", "ILikeButDontFollowUI",
                                 "DeletedTaggedPostUI"}) {
            app_.Canvas().PushNextBodyUI(name);
            host::Element* top = app_.Canvas().GetCurrentNextBodyUI();
            auto* screen = top ? top->GetComponent<EngagementListController>() : nullptr;
            if (!screen) return false;
            std::printf("%s\n", screen->Describe().c_str());
            Shot(name);
            if (std::string(name) == "UserWhoHaveLikedYouUI") {
                TapPath(*top, "Content/Tabs/Ghosts");
                Shot(std::string(name) + "-ghosts");
            }
            app_.Back();
            Wait("the screen to close", [&] { return app_.Canvas().NextBodiesCount() == 0; });
        }
        return true;
    }

    DemoTools Tools() {
        return {[this](const char* what, const std::function<bool()>& done) { return Wait(what, done); },
                [this](const std::string& name) { Shot(name); }, [this] { return CloseStacked(); }};
    }

    std::string PopUpName() const {
        host::Element* p = app_.Canvas().GetCurrentPopUp();
        return p ? p->Name() : std::string();
    }

    // A run ends when the indicator reaches its last step, or in the error pop-up.
    bool RunEnded(ILoadingIndicator& indicator) const { return indicator.GetStep() >= 6 || PopUpName() == "ErrorUI"; }

    // The dashboard's update routine polls once a second: two polls of engine time.
    void SettleDashboard() {
        const double until = app_.GetEngine().Time() + 2.5;
        Wait("the dashboard", [&] { return app_.GetEngine().Time() >= until; });
    }

    void ShootAndClosePopUp() {
        if (PopUpName().empty()) return;
        Shot(PopUpName());
        app_.Canvas().ClosePopUp();
    }

    // The closing line: what was shown and where the screenshots are.
    void Close(const std::string& outcome) const {
        std::error_code error;
        std::filesystem::path folder = std::filesystem::absolute(shots_, error);
        if (error) folder = shots_;
        std::printf("demo: %s; %d screenshots in %s\n", outcome.c_str(), shotsSaved_,
                    folder.lexically_normal().string().c_str());
    }
    bool Stalled() const { return stalled_; }

    OrbilanApp& app_;
    std::filesystem::path shots_;
    DemoPacing pacing_;
    DemoShotWatch watch_;
    bool closingRatePrompt_ = false;
    bool stalled_ = false;
    int shotsSaved_ = 0;
};

}  // namespace

void PrefillDemoCredentials(OrbilanApp& app, DemoCredentials credentials) {
    app.GetEngine().AddStage(host::FrameStage::Update, [&app, credentials, filled = (const void*)nullptr](double) mutable {
        LoginInstagramController* form = OpenForm(app);
        if (!form || form == filled) return;
        filled = form;
        if (form->usernameInput && form->usernameInput->GetText().empty())
            form->usernameInput->SetText(credentials.username);
        if (form->passwordInput && form->passwordInput->GetText().empty())
            form->passwordInput->SetText(credentials.password);
    });
}

int RunHeadlessDemo(OrbilanApp& app, const DemoCredentials& credentials, const std::filesystem::path& shotsDir,
                    DemoPacing pacing, DemoShotWatch watch) {
    std::filesystem::create_directories(shotsDir);
    Demo demo(app, shotsDir, pacing, std::move(watch));
    PrefillDemoCredentials(app, credentials);

    auto stopped = [&](const char* where) {
        demo.Close(std::string("stopped at ") + where + ": the app did not answer");
        return 1;
    };
    if (!demo.Wait("the sign-in screen", [&] { return BodyName(app) == "LoginUI"; })) return stopped("the start");
    demo.Shot("LoginUI");

    host::Element* login = app.Canvas().GetCurrentBodyUI();
    demo.TapPath(*login, "Actions/LoginButton");
    if (!demo.Wait("the sign-in form", [&] { return OpenForm(app) != nullptr; })) return stopped("the sign-in");
    demo.Shot("LoginInstagramUI");

    // The sign-in ends on the dashboard, in the error pop-up, back on the form with its message, or on the form
    // asking for a step (a code) that a demo without a person cannot answer.
    std::optional<SignInStep> step;
    const int stepListener = app.Canvas().onSignInStep.AddListener([&step](const SignInStep& s) { step = s; });
    demo.TapPath(*app.Canvas().GetCurrentNextBodyUI(), "Content/Form/LoginButton");
    auto refusedOnTheForm = [&] {
        LoginInstagramController* form = OpenForm(app);
        return form && form->errorText && !form->errorText->GetText().empty() && demo.PopUpName().empty();
    };
    const bool signInEnded = demo.Wait("the sign-in", [&] {
        return BodyName(app) == "AnalysisUI" || demo.PopUpName() == "ErrorUI" || refusedOnTheForm() || step.has_value();
    });
    app.Canvas().onSignInStep.RemoveListener(stepListener);
    if (!signInEnded) return stopped("the sign-in");
    if (step && BodyName(app) != "AnalysisUI") {
        const bool twoFactor = step->kind == SignInStep::Kind::TwoFactorCode;
        std::printf("demo: the sign-in asks for %s\n", twoFactor ? "a two-factor code" : "a confirmation of the account");
        demo.Shot("LoginInstagramUI-step");
        demo.Close(std::string("the sign-in waits for ") + (twoFactor ? "a two-factor code" : "a confirmation") +
                   ", which only a person can give (run it in a window), so the demo ended there");
        return 1;
    }
    if (BodyName(app) != "AnalysisUI") {
        std::printf("demo: sign-in failed\n");
        demo.Shot("LoginInstagramUI-failed");
        demo.ShootAndClosePopUp();
        demo.Close("the sign-in failed, so the demo ended there");
        return 1;
    }
    std::printf("demo: signed in; the analysis runs\n");

    auto& indicator = app.Canvas().LoadingFixed();
    const bool ended = demo.Wait("the analysis run", [&] { return demo.RunEnded(indicator); });
    const bool finished = ended && indicator.GetStep() >= 6;
    demo.SettleDashboard();
    std::printf("demo: analysis %s\n", finished ? "finished" : "failed");
    demo.PrintCounts();
    demo.Shot("AnalysisUI");
    demo.ShootAndClosePopUp();
    const bool stories = finished && demo.VisitMyStories("MyStoriesUI", true);
    if (finished) demo.VisitRecentViewers("RecentStoryViewersUI");
    const bool current = stories && demo.VisitCurrentStories();
    // The lists store their histories as they are left: the next run compares against them.
    const bool lists = current && RunAccountListsDemo(app, demo.Tools());
    const bool refreshed = lists && demo.RefreshAfterTheLock(indicator);
    if (refreshed) demo.VisitRecentViewers("RecentStoryViewersUI-refreshed");
    if (refreshed) demo.VisitGrowth();

    RunProfileDemo(app, demo.Tools());
    demo.Visit("SettingsUI");
    demo.Visit("TermsConditionsUI");

    std::string outcome;
    if (!finished) {
        outcome = "signed in, but the analysis run failed (ErrorUI.png says why); the profiles and settings were shown";
    } else if (!refreshed) {
        outcome = "signed in and analysed once (the second run did not finish); lists, stories, profiles and settings "
                  "were shown";
    } else {
        outcome = "signed in, analysed twice, and went through the lists, stories, profiles and settings";
    }
    if (demo.Stalled()) outcome += " (a wait ran out: the app stopped answering)";
    demo.Close(outcome);
    return finished && !demo.Stalled() ? 0 : 1;
}

}  // namespace orbilan
