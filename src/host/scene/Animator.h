#pragma once

#include <map>
#include <optional>
#include <string>
#include <vector>

#include "host/scene/Behaviour.h"
#include "host/scene/Event.h"

namespace host {

// What an animation event asks for: a method name of the screen's controller and an optional argument.
struct AnimationEvent {
    float time = 0.0f;
    std::string function;
    std::optional<std::string> stringParameter;
    std::optional<int> intParameter;
};

// Properties a clip can drive, on an element below (or at) the animator's element.
enum class AnimatedProperty {
    AnchoredPositionX, AnchoredPositionY,
    SizeDeltaX, SizeDeltaY,
    AnchorMinX, AnchorMinY, AnchorMaxX, AnchorMaxY,
    GroupAlpha,   // the CanvasGroup's alpha (one is added when missing)
    ImageAlpha,   // the Image's colour alpha
    Active,       // values >= 0.5 mean active
};

struct Keyframe {
    float time = 0.0f;
    float value = 0.0f;
};

struct AnimationTrack {
    std::string path;  // relative to the animator's element; "" is the element itself
    AnimatedProperty property = AnimatedProperty::AnchoredPositionX;
    std::vector<Keyframe> keys;  // sorted by time; values between keys are linear
    float Evaluate(float time) const;
};

struct AnimationClip {
    std::string name;
    float duration = 0.0f;
    bool loop = false;
    std::vector<AnimationTrack> tracks;
    std::vector<AnimationEvent> events;
};

struct AnimatorCondition {
    enum class Mode { If, IfNot, Equals, NotEqual, Greater, Less };
    std::string parameter;
    Mode mode = Mode::If;
    int threshold = 0;
};

struct AnimatorTransition {
    std::string from;  // a state name, or "" for any state
    std::string to;
    std::vector<AnimatorCondition> conditions;  // all must hold
};

struct AnimatorState {
    std::string name;
    AnimationClip clip;
    float speed = 1.0f;
};

// A state machine over clips driven by bool and int parameters. Each frame it takes the first transition whose
// conditions hold, advances the state's clip, applies its tracks and raises the clip's events whose time was
// reached: an event at 0 fires when the state is entered, one at the end when the clip ends, each once per play.
class Animator : public Behaviour {
public:
    std::vector<AnimatorState> states;
    std::vector<AnimatorTransition> transitions;
    std::string defaultState;  // the first state when empty
    Event<const AnimationEvent&> onAnimationEvent;

    void SetBool(const std::string& name, bool value);
    bool GetBool(const std::string& name) const;
    void SetInteger(const std::string& name, int value);
    int GetInteger(const std::string& name) const;
    // Declares a parameter with its initial value (templates do this; Set* also creates it).
    void DeclareBool(const std::string& name, bool value) { bools_[name] = value; }
    void DeclareInteger(const std::string& name, int value) { ints_[name] = value; }
    bool HasParameter(const std::string& name) const { return bools_.contains(name) || ints_.contains(name); }

    const std::string& CurrentState() const;
    float CurrentTime() const { return time_; }
    // Enters a state now, from its start.
    void Play(const std::string& stateName);

    void OnEnable() override;
    void Update(double deltaSeconds) override;

private:
    bool ConditionsHold(const AnimatorTransition& t) const;
    int DefaultStateIndex() const;
    void Enter(int state);
    void Advance(float dt);
    void Apply(const AnimationClip& clip, float time);
    void FireEvents(const AnimationClip& clip, float from, float to);

    std::map<std::string, bool> bools_;
    std::map<std::string, int> ints_;
    int current_ = -1;
    float time_ = 0.0f;
    bool finished_ = false;
    bool restart_ = false;  // enter the default state at the next Update, so entry events never run in OnEnable
};

}  // namespace host
