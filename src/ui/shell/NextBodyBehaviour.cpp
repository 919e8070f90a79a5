/*
 * Opens and closes a stacked screen through its animator. Close either clears "Open" and leaves
 * the pop to AnimEndClose at the end of the clip, or calls AnimEndClose directly. AnimEndOpen and
 * AnimStartClose switch the main group's input on and off.
 */
#include "ui/shell/NextBodyBehaviour.h"

#include "host/platform/Log.h"
#include "host/scene/Animator.h"
#include "host/scene/Element.h"
#include "ui/shell/CanvasController.h"

namespace orbilan {

host::Animator* NextBodyBehaviour::OpenAnimatorOf(const host::Element& screen) {
    // Only the first animator found is tested for the parameter.
    auto* found = screen.GetComponentInChildren<host::Animator>();
    return found && found->HasParameter(OPEN_PARAMETER) ? found : nullptr;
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
    CanvasController& canvas = CanvasController::Of(*this);
    if (canvas.services.log) canvas.services.log->Info("AnimEndClose " + GetElement().Name());
    canvas.PopNextBodyUI(GetElement());
}

}  // namespace orbilan
