/*
 * Connects the pop-ups' close buttons and the error text to the canvas, which keeps track of the
 * current pop-up. The close methods ask the canvas to close without naming their own element. From
 * Awake on, the error pop-up also listens for error texts there.
 */
#include "ui/shell/PopUpController.h"

#include "host/templates/ControllerRegistry.h"
#include "host/scene/Element.h"
#include "host/scene/Text.h"
#include "ui/shell/CanvasController.h"

namespace orbilan {

void AboutViewersController::Register(host::ControllerRegistry& registry) {
    registry.Register<AboutViewersController>("AboutViewersController")
        .Method("ClosePopUp", &AboutViewersController::ClosePopUp);
}

void ErrorUIController::Register(host::ControllerRegistry& registry) {
    registry.Register<ErrorUIController>("ErrorUIController").Method("ClickClose", &ErrorUIController::ClickClose);
}

void PopUpController::Register(host::ControllerRegistry& registry) {
    registry.Register<PopUpController>("PopUpController").Method("ClickClose", &PopUpController::ClickClose);
}

void PopUpController::ClickClose() { CanvasController::Of(*this).ClosePopUp(); }

void ErrorUIController::SetData(const std::string& textError) {
    // Without a text element among the children the message is dropped.
    if (auto* text = GetElement().GetComponentInChildren<host::Text>()) text->SetText(textError);
}

void ErrorUIController::Awake() {
    errorTexts_.Listen(*this, CanvasController::Of(*this).onErrorPopUpText, [this](const std::string& text) {
        // Compares element addresses, so a text that arrives while another pop-up is current
        // leaves this one unchanged.
        if (CanvasController::Of(*this).GetCurrentPopUp() == &GetElement()) SetData(text);
    });
}

void AboutViewersController::ClosePopUp() { CanvasController::Of(*this).ClosePopUp(); }

}  // namespace orbilan
