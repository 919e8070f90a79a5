#pragma once

#include "host/scene/Geometry.h"

namespace host {
class Scene;
}

namespace orbilan {

// The first touch of this frame, in screen pixels with y upwards (a finger moving down lowers y).
// Each call returns false and (0, 0) when the touch is not in the asked phase.
struct InputManager {
    static bool TryGetTouchPositionBegin(const host::Scene& scene, host::Vector2& position);
    // Moving or resting on the screen.
    static bool TryGetTouchPositionHold(const host::Scene& scene, host::Vector2& position);
    static bool TryGetTouchPositionEnd(const host::Scene& scene, host::Vector2& position);
};

}  // namespace orbilan
