#include "host/platform/SdlDevice.h"

#include <memory>

namespace host {

SdlDevice::SdlDevice(Options options) : options_(std::move(options)) {
    if (!options_.openUrl) {
        options_.openUrl = [](const std::string& url) { return SDL_OpenURL(url.c_str()) == 0; };
    }
}

void SdlDevice::HandleEvent(const SDL_Event& event) {
    switch (event.type) {
        case SDL_APP_WILLENTERBACKGROUND: NotifyPause(true); break;
        case SDL_APP_DIDENTERFOREGROUND: NotifyPause(false); break;
        case SDL_WINDOWEVENT:
            if (event.window.event == SDL_WINDOWEVENT_MINIMIZED) NotifyPause(true);
            if (event.window.event == SDL_WINDOWEVENT_RESTORED) NotifyPause(false);
            break;
        case SDL_QUIT: Quit(); break;
        // The system ends the app right after this event; there is no later moment to save.
        case SDL_APP_TERMINATING:
            NotifyQuit();
            Quit();
            break;
        default: break;
    }
}

ScreenSize SdlDevice::GetScreenSize() const {
    if (!window_) return options_.headlessScreenSize;
    ScreenSize size;
    SDL_GetWindowSizeInPixels(window_, &size.width, &size.height);
    return size;
}

std::string SdlDevice::SystemLanguage() const {
    // SDL asks the platform (on a phone, the system settings); the environment is the fallback on desktops
    // where SDL finds nothing.
    struct LocalesDeleter {
        void operator()(SDL_Locale* locales) const { SDL_free(locales); }
    };
    std::unique_ptr<SDL_Locale, LocalesDeleter> locales(SDL_GetPreferredLocales());
    if (locales && locales->language) {
        std::string language = LanguageFromLocale(locales->language);
        if (!language.empty()) return language;
    }
    std::string language = LanguageFromEnvironment();
    return language.empty() ? "en" : language;
}

void SdlDevice::Quit() {
    if (options_.requestQuit) options_.requestQuit();
}

bool SdlDevice::OpenUrl(const std::string& url) {
    // The address ends up in another program's command line; only web addresses get that far.
    if (!IsOpenableUrl(url)) {
        if (options_.log) options_.log->Warning("Refused to open an address that is not a web address: " + url);
        return false;
    }
    return options_.openUrl(url);
}

}  // namespace host
