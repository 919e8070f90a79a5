#pragma once

#include "../support/HeadlessStages.h"

#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <random>
#include <stdexcept>
#include <string>
#include <vector>

#include "host/engine/Engine.h"
#include "host/platform/Clock.h"
#include "host/platform/DataDir.h"
#include "host/platform/Log.h"
#include "host/platform/Prefs.h"
#include "host/scene/Element.h"
#include "host/scene/Input.h"
#include "host/scene/Scene.h"
#include "host/templates/ControllerRegistry.h"
#include "host/templates/TemplateLoader.h"
#include "service/DefaultHttpClient.h"
#include "service/ServiceConfig.h"
#include "session/GameManager.h"
#include "session/InstagramController.h"
#include "ui/dashboard/AnalysisController.h"
#include "ui/dashboard/DashboardControllers.h"
#include "ui/dashboard/ListItemButton.h"
#include "ui/localization/LocalizationManager.h"
#include "ui/localization/LocalizationRegistry.h"
#include "ui/shell/CanvasController.h"
#include "ui/shell/LoadingFixedController.h"
#include "ui/shell/ShellRegistry.h"

namespace orbilan::test {

// The real canvas and the real dashboard template, headless, on a virtual clock, with a session controller
// whose fields the tests set. The screens the dashboard opens are empty stand-ins, so these tests don't
// depend on how other screens are built.
class DashboardHarness {
public:
    static constexpr double FRAME = 1.0 / 60.0;

    // `serviceOrigin` empty: the session never talks to a service and the tests set its fields.
    explicit DashboardHarness(const std::string& serviceOrigin = {})
        : dir_(MakeTempDir()),
          log_(std::make_shared<host::Log>()),
          clock_(std::make_shared<host::VirtualClock>()),
          prefs_((dir_ / "prefs.json").string(), *log_),
          loader_(MakeResources(dir_ / "resources"), registry_),
          engine_(clock_, log_, host::Engine::Options{2, 0.25, 60.0}),
          scene_(600, 1200),
          session_(serviceOrigin.empty() ? ServiceConfig::Defaults() : ServiceConfig::Defaults().WithOrigin(serviceOrigin),
                   *log_, *clock_, host::DataDir((dir_ / "data").string()), [] {
                       HttpClientOptions options;
                       options.requestTimeout = std::chrono::milliseconds(3000);
                       return std::make_shared<DefaultHttpClient>(options);
                   }) {
        RegisterShellControllers(registry_);
        RegisterLocalizationTypes(registry_);
        RegisterDashboardControllers(registry_);
        prefs_.SetString(LocalizationManager::PREF_LANGUAGE, "en");
        localization_ = &scene_.Root().AddComponent<LocalizationManager>(prefs_, "en", ORBILAN_RESOURCE_DIR, *log_);
        uitest::RunSceneHeadless(engine_, scene_, pending_);

        auto canvas = loader_.Build(*loader_.Load("UIPrefabs/Shell/Canvas"), "Canvas");
        canvas_ = canvas->GetComponent<CanvasController>();
        canvas_->services.templates = &loader_;
        canvas_->services.log = log_.get();
        canvas_->services.localization = localization_;
        scene_.Root().AdoptChild(std::move(canvas));
        GameManager::Register(session_, *canvas_, *localization_);
        Frame();
    }

    ~DashboardHarness() {
        GameManager::Clear();
        std::error_code ec;
        std::filesystem::remove_all(dir_, ec);
    }

    DashboardHarness(const DashboardHarness&) = delete;
    DashboardHarness& operator=(const DashboardHarness&) = delete;

    // ---- Frames ----
    void Frame(double dt = FRAME) { engine_.Step(dt); }
    // Engine time passes in quarter seconds; the dashboard polls in whole seconds.
    void Run(double seconds, double dt = 0.25) {
        const double end = engine_.Time() + seconds - dt * 0.5;
        while (engine_.Time() < end) Frame(dt);
    }
    void Tap(const std::string& dashboardPath) {
        const host::Element& e = Require(dashboardPath);
        const host::Vector2 c = e.WorldRect().Center();
        const host::Vector2 px{c.x / scene_.CanvasScale(), (scene_.CanvasHeight() - c.y) / scene_.CanvasScale()};
        pending_.emplace_back(host::input::PointerDown{px});
        Frame();
        pending_.emplace_back(host::input::PointerUp{px});
        Frame();
    }

