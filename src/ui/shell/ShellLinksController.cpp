/*
 * Passes screen, pop-up and body names on to the shell of the surrounding canvas, which is looked
 * up anew on each call.
 */
#include "ui/shell/ShellLinksController.h"

#include "ui/shell/CanvasController.h"

namespace orbilan {

void ShellLinksController::PushNextBodyUI(const std::string& name) { CanvasController::Of(*this).PushNextBodyUI(name); }

void ShellLinksController::OpenPopUp(const std::string& name) { CanvasController::Of(*this).OpenPopUp(name); }

void ShellLinksController::LoadBodyUI(const std::string& name) { CanvasController::Of(*this).LoadBodyUI(name); }

}  // namespace orbilan
