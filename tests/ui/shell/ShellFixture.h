/*
 * Builds a whole shell for one test and lets the test drive it frame by frame. The constructor
 * links the templates into a temporary directory, registers the controllers, fills the canvas's
 * services and only then puts the canvas into the scene. Input is given in canvas units, turned
 * into pixels and queued until the next engine step; the readers look elements up by path or ask
 * the canvas for its current layers. Log-ins, logouts and analyses end in callbacks that record
 * them in `calls`, so a test can count what the shell asked for.
 */
#pragma once

#include "../support/HeadlessStages.h"

#include <atomic>
#include <filesystem>
#include <memory>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "host/engine/Engine.h"
#include "host/platform/Clock.h"
#include "host/platform/FakeDevice.h"
#include "host/platform/Log.h"
#include "host/platform/Prefs.h"
#include "host/scene/Button.h"
#include "host/scene/Element.h"
#include "host/scene/Input.h"
#include "host/scene/Scene.h"
#include "host/scene/Text.h"
#include "host/templates/ControllerRegistry.h"
#include "host/templates/TemplateLoader.h"
#include "ui/localization/LocalizationManager.h"
#include "ui/localization/LocalizationRegistry.h"
#include "ui/shell/CanvasController.h"
#include "ui/dashboard/DashboardControllers.h"
#include "ui/shell/ShellRegistry.h"

namespace orbilan::test {

// The whole shell headless: an engine on a virtual clock, a scene of the given screen size with the
// localization on its root and the canvas template below it, "LoginUI" loaded as at start. Frames are
// stepped by hand; touches and the back key are queued for the next frame.
class ShellHarness {
public:
    // What the shell asked of its services. No real log-in or analysis runs behind these, so a
    // test has to play the outcome itself.
    struct Calls {
        std::vector<std::pair<std::string, std::string>> logIns;
        int logouts = 0;
        int analyses = 0;
    };

    // Members are built in the order they are declared below, which this list relies on: the
    // directory comes before the preferences and resources inside it, the log before the
    // preferences and the engine. The registry is still empty when the loader receives it and is
    // filled in the body, before the first template is loaded.
    explicit ShellHarness(int screenWidth = 600, int screenHeight = 1200, const std::string& language = "en")
        : dir_(MakeTempDir()),
          log_(std::make_shared<host::Log>()),
          capture_(std::make_shared<host::CaptureSink>()),
          clock_(std::make_shared<host::VirtualClock>()),
          prefs_((dir_ / "prefs.json").string(), *log_),
          loader_(MakeResources(dir_), registry_),
          engine_(clock_, log_, host::Engine::Options{1, 0.25, 60.0}),
          scene_(screenWidth, screenHeight) {
        // Attached before the shell is built, so that messages logged during its start can be
        // checked too.
        log_->AddSink(capture_);
        RegisterShellControllers(registry_);
        RegisterDashboardControllers(registry_);
        RegisterLocalizationTypes(registry_);
        device_.systemLanguage = language;
        // The language is set in the preferences as well as on the device, so the stored choice
        // and the system's agree.
        prefs_.SetString(LocalizationManager::PREF_LANGUAGE, language);
        localization_ = &scene_.Root().AddComponent<LocalizationManager>(prefs_, language, ORBILAN_RESOURCE_DIR, *log_);
        uitest::RunSceneHeadless(engine_, scene_, pending_);

        auto canvas = loader_.Build(*loader_.Load("UIPrefabs/Shell/Canvas"), "Canvas");
        // The pointer is taken while the canvas is still held here. Moving the owner into the
        // scene later doesn't move the element, so it stays valid.
        canvas_ = canvas->GetComponent<CanvasController>();
        // Services are filled before the canvas joins the scene and loads its first body.
        canvas_->services.templates = &loader_;
        canvas_->services.localization = localization_;
        canvas_->services.device = &device_;
        canvas_->services.log = log_.get();
        canvas_->services.logIn = [this](const std::string& u, const std::string& p) { calls.logIns.emplace_back(u, p); };
        // Besides counting, this returns the shell to the sign-in body.
        canvas_->services.logout = [this] { ++calls.logouts; canvas_->LoadBodyUI("LoginUI"); };
        canvas_->services.followersAnalysis = [this] { ++calls.analyses; };
        scene_.Root().AdoptChild(std::move(canvas));
        canvas_->LoadBodyUI("LoginUI");
        Frame();
    }

