#pragma once

#include <cstddef>
#include <cstdint>
#include <exception>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "host/async/Task.h"

namespace host {

struct Sprite;

// What a request gets: the picture, or none when the bytes were no picture, or the download's error.
struct PictureResult {
    std::shared_ptr<Sprite> sprite;
    std::exception_ptr error;
};

namespace detail {
struct PictureLoaderState;
}

// One request's claim on its answer. Dropping it, or Cancel(), says the answer is no longer wanted (the row left
// the view or went away): its callback never runs, and a download nobody else waits for leaves the queue. A
// download already running finishes into the cache. Main thread only.
// The pixels a picture is shown at; 0 x 0 for as it comes.
struct PictureFit {
    int width = 0;
    int height = 0;
    bool Any() const { return width > 0 && height > 0; }
};

class PictureTicket {
public:
    PictureTicket() = default;
    PictureTicket(PictureTicket&& other) noexcept;
    PictureTicket& operator=(PictureTicket&& other) noexcept;
    PictureTicket(const PictureTicket&) = delete;
    PictureTicket& operator=(const PictureTicket&) = delete;
    ~PictureTicket() { Cancel(); }

    void Cancel();
    // Still waiting for its answer.
    bool Pending() const;

private:
    friend class PictureLoader;
    PictureTicket(std::weak_ptr<detail::PictureLoaderState> state, uint64_t id) : state_(std::move(state)), id_(id) {}
    std::weak_ptr<detail::PictureLoaderState> state_;
    uint64_t id_ = 0;
};

// Pictures by address for every row and screen. One download per address while its picture is cached or shown
// anywhere (requests for an address being fetched wait for that download), decoding on the thread pool, a
// least-recently-used cache of decoded pictures bounded in bytes, and at most a few downloads at once: the rest
// wait in a queue that starts the newest request first, since that is the row the user is looking at.
// Bytes that are no picture give no sprite (the screen keeps its template's picture) and are remembered like a
// picture; a failed download is not remembered, so a later request tries again.
// Main thread only; the callbacks run on the main thread.
class PictureLoader {
public:
    // Fetches the bytes at an address; called on the main thread, may throw or fail its task.
    using Fetch = std::function<Task<std::vector<uint8_t>>(std::string url)>;
    using Callback = std::function<void(const PictureResult&)>;

    struct Options {
        size_t maxBytes = size_t{32} << 20;
        size_t maxDownloads = 4;
    };
    struct Stats {
        uint64_t downloads = 0;  // started, ever
        uint64_t failures = 0;
        size_t inFlight = 0;
        size_t queued = 0;
        size_t cachedPictures = 0;
        size_t cachedBytes = 0;
    };

    PictureLoader(Fetch fetch, Options options);
    explicit PictureLoader(Fetch fetch) : PictureLoader(std::move(fetch), Options{}) {}
    // Downloads still running end into nothing; callbacks still waiting never run.
    ~PictureLoader();
    PictureLoader(const PictureLoader&) = delete;
    PictureLoader& operator=(const PictureLoader&) = delete;

    // `done` runs once with the answer, before Load returns when the picture is at hand. An empty address has no
    // picture. With a `fit`, the picture is made smaller on the pool to what still covers that many pixels, and
    // kept at that size: a large picture shown small costs what is shown (each size is its own entry).
    [[nodiscard]] PictureTicket Load(std::string url, Callback done, PictureFit fit = {});
    // The same, awaited (on the main thread): the sprite, or null when the bytes are no picture; throws the
    // download's error.
    Task<std::shared_ptr<Sprite>> Get(std::string url, PictureFit fit = {});

    Stats GetStats() const;

private:
    std::shared_ptr<detail::PictureLoaderState> state_;
};

}  // namespace host
