/*
 * Swaps a texture's pixels as a whole and builds sprites that span a texture. Decoded bytes go
 * through SetPixels, the one place where pixels_ and revision_ change after construction.
 */
#include "host/platform/Texture2D.h"

namespace host {

Texture2D::Texture2D(int width, int height)
    : pixels_(std::make_shared<const Picture>(Picture::Filled(width, height, 0))) {}

bool Texture2D::LoadImage(std::span<const uint8_t> bytes) {
    std::optional<Picture> picture = DecodePicture(bytes);
    return picture && SetPixels(std::move(*picture));
}

bool Texture2D::SetPixels(Picture picture) {
    if (!picture.IsValid()) return false;
    pixels_ = std::make_shared<const Picture>(std::move(picture));
    // Counted only after the new picture is in place, so a refused picture leaves both the pixels
    // and the revision as they were.
    ++revision_;
    return true;
}

std::shared_ptr<Sprite> Sprite::OverWholeTexture(std::shared_ptr<Texture2D> texture) {
    auto sprite = std::make_shared<Sprite>();
    // The size is read before the next line moves the pointer away; after the move, texture is
    // null.
    sprite->rect = SpriteRect{0, 0, static_cast<float>(texture->Width()), static_cast<float>(texture->Height())};
    sprite->texture = std::move(texture);
    return sprite;
}

std::shared_ptr<Sprite> SpriteFromBytes(std::span<const uint8_t> bytes) {
    auto texture = std::make_shared<Texture2D>(2, 2);
    texture->LoadImage(bytes);  // a failed decode keeps the blank texture, which is what the screens show
    return Sprite::OverWholeTexture(std::move(texture));
}

}  // namespace host
