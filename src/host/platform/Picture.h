#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

namespace host {

// Pixels in memory: rows top to bottom, 4 bytes per pixel in the order R, G, B, A, no padding between rows.
struct Picture {
    int width = 0;
    int height = 0;
    std::vector<uint8_t> rgba;

    // A picture of the given size filled with one colour.
    static Picture Filled(int width, int height, uint32_t rgba);
    bool IsValid() const {
        return width > 0 && height > 0 && rgba.size() == static_cast<size_t>(width) * static_cast<size_t>(height) * 4;
    }
    friend bool operator==(const Picture&, const Picture&) = default;
};

// Pictures come from the network, so their claimed size is checked before anything is allocated for them.
constexpr int MAX_PICTURE_SIDE = 16384;
constexpr int64_t MAX_PICTURE_PIXELS = 40'000'000;

// Decodes PNG or JPEG bytes. Anything else, a damaged picture or one beyond the limits above gives nothing.
// Safe to call from any thread.
std::optional<Picture> DecodePicture(std::span<const uint8_t> bytes);

// The picture made smaller so that it still covers `width` x `height` (its aspect kept; each new pixel the average
// of the pixels it stands for), or the picture itself when it is not larger than that or the size is not positive.
// A picture shown in a small frame keeps only what the frame can show. Safe from any thread.
Picture ScaledToCover(Picture picture, int width, int height);

// PNG bytes of a valid picture, or nothing when it is not valid or encoding fails. Safe from any thread.
std::optional<std::vector<uint8_t>> EncodePng(const Picture& picture);
// JPEG bytes (quality 1 to 100; alpha is dropped), or nothing. Safe from any thread.
std::optional<std::vector<uint8_t>> EncodeJpeg(const Picture& picture, int quality = 90);

}  // namespace host
