#pragma once

#include <memory>
#include <optional>
#include <string>

#include "host/platform/Picture.h"
#include "host/render/SdlHandles.h"

namespace host {

// Something the painter draws into: a window or an offscreen surface. Main thread only, like all of SDL's
// rendering.
class RenderTarget {
public:
    virtual ~RenderTarget() = default;

    virtual SDL_Renderer* Renderer() const = 0;
    // Shows what was drawn since the last call (a no-op offscreen).
    virtual void Present() = 0;

    // Size of the drawable area in pixels (a high-density window has more pixels than window points).
    int PixelWidth() const;
    int PixelHeight() const;

    // What has been drawn so far, read back from the renderer.
    std::optional<Picture> ReadPixels() const;
    // Writes the current picture as a PNG; false (with the reason in error) when reading or writing fails.
    bool SavePng(const std::string& path, std::string* error = nullptr) const;
};

// Draws with SDL's software renderer into a surface in memory: headless runs, tests and screenshots.
class SurfaceTarget final : public RenderTarget {
public:
    // Throws std::runtime_error when SDL cannot make the surface or its renderer.
    SurfaceTarget(int width, int height);

    SDL_Renderer* Renderer() const override { return renderer_.get(); }
    void Present() override {}
    SDL_Surface* Surface() const { return surface_.get(); }

private:
    SurfacePtr surface_;
    RendererPtr renderer_;
};

enum class RendererKind { Accelerated, Software };

// A window on the screen with its renderer. Needs SDL's video subsystem (VideoSession).
class WindowTarget final : public RenderTarget {
public:
    // Opens a resizable window; Accelerated falls back to the software renderer when no driver offers one.
    // Throws std::runtime_error with SDL's reason when the window cannot be made.
    WindowTarget(const std::string& title, int width, int height, RendererKind kind = RendererKind::Accelerated);

    SDL_Renderer* Renderer() const override { return renderer_.get(); }
    void Present() override;
    SDL_Window* Window() const { return window_.get(); }
    bool IsSoftware() const { return software_; }
    // Refreshes per second of the display the window is on; 0 when SDL cannot tell.
    int RefreshRate() const;
    // Whether presenting waits for the display's refresh.
    bool HasVsync() const { return vsync_; }

private:
    WindowPtr window_;
    RendererPtr renderer_;
    bool software_ = false;
    bool vsync_ = false;
};

// Holds SDL's video and event subsystems open for as long as it lives; SDL counts nested sessions.
class VideoSession {
public:
    // Throws std::runtime_error when there is no usable video driver (no display, say).
    VideoSession();
    ~VideoSession();
    VideoSession(const VideoSession&) = delete;
    VideoSession& operator=(const VideoSession&) = delete;
};

// A window with one message and an OK button, for what stops the app before its own window opens. False when
// no window can be shown (no display).
bool ShowMessageWindow(const std::string& title, const std::string& message);

}  // namespace host
