#pragma once

#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "host/async/Start.h"
#include "host/engine/Engine.h"
#include "host/platform/Clock.h"
#include "host/platform/DataDir.h"
#include "host/platform/FakeDevice.h"
#include "host/platform/Gallery.h"
#include "host/platform/Log.h"
#include "host/platform/Prefs.h"
#include "host/scene/Element.h"
#include "host/scene/Input.h"
#include "host/scene/Scene.h"
#include "host/scene/Text.h"
#include "host/templates/ControllerRegistry.h"
#include "service/DefaultHttpClient.h"
#include "service/ServiceConfig.h"
#include "session/InstagramController.h"
#include "support/TempFolder.h"
#include "ui/AppWiring.h"
#include "ui/localization/LocalizationManager.h"
#include "ui/shell/CanvasController.h"
#include "ui/support/HeadlessStages.h"

namespace orbilan::test {

// What the screens asked of the session, recorded instead of run.
struct SessionCalls {
    std::vector<std::pair<std::string, std::string>> logIns;
    int logouts = 0;
    int analyses = 0;
};

// The app's screen services with the session's actions recorded: tests of screens never start a real sign-in
// or run. Sign-out does to the screens what the session's does (the body "LoginUI" replaces everything).
class RecordingServices : public AppServices {
public:
    RecordingServices(const Pieces& pieces, SessionCalls& calls) : AppServices(pieces), calls_(calls) {}
    void LogIn(const std::string& username, const std::string& password) override {
        calls_.logIns.emplace_back(username, password);
    }
    void Logout() override {
        ++calls_.logouts;
        if (canvas) canvas->LoadBodyUI("LoginUI");
    }
    void FollowersAnalysis() override { ++calls_.analyses; }
    CanvasController* canvas = nullptr;

private:
    SessionCalls& calls_;
};

// A resources folder for tests: the app's localization, theme and fonts, with the templates a test links in
// from the app or writes as stand-ins.
class TestResources {
public:
    explicit TestResources(const std::filesystem::path& root) : root_(root) {
        namespace fs = std::filesystem;
        fs::create_directories(root_ / "UIPrefabs");
        for (const char* shared : {"Localization", "fonts", "Theme.json"}) fs::create_symlink(App() / shared, root_ / shared);
    }
    static std::filesystem::path App() { return ORBILAN_RESOURCE_DIR; }
    // The app's own template at `path` ("UIPrefabs/Shell/Canvas").
    TestResources& Link(const std::string& path) { return LinkAs(App() / (path + ".json"), path); }
    // Whole folders of the app's templates ("UIPrefabs/Parts"), for the parts every screen is made of.
    TestResources& LinkFolder(const std::string& folder) {
        namespace fs = std::filesystem;
        fs::create_directories((root_ / folder).parent_path());
        fs::create_symlink(App() / folder, root_ / folder);
        return *this;
    }
    TestResources& LinkAs(const std::filesystem::path& file, const std::string& path) {
        namespace fs = std::filesystem;
        fs::create_directories((root_ / path).parent_path());
        fs::create_symlink(file, root_ / (path + ".json"));
        return *this;
    }
    TestResources& Write(const std::string& path, const std::string& json) {
        std::filesystem::create_directories((root_ / path).parent_path());
        std::ofstream(root_ / (path + ".json")) << json;
        return *this;
    }
    const std::filesystem::path& Root() const { return root_; }

private:
    std::filesystem::path root_;
};

struct HarnessOptions {
    int screenWidth = 600;
    int screenHeight = 1200;
    std::string language = "en";
    // Where the templates come from: the app's resources unless a test builds its own with TestResources.
    std::function<std::filesystem::path(const std::filesystem::path& tempDir)> resources;
    // A real session controller (lists the tests fill; signs in against `serviceOrigin` when one is given).
    bool withSession = false;
    std::string serviceOrigin;
    // Show "LoginUI" at start as the app does; tests of one screen load their own.
    bool start = true;
    unsigned poolThreads = 1;
    // Where saved pictures go; a FakeGallery (Gallery()) unless a test gives a real one.
    std::shared_ptr<host::IGallery> gallery;
};

// The app's screens headless, wired by the same function as the app: an engine on a virtual clock, the scene
// with the localization on its root and the canvas below it. The session's actions are recorded in `calls`.
// Frames are stepped by hand; touches and the back key are queued for the next frame.
class AppHarness {
public:
    static constexpr double FRAME = 1.0 / 60.0;

