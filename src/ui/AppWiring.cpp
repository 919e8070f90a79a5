/*
 * Builds the objects the screens depend on and connects them, then offers them to the screens
 * through one services object. WireScreens goes from registry and theme to template loader,
 * localization, services and canvas, each step using what earlier ones made. AppServices keeps
 * pointers to those pieces and checks them on use, so a partial wiring works until a screen asks
 * for something absent. Session actions and picture saving start as tasks nobody waits for, whose
 * unexpected failures end up in the log.
 */
#include "ui/AppWiring.h"

#include <exception>
#include <stdexcept>

#include "host/async/ErrorMessage.h"
#include "host/async/Awaiters.h"
#include "host/async/Start.h"
#include "host/platform/Gallery.h"
#include "host/platform/Files.h"
#include "host/platform/Log.h"
#include "session/export/ListExport.h"
#include "host/platform/Texture2D.h"
#include "host/scene/Element.h"
#include "host/scene/Scene.h"
#include "host/templates/ControllerRegistry.h"
#include "host/templates/TemplateLoader.h"
#include "host/templates/Theme.h"
#include "session/GameManager.h"
#include "session/InstagramController.h"
#include "ui/AppControllers.h"
#include "ui/items/FullNames.h"
#include "ui/localization/LocalizationManager.h"
#include "ui/shell/CanvasController.h"

