/*
 * Feeds hand-made SDL events to SdlInput and compares the input events that come out. Small
 * builders fill in the SDL structures, Translated runs a sequence through one new SdlInput, and
 * Describe turns each result into a short string. A held button or the last pointer position
 * therefore carries over within a sequence but never from one case to the next.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "host/render/SdlInput.h"

namespace host {
namespace {

// The event is zeroed first, here and in the other builders, so fields that are not set have a
// defined value.
SDL_Event Button(Uint32 type, int x, int y, Uint8 button = SDL_BUTTON_LEFT) {
    SDL_Event e{};
    e.type = type;
    e.button.button = button;
    e.button.x = x;
    e.button.y = y;
    return e;
}
SDL_Event Motion(int x, int y) {
    SDL_Event e{};
    e.type = SDL_MOUSEMOTION;
    e.motion.x = x;
    e.motion.y = y;
    return e;
}
SDL_Event KeyDown(SDL_Keycode key, bool repeat = false) {
    SDL_Event e{};
    e.type = SDL_KEYDOWN;
    e.key.keysym.sym = key;
    e.key.repeat = repeat ? 1 : 0;
    return e;
}
// Fills both the precise and the whole-number amount. The latter is cut towards zero, so 0.5 gives
// a y of 0.
SDL_Event Wheel(float dy, bool flipped = false) {
    SDL_Event e{};
    e.type = SDL_MOUSEWHEEL;
    e.wheel.preciseY = dy;
    e.wheel.y = static_cast<Sint32>(dy);
    e.wheel.direction = flipped ? SDL_MOUSEWHEEL_FLIPPED : SDL_MOUSEWHEEL_NORMAL;
    return e;
}
SDL_Event TextTyped(const char* utf8) {
    SDL_Event e{};
    e.type = SDL_TEXTINPUT;
    // Copies at most what the event's fixed array holds and always ends it with a zero. A longer
    // sample would be cut, possibly inside a letter, so samples must stay short.
    SDL_strlcpy(e.text.text, utf8, sizeof(e.text.text));
    return e;
}
SDL_Event Window(Uint8 what) {
    SDL_Event e{};
    e.type = SDL_WINDOWEVENT;
    e.window.event = what;
    return e;
}

// One line per event, so whole sequences compare at a glance.
std::string Describe(const InputEvent& event) {
    // Coordinates are cut to whole numbers, so differences below one pixel do not show in the
    // comparison.
    auto at = [](Vector2 p) { return "(" + std::to_string(int(p.x)) + "," + std::to_string(int(p.y)) + ")"; };
    return std::visit(
        [&](const auto& e) -> std::string {
            using T = std::decay_t<decltype(e)>;
            // Each branch is compiled only for its own type, which lets it use fields the other
            // types lack. A new kind of event needs a branch here, or the lambda would end without
            // returning a string.
            if constexpr (std::is_same_v<T, input::PointerDown>) return "down" + at(e.pixels);
            if constexpr (std::is_same_v<T, input::PointerMove>) return "move" + at(e.pixels);
            if constexpr (std::is_same_v<T, input::PointerUp>) return "up" + at(e.pixels);
            if constexpr (std::is_same_v<T, input::Back>) return "back";
            if constexpr (std::is_same_v<T, input::TextInput>) return "text:" + e.utf8;
            if constexpr (std::is_same_v<T, input::Key>) return "key" + std::to_string(static_cast<int>(e.code));
            if constexpr (std::is_same_v<T, input::Wheel>) return "wheel" + at(e.pixels) + at(e.delta);
        },
        event);
}

std::vector<std::string> Translated(const std::vector<SDL_Event>& events, float scale = 1.0f, bool* quit = nullptr) {
    SdlInput input;
    // The scale is set before the first event, so it applies to the whole sequence.
    input.SetPixelScale(scale);
    SdlInput::Frame frame;
    for (const auto& e : events) input.Translate(e, frame);
    if (quit) *quit = frame.quit;
    std::vector<std::string> out;
    for (const auto& e : frame.events) out.push_back(Describe(e));
    return out;
}

TEST(SdlInputTest, TheMouseIsTheFirstTouch) {
    struct Case {
        const char* what;
        std::vector<SDL_Event> events;
        float scale;
        std::vector<std::string> expected;
    };
    // Where a touch is cut off by lost focus, the release is expected at the last known place,
    // (7,8), and the motion after it yields no move. A flipped wheel changes sign, so 2 becomes
    // -2. The wheel event carries no position here; the expected one comes from the motion before
    // it.
    const std::vector<Case> cases = {
        {"press, drag, release", {Button(SDL_MOUSEBUTTONDOWN, 10, 20), Motion(12, 30), Button(SDL_MOUSEBUTTONUP, 14, 40)},
         1.0f, {"down(10,20)", "move(12,30)", "up(14,40)"}},
        {"points scaled to pixels", {Button(SDL_MOUSEBUTTONDOWN, 10, 20)}, 2.0f, {"down(20,40)"}},
        {"hovering is no touch", {Motion(5, 5), Motion(6, 6)}, 1.0f, {}},
        {"other buttons are ignored", {Button(SDL_MOUSEBUTTONDOWN, 1, 1, SDL_BUTTON_RIGHT),
                                       Button(SDL_MOUSEBUTTONUP, 1, 1, SDL_BUTTON_RIGHT)}, 1.0f, {}},
        {"a release without a press is dropped", {Button(SDL_MOUSEBUTTONUP, 3, 3)}, 1.0f, {}},
        {"losing focus ends the touch", {Button(SDL_MOUSEBUTTONDOWN, 7, 8), Window(SDL_WINDOWEVENT_FOCUS_LOST),
                                         Motion(9, 9)}, 1.0f, {"down(7,8)", "up(7,8)"}},
        {"the wheel scrolls where the pointer is", {Motion(50, 60), Wheel(1), Wheel(2, true)}, 1.0f,
         {"wheel(50,60)(0,1)", "wheel(50,60)(0,-2)"}},
    };
    for (const auto& c : cases) EXPECT_EQ(Translated(c.events, c.scale), c.expected) << c.what;
}

TEST(SdlInputTest, KeysBecomeBackTextAndEditing) {
    bool quit = false;
    SDL_Event quitEvent{};
    quitEvent.type = SDL_QUIT;
    // Eight events give five entries. The three Escape and AC_BACK presses, one of them a repeat,
    // yield two backs. The plain letter key yields nothing, as typed letters arrive as text, and
    // quitting is reported through the flag.
    auto out = Translated({KeyDown(SDLK_ESCAPE), KeyDown(SDLK_ESCAPE, true), KeyDown(SDLK_AC_BACK), TextTyped("ğüş"),
                    KeyDown(SDLK_BACKSPACE), KeyDown(SDLK_RETURN), KeyDown(SDLK_a), quitEvent},
                   1.0f, &quit);
    const std::vector<std::string> expected = {
        "back", "back", "text:ğüş", "key" + std::to_string(static_cast<int>(input::KeyCode::Backspace)),
        "key" + std::to_string(static_cast<int>(input::KeyCode::Enter))};
    EXPECT_EQ(out, expected);
    EXPECT_TRUE(quit);
}

}  // namespace
}  // namespace host
