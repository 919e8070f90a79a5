#pragma once

#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "ui/AppTheme.h"
#include "ui/shell/ScreenServices.h"

namespace host {
class ControllerRegistry;
class IClock;
class IDevice;
class IGallery;
class Log;
class Prefs;
class Scene;
class TemplateLoader;
}  // namespace host

namespace orbilan {

class CanvasController;
class InstagramController;
class LocalizationManager;

// What the screens are wired from: the platform's pieces and the session.
struct ScreenParts {
    host::Scene& scene;
    host::Log& log;
    host::Prefs& prefs;
    host::IDevice& device;
    std::filesystem::path resourceDir;
    // The phone's language, for a first start.
    std::string systemLanguage;
    // The session the screens read and act on; null for screens tested alone (Session() then throws).
    InstagramController* session = nullptr;
    // Show "LoginUI" once everything exists, as the app does; tests of one screen load their own.
    bool start = true;
    // Where saved post pictures go, and the clock that names them; screens that need a missing one throw.
    std::shared_ptr<host::IGallery> gallery = nullptr;
    host::IClock* clock = nullptr;
    // Where exported lists go; the documents folder's Orbilan folder when absent.
    std::optional<std::string> exportFolder = std::nullopt;
};

// The screen services over the real pieces. Tests derive from it to record the session's actions.
class AppServices : public IScreenServices {
public:
    struct Pieces {
        host::TemplateLoader* templates = nullptr;
        LocalizationManager* localization = nullptr;
        host::IDevice* device = nullptr;
        host::Log* log = nullptr;
        const AppTheme* theme = nullptr;
        InstagramController* session = nullptr;
        std::shared_ptr<host::IGallery> gallery = nullptr;
        host::IClock* clock = nullptr;
        host::Prefs* prefs = nullptr;
        std::optional<std::string> exportFolder = std::nullopt;
    };
    explicit AppServices(Pieces pieces);
    ~AppServices() override;

    host::TemplateLoader& Templates() override;
    LocalizationManager& Localization() override;
    host::IDevice& Device() override;
    host::Log& Log() override;
    const AppTheme& Theme() override;
    InstagramController& Session() override;
    host::IClock& Clock() override;
    void SaveToGallery(host::Picture picture, std::string album, std::string fileName) override;
    FullNames& AccountNames() override;
    host::Prefs& Prefs() override;
    std::string ExportFolder() override;
    void LogIn(const std::string& username, const std::string& password) override;
    void StartSignInStep(host::Task<void> step) override;
    std::optional<std::string> KeptSessionName() override;
    void Logout() override;
    void FollowersAnalysis() override;

protected:
    Pieces pieces_;

private:
    std::unique_ptr<FullNames> accountNames_;
};

// Everything the wiring made; it outlives the scene's screens (destroy the scene first).
struct AppScreens {
    std::unique_ptr<host::ControllerRegistry> registry;
    std::unique_ptr<host::TemplateLoader> templates;
    AppTheme theme;
    std::unique_ptr<IScreenServices> services;
    LocalizationManager* localization = nullptr;
    CanvasController* canvas = nullptr;

    AppScreens();
    ~AppScreens();
    AppScreens(const AppScreens&) = delete;
    AppScreens& operator=(const AppScreens&) = delete;
};

using MakeServices = std::function<std::unique_ptr<IScreenServices>(const AppServices::Pieces&)>;

// The screens' composition root, shared by the app and the tests: the controller registry, the theme, the
// template loader, the localization on the scene's root, the canvas with its services, the registry
// GameManager (when there is a session) and the first body. `make` replaces the services (tests); by default
// they are AppServices. Throws when a resource is missing or a template is wrong.
std::unique_ptr<AppScreens> WireScreens(const ScreenParts& parts, const MakeServices& make = {});

}  // namespace orbilan
