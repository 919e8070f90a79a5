#pragma once

#include "host/scene/Behaviour.h"
#include "ui/shell/BackKeyHandler.h"

namespace host {
class Animator;
class Element;
}  // namespace host

namespace orbilan {

// Base of every stacked screen. The template's animator has a bool "Open": its opening clip ends with
// AnimEndOpen, setting "Open" to false plays the closing clip, which starts with AnimStartClose and ends with
// AnimEndClose. The back key runs ClickBackImage while this screen is the top of the stack.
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

protected:
    // Plays the closing animation; a screen without one is popped at once.
    void Close();
};

// A stacked screen with no logic of its own (terms, privacy).
class NextBodyController : public NextBodyBehaviour {};

}  // namespace orbilan
