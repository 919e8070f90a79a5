#include "main/OrbilanApp.h"

#include <SDL.h>

#include <filesystem>
#include <stdexcept>
#include <system_error>

#include "host/platform/DataDir.h"
#include "host/platform/Gallery.h"
#include "host/platform/FakeDevice.h"
#include "host/platform/Files.h"
#include "host/platform/FolderLock.h"
#include "host/platform/Prefs.h"
#include "host/platform/SdlDevice.h"
#include "host/render/FontLibrary.h"
#include "host/render/RenderTarget.h"
#include "host/render/SceneHost.h"
#include "host/scene/Element.h"
#include "host/scene/Scene.h"
#include "service/ServiceConfig.h"
#include "session/export/ListExport.h"
#include "session/DiskData.h"
#include "session/InstagramController.h"
#include "ui/AppWiring.h"
#include "ui/localization/LocalizationManager.h"
#include "ui/shell/CanvasController.h"

namespace orbilan {

namespace {

constexpr std::chrono::seconds EXPORT_TEMPORARY_AGE{10 * 60};
constexpr const char* LOG_FILE_NAME = "orbilan.log";

ServiceConfig ConfigFor(const AppOptions& options) {
    ServiceConfig config = ServiceConfig::Defaults();
    if (options.serviceOrigin) config = config.WithOrigin(*options.serviceOrigin);
    return config;
}
}  // namespace

std::shared_ptr<host::IGallery> OrbilanApp::MakeGallery() {
    try {
        return std::make_shared<host::DesktopGallery>(
            options_.picturesDir.value_or(host::DesktopGallery::DefaultPicturesFolder()));
    } catch (const std::exception& e) {
        // Without a pictures folder only saving is lost; the post pop-up logs each attempt.
        log_->Warning(std::string("No gallery: ") + e.what());
        return nullptr;
    }
}

OrbilanApp::OrbilanApp(AppOptions options)
    : options_(std::move(options)),
      log_(std::make_shared<host::Log>()),
      clock_(options_.clock ? options_.clock : std::make_shared<host::RealClock>()) {
    if (!options_.quiet) {
        log_->AddSink(std::make_shared<host::ConsoleSink>(options_.consoleLevel, options_.verbose));
    }
    if (options_.logSink) log_->AddSink(options_.logSink);

    engine_ = std::make_unique<host::Engine>(clock_, log_);
    dataDir_ = std::make_unique<host::DataDir>(host::DataDir::DefaultFolder(options_.dataDir));
    // Two processes on one folder would append to the same journals; the second one stops here.
    folderLock_ = std::make_unique<host::FolderLock>(dataDir_->Path());
    // Saves cut short by a crash or a kill left their temporary files; nothing else writes here yet. Story
    // pictures are written into a folder of each account's own.
    size_t stale = host::RemoveStaleTemporaries(dataDir_->Path());
    std::error_code error;
    for (std::filesystem::directory_iterator it(dataDir_->Path(), error), end; !error && it != end;
         it.increment(error)) {
        const std::string name = it->path().filename().string();
        if (name.ends_with(STORY_PICTURES_FOLDER_SUFFIX) && !it->is_symlink(error) && it->is_directory(error)) {
            stale += host::RemoveStaleTemporaries(it->path().string());
        }
    }
    // Exports of every data folder, and of the export command, share one folder: only old temporaries are
    // surely left by a kill.
    try {
        stale += host::RemoveStaleTemporaries(options_.exportDir.value_or(DefaultExportFolder()), EXPORT_TEMPORARY_AGE);
    } catch (const std::exception&) {
        // No documents folder: nothing was exported there either.
    }
    fileSink_ = std::make_shared<host::FileSink>(dataDir_->Join(LOG_FILE_NAME));
    if (fileSink_->IsOpen()) log_->AddSink(fileSink_);
    if (stale > 0) log_->Info("Removed " + std::to_string(stale) + " unfinished temporary files");
    prefs_ = std::make_unique<host::Prefs>(dataDir_->Join(host::PREFS_FILE_NAME), *log_);

    // The window, or an offscreen surface of the same size when there is no display (or none is wanted).
    if (!options_.headless) {
        try {
            video_ = std::make_unique<host::VideoSession>();
            auto window = std::make_unique<host::WindowTarget>("Orbilan", options_.width, options_.height);
            // Frames never come faster than the display shows them.
            if (const int hz = window->RefreshRate(); hz > 0) engine_->SetTargetFps(hz);
            target_ = std::move(window);
        } catch (const std::exception& e) {
            log_->Warning(std::string("No window (") + e.what() + "); running headless");
            video_.reset();
            options_.headless = true;
        }
    }
    if (options_.headless) target_ = std::make_unique<host::SurfaceTarget>(options_.width, options_.height);

    if (options_.headless) {
        auto fake = std::make_unique<host::FakeDevice>();
        fake->screenSize = {options_.width, options_.height};
        fake->systemLanguage = options_.systemLanguage.value_or("en");
        device_ = std::move(fake);
    } else {
        host::SdlDevice::Options deviceOptions;
        deviceOptions.requestQuit = [this] { quit_ = true; engine_->Quit(); };
        deviceOptions.log = log_.get();
        auto sdl = std::make_unique<host::SdlDevice>(std::move(deviceOptions));
        if (auto* window = dynamic_cast<host::WindowTarget*>(target_.get())) sdl->SetWindow(window->Window());
        device_ = std::move(sdl);
    }

    fonts_ = std::make_unique<host::FontLibrary>((options_.resourceDir / "fonts").string());
    scene_ = std::make_unique<host::Scene>(target_->PixelWidth(), target_->PixelHeight());
    sceneHost_ = std::make_unique<host::SceneHost>(
        *engine_, *scene_, *target_, *fonts_,
        options_.headless ? host::SceneHost::Polling::InjectedOnly : host::SceneHost::Polling::Sdl);

    session_ = std::make_unique<InstagramController>(ConfigFor(options_), *log_, *clock_, *dataDir_);
    // The rate prompt's element waits, switched off, until a run has completed.
    session_->enableRateApp = [this] {
        if (host::Element* rate = Find("RateApp")) rate->SetActive(true);
    };
    const std::string language = options_.systemLanguage.value_or(device_->SystemLanguage());
    screens_ = WireScreens({*scene_, *log_, *prefs_, *device_, options_.resourceDir, language, session_.get(), true,
                            MakeGallery(), clock_.get(), options_.exportDir});
    localization_ = screens_->localization;
    canvas_ = screens_->canvas;
}

OrbilanApp::~OrbilanApp() {
    // Screens first (they save their lists as on any close), then the session, then what the screens were
    // wired from.
    sceneHost_.reset();
    scene_.reset();
    session_.reset();
    screens_.reset();
    prefs_->Save();
    if (fileSink_) log_->RemoveSink(fileSink_.get());
}

void OrbilanApp::Run() { engine_->Run(); }

void OrbilanApp::Step(double deltaSeconds) { engine_->Step(deltaSeconds); }

bool OrbilanApp::StepUntil(const std::function<bool()>& done, double deltaSeconds, int maxFrames) {
    return engine_->StepUntil(done, deltaSeconds, maxFrames);
}

void OrbilanApp::Inject(host::InputEvent event) { sceneHost_->Inject(std::move(event)); }

// False means the element is inactive and nothing was sent. True means only that press and release
// were injected, not that the element reacted.
bool OrbilanApp::Tap(const host::Element& element) {
    if (!element.ActiveInHierarchy()) return false;
    const host::Rect r = element.WorldRect();
    const float scale = scene_->CanvasScale();
    // Canvas units have y pointing up and pixels have it pointing down, so y is flipped before
    // scaling. With a scale of 2 and a canvas height of 1920, a rect at (100, 200) sized 200x80
    // has its centre at (200, 240) and is tapped at pixel (100, 840).
    const host::Vector2 pixels{(r.x + r.width / 2) / scale, (scene_->CanvasHeight() - (r.y + r.height / 2)) / scale};
    Inject(host::input::PointerDown{pixels});
    Step();
    Inject(host::input::PointerUp{pixels});
    Step();
    return true;
}

void OrbilanApp::Back() {
    Inject(host::input::Back{});
    Step();
}

// The whole text goes in as one event, not key by key.
void OrbilanApp::Type(const std::string& text) {
    Inject(host::input::TextInput{text});
    Step();
}

uint64_t OrbilanApp::FramesPresented() const { return sceneHost_->FramesPresented(); }

bool OrbilanApp::SaveScreenshot(const std::filesystem::path& file, std::string* error) {
    return target_->SavePng(file.string(), error);
}

host::Element* OrbilanApp::Find(const std::string& pathFromCanvas) const {
    // "Canvas" is the name the constructor gave the tree in Build; changing one without the other
    // makes every lookup return null.
    host::Element* canvas = scene_->Root().FindChild("Canvas");
    return canvas ? canvas->Find(pathFromCanvas) : nullptr;
}

const std::string& OrbilanApp::DataFolder() const { return dataDir_->Path(); }

bool OrbilanApp::QuitRequested() const { return quit_ || engine_->QuitRequested(); }

}  // namespace orbilan
