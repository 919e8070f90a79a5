/*
 * Pops this very screen from the stack without touching its animator.
 */
#include "ui/shell/PlaceholderControllers.h"

#include "ui/shell/CanvasController.h"

namespace orbilan {

void ImmediateBackController::ClickBackImage() { CanvasController::Of(*this).PopNextBodyUI(GetElement()); }

}  // namespace orbilan
