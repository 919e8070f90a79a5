#pragma once

#include <stdexcept>
#include <string>
#include <vector>

#include "host/scene/Element.h"
#include "ui/dashboard/AnalysisController.h"
#include "ui/dashboard/ListItemButton.h"
#include "ui/shell/LoadingFixedController.h"
#include "ui/support/AppHarness.h"

namespace orbilan::test {

// The real canvas and the real dashboard template, headless, on a virtual clock, with a session controller
// whose fields the tests set. The screens the dashboard opens are empty stand-ins, so these tests don't
// depend on how other screens are built.
class DashboardHarness : public AppHarness {
public:
    // `serviceOrigin` empty: the session never talks to a service and the tests set its fields.
    explicit DashboardHarness(const std::string& serviceOrigin = {}) : AppHarness(Options(serviceOrigin)) {}

    // Engine time passes in quarter seconds; the dashboard polls in whole seconds.
    void Run(double seconds, double dt = 0.25) { AppHarness::Run(seconds, dt); }
    void Tap(const std::string& dashboardPath) { AppHarness::Tap(Require(dashboardPath)); }

    // ---- The run as the loading indicator shows it ----
    LoadingFixedController& Indicator() { return *Canvas().loadingFixed; }
    // What a sign-in or a pull does: the indicator appears and the run starts counting.
    void StartRun() {
        Indicator().SetActive(true);
        Indicator().InitSteps();
        Indicator().Show(true);
    }
    void ReachStep(int step) {
        while (Indicator().GetStep() < step) Indicator().ToNextStep();
    }
    // A run that ended before this point: the indicator is hidden at step 6.
    void RunCompleted() {
        StartRun();
        ReachStep(LoadingFixedController::STEP_MAX + 1);
        Frame();
    }
    // What a failed run does: the indicator hides itself before the last step.
    void RunFailed() {
        Indicator().SetActive(false);
        Frame();
    }

    // ---- Screens ----
    AnalysisController& LoadDashboard() {
        Canvas().LoadBodyUI("AnalysisUI");
        Frame();  // Start
        return Dashboard();
    }
    AnalysisController& Dashboard() {
        host::Element* body = Canvas().GetCurrentBodyUI();
        auto* dashboard = body ? body->GetComponent<AnalysisController>() : nullptr;
        if (!dashboard) throw std::runtime_error("the body is no dashboard");
        return *dashboard;
    }
    host::Element& Require(const std::string& dashboardPath) {
        host::Element* e = Dashboard().GetElement().Find(dashboardPath);
        if (!e) throw std::runtime_error("no dashboard element \"" + dashboardPath + "\"");
        return *e;
    }
    float TopOffset() { return Dashboard().GetElement().Rect().OffsetMax().y; }

    // Screens the dashboard opens, as empty stand-ins.
    static inline const std::vector<std::string> NEXT_BODIES = {
        "ActiveStoryUI",    "NotFollowingYouBackUI", "BlockedYouUI", "LostFollowersUI",     "ProfileViewersUI",
        "RecentStoryViewersUI", "NotFollowingBackUI", "NewFollowersUI", "PostsLikedMostLeastUI",
        "UserWhoHaveLikedYouUI", "SecretAdmirersUI",  "UserUI",       "SearchUI",            "SettingsUI",
        "DeletedTaggedPostUI", "UserWhoHaveDeletedLikesCommentsUI", "ILikeButDontFollowUI", "GrowthUI"};

private:
    static HarnessOptions Options(const std::string& serviceOrigin) {
        HarnessOptions options;
        options.withSession = true;
        options.serviceOrigin = serviceOrigin;
        options.start = false;
        options.poolThreads = 2;
        // The real canvas and dashboard, linked in; stand-ins for everything else.
        options.resources = [](const std::filesystem::path& dir) {
            TestResources r(dir / "resources");
            r.LinkFolder("UIPrefabs/Parts").Link("UIPrefabs/Shell/Canvas").Link("UIPrefabs/Bodies/AnalysisUI");
            auto standIn = [&](const std::string& folder, const std::string& name) {
                r.Write("UIPrefabs/" + folder + "/" + name, R"({"name": ")" + name + R"("})");
            };
            for (const auto& name : NEXT_BODIES) standIn("NextBodies", name);
            standIn("PopUps", "ToastUI");
            standIn("Bodies", "StoriesUI");
            return r.Root();
        };
        return options;
    }
};

}  // namespace orbilan::test
