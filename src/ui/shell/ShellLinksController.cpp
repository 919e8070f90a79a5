#include "ui/shell/ShellLinksController.h"

#include "ui/shell/CanvasController.h"

#include "host/templates/ControllerRegistry.h"

namespace orbilan {

void ShellLinksController::Register(host::ControllerRegistry& registry) {
    registry.Register<ShellLinksController>("ShellLinksController")
        .Method("PushNextBodyUI", &ShellLinksController::PushNextBodyUI)
        .Method("OpenPopUp", &ShellLinksController::OpenPopUp)
        .Method("LoadBodyUI", &ShellLinksController::LoadBodyUI);
}

void ShellLinksController::PushNextBodyUI(const std::string& name) { CanvasController::Of(*this).PushNextBodyUI(name); }

void ShellLinksController::OpenPopUp(const std::string& name) { CanvasController::Of(*this).OpenPopUp(name); }

void ShellLinksController::LoadBodyUI(const std::string& name) { CanvasController::Of(*this).LoadBodyUI(name); }

}  // namespace orbilan
