/*
 * Drains SDL's event queue and sorts it into one Frame: pointer, wheel, key and text events are
 * appended in arrival order, while resize, pause, exposure and quit are fields beside them. The
 * press state and the last pointer position outlive a Frame, so a press taken in one Poll can be
 * moved or released in a later one. A size change also updates the scale applied to the pointer
 * positions that follow it.
 */
#include "host/render/SdlInput.h"

namespace host {

SdlInput::Frame SdlInput::Poll() {
    Frame frame;
    SDL_Event event;
    while (SDL_PollEvent(&event)) Translate(event, frame);
    return frame;
}

void SdlInput::Translate(const SDL_Event& event, Frame& frame) {
    switch (event.type) {
        case SDL_MOUSEBUTTONDOWN:
            // A second press while one is held is dropped, so each PointerDown is followed by its
            // PointerUp before the next.
            if (event.button.button != SDL_BUTTON_LEFT || pressed_) break;
            pressed_ = true;
            lastPointer_ = Pixels(static_cast<float>(event.button.x), static_cast<float>(event.button.y));
            frame.events.emplace_back(input::PointerDown{lastPointer_});
            break;
        case SDL_MOUSEMOTION:
            // Tracked even with no button down, because wheel events are sent at this position.
            lastPointer_ = Pixels(static_cast<float>(event.motion.x), static_cast<float>(event.motion.y));
            // A mouse moving with no button down is no touch at all.
            if (pressed_) frame.events.emplace_back(input::PointerMove{lastPointer_});
            break;
        case SDL_MOUSEBUTTONUP:
            // After a focus loss has already ended the touch, a late release stops here instead of
            // sending a second PointerUp.
            if (event.button.button != SDL_BUTTON_LEFT || !pressed_) break;
            pressed_ = false;
            lastPointer_ = Pixels(static_cast<float>(event.button.x), static_cast<float>(event.button.y));
            frame.events.emplace_back(input::PointerUp{lastPointer_});
            break;
        case SDL_MOUSEWHEEL: {
            float dx = event.wheel.preciseX;
            float dy = event.wheel.preciseY;
            // A flipped wheel reports negated values; -1 turns back into 1, so both directions
            // mean the same to the scene.
            if (event.wheel.direction == SDL_MOUSEWHEEL_FLIPPED) {
                dx = -dx;
                dy = -dy;
            }
            // SDL's positive y is a wheel turned away, which is what the scene's positive dy means too.
            frame.events.emplace_back(input::Wheel{lastPointer_, Vector2{dx, dy}});
            break;
        }
        case SDL_KEYDOWN:
            switch (event.key.keysym.sym) {
                case SDLK_ESCAPE:
                case SDLK_AC_BACK:
                    // Holding the key sends one Back, while the editing keys below also act on
                    // repeats.
                    if (!event.key.repeat) frame.events.emplace_back(input::Back{});
                    break;
                case SDLK_BACKSPACE: frame.events.emplace_back(input::Key{input::KeyCode::Backspace}); break;
                case SDLK_DELETE: frame.events.emplace_back(input::Key{input::KeyCode::Delete}); break;
                case SDLK_RETURN:
                case SDLK_KP_ENTER: frame.events.emplace_back(input::Key{input::KeyCode::Enter}); break;
                case SDLK_LEFT: frame.events.emplace_back(input::Key{input::KeyCode::Left}); break;
                case SDLK_RIGHT: frame.events.emplace_back(input::Key{input::KeyCode::Right}); break;
                case SDLK_HOME: frame.events.emplace_back(input::Key{input::KeyCode::Home}); break;
                case SDLK_END: frame.events.emplace_back(input::Key{input::KeyCode::End}); break;
                default: break;
            }
            break;
        case SDL_TEXTINPUT:
            // Copies the text, since the next poll overwrites the event's buffer.
            frame.events.emplace_back(input::TextInput{std::string(event.text.text)});
            break;
        case SDL_WINDOWEVENT:
            if (event.window.event == SDL_WINDOWEVENT_SIZE_CHANGED) {
                SDL_Window* window = SDL_GetWindowFromID(event.window.windowID);
                SDL_Renderer* renderer = window ? SDL_GetRenderer(window) : nullptr;
                // The event's size is in window points; it stands in for pixels when there is no
                // renderer to ask.
                int w = event.window.data1;
                int h = event.window.data2;
                if (renderer) SDL_GetRendererOutputSize(renderer, &w, &h);
                // Several size changes in one Poll leave the last valid one; an empty size reports
                // nothing.
                if (w > 0 && h > 0) frame.resized = std::make_pair(w, h);
                if (window) {
                    int points = 0;
                    SDL_GetWindowSize(window, &points, nullptr);
                    // For example, 1600 pixels across 800 points give a scale of 2, and a click at
                    // x 100 lands at 200.
                    if (points > 0 && w > 0) SetPixelScale(static_cast<float>(w) / static_cast<float>(points));
                }
            } else if (event.window.event == SDL_WINDOWEVENT_EXPOSED || event.window.event == SDL_WINDOWEVENT_SHOWN ||
                       event.window.event == SDL_WINDOWEVENT_RESTORED) {
                frame.exposed = true;
            } else if (event.window.event == SDL_WINDOWEVENT_FOCUS_LOST && pressed_) {
                // The release will never come to us; end the touch where it was.
                pressed_ = false;
                frame.events.emplace_back(input::PointerUp{lastPointer_});
            }
            break;
        case SDL_APP_WILLENTERBACKGROUND: frame.paused = true; break;
        // Leaving and returning within one Poll ends as false; no value means neither happened.
        case SDL_APP_DIDENTERFOREGROUND: frame.paused = false; break;
        case SDL_QUIT:
        case SDL_APP_TERMINATING: frame.quit = true; break;
        default: break;
    }
}

}  // namespace host
