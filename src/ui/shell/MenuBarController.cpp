/*
 * Swaps the sprites in a row of buttons as the selection moves, addressing each button by its
 * index in barButtonImages.
 */
#include "ui/shell/MenuBarController.h"

#include "host/templates/ControllerRegistry.h"
#include "host/scene/Image.h"

namespace orbilan {

void MenuBarController::Register(host::ControllerRegistry& registry) {
    registry.Register<MenuBarController>("MenuBarController")
        .Field("barButtonImages", &MenuBarController::barButtonImages)
        .Field("barButtonSprites", &MenuBarController::barButtonSprites)
        .Field("selectedButtonId", &MenuBarController::selectedButtonId)
        .Method("ClickBarButton", &MenuBarController::ClickBarButton);
}

void MenuBarController::SetPicture(int button, size_t picture) {
    // A button or picture index outside its list leaves the images alone.
    if (button < 0 || static_cast<size_t>(button) >= barButtonImages.size() || picture >= barButtonSprites.size())
        return;
    if (host::Image* image = barButtonImages[static_cast<size_t>(button)]) image->sprite = barButtonSprites[picture];
}

void MenuBarController::ClickBarButton(int id) {
    if (id == selectedButtonId) return;
    // The old button is reset while selectedButtonId still names it: with 0 selected, a click on 2
    // gives button 0 picture 0 and button 2 picture 1.
    SetPicture(selectedButtonId, 0);
    SetPicture(id, 1);
    selectedButtonId = id;
}

}  // namespace orbilan
