#pragma once

#include <filesystem>
#include <memory>
#include <optional>
#include <string>

#include "host/engine/Engine.h"
#include "host/platform/Clock.h"
#include "host/platform/Log.h"
#include "host/scene/Input.h"

namespace host {
class DataDir;
class FolderLock;
class Element;
class FontLibrary;
class IDevice;
class IGallery;
class Prefs;
class RenderTarget;
class Scene;
class SceneHost;
class TemplateLoader;
class ControllerRegistry;
class VideoSession;
}  // namespace host

namespace orbilan {

struct AppScreens;
class CanvasController;
class InstagramController;
class LocalizationManager;

struct AppOptions {
    // No window: draws into an offscreen surface (screenshots) and reads only injected input.
    bool headless = false;
    // Window (or offscreen surface) size in pixels; a 9:16 phone by default.
    int width = 540;
    int height = 960;
    std::filesystem::path resourceDir = ORBILAN_RESOURCE_DIR;
    // The private data folder; the per-user default when absent.
    std::optional<std::string> dataDir;
    // The service's web origin; the build's default when absent (the demo passes the simulator's).
    std::optional<std::string> serviceOrigin;
    // The phone's language for a first start; the device's when absent.
    std::optional<std::string> systemLanguage;
    // Real time by default; tests pass a virtual clock.
    std::shared_ptr<host::IClock> clock;
    // Extra sink (tests capture the log); the console sink is added unless quiet.
    std::shared_ptr<host::ILogSink> logSink;
    bool quiet = false;
    // The console also shows information lines and chatter (lines that come with every keystroke, such as
    // cancelled searches).
    bool verbose = false;
    // The folder of the desktop gallery (saved post pictures); the desktop's pictures folder when absent.
    std::optional<std::string> picturesDir;
    // Where exported lists go; the documents folder's Orbilan folder when absent.
    std::optional<std::string> exportDir;
    // The least level the console shows when not verbose; the log file in the data folder keeps every line.
    host::LogLevel consoleLevel = host::LogLevel::Warning;
};

// The whole app: engine, scene, drawing, the shell, the session and the localization, wired the way the app's
// root object wires them. One per process (the registry is process-wide). Main thread only.
class OrbilanApp {
public:
    // Throws host::FolderInUse, before anything is written, when another process holds the data folder.
    explicit OrbilanApp(AppOptions options);
    ~OrbilanApp();
    OrbilanApp(const OrbilanApp&) = delete;
    OrbilanApp& operator=(const OrbilanApp&) = delete;

    // The window's loop, until the user quits.
    void Run();
    // One frame with the given delta (headless runs and tests).
    void Step(double deltaSeconds = 1.0 / 60.0);
    // Frames until the predicate holds; false when maxFrames ran first.
    bool StepUntil(const std::function<bool()>& done, double deltaSeconds = 1.0 / 60.0, int maxFrames = 100000);

    // ---- Input, as a person would give it ----
    void Inject(host::InputEvent event);
    // A tap at the centre of the element (press, then release on the next frame).
    bool Tap(const host::Element& element);
    void Back();
    void Type(const std::string& text);

    // ---- What the screens show ----
    // Frames drawn and presented since the start: only those in which something visible changed.
    uint64_t FramesPresented() const;
    bool SaveScreenshot(const std::filesystem::path& file, std::string* error = nullptr);
    host::Element* Find(const std::string& pathFromCanvas) const;

    host::Engine& GetEngine() { return *engine_; }
    host::Log& GetLog() { return *log_; }
    host::Scene& GetScene() { return *scene_; }
    host::IDevice& Device() { return *device_; }
    host::Prefs& Prefs() { return *prefs_; }
    CanvasController& Canvas() { return *canvas_; }
    InstagramController& Session() { return *session_; }
    LocalizationManager& Localization() { return *localization_; }
    const std::string& DataFolder() const;
    bool QuitRequested() const;

private:
    std::shared_ptr<host::IGallery> MakeGallery();

    AppOptions options_;
    std::shared_ptr<host::Log> log_;
    std::shared_ptr<host::IClock> clock_;
    std::unique_ptr<host::Engine> engine_;
    std::unique_ptr<host::VideoSession> video_;
    std::unique_ptr<host::DataDir> dataDir_;
    // Held for the app's whole life; released after everything that writes into the folder is gone.
    std::unique_ptr<host::FolderLock> folderLock_;
    std::unique_ptr<host::Prefs> prefs_;
    std::unique_ptr<host::IDevice> device_;
    std::shared_ptr<host::FileSink> fileSink_;
    std::unique_ptr<host::RenderTarget> target_;
    std::unique_ptr<host::FontLibrary> fonts_;
    std::unique_ptr<host::Scene> scene_;
    std::unique_ptr<host::SceneHost> sceneHost_;
    std::unique_ptr<InstagramController> session_;
    std::unique_ptr<AppScreens> screens_;
    LocalizationManager* localization_ = nullptr;
    CanvasController* canvas_ = nullptr;
    bool quit_ = false;
};

}  // namespace orbilan