    explicit AppHarness(HarnessOptions options = {})
        : log_(std::make_shared<host::Log>()),
          capture_(std::make_shared<host::CaptureSink>()),
          clock_(std::make_shared<host::VirtualClock>()),
          prefs_((dir_ / "prefs.json").string(), *log_),
          engine_(clock_, log_, host::Engine::Options{options.poolThreads, 0.25, 60.0}),
          scene_(options.screenWidth, options.screenHeight) {
        log_->AddSink(capture_);
        device_.systemLanguage = options.language;
        device_.screenSize = {options.screenWidth, options.screenHeight};
        prefs_.SetString(LocalizationManager::PREF_LANGUAGE, options.language);
        if (options.withSession) {
            std::filesystem::create_directories(dir_ / "data");
            const ServiceConfig config = options.serviceOrigin.empty()
                                             ? ServiceConfig::Defaults()
                                             : ServiceConfig::Defaults().WithOrigin(options.serviceOrigin);
            session_ = std::make_unique<InstagramController>(config, *log_, *clock_, host::DataDir((dir_ / "data").string()), [] {
                HttpClientOptions http;
                http.requestTimeout = std::chrono::milliseconds(3000);
                return std::make_shared<DefaultHttpClient>(http);
            });
        }
        uitest::RunSceneHeadless(engine_, scene_, pending_);

        const std::filesystem::path resources = options.resources ? options.resources(dir_.Path()) : TestResources::App();
        RecordingServices* recorder = nullptr;
        gallery_ = options.gallery ? options.gallery : fakeGallery_;
        // Exports stay in the test's folder, never the documents folder of whoever runs the tests.
        screens_ = WireScreens({scene_, *log_, prefs_, device_, resources, options.language, session_.get(), options.start,
                                gallery_, clock_.get(), (dir_.Path() / "exports").string()},
                               [this, &recorder](const AppServices::Pieces& pieces) {
                                   auto services = std::make_unique<RecordingServices>(pieces, calls);
                                   recorder = services.get();
                                   return services;
                               });
        recorder->canvas = screens_->canvas;
        Frame();
    }
    virtual ~AppHarness() = default;
    AppHarness(const AppHarness&) = delete;
    AppHarness& operator=(const AppHarness&) = delete;

    // ---- Frames ----
    void Frame(double dt = FRAME) { engine_.Step(dt); }
    void Frames(int n, double dt = FRAME) {
        for (int i = 0; i < n; ++i) Frame(dt);
    }
    // Frames of `dt` until `seconds` of engine time have passed.
    void Run(double seconds, double dt = FRAME) {
        const double end = engine_.Time() + seconds - dt * 0.5;
        while (engine_.Time() < end) Frame(dt);
    }
    // Finishes a stacked screen's opening animation.
    void Settle() { Run(0.5); }

    // ---- Input (applied at the next frame) ----
    host::Vector2 Px(host::Vector2 canvas) const {
        return {canvas.x / scene_.CanvasScale(), (scene_.CanvasHeight() - canvas.y) / scene_.CanvasScale()};
    }
    template <class Event>
    void Queue(Event e) {
        pending_.emplace_back(std::in_place_type<Event>, std::move(e));
    }
    void Back() {
        Queue(host::input::Back{});
        Frame();
    }
    void Down(host::Vector2 canvas) { Queue(host::input::PointerDown{Px(canvas)}); }
    void Move(host::Vector2 canvas) { Queue(host::input::PointerMove{Px(canvas)}); }
    void Up(host::Vector2 canvas) { Queue(host::input::PointerUp{Px(canvas)}); }
    // A tap on the centre of an element: down in one frame, up in the next.
    void Tap(const host::Element& e) {
        const host::Vector2 c = e.WorldRect().Center();
        Down(c);
        Frame();
        Up(c);
        Frame();
    }
    void Tap(const std::string& pathFromCanvas) { Tap(Require(pathFromCanvas)); }

