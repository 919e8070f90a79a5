#include "host/platform/PictureLoader.h"

#include <algorithm>
#include <coroutine>
#include <deque>
#include <list>
#include <optional>
#include <unordered_map>
#include <utility>

#include "host/async/Awaiters.h"
#include "host/async/Start.h"
#include "host/platform/Picture.h"
#include "host/platform/Texture2D.h"

namespace host {

namespace detail {

// Everything the loader knows, shared with its downloads so that one finishing after the loader is gone finds
// it closed instead of freed. Touched on the main thread only: downloads return there before they look at it.
struct PictureLoaderState {
    struct Waiter {
        uint64_t id;
        PictureLoader::Callback done;
    };
    struct Pending {
        std::vector<Waiter> waiters;
        bool started = false;
        // What to fetch and how to fit it; the entry's key adds the fit to the address.
        std::string address;
        PictureFit fit;
    };
    struct Cached {
        std::string url;
        std::shared_ptr<Sprite> sprite;
        size_t bytes = 0;
    };

    PictureLoader::Fetch fetch;
    PictureLoader::Options options;
    bool closed = false;
    uint64_t nextId = 1;
    std::unordered_map<std::string, Pending> pending;
    std::unordered_map<uint64_t, std::string> urlOfTicket;
    std::deque<std::string> queue;  // newest at the back
    size_t inFlight = 0;
    uint64_t downloads = 0;
    uint64_t failures = 0;

