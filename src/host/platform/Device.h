#pragma once

#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>

#include "host/platform/DataDir.h"

namespace host {

struct ScreenSize {
    int width = 0;
    int height = 0;
    friend bool operator==(const ScreenSize&, const ScreenSize&) = default;
};

// Keeps a notice handler registered for as long as it lives. Behaviours hold one per notice, so a destroyed
// screen is never called. It may outlive the device.
class NoticeSubscription {
public:
    NoticeSubscription() = default;
    ~NoticeSubscription() { Reset(); }
    NoticeSubscription(NoticeSubscription&& other) noexcept;
    NoticeSubscription& operator=(NoticeSubscription&& other) noexcept;
    NoticeSubscription(const NoticeSubscription&) = delete;
    NoticeSubscription& operator=(const NoticeSubscription&) = delete;

    void Reset();
    bool IsActive() const { return !registry_.expired(); }

private:
    friend class IDevice;
    struct Registry;
    NoticeSubscription(std::weak_ptr<Registry> registry, int id) : registry_(std::move(registry)), id_(id) {}

    std::weak_ptr<Registry> registry_;
    int id_ = 0;
};

// The phone's services the app uses. The notices are the same for every implementation: the host's event
// handling calls NotifyPause / NotifyQuit, screens subscribe.
class IDevice {
public:
    IDevice();
    virtual ~IDevice() = default;

    // The screen (window) size in pixels.
    virtual ScreenSize GetScreenSize() const = 0;
    // The system language as a lower-case two-letter code ("de"); "en" when the system names none.
    virtual std::string SystemLanguage() const = 0;
    // Asks the app to end; the quit notice follows when the frame loop has stopped.
    virtual void Quit() = 0;
    // Opens a web address in the system's browser or store app. Only http and https addresses are opened;
    // anything else is refused and returns false.
    virtual bool OpenUrl(const std::string& url) = 0;
    // The app's package identifier, as the app stores know it.
    virtual std::string PackageIdentifier() const = 0;

    // paused is true when the app goes to the background, false when it comes back.
    [[nodiscard]] NoticeSubscription OnPause(std::function<void(bool paused)> handler);
    [[nodiscard]] NoticeSubscription OnQuit(std::function<void()> handler);

    // Only changes of the paused state are passed on, so platforms that report one change twice notify once.
    void NotifyPause(bool paused);
    // The quit notice goes out once, however many ways the end is reported.
    void NotifyQuit();
    bool IsPaused() const;

private:
    NoticeSubscription Subscribe(int kind, std::function<void(bool)> handler);
    void Notify(int kind, bool value);

    std::shared_ptr<NoticeSubscription::Registry> registry_;
};

// The app's package identifier unless configured otherwise.
inline constexpr std::string_view DEFAULT_PACKAGE_IDENTIFIER = "com.orbilan.app";

// Whether OpenUrl may open the address: http or https, a host, and no spaces or control characters.
bool IsOpenableUrl(std::string_view url);

// The language part of a locale name ("de_DE.UTF-8" → "de", "pt-BR" → "pt"), lower case; empty for the
// neutral "C" and "POSIX" locales and for anything that is not two or three letters.
std::string LanguageFromLocale(std::string_view locale);
// The language of the first of LC_ALL, LC_MESSAGES, LANG and LANGUAGE (its first entry) that names one;
// empty when none does.
std::string LanguageFromEnvironment(const EnvLookup& env = ReadEnvironment);

}  // namespace host
