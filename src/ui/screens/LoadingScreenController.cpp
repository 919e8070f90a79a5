#include "ui/screens/LoadingScreenController.h"

#include "host/templates/ControllerRegistry.h"
#include "host/scene/Element.h"
#include "ui/shell/CanvasController.h"

namespace orbilan {

void LoadingScreenController::Register(host::ControllerRegistry& registry) {
    registry.Register<LoadingScreenController>("LoadingScreenController");
}

void LoadingScreenController::OnBackKey() {
    CanvasController& canvas = CanvasController::Of(*this);
    if (canvas.GetCurrentPopUp() == nullptr || canvas.GetCurrentPopUp()->Name() != "LoadingScreenUI") return;
    if (canvas.NextBodiesCount() > 0) canvas.PopNextBodyUI();
    canvas.ClosePopUp();
}

}  // namespace orbilan
