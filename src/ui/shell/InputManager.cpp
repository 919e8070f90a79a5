/*
 * Reads the scene's first touch and reports its position when its phase is the one asked for. The
 * three public queries differ only in the phase test they hand to TouchIn. Nothing is kept between
 * calls.
 */
#include "ui/shell/InputManager.h"

#include "host/scene/Scene.h"

namespace orbilan {

namespace {
// The phase tests capture nothing, so they convert to a plain function pointer. On a mismatch
// position is overwritten with zero, so callers can't keep an old value in it.
bool TouchIn(const host::Scene& scene, bool (*phaseMatches)(host::TouchPhase), host::Vector2& position) {
    const host::TouchState& touch = scene.FirstTouch();
    if (!phaseMatches(touch.phase)) {
        position = {};
        return false;
    }
    position = touch.pixels;
    return true;
}
}  // namespace

bool InputManager::TryGetTouchPositionBegin(const host::Scene& scene, host::Vector2& position) {
    return TouchIn(scene, [](host::TouchPhase p) { return p == host::TouchPhase::Began; }, position);
}

bool InputManager::TryGetTouchPositionHold(const host::Scene& scene, host::Vector2& position) {
    return TouchIn(
        scene, [](host::TouchPhase p) { return p == host::TouchPhase::Moved || p == host::TouchPhase::Stationary; },
        position);
}

bool InputManager::TryGetTouchPositionEnd(const host::Scene& scene, host::Vector2& position) {
    return TouchIn(scene, [](host::TouchPhase p) { return p == host::TouchPhase::Ended; }, position);
}

}  // namespace orbilan