    // ---- Reading the tree ----
    host::Element& Root() { return scene_.Root(); }
    host::Element& Require(const std::string& pathFromCanvas) {
        host::Element* e = Canvas().GetElement().Find(pathFromCanvas);
        if (!e) throw std::runtime_error("no element at \"" + pathFromCanvas + "\"");
        return *e;
    }
    std::string TextAt(const std::string& pathFromCanvas) {
        auto* t = Require(pathFromCanvas).GetComponentInChildren<host::Text>();
        return t ? t->GetText() : std::string{};
    }
    std::string BodyName() const { return NameOf(Canvas().GetCurrentBodyUI()); }
    std::string TopName() const { return NameOf(Canvas().GetCurrentNextBodyUI()); }
    std::string PopUpName() const { return NameOf(Canvas().GetCurrentPopUp()); }

    CanvasController& Canvas() const { return *screens_->canvas; }
    LocalizationManager& Localization() { return *screens_->localization; }
    IScreenServices& Services() { return *screens_->services; }
    host::TemplateLoader& Loader() { return *screens_->templates; }
    // The app's types; a test may add its own before it loads a template naming them.
    host::ControllerRegistry& Registry() { return *screens_->registry; }
    host::Scene& GetScene() { return scene_; }
    host::Engine& GetEngine() { return engine_; }
    host::FakeDevice& Device() { return device_; }
    host::CaptureSink& Captured() { return *capture_; }
    host::Prefs& Preferences() { return prefs_; }
    host::Log& GetLog() { return *log_; }
    InstagramController& Session() {
        if (!session_) throw std::logic_error("this harness has no session (HarnessOptions::withSession)");
        return *session_;
    }
    // Signs in to HarnessOptions::serviceOrigin as the sign-in screen does; `done` turns true once the sign-in
    // has returned. The frames that carry it, and the run it starts, are the test's to step.
    void StartSignIn(const std::string& username, const std::string& password, bool& done) {
        host::Start(
            [](InstagramController& session, std::string u, std::string p, bool* flag) -> host::Task<void> {
                co_await session.LogIn(std::move(u), std::move(p));
                *flag = true;
            }(Session(), username, password, &done),
            nullptr);
    }
    const std::filesystem::path& TempDir() const { return dir_.Path(); }
    std::filesystem::path ExportFolder() const { return dir_.Path() / "exports"; }
    host::VirtualClock& Clock() { return *clock_; }
    // The pictures saved, unless the test gave its own gallery.
    host::FakeGallery& Gallery() { return *fakeGallery_; }

    SessionCalls calls;

private:
    static std::string NameOf(const host::Element* e) { return e ? e->Name() : std::string{}; }

    TempFolder dir_{"orbilan-ui"};
    std::shared_ptr<host::Log> log_;
    std::shared_ptr<host::CaptureSink> capture_;
    std::shared_ptr<host::VirtualClock> clock_;
    host::Prefs prefs_;
    host::FakeDevice device_;
    std::shared_ptr<host::FakeGallery> fakeGallery_ = std::make_shared<host::FakeGallery>();
    std::shared_ptr<host::IGallery> gallery_;
    host::Engine engine_;
    std::unique_ptr<InstagramController> session_;
    // Destroyed after the scene: closing screens still reach their services and the session.
    std::unique_ptr<AppScreens> screens_;
    host::Scene scene_;
    std::vector<host::InputEvent> pending_;
};

}  // namespace orbilan::test
