/*
 * Delivers pause and quit notices to subscribed handlers, and parses web addresses and locale
 * names. Handlers sit in a registry the device owns through a shared pointer, while a subscription
 * holds a weak one plus its id, so either side may be destroyed first. A notice first updates its
 * state flag under the mutex, then collects the matching ids and calls the handlers one by one
 * with the mutex released.
 */
#include "host/platform/Device.h"

#include <cctype>
#include <vector>

namespace host {

namespace {
enum NoticeKind { PAUSE_NOTICE = 0, QUIT_NOTICE = 1 };
}  // namespace

struct NoticeSubscription::Registry {
    struct Entry {
        int kind;
        std::function<void(bool)> handler;
    };
    std::mutex mutex;
    // Ids only grow and the map is sorted by them, so handlers are called in the order they
    // subscribed.
    std::map<int, Entry> entries;
    int nextId = 1;
    bool paused = false;
    bool quitNotified = false;
};

NoticeSubscription::NoticeSubscription(NoticeSubscription&& other) noexcept
    : registry_(std::move(other.registry_)), id_(other.id_) {
    other.registry_.reset();
}

NoticeSubscription& NoticeSubscription::operator=(NoticeSubscription&& other) noexcept {
    if (this != &other) {
        // Without this, the handler held so far would stay registered with no subscription left to
        // remove it.
        Reset();
        registry_ = std::move(other.registry_);
        id_ = other.id_;
        other.registry_.reset();
    }
    return *this;
}

void NoticeSubscription::Reset() {
    if (auto registry = registry_.lock()) {
        std::lock_guard lock(registry->mutex);
        registry->entries.erase(id_);
    }
    registry_.reset();
}

IDevice::IDevice() : registry_(std::make_shared<NoticeSubscription::Registry>()) {}

NoticeSubscription IDevice::Subscribe(int kind, std::function<void(bool)> handler) {
    std::lock_guard lock(registry_->mutex);
    int id = registry_->nextId++;
    registry_->entries.emplace(id, NoticeSubscription::Registry::Entry{kind, std::move(handler)});
    return NoticeSubscription(registry_, id);
}

NoticeSubscription IDevice::OnPause(std::function<void(bool paused)> handler) {
    return Subscribe(PAUSE_NOTICE, std::move(handler));
}

NoticeSubscription IDevice::OnQuit(std::function<void()> handler) {
    return Subscribe(QUIT_NOTICE, [handler = std::move(handler)](bool) { handler(); });
}

void IDevice::Notify(int kind, bool value) {
    std::vector<int> ids;
    {
        std::lock_guard lock(registry_->mutex);
        for (const auto& [id, entry] : registry_->entries) {
            if (entry.kind == kind) ids.push_back(id);
        }
    }
    // Handlers run without the lock, so they may subscribe or unsubscribe. A handler removed by an earlier one
    // in this round (its screen was destroyed) is skipped; one added in this round waits for the next notice.
    for (int id : ids) {
        std::function<void(bool)> handler;
        {
            std::lock_guard lock(registry_->mutex);
            auto found = registry_->entries.find(id);
            if (found == registry_->entries.end()) continue;
            // A copy, so a handler that resets its own subscription does not destroy the function
            // it is running in.
            handler = found->second.handler;
        }
        handler(value);
    }
}

void IDevice::NotifyPause(bool paused) {
    {
        std::lock_guard lock(registry_->mutex);
        if (registry_->paused == paused) return;
        // Stored before the handlers run, so IsPaused called from one of them already gives the
        // new state. A handler subscribed later is not told the current state; it has to ask
        // IsPaused.
        registry_->paused = paused;
    }
    Notify(PAUSE_NOTICE, paused);
}

void IDevice::NotifyQuit() {
    {
        std::lock_guard lock(registry_->mutex);
        if (registry_->quitNotified) return;
        registry_->quitNotified = true;
    }
    Notify(QUIT_NOTICE, true);
}

bool IDevice::IsPaused() const {
    std::lock_guard lock(registry_->mutex);
    return registry_->paused;
}

bool IsOpenableUrl(std::string_view url) {
    std::string_view rest;
    for (std::string_view scheme : {"https://", "http://"}) {
        if (url.size() > scheme.size()) {
            bool same = true;
            for (size_t i = 0; i < scheme.size() && same; ++i) {
                same = std::tolower(static_cast<unsigned char>(url[i])) == scheme[i];
            }
            if (same) {
                rest = url.substr(scheme.size());
                break;
            }
        }
    }
    if (rest.empty() || rest.front() == '/' || rest.front() == '?' || rest.front() == '#') return false;
    for (char c : url) {
        // As a signed char, the bytes of a non-ASCII UTF-8 letter would be negative and be taken
        // for control characters.
        auto u = static_cast<unsigned char>(c);
        if (u <= 0x20 || u == 0x7f) return false;
    }
    return true;
}

std::string LanguageFromLocale(std::string_view locale) {
    std::string language;
    for (char c : locale) {
        if (c == '_' || c == '-' || c == '.' || c == '@') break;
        if (!std::isalpha(static_cast<unsigned char>(c))) return {};
        language += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    }
    if (language.size() < 2 || language.size() > 3) return {};  // "C" is one letter; "POSIX" five
    return language;
}

std::string LanguageFromEnvironment(const EnvLookup& env) {
    for (const char* name : {"LC_ALL", "LC_MESSAGES", "LANG", "LANGUAGE"}) {
        auto value = env(name);
        if (!value) continue;
        // LANGUAGE is a list of preferences ("de:en"); its first entry counts.
        std::string language = LanguageFromLocale(std::string_view(*value).substr(0, value->find(':')));
        // A variable that names no language does not end the search: LC_ALL "C" with LANG
        // "de_DE.UTF-8" gives "de".
        if (!language.empty()) return language;
    }
    return {};
}

}  // namespace host