    // ---- The run as the loading indicator shows it ----
    LoadingFixedController& Indicator() { return *canvas_->loadingFixed; }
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
        canvas_->LoadBodyUI("AnalysisUI");
        Frame();  // Start
        return Dashboard();
    }
    AnalysisController& Dashboard() {
        host::Element* body = canvas_->GetCurrentBodyUI();
        auto* dashboard = body ? body->GetComponent<AnalysisController>() : nullptr;
        if (!dashboard) throw std::runtime_error("the body is no dashboard");
        return *dashboard;
    }
    host::Element& Require(const std::string& dashboardPath) {
        host::Element* e = Dashboard().GetElement().Find(dashboardPath);
        if (!e) throw std::runtime_error("no dashboard element \"" + dashboardPath + "\"");
        return *e;
    }
    std::string TopName() const {
        host::Element* top = canvas_->GetCurrentNextBodyUI();
        return top ? top->Name() : "";
    }
    std::string PopUpName() const {
        host::Element* popup = canvas_->GetCurrentPopUp();
        return popup ? popup->Name() : "";
    }
    float TopOffset() { return Dashboard().GetElement().Rect().OffsetMax().y; }

    CanvasController& Canvas() { return *canvas_; }
    InstagramController& Session() { return session_; }
    host::Scene& GetScene() { return scene_; }
    host::Engine& GetEngine() { return engine_; }

    // Screens the dashboard opens, as empty stand-ins.
    static inline const std::vector<std::string> NEXT_BODIES = {
        "ActiveStoryUI",    "NotFollowingYouBackUI", "BlockedYouUI", "LostFollowersUI",     "ProfileViewersUI",
        "RecentStoryViewersUI", "NotFollowingBackUI", "NewFollowersUI", "PostsLikedMostLeastUI",
        "UserWhoHaveLikedYouUI", "SecretAdmirersUI",  "UserUI",       "SearchUI",            "SettingsUI"};

private:
    static std::filesystem::path MakeTempDir() {
        static std::atomic<unsigned> counter{0};
        std::random_device rd;
        auto dir = std::filesystem::temp_directory_path() /
                   ("orbilan-dashboard-" + std::to_string(rd()) + "-" + std::to_string(counter++));
        std::filesystem::create_directories(dir / "data");
        return dir;
    }

    // The real canvas and dashboard, linked in; stand-ins for everything else.
    static std::filesystem::path MakeResources(const std::filesystem::path& root) {
        namespace fs = std::filesystem;
        const fs::path real = fs::path(ORBILAN_RESOURCE_DIR) / "UIPrefabs";
        for (const char* folder : {"Shell", "Bodies", "NextBodies", "PopUps"}) fs::create_directories(root / "UIPrefabs" / folder);
        fs::create_symlink(real / "Shell" / "Canvas.json", root / "UIPrefabs" / "Shell" / "Canvas.json");
        fs::create_symlink(real / "Bodies" / "AnalysisUI.json", root / "UIPrefabs" / "Bodies" / "AnalysisUI.json");
        auto standIn = [&](const std::string& folder, const std::string& name) {
            std::ofstream(root / "UIPrefabs" / folder / (name + ".json")) << R"({"name": ")" << name << R"("})";
        };
        for (const auto& name : NEXT_BODIES) standIn("NextBodies", name);
        standIn("PopUps", "ToastUI");
        standIn("Bodies", "StoriesUI");
        return root;
    }

    std::filesystem::path dir_;
    std::shared_ptr<host::Log> log_;
    std::shared_ptr<host::VirtualClock> clock_;
    host::Prefs prefs_;
    host::ControllerRegistry registry_;
    host::TemplateLoader loader_;
    // The scene goes before the engine: its screens' routines belong to the engine's async context.
    host::Engine engine_;
    host::Scene scene_;
    InstagramController session_;
    LocalizationManager* localization_ = nullptr;
    CanvasController* canvas_ = nullptr;
    // One event a frame is all a tap needs.
    std::vector<host::InputEvent> pending_;
};

}  // namespace orbilan::test
