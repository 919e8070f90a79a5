#include "sim/Pictures.h"

#include <SDL.h>
#include <SDL_image.h>

#include <functional>
#include <memory>
#include <mutex>
#include <stdexcept>
#include <vector>

namespace sim {

namespace {

struct SurfaceDeleter {
    void operator()(SDL_Surface* surface) const { SDL_FreeSurface(surface); }
};

uint32_t KeyHash(std::string_view key) {
    uint32_t hash = 2166136261u;  // FNV-1a
    for (unsigned char c : key) hash = (hash ^ c) * 16777619u;
    return hash;
}

void Paint(SDL_Surface* surface, std::string_view key) {
    const uint32_t hash = KeyHash(key);
    const Uint8 r = static_cast<Uint8>(64 + (hash & 0x7F));
    const Uint8 g = static_cast<Uint8>(64 + ((hash >> 8) & 0x7F));
    const Uint8 b = static_cast<Uint8>(64 + ((hash >> 16) & 0x7F));
    const Uint32 field = SDL_MapRGB(surface->format, r, g, b);
    const Uint32 disc = SDL_MapRGB(surface->format, static_cast<Uint8>(r + 60), static_cast<Uint8>(g + 60),
                                   static_cast<Uint8>(b + 60));
    const int cx = surface->w / 2;
    const int cy = surface->h / 2;
    const int radius = std::min(surface->w, surface->h) / 3;
    auto* pixels = static_cast<Uint8*>(surface->pixels);
    for (int y = 0; y < surface->h; ++y) {
        auto* row = reinterpret_cast<Uint32*>(pixels + y * surface->pitch);
        for (int x = 0; x < surface->w; ++x) {
            const int dx = x - cx;
            const int dy = y - cy;
            row[x] = dx * dx + dy * dy <= radius * radius ? disc : field;
        }
    }
}

}  // namespace

std::string RenderPicture(std::string_view key, int width, int height, PictureFormat format) {
    // SDL_image loads its codecs on first use; doing that once up front keeps threads from racing over it.
    static std::once_flag initOnce;
    std::call_once(initOnce, [] { IMG_Init(IMG_INIT_PNG | IMG_INIT_JPG); });
    // SDL_image keeps global state while it encodes (ThreadSanitizer saw two server threads racing inside it),
    // so pictures are made one at a time; they are cached, so this costs little.
    static std::mutex encoderMutex;
    std::lock_guard lock(encoderMutex);

    std::unique_ptr<SDL_Surface, SurfaceDeleter> surface(
        SDL_CreateRGBSurfaceWithFormat(0, width, height, 32, SDL_PIXELFORMAT_RGB888));
    if (!surface) throw std::runtime_error(std::string("picture: ") + SDL_GetError());
    Paint(surface.get(), key);

    // Neither encoder grows a memory stream, so give it room for an uncompressed picture.
    std::vector<char> buffer(static_cast<size_t>(width) * static_cast<size_t>(height) * 4 + 65536);
    SDL_RWops* stream = SDL_RWFromMem(buffer.data(), static_cast<int>(buffer.size()));
    if (!stream) throw std::runtime_error(std::string("picture: ") + SDL_GetError());
    const int failed = format == PictureFormat::Png ? IMG_SavePNG_RW(surface.get(), stream, 0)
                                                    : IMG_SaveJPG_RW(surface.get(), stream, 0, 85);
    const Sint64 size = SDL_RWtell(stream);
    SDL_RWclose(stream);
    if (failed != 0 || size <= 0) throw std::runtime_error(std::string("picture: encoding failed: ") + SDL_GetError());
    return std::string(buffer.data(), static_cast<size_t>(size));
}

}  // namespace sim
