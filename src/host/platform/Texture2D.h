#pragma once

#include <cstdint>
#include <memory>
#include <span>

#include "host/platform/Picture.h"

namespace host {

// A picture the renderer can draw. Its pixels are an immutable shared picture that is replaced, never changed,
// when something new is loaded: renderers key their video-memory copies by that picture (SharedPixels()) and
// drop them once nobody holds it. Like the elements that show it, a texture belongs to one thread at a time.
class Texture2D {
public:
    // A blank (transparent) texture of the given size; pictures start as 2 by 2 until something is loaded.
    explicit Texture2D(int width = 2, int height = 2);

    // Decodes PNG or JPEG bytes and takes the picture's size and pixels. Bytes that are no picture leave the
    // texture as it was and return false.
    bool LoadImage(std::span<const uint8_t> bytes);
    // Takes a decoded picture (from a pool thread, say); an invalid one is refused.
    bool SetPixels(Picture picture);

    int Width() const { return pixels_->width; }
    int Height() const { return pixels_->height; }
    const Picture& Pixels() const { return *pixels_; }
    const std::shared_ptr<const Picture>& SharedPixels() const { return pixels_; }
    // Counts the loads, for those who poll for a change.
    uint64_t Revision() const { return revision_; }

private:
    std::shared_ptr<const Picture> pixels_;
    uint64_t revision_ = 1;
};

struct SpriteRect {
    float x = 0, y = 0, width = 0, height = 0;
    friend bool operator==(const SpriteRect&, const SpriteRect&) = default;
};

// A displayable image: a rectangle of a texture (in pixels, origin at the bottom left as in the usual game
// engine model), with a pivot in fractions of the rectangle and a scale in pixels per unit.
struct Sprite {
    std::shared_ptr<Texture2D> texture;
    SpriteRect rect;
    float pivotX = 0.5f;
    float pivotY = 0.5f;
    float pixelsPerUnit = 100.0f;

    // A sprite over the whole texture, pivot at its centre, 100 pixels per unit.
    static std::shared_ptr<Sprite> OverWholeTexture(std::shared_ptr<Texture2D> texture);
};

// The picture of downloaded or stored bytes as the screens show it: a new 2 by 2 texture, the bytes decoded
// into it when they are a picture, and a sprite over the whole texture. Bytes that are no picture give the
// blank 2 by 2 sprite, never an error.
std::shared_ptr<Sprite> SpriteFromBytes(std::span<const uint8_t> bytes);

}  // namespace host