    std::list<Cached> lru;  // most recently used first
    std::unordered_map<std::string, std::list<Cached>::iterator> cached;
    size_t cachedBytes = 0;
    // Pictures that left the cache but may still be on screen: while anyone shows one, it is not fetched again.
    std::unordered_map<std::string, std::weak_ptr<Sprite>> shown;
};

}  // namespace detail

namespace {

using State = detail::PictureLoaderState;

// A remembered "no picture" costs little but is not free, so a stream of broken addresses cannot grow the cache
// without bound.
constexpr size_t NO_PICTURE_BYTES = 256;

// An entry is its address, and the size of a fitted picture after a separator no address holds.
std::string KeyOf(const std::string& address, PictureFit fit) {
    if (!fit.Any()) return address;
    return address + '\x1f' + std::to_string(fit.width) + "x" + std::to_string(fit.height);
}

void RemoveFromQueue(State& s, const std::string& url) {
    if (auto it = std::find(s.queue.begin(), s.queue.end(), url); it != s.queue.end()) s.queue.erase(it);
}

void Remember(State& s, const std::string& url, std::shared_ptr<Sprite> sprite) {
    size_t bytes = NO_PICTURE_BYTES;
    if (sprite && sprite->texture) bytes = sprite->texture->Pixels().rgba.size();
    if (auto it = s.cached.find(url); it != s.cached.end()) {
        s.cachedBytes -= it->second->bytes;
        s.lru.erase(it->second);
        s.cached.erase(it);
    }
    if (sprite) s.shown[url] = sprite;
    s.lru.push_front({url, std::move(sprite), bytes});
    s.cached[url] = s.lru.begin();
    s.cachedBytes += bytes;
    while (s.cachedBytes > s.options.maxBytes && s.lru.size() > 1) {
        const State::Cached& last = s.lru.back();
        s.cachedBytes -= last.bytes;
        s.cached.erase(last.url);
        s.lru.pop_back();
    }
    // The weak entries of pictures nobody shows any more are swept now and then.
    if (s.shown.size() > 2 * s.cached.size() + 64) std::erase_if(s.shown, [](const auto& e) { return e.second.expired(); });
}

// The picture at hand for an address, if any: cached, or still shown somewhere.
std::optional<PictureResult> AtHand(State& s, const std::string& url) {
    if (auto it = s.cached.find(url); it != s.cached.end()) {
        s.lru.splice(s.lru.begin(), s.lru, it->second);
        return PictureResult{it->second->sprite, nullptr};
    }
    if (auto it = s.shown.find(url); it != s.shown.end()) {
        if (std::shared_ptr<Sprite> sprite = it->second.lock()) {
            Remember(s, url, sprite);
            return PictureResult{std::move(sprite), nullptr};
        }
        s.shown.erase(it);
    }
    return std::nullopt;
}

void Pump(const std::shared_ptr<State>& state);

void Finish(const std::shared_ptr<State>& state, const std::string& url, std::optional<Picture> picture,
            std::exception_ptr error) {
    State& s = *state;
    --s.inFlight;
    if (s.closed) return;
    PictureResult result;
    if (error) {
        result.error = error;
        ++s.failures;
    } else {
        if (picture && picture->IsValid()) {
            auto texture = std::make_shared<Texture2D>();
            texture->SetPixels(std::move(*picture));
            result.sprite = Sprite::OverWholeTexture(std::move(texture));
        }
        Remember(s, url, result.sprite);
    }
    std::vector<State::Waiter> waiters;
    if (auto it = s.pending.find(url); it != s.pending.end()) {
        waiters = std::move(it->second.waiters);
        s.pending.erase(it);
    }
    for (const auto& w : waiters) s.urlOfTicket.erase(w.id);
    // The state is consistent before any callback runs: a callback may ask for more pictures or cancel others.
    for (const auto& w : waiters) {
        if (w.done) w.done(result);
    }
    Pump(state);
}

Task<void> Download(std::shared_ptr<State> state, std::string key, std::string address, PictureFit fit) {
    std::optional<Picture> picture;
    std::exception_ptr error;
    try {
        Task<std::vector<uint8_t>> fetching = state->fetch(std::move(address));
        std::vector<uint8_t> bytes = co_await fetching;
        co_await SwitchToThreadPool();
        picture = DecodePicture(bytes);
        if (picture && fit.Any()) picture = ScaledToCover(std::move(*picture), fit.width, fit.height);
    } catch (...) {
        error = std::current_exception();
    }
    // The decoded picture crosses to the main thread through its queue, which orders the hand-over.
    co_await SwitchToMainThread();
    Finish(state, key, std::move(picture), error);
}

void Pump(const std::shared_ptr<State>& state) {
    State& s = *state;
    while (!s.closed && s.inFlight < std::max<size_t>(1, s.options.maxDownloads) && !s.queue.empty()) {
        std::string url = std::move(s.queue.back());
        s.queue.pop_back();
        auto it = s.pending.find(url);
        if (it == s.pending.end() || it->second.started) continue;
        if (it->second.waiters.empty()) {
            s.pending.erase(it);
            continue;
        }
        it->second.started = true;
        ++s.inFlight;
        ++s.downloads;
        Start(Download(state, std::move(url), it->second.address, it->second.fit), nullptr);
    }
}

}  // namespace

// ---------------------------------------------------------------------------------------------------------------

PictureTicket::PictureTicket(PictureTicket&& other) noexcept
    : state_(std::move(other.state_)), id_(std::exchange(other.id_, 0)) {}

PictureTicket& PictureTicket::operator=(PictureTicket&& other) noexcept {
    if (this != &other) {
        Cancel();
        state_ = std::move(other.state_);
        id_ = std::exchange(other.id_, 0);
    }
    return *this;
}

bool PictureTicket::Pending() const {
    const auto state = state_.lock();
    return state && id_ != 0 && state->urlOfTicket.contains(id_);
}

void PictureTicket::Cancel() {
    const uint64_t id = std::exchange(id_, 0);
    const auto state = state_.lock();
    state_.reset();
    if (!state || id == 0) return;
    State& s = *state;
    auto ticket = s.urlOfTicket.find(id);
    if (ticket == s.urlOfTicket.end()) return;
    const std::string url = std::move(ticket->second);
    s.urlOfTicket.erase(ticket);
    auto it = s.pending.find(url);
    if (it == s.pending.end()) return;
    std::erase_if(it->second.waiters, [id](const State::Waiter& w) { return w.id == id; });
    if (it->second.waiters.empty() && !it->second.started) {
        s.pending.erase(it);
        RemoveFromQueue(s, url);
    }
}

// ---------------------------------------------------------------------------------------------------------------

PictureLoader::PictureLoader(Fetch fetch, Options options) : state_(std::make_shared<State>()) {
    state_->fetch = std::move(fetch);
    state_->options = options;
}

PictureLoader::~PictureLoader() {
    state_->closed = true;
    state_->pending.clear();
    state_->urlOfTicket.clear();
    state_->queue.clear();
}

PictureTicket PictureLoader::Load(std::string address, Callback done, PictureFit fit) {
    State& s = *state_;
    if (address.empty()) {
        if (done) done(PictureResult{});
        return {};
    }
    const std::string url = KeyOf(address, fit);
    if (std::optional<PictureResult> ready = AtHand(s, url)) {
        if (done) done(*ready);
        return {};
    }
    const uint64_t id = s.nextId++;
    State::Pending& p = s.pending[url];
    if (p.address.empty()) {  // the key fixes both
        p.address = std::move(address);
        p.fit = fit;
    }
    p.waiters.push_back({id, std::move(done)});
    s.urlOfTicket.emplace(id, url);
    if (!p.started) {
        // Asked again: it moves to the front of the queue.
        RemoveFromQueue(s, url);
        s.queue.push_back(url);
    }
    Pump(state_);
    return PictureTicket(state_, id);
}

namespace {
// Suspends until the loader answers; an answer at hand resumes at once.
class PictureAwaiter {
public:
    PictureAwaiter(PictureLoader& loader, std::string url, PictureFit fit)
        : loader_(loader), url_(std::move(url)), fit_(fit) {}
    bool await_ready() const noexcept { return false; }
    bool await_suspend(std::coroutine_handle<> h) {
        ticket_ = loader_.Load(
            std::move(url_),
            [this, h](const PictureResult& r) {
                result_ = r;
                answered_ = true;
                if (suspended_) h.resume();
            },
            fit_);
        suspended_ = !answered_;
        return suspended_;
    }
    PictureResult await_resume() { return std::move(result_); }

private:
    PictureLoader& loader_;
    std::string url_;
    PictureFit fit_;
    PictureTicket ticket_;
    PictureResult result_;
    bool answered_ = false;
    bool suspended_ = false;
};
}  // namespace

Task<std::shared_ptr<Sprite>> PictureLoader::Get(std::string url, PictureFit fit) {
    PictureAwaiter waiting(*this, std::move(url), fit);
    PictureResult result = co_await waiting;
    if (result.error) std::rethrow_exception(result.error);
    co_return result.sprite;
}

PictureLoader::Stats PictureLoader::GetStats() const {
    const State& s = *state_;
    return Stats{s.downloads, s.failures, s.inFlight, s.queue.size(), s.cached.size(), s.cachedBytes};
}

}  // namespace host
