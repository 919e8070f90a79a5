/*
 * Builds the animator states, events and transition that slide an element along x, and registers a
 * template component that installs them. Setup makes each clip with Slide, pins named events to
 * its ends with At, and links opening to closing through one bool.
 */
#include "host/scene/SlideTransition.h"

#include "host/scene/ComponentProperties.h"
#include "host/scene/Scene.h"

namespace host {

namespace {

AnimatorState Slide(const char* name, float seconds, float from, float to) {
    AnimatorState state;
    state.name = name;
    state.clip.name = name;
    state.clip.duration = seconds;
    AnimationTrack track;
    track.property = AnimatedProperty::AnchoredPositionX;
    track.keys = {{0.0f, from}, {seconds, to}};
    state.clip.tracks.push_back(std::move(track));
    return state;
}

AnimationEvent At(float time, const char* function) {
    AnimationEvent event;
    event.time = time;
    event.function = function;
    return event;
}

}  // namespace

// Appends to the animator's lists without clearing them, so a second call would add both states
// and the transition again.
void SlideTransition::Setup(Animator& animator, float seconds, float distance) {
    // Starts true because the transition below tests IfNot: a false value would meet its condition
    // from the outset.
    animator.DeclareBool(OPEN_PARAMETER, true);
    animator.defaultState = SLIDE_IN;
    AnimatorState in = Slide(SLIDE_IN, seconds, distance, 0.0f);
    in.clip.events.push_back(At(seconds, END_OPEN));
    AnimatorState out = Slide(SLIDE_OUT, seconds, 0.0f, distance);
    out.clip.events.push_back(At(0.0f, START_CLOSE));
    out.clip.events.push_back(At(seconds, END_CLOSE));
    animator.states.push_back(std::move(in));
    animator.states.push_back(std::move(out));
    AnimatorTransition close;
    close.from = SLIDE_IN;
    close.to = SLIDE_OUT;
    close.conditions.push_back({OPEN_PARAMETER, AnimatorCondition::Mode::IfNot, 0});
    animator.transitions.push_back(std::move(close));
}

void DescribeSlideTransition(std::vector<BuiltinComponentType>& list) {
    list.push_back({"SlideTransition", [](Element& e, PropertyReader& p) {
                        float seconds = SlideTransition::DEFAULT_SECONDS;
                        p.Value("seconds", seconds);
                        // Passes the canvas width as the distance, in place of Setup's default of
                        // 600.
                        SlideTransition::Setup(e.AddComponent<Animator>(), seconds, Scene::CANVAS_WIDTH);
                    }});
}

}  // namespace host
