#include "main/DemoRunner.h"

#include <cstdio>
#include <functional>

#include "host/scene/Element.h"
#include "host/scene/Scene.h"
#include "host/scene/InputField.h"
#include "main/OrbilanApp.h"
#include "ui/dashboard/AnalysisController.h"
#include "ui/shell/CanvasController.h"
#include "session/InstagramController.h"
#include "session/SessionShell.h"
#include "ui/shell/LoadingFixedController.h"
#include "ui/screens/LoginInstagramController.h"

namespace orbilan {

namespace {

// Frame budget for one step of the demo: a minute of 60 fps frames, far more than any step takes.
constexpr int STEP_FRAMES = 3600;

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
    Demo(OrbilanApp& app, std::filesystem::path shots) : app_(app), shots_(std::move(shots)) {}

    bool Wait(const char* what, const std::function<bool()>& done, double frameSeconds = 1.0 / 60.0) {
        if (app_.StepUntil(done, frameSeconds, STEP_FRAMES)) return true;
        std::fprintf(stderr, "demo: gave up waiting for %s\n", what);
        return false;
    }

    // Lets animations settle, then saves the screen as <name>.png.
    void Shot(const std::string& name) {
        for (int i = 0; i < 45; ++i) app_.Step();
        std::string error;
        const auto file = shots_ / (name + ".png");
        if (app_.SaveScreenshot(file, &error)) {
            std::printf("demo: saved %s\n", file.string().c_str());
        } else {
            std::fprintf(stderr, "demo: could not save %s: %s\n", file.string().c_str(), error.c_str());
        }
    }

    bool TapPath(host::Element& root, const std::string& path) {
        host::Element* e = root.Find(path);
        if (!e) {
            std::fprintf(stderr, "demo: no element %s/%s\n", root.Name().c_str(), path.c_str());
            return false;
        }
        return app_.Tap(*e);
    }

    // Pushes a stacked screen the way its button would, shoots it, and goes back.
    void Visit(const std::string& name) {
        app_.Canvas().PushNextBodyUI(name);
        Shot(name);
        app_.Back();
        Wait("the screen to close", [&] { return app_.Canvas().NextBodiesCount() == 0; });
    }

    void PrintCounts() {
        host::Element* body = app_.Canvas().GetCurrentBodyUI();
        auto* dashboard = body ? body->GetComponent<AnalysisController>() : nullptr;
        if (!dashboard) return;
        for (const std::string& line : dashboard->DescribeCounts()) std::printf("%s\n", line.c_str());
    }

    // Waits out the refresh lock, pulls the dashboard down as a finger would and follows the new run, which
    // meets the simulated account's next state (new, lost and vanished followers).
    void RefreshAfterTheLock(ILoadingIndicator& indicator) {
        // Leaving the new-followers list stores the followers as history; the list screens come later, so the
        // demo does what leaving them does. The next run compares against that history.
        std::printf("demo: storing the followers as history, as leaving the new-followers list does\n");
        app_.Session().SaveNewFollowers();
        std::printf("demo: waiting out the refresh lock\n");
        // Half-second frames: the lock counts engine time, which needs no real waiting here.
        Wait("the refresh lock", [&] { return app_.Canvas().CanUpdateData(); }, 0.5);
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
        if (!Wait("the refresh to start", [&] { return indicator.GetStep() < 6; })) return;
        std::printf("demo: pulled to refresh; a new run meets the account's next state\n");
        Wait("the second run", [&] { return indicator.GetStep() >= 6 || app_.Canvas().GetCurrentPopUp() != nullptr; });
        for (int i = 0; i < 150; ++i) app_.Step();
        std::printf("demo: second run %s\n", indicator.GetStep() >= 6 ? "finished" : "failed");
        PrintCounts();
        Shot("AnalysisUI-refreshed");
    }

    OrbilanApp& app_;
    std::filesystem::path shots_;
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

int RunHeadlessDemo(OrbilanApp& app, const DemoCredentials& credentials, const std::filesystem::path& shotsDir) {
    std::filesystem::create_directories(shotsDir);
    Demo demo(app, shotsDir);
    PrefillDemoCredentials(app, credentials);

    if (!demo.Wait("the sign-in screen", [&] { return BodyName(app) == "LoginUI"; })) return 1;
    demo.Shot("LoginUI");

    host::Element* login = app.Canvas().GetCurrentBodyUI();
    demo.TapPath(*login, "Actions/LoginButton");
    if (!demo.Wait("the sign-in form", [&] { return OpenForm(app) != nullptr; })) return 1;
    demo.Shot("LoginInstagramUI");

    demo.TapPath(*app.Canvas().GetCurrentNextBodyUI(), "Content/Form/LoginButton");
    if (!demo.Wait("the dashboard", [&] { return BodyName(app) == "AnalysisUI"; })) return 1;
    std::printf("demo: signed in; the analysis runs\n");

    // The run ends when the indicator reaches its last step, or in the error pop-up.
    auto& indicator = app.Canvas().LoadingFixed();
    auto popUpName = [&] {
        host::Element* p = app.Canvas().GetCurrentPopUp();
        return p ? p->Name() : std::string();
    };
    demo.Wait("the analysis run", [&] { return indicator.GetStep() >= 6 || popUpName() == "ErrorUI"; });
    const bool finished = indicator.GetStep() >= 6;
    for (int i = 0; i < 150; ++i) app.Step();  // the dashboard's update routine polls once a second
    std::printf("demo: analysis %s\n", finished ? "finished" : "failed");
    demo.PrintCounts();
    demo.Shot("AnalysisUI");
    if (!popUpName().empty()) {
        demo.Shot(popUpName());
        app.Canvas().ClosePopUp();
    }
    if (finished) demo.RefreshAfterTheLock(indicator);

    demo.Visit("SettingsUI");
    demo.Visit("TermsConditionsUI");
    return 0;
}

}  // namespace orbilan
