#pragma once

#include <string>
#include <variant>
#include <vector>

#include "host/scene/Geometry.h"

namespace host {

// Raw input of one frame as the window (or a test) reports it. Pointer positions are in screen pixels with
// the origin at the top left and y downwards, as windows report them.
namespace input {
struct PointerDown { Vector2 pixels; };
struct PointerMove { Vector2 pixels; };
struct PointerUp { Vector2 pixels; };
struct Back {};
// Typed UTF-8 text for the focused input field.
struct TextInput { std::string utf8; };
enum class KeyCode { Backspace, Delete, Enter, Left, Right, Home, End };
struct Key { KeyCode code; };
// Wheel at a position; positive dy scrolls the content up (shows what is above), as a wheel turned away does.
struct Wheel { Vector2 pixels; Vector2 delta; };
}  // namespace input

using InputEvent = std::variant<input::PointerDown, input::PointerMove, input::PointerUp, input::Back,
                                input::TextInput, input::Key, input::Wheel>;

enum class TouchPhase { None, Began, Moved, Stationary, Ended };

// The first touch as a frame sees it. `pixels` has its origin at the bottom left with y upwards (so a finger
// moving down gives a smaller y), `canvas` is the same point in canvas units.
struct TouchState {
    TouchPhase phase = TouchPhase::None;
    Vector2 pixels{};
    Vector2 canvas{};
    bool IsDown() const { return phase == TouchPhase::Began || phase == TouchPhase::Moved ||
                                 phase == TouchPhase::Stationary; }
};

class Element;

// What a handler is told about the touch.
struct PointerEventData {
    Vector2 position{};       // canvas units
    Vector2 pressPosition{};  // canvas units, where the touch began
    Vector2 delta{};          // canvas units since the previous event of this touch
    Element* pressed = nullptr;  // the element the touch began on
};

// Components that take part in input implement these; the dispatch sends each event to the nearest element,
// from the one hit upwards, that has a handler for it.
class IPointerDownHandler {
public:
    virtual ~IPointerDownHandler() = default;
    virtual void OnPointerDown(const PointerEventData& e) = 0;
    virtual void OnPointerUp(const PointerEventData& e) = 0;
};
class IPointerClickHandler {
public:
    virtual ~IPointerClickHandler() = default;
    virtual void OnPointerClick(const PointerEventData& e) = 0;
};
class IDragHandler {
public:
    virtual ~IDragHandler() = default;
    // Whether a drag that starts in this direction (canvas units, y up) is this handler's. Nested scroll views
    // route by it: a drag goes to the nearest handler that wants it, so a horizontal swipe over a vertical list
    // inside a pager turns the page, and a vertical drag over the pager scrolls the list around it.
    virtual bool WantsDrag(Vector2 /*direction*/) const { return true; }
    virtual void OnBeginDrag(const PointerEventData& e) = 0;
    virtual void OnDrag(const PointerEventData& e) = 0;
    virtual void OnEndDrag(const PointerEventData& e) = 0;
};
class IScrollHandler {
public:
    virtual ~IScrollHandler() = default;
    // Wheel steps; positive y = towards the top of the content.
    virtual void OnScroll(Vector2 delta) = 0;
};

// Base drag threshold in density-independent pixels (160 per inch); the scene scales it by the screen's density.
constexpr float DRAG_THRESHOLD_DP = 10.0f;

}  // namespace host
