#pragma once

#include <optional>
#include <vector>

#include <SDL.h>

#include "host/scene/Input.h"

namespace host {

// SDL's events turned into the scene's input. The mouse stands for the first touch (SDL also reports a phone's
// touches as the mouse), Escape and the phone's back key (AC_BACK) are the back key, typed text goes to the
// focused field, and the wheel scrolls. Positions are in the renderer's pixels.
class SdlInput {
public:
    struct Frame {
        std::vector<InputEvent> events;
        std::optional<std::pair<int, int>> resized;  // new drawable size in pixels
        std::optional<bool> paused;                   // the app went to the background (true) or came back
        bool exposed = false;                         // the window must be drawn again
        bool quit = false;
    };

    // Renderer pixels per window point (above 1 on high-density screens); positions are scaled by it.
    void SetPixelScale(float scale) { pixelScale_ = scale > 0.0f ? scale : 1.0f; }

    // Drains SDL's queue into one frame's input.
    Frame Poll();
    // One event into the frame; what the scene does not use is ignored.
    void Translate(const SDL_Event& event, Frame& frame);

private:
    Vector2 Pixels(float x, float y) const { return Vector2{x * pixelScale_, y * pixelScale_}; }

    float pixelScale_ = 1.0f;
    bool pressed_ = false;  // the first touch is down
    Vector2 lastPointer_{};
};

}  // namespace host
