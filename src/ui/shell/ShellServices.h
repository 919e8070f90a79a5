#pragma once

#include <functional>
#include <string>

namespace host {
class IDevice;
class Log;
class TemplateLoader;
}  // namespace host

namespace orbilan {

class LocalizationManager;

// What the screens reach outside the canvas. The wiring fills it before the canvas enters the scene; the
// session's actions are plain callbacks so the screens stay independent of how the session is built.
// Any member may be empty: the matching action then does nothing (tests leave out what they don't need).
struct ShellServices {
    host::TemplateLoader* templates = nullptr;
    LocalizationManager* localization = nullptr;
    host::IDevice* device = nullptr;
    host::Log* log = nullptr;

    // Starts the sign-in without waiting for it; the session reports back through ISessionShell.
    std::function<void(const std::string& username, const std::string& password)> logIn;
    std::function<void()> logout;
    // Starts a follower analysis run without waiting for it.
    std::function<void()> followersAnalysis;
};

}  // namespace orbilan
