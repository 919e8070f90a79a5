#pragma once

#include <cstdint>
#include <vector>

#include "host/engine/Engine.h"
#include "host/render/SceneRenderer.h"
#include "host/render/SdlInput.h"
#include "host/scene/Input.h"

namespace host {

class Scene;

// Runs a scene in the engine's frames: input (SDL's, when polled, and injected events) in the Input stage,
// the scene's updates in the Update stage, then layout, drawing, presenting and deferred destruction in the
// Late stage. A frame that would look like the last one is neither drawn nor presented. A window's quit ends
// the engine's loop; a resize resizes the scene. Main thread only.
//
// Polling SDL, it also lets the engine's loop sleep in SDL's event queue, and work posted to the main thread
// from any thread wakes it with an event of its own.
class SceneHost {
public:
    enum class Polling { Sdl, InjectedOnly };

    SceneHost(Engine& engine, Scene& scene, RenderTarget& target, FontLibrary& fonts,
              Polling polling = Polling::InjectedOnly);
    ~SceneHost();
    SceneHost(const SceneHost&) = delete;
    SceneHost& operator=(const SceneHost&) = delete;

    // Delivered with the next frame's input, after SDL's.
    void Inject(InputEvent event) { injected_.push_back(std::move(event)); }
    SceneRenderer& Renderer() { return renderer_; }
    SdlInput& Input() { return input_; }
    // Frames handed to the target since the start: drawn because something visible changed.
    uint64_t FramesPresented() const { return framesPresented_; }

private:
    void RunInput();
    void RunLate();

    Engine& engine_;
    Scene& scene_;
    RenderTarget& target_;
    SceneRenderer renderer_;
    SdlInput input_;
    Polling polling_;
    std::vector<InputEvent> injected_;
    std::vector<int> stageIds_;
    uint64_t framesPresented_ = 0;
};

}  // namespace host
