#pragma once

#include <memory>

#include "host/async/Routine.h"
#include "host/scene/Component.h"

namespace host {

// A component with a lifecycle, run by the scene it is in:
//   Awake      once, when the element is first active in a scene (after a template has been fully bound);
//   OnEnable   each time it becomes enabled and active in the hierarchy;
//   Start      once, before its first Update;
//   Update     every frame while enabled and active;
//   OnDisable  each time it stops being enabled and active (also just before it is destroyed);
//   OnDestroy  once, at the end of the frame in which its element was destroyed (only if Awake ran).
// Its routines stop when it is destroyed: none resumes after OnDestroy.
class Behaviour : public Component, public RoutineOwner {
public:
    bool Enabled() const { return enabled_; }
    void SetEnabled(bool enabled);
    // Enabled, on an element that is active in the hierarchy, inside a scene, and not yet destroyed.
    bool IsActiveAndEnabled() const;

    virtual void Awake() {}
    virtual void OnEnable() {}
    virtual void Start() {}
    virtual void Update(double /*deltaSeconds*/) {}
    virtual void OnDisable() {}
    virtual void OnDestroy() {}
    virtual void OnApplicationPause(bool /*paused*/) {}
    virtual void OnApplicationQuit() {}

    // Expires when the behaviour is freed: callbacks stored elsewhere (event bindings) check it first.
    std::weak_ptr<const void> LifeToken() const { return life_; }

protected:
    // Names the element the failed routine's behaviour sits on.
    void OnRoutineError(std::exception_ptr error) override;

private:
    friend class Element;
    friend class Scene;
    bool enabled_ = true;
    bool awoken_ = false;
    bool started_ = false;
    bool enabledNotified_ = false;  // OnEnable ran without a matching OnDisable
    bool destroyed_ = false;
    std::shared_ptr<const int> life_ = std::make_shared<const int>(0);
};

}  // namespace host
