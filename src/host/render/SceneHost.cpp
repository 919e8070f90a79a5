/*
 * Ties a scene to an engine's frame stages, so that input, updates and drawing run in step. The
 * registered callbacks capture this, so the destructor removes them before the members they use
 * are gone.
 */
#include "host/render/SceneHost.h"

#include "host/scene/Scene.h"

namespace host {

SceneHost::SceneHost(Engine& engine, Scene& scene, RenderTarget& target, FontLibrary& fonts, Polling polling)
    : engine_(engine), scene_(scene), target_(target), renderer_(target, fonts), polling_(polling) {
    scene_.SetScreenSize(target_.PixelWidth(), target_.PixelHeight());
    renderer_.Attach(scene_);
    stageIds_.push_back(engine_.AddStage(FrameStage::Input, [this](double) { RunInput(); }));
    stageIds_.push_back(engine_.AddStage(FrameStage::Update, [this](double dt) { scene_.Update(dt); }));
    stageIds_.push_back(engine_.AddStage(FrameStage::Late, [this](double) { RunLate(); }));
}

SceneHost::~SceneHost() {
    for (int id : stageIds_) engine_.RemoveStage(id);
    // The measurer lives inside renderer_, so the scene must let go of it before renderer_ is
    // destroyed.
    scene_.SetTextMeasurer(nullptr);
}

void SceneHost::RunInput() {
    std::vector<InputEvent> events;
    if (polling_ == Polling::Sdl) {
        SdlInput::Frame frame = input_.Poll();
        if (frame.quit) engine_.Quit();
        // Resize and pause reach the scene before this frame's events are dispatched.
        if (frame.resized) scene_.SetScreenSize(frame.resized->first, frame.resized->second);
        if (frame.paused) scene_.NotifyPause(*frame.paused);
        events = std::move(frame.events);
    }
    events.insert(events.end(), std::make_move_iterator(injected_.begin()), std::make_move_iterator(injected_.end()));
    injected_.clear();
    // Every frame, events or not: touch phases (began, held, ended) advance here.
    scene_.DispatchInput(events);
}

void SceneHost::RunLate() {
    // Render needs current rectangles, so layout comes first.
    scene_.Layout();
    renderer_.Render(scene_);
    target_.Present();
    scene_.EndFrame();
}

}  // namespace host
