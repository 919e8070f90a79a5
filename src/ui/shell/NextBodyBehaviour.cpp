/*
 * Carries a stacked screen through its closing, with or without an animation. Close clears the
 * "Open" parameter, and the transition's events come back through the listener that
 * FollowTransition attaches, the last one popping the screen from the canvas. Without a matching
 * animator, Close calls AnimEndClose directly.
 */
#include "ui/shell/NextBodyBehaviour.h"

#include "host/platform/Log.h"
#include "host/scene/Animator.h"
#include "host/scene/Element.h"
#include "host/scene/SlideTransition.h"
#include "ui/shell/CanvasController.h"

namespace orbilan {

host::Animator* NextBodyBehaviour::OpenAnimatorOf(const host::Element& screen) {
    auto* found = screen.GetComponentInChildren<host::Animator>();
    return found && found->HasParameter(OPEN_PARAMETER) ? found : nullptr;
}

void NextBodyBehaviour::FollowTransition() {
    host::Animator* animator = OpenAnimatorOf(GetElement());
    if (!animator) return;
    animator->onAnimationEvent.AddListener([this, token = LifeToken()](const host::AnimationEvent& event) {
        // The listener may be called after the screen is gone, so the token is checked before
        // anything is called on the captured pointer.
        if (!token.lock()) return;
        if (event.function == host::SlideTransition::END_OPEN) AnimEndOpen();
        else if (event.function == host::SlideTransition::START_CLOSE) AnimStartClose();
        else if (event.function == host::SlideTransition::END_CLOSE) AnimEndClose();
    });
}

void NextBodyBehaviour::ClickBackImage() { Close(); }

void NextBodyBehaviour::Close() {
    if (host::Animator* animator = OpenAnimatorOf(GetElement())) {
        animator->SetBool(OPEN_PARAMETER, false);
        return;
    }
    AnimEndClose();
}

void NextBodyBehaviour::AnimEndOpen() { CanvasController::Of(*this).MainInteractable(true); }

void NextBodyBehaviour::AnimStartClose() { CanvasController::Of(*this).MainInteractable(false); }

void NextBodyBehaviour::AnimEndClose() {
    if (closed_) return;
    // Set before the pop, so a repeated end event returns above.
    closed_ = true;
    CanvasController& canvas = CanvasController::Of(*this);
    canvas.Services().Log().Info("AnimEndClose " + GetElement().Name());
    canvas.PopNextBodyUI(GetElement());
}

}  // namespace orbilan
