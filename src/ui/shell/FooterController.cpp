/*
 * Keeps one footer tab highlighted and turns a tap on another tab into a request for its body.
 * LoadBodyUI marks the tab and then asks the canvas to load, while MarkBody goes the other way,
 * from a body name to a tab, and only marks. Both compare with currentId first, so a request for
 * the current tab changes nothing.
 */
#include "ui/shell/FooterController.h"

#include "host/templates/ControllerRegistry.h"
#include "host/scene/Image.h"
#include "ui/shell/CanvasController.h"

namespace orbilan {

void FooterController::Register(host::ControllerRegistry& registry) {
    registry.Register<FooterController>("FooterController")
        .Field("itemsImage", &FooterController::itemsImage)
        .Method("LoadBodyUI", &FooterController::LoadBodyUI);
}

std::string FooterController::BodyOfTab(int id) {
    switch (id) {
        case 2: return "StoriesUI";
        case 1: return "MyStoriesUI";
        default: return "AnalysisUI";
    }
}

int FooterController::TabOfBody(const std::string& bodyName) {
    for (int id = 0; id < 3; ++id)
        if (BodyOfTab(id) == bodyName) return id;
    return -1;
}

void FooterController::Awake() {
    for (size_t i = 0; i < itemsImage.size(); ++i)
        if (itemsImage[i]) itemsImage[i]->SetAlpha(static_cast<int>(i) == currentId ? SELECTED_ALPHA : UNSELECTED_ALPHA);
}

void FooterController::Mark(int id) {
    auto image = [this](int i) -> host::Image* {
        return i >= 0 && static_cast<size_t>(i) < itemsImage.size() ? itemsImage[static_cast<size_t>(i)] : nullptr;
    };
    // The old tab is dimmed before the new one is lit, while currentId still names it; an id
    // without an image is skipped but still becomes current.
    if (host::Image* old = image(currentId)) old->SetAlpha(UNSELECTED_ALPHA);
    if (host::Image* selected = image(id)) selected->SetAlpha(SELECTED_ALPHA);
    currentId = id;
}

void FooterController::LoadBodyUI(int id) {
    if (id == currentId) return;
    Mark(id);
    CanvasController::Of(*this).LoadBodyUI(BodyOfTab(id));
}

void FooterController::MarkBody(const std::string& bodyName) {
    const int id = TabOfBody(bodyName);
    if (id >= 0 && id != currentId) Mark(id);
}

void FooterController::OnBackKey() {
    if (currentId != 0) LoadBodyUI(0);
}

}  // namespace orbilan
