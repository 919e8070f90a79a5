/*
 * Runs a state machine whose states each play one clip. Update enters the default state if needed,
 * takes at most one transition, and otherwise lets Advance move the clip's time. Enter and Advance
 * both write the tracks through Apply before FireEvents calls listeners, so handlers see the new
 * pose. Handlers may call back into the animator, so the code compares current_ with the state it
 * started from before going on.
 */
#include "host/scene/Animator.h"

#include <algorithm>
#include <cmath>

#include "host/scene/CanvasGroup.h"
#include "host/scene/ComponentProperties.h"
#include "host/scene/Element.h"
#include "host/scene/Image.h"

namespace host {

namespace {
// CurrentState returns a reference, so its answer for no state needs an object that outlives the
// call.
const std::string NO_STATE;
}  // namespace

float AnimationTrack::Evaluate(float time) const {
    if (keys.empty()) return 0.0f;
    if (time <= keys.front().time) return keys.front().value;
    if (time >= keys.back().time) return keys.back().value;
    // Between the end keys, two keys at one time make a step. With (0,0), (1,10), (1,20), (2,30),
    // time 1 gives 10, while 1.5 starts from the later key and gives 25.
    for (size_t i = 1; i < keys.size(); ++i) {
        if (time <= keys[i].time) {
            const Keyframe& a = keys[i - 1];
            const Keyframe& b = keys[i];
            const float span = b.time - a.time;
            return span <= 0.0f ? b.value : a.value + (b.value - a.value) * (time - a.time) / span;
        }
    }
    return keys.back().value;
}

void Animator::SetBool(const std::string& name, bool value) { bools_[name] = value; }
bool Animator::GetBool(const std::string& name) const {
    auto it = bools_.find(name);
    return it != bools_.end() && it->second;
}
void Animator::SetInteger(const std::string& name, int value) { ints_[name] = value; }
int Animator::GetInteger(const std::string& name) const {
    auto it = ints_.find(name);
    return it == ints_.end() ? 0 : it->second;
}

const std::string& Animator::CurrentState() const {
    return current_ >= 0 ? states[static_cast<size_t>(current_)].name : NO_STATE;
}

void Animator::Play(const std::string& stateName) {
    for (size_t i = 0; i < states.size(); ++i) {
        if (states[i].name == stateName) {
            Enter(static_cast<int>(i));
            return;
        }
    }
}

void Animator::OnEnable() {
    // Re-enabling restarts from the default state, as a screen shown again plays its entry anew.
    current_ = -1;
    restart_ = true;
}

// An unknown name falls back to index 0, which exists because Update returns early when there are
// no states.
int Animator::DefaultStateIndex() const {
    for (size_t i = 0; i < states.size(); ++i)
        if (states[i].name == defaultState) return static_cast<int>(i);
    return 0;
}

// Unset parameters read as false or 0, so IfNot holds for them. A transition without conditions
// holds at once; it does not wait for the clip to end.
bool Animator::ConditionsHold(const AnimatorTransition& t) const {
    for (const auto& c : t.conditions) {
        using Mode = AnimatorCondition::Mode;
        switch (c.mode) {
            case Mode::If: if (!GetBool(c.parameter)) return false; break;
            case Mode::IfNot: if (GetBool(c.parameter)) return false; break;
            case Mode::Equals: if (GetInteger(c.parameter) != c.threshold) return false; break;
            case Mode::NotEqual: if (GetInteger(c.parameter) == c.threshold) return false; break;
            case Mode::Greater: if (GetInteger(c.parameter) <= c.threshold) return false; break;
            case Mode::Less: if (GetInteger(c.parameter) >= c.threshold) return false; break;
        }
    }
    return true;
}

// All playback fields are set before events fire, so if a handler calls Play, the nested Enter's
// state and time stand. The caller must pass a valid index.
void Animator::Enter(int state) {
    current_ = state;
    time_ = 0.0f;
    finished_ = false;
    restart_ = false;
    const AnimationClip& clip = states[static_cast<size_t>(state)].clip;
    Apply(clip, 0.0f);
    // Events at the very start fire on entry; a handler may switch states, so read nothing after it.
    FireEvents(clip, -1.0f, 0.0f);
}

void Animator::Update(double deltaSeconds) {
    if (states.empty()) return;
    if (restart_ || current_ < 0) {
        // Entering does not use up the frame: transitions are still checked and the delta still
        // applied below.
        Enter(DefaultStateIndex());
        if (!IsActiveAndEnabled()) return;
    }
    // An entry handler that switches the animator off and on again resets current_ through
    // OnEnable; the next Update then enters afresh.
    if (current_ < 0) return;
    // Only one transition per frame, and never into the state it is already in.
    for (const auto& t : transitions) {
        if (!t.from.empty() && t.from != CurrentState()) continue;
        // Parameters keep their values after a transition, so without the first test an any-state
        // transition would restart its own target every frame.
        if (t.to == CurrentState() || !ConditionsHold(t)) continue;
        for (size_t i = 0; i < states.size(); ++i) {
            // If no state has the target name, the search ends and the next transition gets its
            // turn.
            if (states[i].name == t.to) {
                Enter(static_cast<int>(i));
                return;
            }
        }
    }
    Advance(static_cast<float>(deltaSeconds));
}

// A finished clip stays in its state with its last pose, and Update can still leave it, since
// transitions are checked before this call.
void Animator::Advance(float dt) {
    const int state = current_;
    const AnimatorState& s = states[static_cast<size_t>(state)];
    const AnimationClip& clip = s.clip;
    if (finished_) return;
    const float from = time_;
    float to = time_ + dt * s.speed;
    // A looping clip of zero duration takes the branch below and finishes, which keeps zero out of
    // fmod.
    if (clip.loop && clip.duration > 0.0f) {
        if (to >= clip.duration) {
            // Wrap: finish this round's events, then the next round's from its start.
            Apply(clip, clip.duration);
            FireEvents(clip, from, clip.duration);
            // The handler moved to another state, whose time and pose must not be overwritten by
            // this clip's.
            if (current_ != state) return;
            // With duration 1, a step from 0.9 to 1.2 fires events after 0.9 up to 1, then
            // continues at 0.2.
            to = std::fmod(to, clip.duration);
            time_ = to;
            Apply(clip, to);
            FireEvents(clip, -1.0f, to);
            return;
        }
    } else if (to >= clip.duration) {
        to = clip.duration;
        finished_ = true;
    }
    time_ = to;
    Apply(clip, to);
    FireEvents(clip, from, to);
}

// Writes only what the clip has tracks for, so a property the next clip does not drive keeps its
// last value. Missing targets are skipped, and a track without keys writes 0.
void Animator::Apply(const AnimationClip& clip, float time) {
    for (const auto& track : clip.tracks) {
        Element* target = GetElement().Find(track.path);
        if (!target) continue;
        const float v = track.Evaluate(time);
        RectTransform& r = target->Rect();
        switch (track.property) {
            case AnimatedProperty::AnchoredPositionX: r.anchoredPosition.x = v; break;
            case AnimatedProperty::AnchoredPositionY: r.anchoredPosition.y = v; break;
            case AnimatedProperty::SizeDeltaX: r.sizeDelta.x = v; break;
            case AnimatedProperty::SizeDeltaY: r.sizeDelta.y = v; break;
            case AnimatedProperty::AnchorMinX: r.anchorMin.x = v; break;
            case AnimatedProperty::AnchorMinY: r.anchorMin.y = v; break;
            case AnimatedProperty::AnchorMaxX: r.anchorMax.x = v; break;
            case AnimatedProperty::AnchorMaxY: r.anchorMax.y = v; break;
            case AnimatedProperty::GroupAlpha: {
                auto* group = target->GetComponent<CanvasGroup>();
                if (!group) group = &target->AddComponent<CanvasGroup>();
                group->alpha = v;
                break;
            }
            case AnimatedProperty::ImageAlpha:
                if (auto* image = target->GetComponent<Image>()) image->color.a = v;
                break;
            case AnimatedProperty::Active: target->SetActive(v >= 0.5f); break;
        }
    }
}

// Excludes from and includes to, so steps 0.2 to 0.5 and 0.5 to 0.8 fire an event at 0.5 once.
// Callers pass -1 to include an event at 0. Events fire in list order, and the rest are dropped
// once a handler changes state or deactivates the animator.
void Animator::FireEvents(const AnimationClip& clip, float from, float to) {
    // Copies: a handler may destroy the screen, switch states, or change the clip list.
    const int state = current_;
    const std::vector<AnimationEvent> events = clip.events;
    for (const auto& e : events) {
        if (e.time > from && e.time <= to) {
            onAnimationEvent.Invoke(e);
            if (current_ != state || !IsActiveAndEnabled()) return;
        }
    }
}

void DescribeAnimator(std::vector<BuiltinComponentType>& list) {
    list.push_back(
        {"Animator", [](Element& e, PropertyReader& p) { p.AnimatorGraph(e.AddComponent<Animator>()); }});
}

}  // namespace host
