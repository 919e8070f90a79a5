#pragma once

#include <vector>

#include "host/scene/Input.h"
#include "host/scene/Scene.h"

namespace host::test {

// A 600 x 1200 pixel screen (canvas scale 1, canvas height 1200) so pixel and canvas figures read alike;
// window y runs down, canvas y runs up.
struct SceneDriver {
    Scene scene{600, 1200};

    void Frame(std::vector<InputEvent> events = {}, double dt = 1.0 / 60.0) {
        scene.DispatchInput(events);
        scene.Update(dt);
        scene.Layout();
        scene.EndFrame();
    }
    // Window pixels for a canvas point.
    Vector2 Px(Vector2 canvas) const { return {canvas.x, scene.CanvasHeight() - canvas.y}; }
    void Tap(Vector2 canvas) {
        Frame({input::PointerDown{Px(canvas)}});
        Frame({input::PointerUp{Px(canvas)}});
    }
    // Press at `from`, move in `steps` frames to `to`, release there.
    void Drag(Vector2 from, Vector2 to, int steps, double dt = 1.0 / 60.0) {
        Frame({input::PointerDown{Px(from)}}, dt);
        for (int i = 1; i <= steps; ++i) {
            const float f = static_cast<float>(i) / static_cast<float>(steps);
            Frame({input::PointerMove{Px(from + (to - from) * f)}}, dt);
        }
        Frame({input::PointerUp{Px(to)}}, dt);
    }
};

// An element placed by its bottom-left corner and size in its parent, anchors at the parent's bottom left.
inline Element& Place(Element& parent, const char* name, Rect r) {
    Element& e = parent.AddChild(name);
    e.Rect().anchorMin = e.Rect().anchorMax = {0, 0};
    e.Rect().pivot = {0, 0};
    e.Rect().anchoredPosition = {r.x, r.y};
    e.Rect().sizeDelta = {r.width, r.height};
    return e;
}

}  // namespace host::test
