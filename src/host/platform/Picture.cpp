/*
 * Turns PNG and JPEG bytes into plain RGBA pixels and back, and shrinks pictures, using SDL and
 * SDL_image. Decoding reads the claimed size straight from the header, checks it against the
 * limits and only then lets the library decode; the result is converted to RGBA and copied into a
 * Picture. Encoding goes the other way: a surface is laid over the picture's own pixels and saved
 * through a writer that appends to a vector. Loading and saving take one shared mutex, and the
 * first of them initialises the library.
 */
#include "host/platform/Picture.h"

#include <SDL.h>
#include <SDL_image.h>

#include <algorithm>
#include <climits>
#include <cstring>
#include <memory>
#include <mutex>
#include <string_view>
#include <vector>

namespace host {
namespace {

// SDL_image keeps its set of initialised formats in a plain global that every load and save updates, so its
// calls are serialised here. Surface conversion and copying stay outside the lock.
std::mutex& ImageLibraryMutex() {
    static std::mutex mutex;
    return mutex;
}

// The caller must hold ImageLibraryMutex, as done is a plain bool with no protection of its own.
void InitImageLibraryLocked() {
    static bool done = false;
    if (!done) {
        IMG_Init(IMG_INIT_PNG | IMG_INIT_JPG);
        done = true;
    }
}

struct SurfaceDeleter {
    void operator()(SDL_Surface* surface) const { SDL_FreeSurface(surface); }
};
using SurfacePtr = std::unique_ptr<SDL_Surface, SurfaceDeleter>;

enum class Format { Png, Jpeg };

struct Header {
    Format format;
    // Wider than the file's 32-bit fields, so a huge claimed size stays positive and fails the
    // limit check instead of wrapping to a negative number.
    int64_t width;
    int64_t height;
};

uint32_t BigEndian32(const uint8_t* p) {
    // Each byte is widened before the shift, since a byte of 0x80 or more shifted by 24 would not
    // fit a signed int. The bytes 00 00 01 2c give 300.
    return (uint32_t{p[0]} << 24) | (uint32_t{p[1]} << 16) | (uint32_t{p[2]} << 8) | uint32_t{p[3]};
}
uint16_t BigEndian16(const uint8_t* p) { return static_cast<uint16_t>((p[0] << 8) | p[1]); }

// The size a PNG claims in its first chunk.
std::optional<Header> ReadPngHeader(std::span<const uint8_t> bytes) {
    static constexpr uint8_t SIGNATURE[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};
    // 24 bytes cover the 8-byte signature, the chunk's length and type (4 each), then the width at
    // 16 and the height at 20.
    if (bytes.size() < 24 || std::memcmp(bytes.data(), SIGNATURE, 8) != 0) return std::nullopt;
    if (std::memcmp(bytes.data() + 12, "IHDR", 4) != 0) return std::nullopt;
    return Header{Format::Png, BigEndian32(bytes.data() + 16), BigEndian32(bytes.data() + 20)};
}

// The size in a JPEG's start-of-frame segment, found by walking the segments before the image data.
std::optional<Header> ReadJpegHeader(std::span<const uint8_t> bytes) {
    if (bytes.size() < 4 || bytes[0] != 0xff || bytes[1] != 0xd8) return std::nullopt;
    size_t at = 2;
    while (at + 4 <= bytes.size()) {
        if (bytes[at] != 0xff) return std::nullopt;
        uint8_t marker = bytes[at + 1];
        if (marker == 0xff) {  // fill byte
            ++at;
            continue;
        }
        if (marker == 0xd8 || marker == 0x01 || (marker >= 0xd0 && marker <= 0xd7)) {  // segments without length
            at += 2;
            continue;
        }
        uint16_t length = BigEndian16(bytes.data() + at + 2);
        if (length < 2) return std::nullopt;
        bool startOfFrame = marker >= 0xc0 && marker <= 0xcf && marker != 0xc4 && marker != 0xc8 && marker != 0xcc;
        if (startOfFrame) {
            // The frame segment holds marker, length and a precision byte, then height at offset 5
            // and width at 7, so 9 bytes must be present.
            if (at + 9 > bytes.size()) return std::nullopt;
            return Header{Format::Jpeg, BigEndian16(bytes.data() + at + 7), BigEndian16(bytes.data() + at + 5)};
        }
        if (marker == 0xda || marker == 0xd9) return std::nullopt;  // image data or end before any frame
        // The length counts its own two bytes but not the marker's: a segment at 2 with length 16
        // ends at 20.
        at += 2 + length;
    }
    return std::nullopt;
}

bool WithinLimits(const Header& header) {
    // The sides are checked first, so the product cannot overflow. The pixel limit is the tighter
    // one for large pictures: 8000 x 5000 just passes, while 16384 x 16384 meets both side limits
    // and is refused.
    return header.width > 0 && header.height > 0 && header.width <= MAX_PICTURE_SIDE &&
           header.height <= MAX_PICTURE_SIDE &&
           header.width * header.height <= MAX_PICTURE_PIXELS;
}

Picture CopyPixels(SDL_Surface* rgba) {
    Picture picture;
    picture.width = rgba->w;
    picture.height = rgba->h;
    const size_t rowBytes = static_cast<size_t>(rgba->w) * 4;
    picture.rgba.resize(rowBytes * static_cast<size_t>(rgba->h));
    const bool mustLock = SDL_MUSTLOCK(rgba);
    if (mustLock) SDL_LockSurface(rgba);
    const auto* source = static_cast<const uint8_t*>(rgba->pixels);
    // Rows are copied one by one because the surface's pitch may be larger than width * 4, while a
    // Picture has no padding.
    for (int y = 0; y < rgba->h; ++y) {
        std::memcpy(picture.rgba.data() + static_cast<size_t>(y) * rowBytes,
                    source + static_cast<size_t>(y) * static_cast<size_t>(rgba->pitch), rowBytes);
    }
    if (mustLock) SDL_UnlockSurface(rgba);
    return picture;
}

// A surface that reads the picture's pixels in place; the picture must outlive it.
SurfacePtr WrapPixels(const Picture& picture) {
    // SDL does not own pixels passed this way, so freeing the surface leaves the picture's vector
    // alone. The cast is needed because SDL takes a non-const pointer.
    return SurfacePtr(SDL_CreateRGBSurfaceWithFormatFrom(const_cast<uint8_t*>(picture.rgba.data()), picture.width,
                                                         picture.height, 32, picture.width * 4,
                                                         SDL_PIXELFORMAT_RGBA32));
}

// Runs a save into a growing memory buffer. SDL has no growing memory writer, so one is made here.
template <class SaveFn>
std::optional<std::vector<uint8_t>> SaveToMemory(SaveFn save) {
    std::vector<uint8_t> out;
    SDL_RWops* rw = SDL_AllocRW();
    if (!rw) return std::nullopt;
    rw->hidden.unknown.data1 = &out;
    rw->size = [](SDL_RWops* ops) -> Sint64 {
        return static_cast<Sint64>(static_cast<std::vector<uint8_t>*>(ops->hidden.unknown.data1)->size());
    };
    // Encoders only append; seeking is refused so a writer that needs it fails instead of writing wrongly.
    rw->seek = [](SDL_RWops* ops, Sint64 offset, int whence) -> Sint64 {
        auto size = static_cast<Sint64>(static_cast<std::vector<uint8_t>*>(ops->hidden.unknown.data1)->size());
        if ((whence == RW_SEEK_CUR && offset == 0) || (whence == RW_SEEK_END && offset == 0) ||
            (whence == RW_SEEK_SET && offset == size)) {
            return size;
        }
        return SDL_SetError("memory writer cannot seek");
    };
    rw->read = [](SDL_RWops*, void*, size_t, size_t) -> size_t { return 0; };
    rw->write = [](SDL_RWops* ops, const void* data, size_t size, size_t count) -> size_t {
        auto* buffer = static_cast<std::vector<uint8_t>*>(ops->hidden.unknown.data1);
        const auto* bytes = static_cast<const uint8_t*>(data);
        buffer->insert(buffer->end(), bytes, bytes + size * count);
        return count;
    };
    rw->close = [](SDL_RWops* ops) -> int {
        SDL_FreeRW(ops);
        return 0;
    };
    bool ok = save(rw);
    // The callers save with a free flag of 0, so this is the only close and rw is not freed twice.
    // out belongs to this function and survives it.
    SDL_RWclose(rw);
    if (!ok || out.empty()) return std::nullopt;
    return out;
}

}  // namespace

Picture Picture::Filled(int width, int height, uint32_t rgba) {
    Picture picture;
    picture.width = width;
    picture.height = height;
    picture.rgba.resize(static_cast<size_t>(width) * static_cast<size_t>(height) * 4);
    for (size_t i = 0; i < picture.rgba.size(); i += 4) {
        // The colour is packed with red in the top byte: 0xff800040 becomes the bytes ff, 80, 00,
        // 40.
        picture.rgba[i] = static_cast<uint8_t>(rgba >> 24);
        picture.rgba[i + 1] = static_cast<uint8_t>(rgba >> 16);
        picture.rgba[i + 2] = static_cast<uint8_t>(rgba >> 8);
        picture.rgba[i + 3] = static_cast<uint8_t>(rgba);
    }
    return picture;
}

Picture ScaledToCover(Picture picture, int width, int height) {
    if (!picture.IsValid() || width <= 0 || height <= 0) return picture;
    // The side that needs the larger share decides; the other is rounded up so the frame stays covered.
    const int64_t pw = picture.width, ph = picture.height;
    int w, h;
    // Compares width / pw with height / ph without dividing. A 400 x 300 picture for a 100 x 100
    // frame has 30000 < 40000, so the height decides: h is 100 and w is 133.3 rounded up to 134.
    if (int64_t{width} * ph >= int64_t{height} * pw) {
        w = width;
        h = static_cast<int>((ph * width + pw - 1) / pw);
    } else {
        h = height;
        w = static_cast<int>((pw * height + ph - 1) / ph);
    }
    // Past this point both sides shrink, so every source block below has at least one row and one
    // column.
    if (w >= picture.width || h >= picture.height) return picture;
    Picture out;
    out.width = w;
    out.height = h;
    out.rgba.resize(static_cast<size_t>(w) * static_cast<size_t>(h) * 4);
    // Box filter: the new pixel (x, y) averages the source block of columns [x0, x1) and rows [y0, y1).
    std::vector<int> columnStart(static_cast<size_t>(w) + 1);
    // One extra entry closes the last block at pw. With 400 columns onto 134 the starts run 0, 2,
    // 5, 8, so blocks are 2 or 3 columns wide and neither overlap nor leave gaps.
    for (int x = 0; x <= w; ++x) columnStart[static_cast<size_t>(x)] = static_cast<int>(int64_t{x} * pw / w);
    std::vector<uint32_t> sums(static_cast<size_t>(w) * 4);
    for (int y = 0; y < h; ++y) {
        const int y0 = static_cast<int>(int64_t{y} * ph / h);
        const int y1 = static_cast<int>(int64_t{y + 1} * ph / h);
        std::fill(sums.begin(), sums.end(), 0u);
        for (int sy = y0; sy < y1; ++sy) {
            const uint8_t* row = picture.rgba.data() + static_cast<size_t>(sy) * picture.width * 4;
            for (int x = 0; x < w; ++x) {
                uint32_t* sum = &sums[static_cast<size_t>(x) * 4];
                for (int sx = columnStart[static_cast<size_t>(x)];
                     sx < columnStart[static_cast<size_t>(x) + 1]; ++sx) {
                    for (int c = 0; c < 4; ++c) sum[c] += row[sx * 4 + c];
                }
            }
        }
        uint8_t* dst = out.rgba.data() + static_cast<size_t>(y) * w * 4;
        for (int x = 0; x < w; ++x) {
            const uint32_t n = static_cast<uint32_t>(
                (columnStart[static_cast<size_t>(x) + 1] - columnStart[static_cast<size_t>(x)]) * (y1 - y0));
            // Adding n / 2 rounds to the nearest value: a sum of 11 over 4 pixels gives 13 / 4 =
            // 3, not 2.
            for (int c = 0; c < 4; ++c)
                dst[x * 4 + c] = static_cast<uint8_t>((sums[static_cast<size_t>(x) * 4 + c] + n / 2) / n);
        }
    }
    return out;
}

std::optional<Picture> DecodePicture(std::span<const uint8_t> bytes) {
    std::optional<Header> header = ReadPngHeader(bytes);
    if (!header) header = ReadJpegHeader(bytes);
    // Only the two formats pictures arrive in reach the decoders; other formats' parsers are never exposed.
    if (!header || !WithinLimits(*header) || bytes.size() > static_cast<size_t>(INT_MAX)) return std::nullopt;

    SurfacePtr decoded;
    {
        std::lock_guard lock(ImageLibraryMutex());
        InitImageLibraryLocked();
        SDL_RWops* source = SDL_RWFromConstMem(bytes.data(), static_cast<int>(bytes.size()));
        if (!source) return std::nullopt;
        decoded.reset(IMG_LoadTyped_RW(source, 1, header->format == Format::Png ? "PNG" : "JPG"));
    }
    // The limits were checked on the header's size, so a decoder that arrives at another size is
    // refused.
    if (!decoded || decoded->w != header->width || decoded->h != header->height) return std::nullopt;
    SurfacePtr rgba(SDL_ConvertSurfaceFormat(decoded.get(), SDL_PIXELFORMAT_RGBA32, 0));
    if (!rgba) return std::nullopt;
    return CopyPixels(rgba.get());
}

std::optional<std::vector<uint8_t>> EncodePng(const Picture& picture) {
    if (!picture.IsValid()) return std::nullopt;
    SurfacePtr surface = WrapPixels(picture);
    if (!surface) return std::nullopt;
    return SaveToMemory([&](SDL_RWops* rw) {
        std::lock_guard lock(ImageLibraryMutex());
        InitImageLibraryLocked();
        return IMG_SavePNG_RW(surface.get(), rw, 0) == 0;
    });
}

std::optional<std::vector<uint8_t>> EncodeJpeg(const Picture& picture, int quality) {
    if (!picture.IsValid()) return std::nullopt;
    SurfacePtr surface = WrapPixels(picture);
    if (!surface) return std::nullopt;
    return SaveToMemory([&](SDL_RWops* rw) {
        std::lock_guard lock(ImageLibraryMutex());
        InitImageLibraryLocked();
        // A quality out of range is pulled in rather than refused: 0 encodes as 1 and 250 as 100.
        return IMG_SaveJPG_RW(surface.get(), rw, 0, std::clamp(quality, 1, 100)) == 0;
    });
}

}  // namespace host
