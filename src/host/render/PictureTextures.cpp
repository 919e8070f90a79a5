/*
 * Makes SDL textures from pictures, whole or cut to a circle, and keeps them for reuse within a
 * byte budget. Get and GetCircle build a key and ask Find; on a miss, Upload makes the texture
 * from the picture itself or from CircularCrop's result. lru_ owns the entries in order of use and
 * entries_ finds them by key, so an entry must be in both, with its size counted in bytes_.
 * BeginFrame advances frame_, which shields what the current frame has used from eviction for
 * size.
 */
#include "host/render/PictureTextures.h"

#include <algorithm>
#include <cmath>

namespace host {
namespace {

// Colour runs from 0 to 255 and is already multiplied by alpha, which runs from 0 to 1.
struct Premultiplied {
    float r = 0, g = 0, b = 0, a = 0;
};

// Positions outside the picture take the nearest edge pixel, so Sample may ask for neighbours
// beyond the border. Needs at least one pixel each way, or the clamp has no valid range.
Premultiplied Texel(const Picture& p, int x, int y) {
    x = std::clamp(x, 0, p.width - 1);
    y = std::clamp(y, 0, p.height - 1);
    const uint8_t* px = &p.rgba[(static_cast<size_t>(y) * static_cast<size_t>(p.width) + static_cast<size_t>(x)) * 4];
    float a = px[3] / 255.0f;
    return Premultiplied{px[0] * a, px[1] * a, px[2] * a, a};
}

// Bilinear sample at a position in source pixels (pixel centres at +0.5), in premultiplied alpha so transparent
// neighbours don't darken the colour.
Premultiplied Sample(const Picture& p, float x, float y) {
    float fx = x - 0.5f;
    float fy = y - 0.5f;
    // Floor, not a plain cast, because fx can be negative: x 0.25 gives fx -0.25, x0 -1 and tx
    // 0.75, and Texel clamps -1 to 0. Further in, x 3.25 blends a quarter of pixel 2 with three
    // quarters of pixel 3.
    int x0 = static_cast<int>(std::floor(fx));
    int y0 = static_cast<int>(std::floor(fy));
    float tx = fx - static_cast<float>(x0);
    float ty = fy - static_cast<float>(y0);
    Premultiplied c00 = Texel(p, x0, y0), c10 = Texel(p, x0 + 1, y0);
    Premultiplied c01 = Texel(p, x0, y0 + 1), c11 = Texel(p, x0 + 1, y0 + 1);
    auto mix = [&](float a, float b, float c, float d) {
        return (a * (1 - tx) + b * tx) * (1 - ty) + (c * (1 - tx) + d * tx) * ty;
    };
    return Premultiplied{mix(c00.r, c10.r, c01.r, c11.r), mix(c00.g, c10.g, c01.g, c11.g),
                         mix(c00.b, c10.b, c01.b, c11.b), mix(c00.a, c10.a, c01.a, c11.a)};
}

}  // namespace

Picture CircularCrop(const Picture& source, int diameter, const SDL_Rect& region) {
    Picture out;
    if (!source.IsValid() || diameter <= 0) return out;
    SDL_Rect whole{0, 0, source.width, source.height};
    SDL_Rect area = whole;
    // An empty region means the whole picture, while one entirely outside it gives an empty
    // result. A region partly outside is cut to the picture before the square is centred.
    if (region.w > 0 && region.h > 0 && !SDL_IntersectRect(&region, &whole, &area)) return out;
    out.width = out.height = diameter;
    out.rgba.assign(static_cast<size_t>(diameter) * static_cast<size_t>(diameter) * 4, 0);

    // An area of 300 x 200 gives a side of 200, starting 50 pixels in from the left and 0 from the
    // top.
    const float side = static_cast<float>(std::min(area.w, area.h));
    const float left = static_cast<float>(area.x) + (static_cast<float>(area.w) - side) / 2.0f;
    const float top = static_cast<float>(area.y) + (static_cast<float>(area.h) - side) / 2.0f;
    const float scale = side / static_cast<float>(diameter);  // source pixels per output pixel
    // Several bilinear taps per output pixel when shrinking, so large pictures average instead of alias.
    const int taps = std::clamp(static_cast<int>(std::ceil(scale)), 1, 8);
    const float radius = static_cast<float>(diameter) / 2.0f;

    for (int y = 0; y < diameter; ++y) {
        for (int x = 0; x < diameter; ++x) {
            float dx = static_cast<float>(x) + 0.5f - radius;
            float dy = static_cast<float>(y) + 0.5f - radius;
            // Approximates coverage from the distance between pixel centre and rim. At diameter 4,
            // the corner pixel's centre is 2.121 from the middle, so 2 - 2.121 + 0.5 gives about
            // 0.38.
            float coverage = std::clamp(radius - std::sqrt(dx * dx + dy * dy) + 0.5f, 0.0f, 1.0f);
            // The buffer was filled with zeros, so skipped pixels are already fully transparent.
            if (coverage <= 0.0f) continue;
            Premultiplied sum;
            for (int j = 0; j < taps; ++j) {
                for (int i = 0; i < taps; ++i) {
                    float sx = left + (static_cast<float>(x) + (static_cast<float>(i) + 0.5f) / taps) * scale;
                    float sy = top + (static_cast<float>(y) + (static_cast<float>(j) + 0.5f) / taps) * scale;
                    Premultiplied s = Sample(source, sx, sy);
                    sum.r += s.r;
                    sum.g += s.g;
                    sum.b += s.b;
                    sum.a += s.a;
                }
            }
            const float n = static_cast<float>(taps * taps);
            float a = sum.a / n;
            uint8_t* px = &out.rgba[(static_cast<size_t>(y) * static_cast<size_t>(diameter) + static_cast<size_t>(x)) * 4];
            // Dividing by alpha undoes the premultiplication: if half the taps are opaque 255 and
            // half transparent, 127.5 / 0.5 gives 255 again. With alpha 0 there is no colour to
            // recover, and it stays 0.
            if (a > 0.0f) {
                px[0] = static_cast<uint8_t>(std::clamp(sum.r / n / a, 0.0f, 255.0f) + 0.5f);
                px[1] = static_cast<uint8_t>(std::clamp(sum.g / n / a, 0.0f, 255.0f) + 0.5f);
                px[2] = static_cast<uint8_t>(std::clamp(sum.b / n / a, 0.0f, 255.0f) + 0.5f);
            }
            // Coverage goes into alpha only, so rim pixels keep their full colour.
            px[3] = static_cast<uint8_t>(std::clamp(a * coverage * 255.0f, 0.0f, 255.0f) + 0.5f);
        }
    }
    return out;
}

PictureTextures::PictureTextures(SDL_Renderer* renderer, size_t maxBytes) : renderer_(renderer), maxBytes_(maxBytes) {}

SDL_Texture* PictureTextures::Get(const std::shared_ptr<const Picture>& picture) {
    if (!picture || !picture->IsValid()) return nullptr;
    const Key key{picture.get(), 0, 0, 0, 0, 0};
    if (SDL_Texture* found = Find(picture, key)) return found;
    return Upload(*picture, picture, key);
}

SDL_Texture* PictureTextures::GetCircle(const std::shared_ptr<const Picture>& picture, int diameter,
                                        const SDL_Rect& region) {
    if (!picture || !picture->IsValid() || diameter <= 0) return nullptr;
    // The region is keyed as given: an empty region and one spelling out the whole picture make
    // separate entries with equal pixels.
    const Key key{picture.get(), diameter, region.x, region.y, region.w, region.h};
    if (SDL_Texture* found = Find(picture, key)) return found;
    return Upload(CircularCrop(*picture, diameter, region), picture, key);
}

SDL_Texture* PictureTextures::Find(const std::shared_ptr<const Picture>& picture, const Key& key) {
    auto it = entries_.find(key);
    if (it == entries_.end()) return nullptr;
    Entry& entry = *it->second;
    // Same address, but a picture that died and another took its place: not ours.
    if (entry.picture.owner_before(picture) || picture.owner_before(entry.picture)) {
        Erase(it);
        return nullptr;
    }
    // Moving the node to the front leaves list iterators valid, so entries_ needs no update.
    lru_.splice(lru_.begin(), lru_, it->second);
    entry.usedInFrame = frame_;
    return entry.texture.get();
}

// Call only after Find returned null for the key: an existing entry would lose its place in
// entries_ but stay in lru_ and bytes_. owner is the source picture, even when pixels is a
// temporary crop, because the entry's life follows the source.
SDL_Texture* PictureTextures::Upload(const Picture& pixels, const std::shared_ptr<const Picture>& owner,
                                     const Key& key) {
    if (!pixels.IsValid()) return nullptr;
    TexturePtr texture(SDL_CreateTexture(renderer_, SDL_PIXELFORMAT_RGBA32, SDL_TEXTUREACCESS_STATIC, pixels.width,
                                         pixels.height));
    if (!texture) return nullptr;
    if (SDL_UpdateTexture(texture.get(), nullptr, pixels.rgba.data(), pixels.width * 4) != 0) return nullptr;
    SDL_SetTextureBlendMode(texture.get(), SDL_BLENDMODE_BLEND);
    SDL_SetTextureScaleMode(texture.get(), SDL_ScaleModeLinear);
    ++uploads_;

    Entry entry;
    entry.key = key;
    entry.picture = owner;
    entry.texture = std::move(texture);
    entry.bytes = pixels.rgba.size();
    entry.usedInFrame = frame_;
    bytes_ += entry.bytes;
    lru_.push_front(std::move(entry));
    entries_[lru_.front().key] = lru_.begin();
    SDL_Texture* result = lru_.front().texture.get();

    // Cannot drop the new texture: it is at the front, the loop leaves at least one entry, and the
    // caller still holds its picture.
    EvictBeyondBudget();
    return result;
}

void PictureTextures::BeginFrame() {
    // Textures of earlier frames lose their shield here and may go at once, so fetch pointers
    // again in each frame instead of keeping them.
    ++frame_;
    EvictBeyondBudget();
}

void PictureTextures::EvictBeyondBudget() {
    if (bytes_ <= maxBytes_) return;
    // Textures whose picture is gone go first, so live ones are evicted only if that was not
    // enough.
    DropReleased();
    // The last entry stays even when it alone exceeds the budget.
    while (lru_.size() > 1 && bytes_ > maxBytes_) {
        // Most recent first: once the oldest was used in this frame, so was every other.
        if (frame_ != 0 && lru_.back().usedInFrame == frame_) break;
        Erase(entries_.find(lru_.back().key));
    }
}

// Ignores the frame mark: a texture used in this frame goes too once its picture has no owner, so
// hold the picture as long as the texture is in use.
void PictureTextures::DropReleased() {
    for (auto it = entries_.begin(); it != entries_.end();) {
        // Taken before Erase, which invalidates it.
        auto next = std::next(it);
        if (it->second->picture.expired()) Erase(it);
        it = next;
    }
}

void PictureTextures::Erase(std::map<Key, Lru::iterator>::iterator it) {
    // The order matters: the size is read from the list node, the node is erased through the map
    // entry, and the map entry goes last.
    bytes_ -= it->second->bytes;
    lru_.erase(it->second);
    entries_.erase(it);
}

}  // namespace host
