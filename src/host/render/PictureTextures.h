#pragma once

#include <cstddef>
#include <cstdint>
#include <list>
#include <map>
#include <memory>
#include <tuple>

#include "host/platform/Picture.h"
#include "host/render/SdlHandles.h"

namespace host {

// The centred square of a region of the picture (in picture pixels, top-down; empty = all of it), scaled to
// diameter × diameter with area averaging, and cut to a circle whose edge pixels keep their coverage as alpha.
// Pure; any thread.
Picture CircularCrop(const Picture& source, int diameter, const SDL_Rect& region = {0, 0, 0, 0});

// Textures of pictures for one renderer: the picture as it is, and circular avatars at a pixel diameter.
// Entries follow the picture's life: once its last owner lets it go, its textures are dropped, even if another
// picture later takes the same address. Least recently used textures go first beyond the byte budget.
// Main thread only.
class PictureTextures {
public:
    static constexpr size_t DEFAULT_MAX_BYTES = 128u << 20;

    explicit PictureTextures(SDL_Renderer* renderer, size_t maxBytes = DEFAULT_MAX_BYTES);

    // Null for an invalid picture or when SDL fails.
    SDL_Texture* Get(const std::shared_ptr<const Picture>& picture);
    SDL_Texture* GetCircle(const std::shared_ptr<const Picture>& picture, int diameter,
                           const SDL_Rect& region = {0, 0, 0, 0});

    // Drops the textures of pictures nobody holds any more.
    void DropReleased();
    // A new frame: as TextCache::BeginFrame, textures got in the current frame outlast the byte budget until
    // the next call.
    void BeginFrame();

    uint64_t Uploads() const { return uploads_; }
    size_t Size() const { return entries_.size(); }
    size_t Bytes() const { return bytes_; }

private:
    // Diameter 0: the picture as it is; otherwise a circle of that region.
    using Key = std::tuple<const Picture*, int, int, int, int, int>;
    struct Entry {
        Key key;
        std::weak_ptr<const Picture> picture;
        TexturePtr texture;
        size_t bytes = 0;
        uint64_t usedInFrame = 0;
    };
    using Lru = std::list<Entry>;

    SDL_Texture* Find(const std::shared_ptr<const Picture>& picture, const Key& key);
    SDL_Texture* Upload(const Picture& pixels, const std::shared_ptr<const Picture>& owner, const Key& key);
    void Erase(std::map<Key, Lru::iterator>::iterator it);
    void EvictBeyondBudget();

    SDL_Renderer* renderer_;
    size_t maxBytes_;
    Lru lru_;  // most recently used first
    std::map<Key, Lru::iterator> entries_;
    size_t bytes_ = 0;
    uint64_t uploads_ = 0;
    uint64_t frame_ = 0;  // 0 until the first BeginFrame: nothing is held back
};

}  // namespace host
