#include "host/render/SceneHost.h"

#include <algorithm>
#include <climits>
#include <cmath>

#include "host/scene/Scene.h"

namespace host {
namespace {

// The event that wakes a loop sleeping in SDL's queue; registered once per process, as SDL wants.
Uint32 WakeEventType() {
    static const Uint32 type = SDL_RegisterEvents(1);
    return type;
}

}  // namespace

SceneHost::SceneHost(Engine& engine, Scene& scene, RenderTarget& target, FontLibrary& fonts, Polling polling)
    : engine_(engine), scene_(scene), target_(target), renderer_(target, fonts), polling_(polling) {
    scene_.SetScreenSize(target_.PixelWidth(), target_.PixelHeight());
    renderer_.Attach(scene_);
    stageIds_.push_back(engine_.AddStage(FrameStage::Input, [this](double) { RunInput(); }));
    stageIds_.push_back(engine_.AddStage(FrameStage::Update, [this](double dt) { scene_.Update(dt); }));
    stageIds_.push_back(engine_.AddStage(FrameStage::Late, [this](double) { RunLate(); }));
    if (polling_ == Polling::Sdl) {
        const Uint32 wake = WakeEventType();
        // SDL_PushEvent may be called from any thread; it also ends SDL's own wait at once.
        engine_.Async().MainQueue().SetWakeHook([wake] {
            if (wake == static_cast<Uint32>(-1)) return;
            SDL_Event event{};
            event.type = wake;
            SDL_PushEvent(&event);
        });
        engine_.SetIdleWait([](double seconds) {
            const double ms = std::ceil(seconds * 1000.0);
            // With no event to take, SDL leaves the queue as it is: the next frame's poll reads what woke it.
            SDL_WaitEventTimeout(nullptr, static_cast<int>(std::clamp(ms, 1.0, static_cast<double>(INT_MAX))));
        });
    }
}

SceneHost::~SceneHost() {
    if (polling_ == Polling::Sdl) {
        engine_.Async().MainQueue().SetWakeHook({});
        engine_.SetIdleWait({});
    }
    for (int id : stageIds_) engine_.RemoveStage(id);
    scene_.SetTextMeasurer(nullptr);
}

void SceneHost::RunInput() {
    std::vector<InputEvent> events;
    if (polling_ == Polling::Sdl) {
        SdlInput::Frame frame = input_.Poll();
        if (frame.quit) engine_.Quit();
        if (frame.resized) scene_.SetScreenSize(frame.resized->first, frame.resized->second);
        if (frame.paused) scene_.NotifyPause(*frame.paused);
        // The window's pixels may be gone: draw again even if nothing changed.
        if (frame.exposed || frame.resized) renderer_.Invalidate();
        events = std::move(frame.events);
    }
    events.insert(events.end(), std::make_move_iterator(injected_.begin()), std::make_move_iterator(injected_.end()));
    injected_.clear();
    // Input and a held touch keep frames coming: behaviours watch a touch from frame to frame.
    if (!events.empty() || scene_.FirstTouch().IsDown()) engine_.RequestNextFrame();
    // Every frame, events or not: touch phases (began, held, ended) advance here.
    scene_.DispatchInput(events);
}

void SceneHost::RunLate() {
    scene_.Layout();
    if (renderer_.Render(scene_)) {
        target_.Present();
        ++framesPresented_;
        // Whatever changed this frame may still be moving; the next frame tells.
        engine_.RequestNextFrame();
    }
    scene_.EndFrame();
}

}  // namespace host
