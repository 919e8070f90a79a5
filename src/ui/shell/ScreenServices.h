#pragma once

#include <optional>
#include <string>

#include "host/async/Task.h"

namespace host {
class Component;
class IClock;
struct Picture;
class IDevice;
class Log;
class Prefs;
class TemplateLoader;
}  // namespace host

namespace orbilan {

class FullNames;
class InstagramController;
class LocalizationManager;
struct AppTheme;

// How the screens reach the app and the session; the counterpart of ISessionShell, through which the session
// reaches the screens. The composition root sets one on the shell before the canvas enters the scene; the tests
// fake the session's actions once, in their harness. A service the wiring did not supply throws
// std::logic_error naming it: a screen never silently does nothing. Main thread only.
class IScreenServices {
public:
    virtual ~IScreenServices() = default;

    // The services of the canvas that holds `component`.
    static IScreenServices& Of(const host::Component& component);

    virtual host::TemplateLoader& Templates() = 0;
    virtual LocalizationManager& Localization() = 0;
    virtual host::IDevice& Device() = 0;
    virtual host::Log& Log() = 0;
    virtual const AppTheme& Theme() = 0;
    // The session controller whose lists the screens read.
    virtual InstagramController& Session() = 0;
    // Wall time (the local time of saved pictures' names).
    virtual host::IClock& Clock() = 0;
    // Saves the picture into the phone's gallery album without waiting; the outcome is logged.
    virtual void SaveToGallery(host::Picture picture, std::string album, std::string fileName) = 0;
    // Full names of account rows that lack one, fetched once per account for the session's whole life.
    virtual FullNames& AccountNames() = 0;
    // The preference store (the rate prompt keeps its state there).
    virtual host::Prefs& Prefs() = 0;
    // Where exported lists go (the documents folder's Orbilan folder on a desktop). Throws std::runtime_error when
    // there is none.
    virtual std::string ExportFolder() = 0;

    // Starts the sign-in without waiting for it; the session reports back through ISessionShell.
    virtual void LogIn(const std::string& username, const std::string& password) = 0;
    // The user name of the session kept last, if any (a screen set without a session has none).
    virtual std::optional<std::string> KeptSessionName() = 0;
    // Starts one of the session's later sign-in steps (a code, a kept session) the same way.
    virtual void StartSignInStep(host::Task<void> step) = 0;
    virtual void Logout() = 0;
    // Starts a follower analysis run without waiting for it.
    virtual void FollowersAnalysis() = 0;
};

}  // namespace orbilan
