#pragma once

#include <string>

#include "host/scene/Behaviour.h"
#include "host/templates/ControllerRegistry.h"
#include "ui/shell/BackKeyHandler.h"

namespace host {
class Animator;
class Element;
}  // namespace host

namespace orbilan {

// Base of every stacked screen. The template's animator (a "SlideTransition") has a bool "Open": its opening
// clip ends with AnimEndOpen, setting "Open" to false plays the closing clip, which starts with AnimStartClose
// and ends with AnimEndClose. The screen follows that animator by itself once its template is bound. The back
// key runs ClickBackImage while this screen is the top of the stack.
class NextBodyBehaviour : public host::Behaviour, public IBackKeyHandler {
public:
    static constexpr const char* OPEN_PARAMETER = "Open";

    // The screen's back action; by default the closing animation, which then pops the screen.
    virtual void ClickBackImage();
    void AnimEndOpen();
    void AnimStartClose();
    void AnimEndClose();

    void OnBackKey() override { ClickBackImage(); }

    // The animator with the "Open" parameter on this screen, or null (then the screen opens and closes at once).
    static host::Animator* OpenAnimatorOf(const host::Element& screen);
    // Calls AnimEndOpen, AnimStartClose and AnimEndClose at the events of the screen's transition.
    void FollowTransition();

protected:
    // Plays the closing animation; a screen without one is popped at once.
    void Close();

private:
    // A template that still binds its animator's events as well must not pop the screen twice.
    bool closed_ = false;
};

// Registers a stacked screen with the methods its back arrow and animator call (ClickBackImage, AnimEndOpen,
// AnimStartClose, AnimEndClose) and makes it follow its transition. Add the screen's own fields and methods
// to the builder it returns.
template <class T>
host::ControllerBuilder<T> RegisterNextBody(host::ControllerRegistry& registry, const std::string& name) {
    auto builder = registry.Register<T>(name);
    builder.Method("ClickBackImage", &T::ClickBackImage)
        .Method("AnimEndOpen", &T::AnimEndOpen)
        .Method("AnimStartClose", &T::AnimStartClose)
        .Method("AnimEndClose", &T::AnimEndClose)
        .OnBound([](T& screen) { screen.FollowTransition(); });
    return builder;
}


// A stacked screen with no logic of its own (terms, privacy).
class NextBodyController : public NextBodyBehaviour {
public:
    static void Register(host::ControllerRegistry& registry) {
        RegisterNextBody<NextBodyController>(registry, "NextBodyController");
    }
};

}  // namespace orbilan