    // The error code overload keeps a failed clean-up from throwing out of the destructor. Links
    // are removed as links, so the real templates behind them stay.
    ~ShellHarness() {
        std::error_code ec;
        std::filesystem::remove_all(dir_, ec);
    }

    // The service callbacks capture `this` and the services point at members, so a copy would
    // still drive the original.
    ShellHarness(const ShellHarness&) = delete;
    ShellHarness& operator=(const ShellHarness&) = delete;

    // ---- Frames ----
    static constexpr double FRAME = 1.0 / 60.0;
    void Frame(double dt = FRAME) { engine_.Step(dt); }
    void Frames(int n, double dt = FRAME) {
        for (int i = 0; i < n; ++i) Frame(dt);
    }
    // Frames of `dt` until `seconds` of engine time have passed.
    void Run(double seconds, double dt = FRAME) {
        // Stops half a step early, so that rounding in the summed time can't add a frame: from
        // time 0, Run(0.1, 0.05) ends at 0.075 and steps exactly twice. `dt` must be above zero or
        // the loop never ends.
        const double end = engine_.Time() + seconds - dt * 0.5;
        while (engine_.Time() < end) Frame(dt);
    }

    // ---- Input (applied at the next frame) ----
    host::Vector2 Px(host::Vector2 canvas) const { return {canvas.x / scene_.CanvasScale(), (scene_.CanvasHeight() - canvas.y) / scene_.CanvasScale()}; }
    template <class Event>
    void Queue(Event e) {
        // Names the alternative to construct, so the event is stored as exactly the type given.
        pending_.emplace_back(std::in_place_type<Event>, std::move(e));
    }
    void Back() {
        Queue(host::input::Back{});
        Frame();
    }
    // Canvas y grows upwards and pixel y downwards, so Px() flips it. On a 1536x2048 screen with a
    // canvas of 600x800, the point (300, 700) becomes the pixel (768, 256).
    void Down(host::Vector2 canvas) { Queue(host::input::PointerDown{Px(canvas)}); }
    void Move(host::Vector2 canvas) { Queue(host::input::PointerMove{Px(canvas)}); }
    void Up(host::Vector2 canvas) { Queue(host::input::PointerUp{Px(canvas)}); }
    // A tap on the centre of an element: down in one frame, up in the next.
    void Tap(const host::Element& e) {
        // The centre is read once, before the first frame, and the element isn't touched again, so
        // the tap may move or destroy it.
        const host::Vector2 c = e.WorldRect().Center();
        Down(c);
        Frame();
        Up(c);
        Frame();
    }
    void Tap(const std::string& path) { Tap(Require(path)); }
    // A finger pulled straight down by `canvasUnits`, in `steps` frames, then lifted.
    void Pull(float canvasUnits, int steps = 10, host::Vector2 from = {300, 700}) {
        Down(from);
        Frame();
        for (int i = 1; i <= steps; ++i) {
            Move({from.x, from.y - canvasUnits * static_cast<float>(i) / static_cast<float>(steps)});
            Frame();
        }
        // Lifts where the last move ended, so the release adds no movement of its own.
        Up({from.x, from.y - canvasUnits});
        Frame();
    }

    // ---- Reading the tree ----
    host::Element& Root() { return scene_.Root(); }
    // Paths start below the canvas, not at the scene's root. A missing element throws with its
    // path, which fails the test by name instead of through a null pointer.
    host::Element& Require(const std::string& path) {
        host::Element* e = canvas_->GetElement().Find(path);
        if (!e) throw std::runtime_error("no element at \"" + path + "\"");
        return *e;
    }
    // Takes the first text found at the element or below it. No text component and an empty text
    // both give "".
    std::string TextAt(const std::string& path) {
        auto* t = Require(path).GetComponentInChildren<host::Text>();
        return t ? t->GetText() : std::string{};
    }
    // No layer reads as an empty name, so tests can compare with "" instead of checking for null.
    std::string BodyName() const { return canvas_->GetCurrentBodyUI() ? canvas_->GetCurrentBodyUI()->Name() : ""; }
    std::string TopName() const { return canvas_->GetCurrentNextBodyUI() ? canvas_->GetCurrentNextBodyUI()->Name() : ""; }
    std::string PopUpName() const { return canvas_->GetCurrentPopUp() ? canvas_->GetCurrentPopUp()->Name() : ""; }
    // Finishes a stacked screen's opening animation.
    void Settle() { Run(0.5); }

