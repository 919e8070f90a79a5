/*
 * Creates the SDL renderers that drawing goes to, for a window or for a surface in memory, and
 * reads their pixels back. The base class works through the virtual Renderer(), so size,
 * ReadPixels and SavePng are shared by both targets. Constructors throw with SDL's reason, while
 * reading and saving report failure through their return values. A WindowTarget needs a
 * VideoSession that outlives it.
 */
#include "host/render/RenderTarget.h"

#include <cstring>
#include <stdexcept>
#include <system_error>

#include "host/platform/Files.h"

namespace host {
namespace {

// SDL keeps only the latest error text, so call this right after the failure, before another SDL
// call can replace it.
std::runtime_error SdlFailure(const std::string& what) { return std::runtime_error(what + ": " + SDL_GetError()); }

}  // namespace

// Asked anew on each call, so a resized window is seen at once.
int RenderTarget::PixelWidth() const {
    int w = 0;
    int h = 0;
    SDL_GetRendererOutputSize(Renderer(), &w, &h);
    return w;
}

int RenderTarget::PixelHeight() const {
    int w = 0;
    int h = 0;
    SDL_GetRendererOutputSize(Renderer(), &w, &h);
    return h;
}

std::optional<Picture> RenderTarget::ReadPixels() const {
    Picture picture;
    picture.width = PixelWidth();
    picture.height = PixelHeight();
    if (picture.width <= 0 || picture.height <= 0) return std::nullopt;
    // Tightly packed rows of width * 4 bytes, matching the pitch passed to SDL below: 800 x 600
    // takes 1,920,000 bytes.
    picture.rgba.resize(static_cast<size_t>(picture.width) * static_cast<size_t>(picture.height) * 4);
    // A null rectangle reads the whole viewport; the clip rectangle must not shrink what is read.
    SDL_Rect clip;
    SDL_RenderGetClipRect(Renderer(), &clip);
    // Kept apart from the rectangle, because restoring a rectangle where clipping was off would
    // turn it on.
    const bool clipped = SDL_RenderIsClipEnabled(Renderer());
    SDL_RenderSetClipRect(Renderer(), nullptr);
    SDL_Rect viewport;
    SDL_RenderGetViewport(Renderer(), &viewport);
    SDL_RenderSetViewport(Renderer(), nullptr);
    int rc = SDL_RenderReadPixels(Renderer(), nullptr, SDL_PIXELFORMAT_RGBA32, picture.rgba.data(), picture.width * 4);
    // Viewport and clip are put back before the result is checked, so a failed read leaves the
    // drawing state as it was.
    SDL_RenderSetViewport(Renderer(), &viewport);
    SDL_RenderSetClipRect(Renderer(), clipped ? &clip : nullptr);
    if (rc != 0) return std::nullopt;
    return picture;
}

bool RenderTarget::SavePng(const std::string& path, std::string* error) const {
    // error may be null, and it is left untouched on success.
    auto fail = [&](std::string reason) {
        if (error) *error = std::move(reason);
        return false;
    };
    std::optional<Picture> picture = ReadPixels();
    if (!picture) return fail(std::string("reading the pixels failed: ") + SDL_GetError());
    std::optional<std::vector<uint8_t>> png = EncodePng(*picture);
    if (!png) return fail("encoding the PNG failed");
    try {
        WriteFileAtomic(path, *png);
    } catch (const std::system_error& e) {
        return fail(e.what());
    }
    return true;
}

SurfaceTarget::SurfaceTarget(int width, int height)
    : surface_(SDL_CreateRGBSurfaceWithFormat(0, width, height, 32, SDL_PIXELFORMAT_RGBA32)) {
    if (!surface_) throw SdlFailure("creating a " + std::to_string(width) + "x" + std::to_string(height) + " surface");
    // The renderer draws straight into the surface's memory, so the surface must outlive it.
    // Members are destroyed in reverse order, which is why surface_ is declared before renderer_.
    renderer_.reset(SDL_CreateSoftwareRenderer(surface_.get()));
    if (!renderer_) throw SdlFailure("creating the software renderer");
    SDL_SetRenderDrawBlendMode(renderer_.get(), SDL_BLENDMODE_BLEND);
}

WindowTarget::WindowTarget(const std::string& title, int width, int height, RendererKind kind)
    : window_(SDL_CreateWindow(title.c_str(), SDL_WINDOWPOS_UNDEFINED, SDL_WINDOWPOS_UNDEFINED, width, height,
                               SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI)) {
    if (!window_) throw SdlFailure("creating the window");
    if (kind == RendererKind::Accelerated) {
        renderer_.reset(SDL_CreateRenderer(window_.get(), -1, SDL_RENDERER_ACCELERATED | SDL_RENDERER_PRESENTVSYNC));
    }
    // Reached both when Software was asked for and when the accelerated renderer could not be
    // made.
    if (!renderer_) {
        renderer_.reset(SDL_CreateRenderer(window_.get(), -1, SDL_RENDERER_SOFTWARE));
        software_ = true;
    }
    if (!renderer_) throw SdlFailure("creating a renderer for the window");
    SDL_RendererInfo info;
    if (SDL_GetRendererInfo(renderer_.get(), &info) == 0) {
        // SDL's own report replaces the assumption above, and vsync_ tells what was granted, not
        // what was requested. If the query fails, vsync_ stays false.
        software_ = (info.flags & SDL_RENDERER_SOFTWARE) != 0;
        vsync_ = (info.flags & SDL_RENDERER_PRESENTVSYNC) != 0;
    }
    SDL_SetRenderDrawBlendMode(renderer_.get(), SDL_BLENDMODE_BLEND);
}

// SDL treats the back buffer as invalid after presenting, so take ReadPixels or SavePng before
// this call.
void WindowTarget::Present() { SDL_RenderPresent(renderer_.get()); }

int WindowTarget::RefreshRate() const {
    SDL_DisplayMode mode;
    if (SDL_GetWindowDisplayMode(window_.get(), &mode) != 0) return 0;
    // SDL reports 0 for an unspecified rate.
    return mode.refresh_rate > 0 ? mode.refresh_rate : 0;
}

VideoSession::VideoSession() {
    // When this throws, the destructor does not run, so a failed start is not matched by a quit.
    // Both must name the same subsystems to keep SDL's counts balanced.
    if (SDL_InitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS) != 0) throw SdlFailure("starting SDL's video");
}

VideoSession::~VideoSession() { SDL_QuitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS); }

bool ShowMessageWindow(const std::string& title, const std::string& message) {
    try {
        // Opens video just for the message, so it works before the app has started SDL; a failure
        // to start lands in the catch below. The call then blocks until the user closes the box.
        VideoSession video;
        return SDL_ShowSimpleMessageBox(SDL_MESSAGEBOX_ERROR, title.c_str(), message.c_str(), nullptr) == 0;
    } catch (const std::exception&) {
        return false;
    }
}

}  // namespace host
