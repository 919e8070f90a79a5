#pragma once

#include <functional>
#include <string>

#include <SDL.h>

#include "host/platform/Device.h"
#include "host/platform/Log.h"

namespace host {

// The device on SDL2. The frame loop passes every SDL event to HandleEvent; the wiring passes the engine's
// quit in, and calls NotifyQuit() once the loop has ended.
class SdlDevice final : public IDevice {
public:
    struct Options {
        std::string packageIdentifier{DEFAULT_PACKAGE_IDENTIFIER};
        // The size reported while there is no window (headless runs): a common phone screen.
        ScreenSize headlessScreenSize{1080, 1920};
        // Stops the frame loop; Quit() does nothing else.
        std::function<void()> requestQuit;
        // Opens an address that passed the check; SDL_OpenURL unless replaced (tests).
        std::function<bool(const std::string&)> openUrl;
        // Where refused addresses are reported; may be null.
        Log* log = nullptr;
    };

    explicit SdlDevice(Options options);

    // The window whose size is the screen size; null for none. The window must outlive its use here.
    void SetWindow(SDL_Window* window) { window_ = window; }
    // Pause notices for the phone's background and foreground events and for minimising a desktop window;
    // a quit request for the system's quit events.
    void HandleEvent(const SDL_Event& event);

    ScreenSize GetScreenSize() const override;
    std::string SystemLanguage() const override;
    void Quit() override;
    bool OpenUrl(const std::string& url) override;
    std::string PackageIdentifier() const override { return options_.packageIdentifier; }

private:
    Options options_;
    SDL_Window* window_ = nullptr;
};

}  // namespace host