namespace orbilan {

namespace {

constexpr const char* CANVAS_TEMPLATE = "UIPrefabs/Shell/Canvas";

// Turns a null piece into an exception that names it, at the moment a screen asks for it and not
// at wiring time.
template <class T>
T& Require(T* piece, const char* name) {
    if (!piece) throw std::logic_error(std::string("screen services: the wiring supplied no ") + name);
    return *piece;
}

// A task started without waiting reports its failure here, with its message.
std::function<void(std::exception_ptr)> LogFailure(host::Log& log, std::string what) {
    // The log is captured by reference, so it has to outlive the tasks started with this handler.
    return [&log, what = std::move(what)](std::exception_ptr error) {
        log.Error(what + " failed unexpectedly: " + host::ErrorMessage(error));
    };
}

// Encodes and writes on the pool; the outcome is logged back on the main thread, which no longer runs once the
// app is going away, so the log is never reached after it.
host::Task<void> SaveOnPool(std::shared_ptr<host::IGallery> gallery, host::Picture picture, std::string album,
                            std::string fileName, host::Log& log) {
    // The parameters are taken by value, so they live in the coroutine across both thread
    // switches; the shared pointer keeps the gallery alive until the write is done.
    co_await host::SwitchToThreadPool();
    std::optional<std::string> path = gallery->SavePicture(picture, album, fileName);
    co_await host::SwitchToMainThread();
    if (path) {
        log.Info("Picture saved to " + *path);
    } else {
        log.Error("Cannot save the picture " + fileName + " to the album " + album);
    }
}

}  // namespace

AppServices::AppServices(Pieces pieces) : pieces_(pieces) {}

AppServices::~AppServices() = default;

FullNames& AppServices::AccountNames() {
    // Built on first use and kept, so later calls return the same object. The callback asks for
    // the session at each lookup, so a missing session throws there and not here.
    if (!accountNames_) {
        accountNames_ = std::make_unique<FullNames>(
            [this](std::string userName) { return Session().GetAccount(std::move(userName)); });
    }
    return *accountNames_;
}

host::TemplateLoader& AppServices::Templates() { return Require(pieces_.templates, "template loader"); }
LocalizationManager& AppServices::Localization() { return Require(pieces_.localization, "localization"); }
host::IDevice& AppServices::Device() { return Require(pieces_.device, "device"); }
host::Log& AppServices::Log() { return Require(pieces_.log, "log"); }
const AppTheme& AppServices::Theme() { return Require(pieces_.theme, "theme"); }
InstagramController& AppServices::Session() { return Require(pieces_.session, "session controller"); }
host::IClock& AppServices::Clock() { return Require(pieces_.clock, "clock"); }
host::Prefs& AppServices::Prefs() { return Require(pieces_.prefs, "preferences"); }

std::string AppServices::ExportFolder() { return pieces_.exportFolder ? *pieces_.exportFolder : DefaultExportFolder(); }

void AppServices::SaveToGallery(host::Picture picture, std::string album, std::string fileName) {
    // Checked before the task starts, so a missing gallery throws to the caller instead of being
    // logged.
    if (!pieces_.gallery) throw std::logic_error("screen services: the wiring supplied no gallery");
    host::Start(SaveOnPool(pieces_.gallery, std::move(picture), std::move(album), std::move(fileName), Log()),
                LogFailure(Log(), "SaveToGallery()"));
}

void AppServices::LogIn(const std::string& username, const std::string& password) {
    // A missing session throws to the caller here; a failure inside the task only reaches the log.
    host::Start(Session().LogIn(username, password), LogFailure(Log(), "LogIn()"));
}

void AppServices::StartSignInStep(host::Task<void> step) {
    host::Start(std::move(step), LogFailure(Log(), "LogIn()"));
}

std::optional<std::string> AppServices::KeptSessionName() {
    // Unlike the other session calls, this one treats a missing session as no kept name and does
    // not throw.
    return pieces_.session ? pieces_.session->KeptSessionName() : std::nullopt;
}

void AppServices::Logout() { Session().Logout(); }

void AppServices::FollowersAnalysis() {
    host::Start(Session().FollowersAnalysis(), LogFailure(Log(), "FollowersAnalysis()"));
}

AppScreens::AppScreens() = default;

AppScreens::~AppScreens() {
    // The registration is cleared only if it still belongs to this canvas, so destroying an older
    // set of screens leaves a newer one registered. Only pointers are compared, as the canvas
    // itself goes with the scene.
    if (GameManager::canvasController == canvas) GameManager::Clear();
}

std::unique_ptr<AppScreens> WireScreens(const ScreenParts& parts, const MakeServices& make) {
    auto screens = std::make_unique<AppScreens>();
    screens->registry = std::make_unique<host::ControllerRegistry>();
    RegisterAppControllers(*screens->registry);

    auto theme = std::make_shared<host::Theme>(host::Theme::FromFile(parts.resourceDir / AppTheme::RESOURCE));
    screens->theme = AppTheme::From(*theme);
    screens->templates = std::make_unique<host::TemplateLoader>(parts.resourceDir, *screens->registry);
    screens->templates->SetTheme(theme);
    // The folder is copied into the loader, which outlives this call. Paths come without an
    // extension: "Icons/heart" reads Icons/heart.png under the resource folder, and an unreadable
    // file throws.
    screens->templates->SetSpriteLoader([dir = parts.resourceDir](const std::string& path) {
        auto bytes = host::ReadFile((dir / (path + ".png")).string());
        if (!bytes) throw std::runtime_error("no picture " + path);
        return host::SpriteFromBytes(*bytes);
    });

    // The root object: the localization first, so texts are ready when the first screen wakes.
    screens->localization = &parts.scene.Root().AddComponent<LocalizationManager>(
        parts.prefs, parts.systemLanguage, parts.resourceDir.string(), parts.log);

    // The values are matched to the fields of Pieces by position, so both orders must change
    // together. The theme's address stays valid because AppScreens sits on the heap and cannot be
    // copied.
    const AppServices::Pieces pieces{screens->templates.get(), screens->localization, &parts.device, &parts.log,
                                     &screens->theme, parts.session, parts.gallery, parts.clock, &parts.prefs,
                                     parts.exportFolder};
    screens->services = make ? make(pieces) : std::make_unique<AppServices>(pieces);

    // The canvas is bound outside the scene, given its services, then attached (which wakes it).
    auto canvasTree = screens->templates->Build(*screens->templates->Load(CANVAS_TEMPLATE), "Canvas");
    // Taken before the tree is moved into the scene, which owns the canvas from then on; this
    // pointer only observes it.
    screens->canvas = canvasTree->GetComponent<CanvasController>();
    if (!screens->canvas) throw std::logic_error(std::string(CANVAS_TEMPLATE) + " has no CanvasController");
    screens->canvas->SetServices(*screens->services);
    // Registered before the canvas is attached, so code that runs on waking already finds the
    // session through GameManager.
    if (parts.session) GameManager::Register(*parts.session, *screens->canvas, *screens->localization);
    parts.scene.Root().AdoptChild(std::move(canvasTree));
    // With a session GameManager picks the first body; without one the login screen is loaded
    // directly. When start is false no body is loaded, and the caller loads its own.
    if (parts.start && parts.session) GameManager::Start();
    else if (parts.start) screens->canvas->LoadBodyUI("LoginUI");
    return screens;
}

}  // namespace orbilan
