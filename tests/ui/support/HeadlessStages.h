#pragma once

#include <vector>

#include "host/engine/Engine.h"
#include "host/scene/Input.h"
#include "host/scene/Scene.h"

namespace orbilan::uitest {

// Runs a scene in the engine's frames without drawing: this frame's injected input (every frame, so touch phases
// advance), updates, then layout and deferred destruction. `pending` is the fixture's queue of injected events.
inline void RunSceneHeadless(host::Engine& engine, host::Scene& scene, std::vector<host::InputEvent>& pending) {
    engine.AddStage(host::FrameStage::Input, [&scene, &pending](double) {
        std::vector<host::InputEvent> events;
        events.swap(pending);
        scene.DispatchInput(events);
    });
    engine.AddStage(host::FrameStage::Update, [&scene](double dt) { scene.Update(dt); });
    engine.AddStage(host::FrameStage::Late, [&scene](double) {
        scene.Layout();
        scene.EndFrame();
    });
}

}  // namespace orbilan::uitest