    CanvasController& Canvas() { return *canvas_; }
    LocalizationManager& Localization() { return *localization_; }
    host::Scene& GetScene() { return scene_; }
    host::FakeDevice& Device() { return device_; }
    host::CaptureSink& Captured() { return *capture_; }
    host::Prefs& Preferences() { return prefs_; }
    host::TemplateLoader& Loader() { return loader_; }
    host::Engine& GetEngine() { return engine_; }

    Calls calls;

private:
    // The shell's own templates from the app's resources; the screens other parts of the app own are small
    // stand-ins, so these tests stay about the shell whatever those screens grow into.
    static std::filesystem::path MakeResources(const std::filesystem::path& dir) {
        namespace fs = std::filesystem;
        const fs::path real = fs::path(ORBILAN_RESOURCE_DIR) / "UIPrefabs";
        const fs::path fixtures = ORBILAN_SHELL_FIXTURES;
        const fs::path root = dir / "resources";
        auto link = [&](const fs::path& from, const std::string& folder, const std::string& name) {
            fs::create_directories(root / "UIPrefabs" / folder);
            // Throws if the link already exists, so a name may be linked only once per folder. The
            // folder and name form the key the loader is asked for, as in
            // "UIPrefabs/Shell/Canvas".
            fs::create_symlink(from, root / "UIPrefabs" / folder / (name + ".json"));
        };
        link(real / "Shell" / "Canvas.json", "Shell", "Canvas");
        link(real / "Bodies" / "LoginUI.json", "Bodies", "LoginUI");
        for (const char* name : {"LoginInstagramUI", "SettingsUI", "TermsConditionsUI", "PrivacyPolicyUI",
                                 "DeletedTaggedPostUI", "UserWhoHaveDeletedLikesCommentsUI", "ILikeButDontFollowUI",
                                 "UserWhoHaveLikedYouUI"})
            link(real / "NextBodies" / (std::string(name) + ".json"), "NextBodies", name);
        for (const char* name : {"ErrorUI", "LoadingScreenUI", "ToastUI", "AboutViewersUI"})
            link(real / "PopUps" / (std::string(name) + ".json"), "PopUps", name);
        link(fixtures / "AnalysisUI.json", "Bodies", "AnalysisUI");
        for (const char* name : {"MyStoriesUI", "StoriesUI"}) link(fixtures / "StandInBody.json", "Bodies", name);
        for (const char* name : {"UserUI", "SearchUI", "OtherUserUI", "NewFollowersUI"})
            link(fixtures / "StandInNextBody.json", "NextBodies", name);
        return root;
    }

    static std::filesystem::path MakeTempDir() {
        // The counter keeps harnesses of one process apart, the random number those of test
        // processes running side by side.
        static std::atomic<unsigned> counter{0};
        std::random_device rd;
        auto dir = std::filesystem::temp_directory_path() /
                   ("orbilan-shell-" + std::to_string(rd()) + "-" + std::to_string(counter++));
        std::filesystem::create_directories(dir);
        return dir;
    }

    std::filesystem::path dir_;
    std::shared_ptr<host::Log> log_;
    std::shared_ptr<host::CaptureSink> capture_;
    std::shared_ptr<host::VirtualClock> clock_;
    host::Prefs prefs_;
    host::FakeDevice device_;
    host::ControllerRegistry registry_;
    host::TemplateLoader loader_;
    // The scene goes before the engine: its screens' routines belong to the engine's async context.
    host::Engine engine_;
    host::Scene scene_;
    // Both pointers are borrowed: the scene's tree owns the components.
    LocalizationManager* localization_ = nullptr;
    CanvasController* canvas_ = nullptr;
    // Events wait here in the order they were queued. The headless runner receives this list in
    // the constructor.
    std::vector<host::InputEvent> pending_;
};

}  // namespace orbilan::test
