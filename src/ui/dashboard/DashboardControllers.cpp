/*
 * Ties the names a template uses to the members of the two dashboard classes, with one chained
 * registration for each class.
 */
#include "ui/dashboard/DashboardControllers.h"

#include "host/scene/Animator.h"
#include "host/scene/Image.h"
#include "host/scene/Text.h"
#include "host/templates/ControllerRegistry.h"
#include "ui/dashboard/AnalysisController.h"
#include "ui/dashboard/ListItemButton.h"

namespace orbilan {

// The strings are the contract with the template, while the compiler checks only the member
// pointers. A member renamed in C++ still builds, but its string has to stay as the template
// spells it.
void RegisterDashboardControllers(host::ControllerRegistry& registry) {
    registry.Register<AnalysisController>("AnalysisController")
        .Field("nameText", &AnalysisController::nameText)
        .Field("profileImage", &AnalysisController::profileImage)
        .Field("profileActiveStories", &AnalysisController::profileActiveStories)
        .Field("barAnimator", &AnalysisController::barAnimator)
        .Field("pointTabs", &AnalysisController::pointTabs)
        .Field("tabs", &AnalysisController::tabs)
        .Field("listAnalysisItems", &AnalysisController::listAnalysisItems)
        .Field("listEngagementsItems", &AnalysisController::listEngagementsItems)
        .Method("ClickTab", &AnalysisController::ClickTab)
        .Method("ClickUser", &AnalysisController::ClickUser)
        .Method("ClickGlassImagen", &AnalysisController::ClickGlassImagen)
        .Method("ClickSettingsImage", &AnalysisController::ClickSettingsImage)
        .Method("ClickGrowth", &AnalysisController::ClickGrowth);
    // The point's image and text are not fields here, because Resolve finds them by element name.
    // Click takes the screen's name as an argument; Open takes none and uses opens.
    registry.Register<ListItemButton>("ListItemButton")
        .Field("opens", &ListItemButton::opens)
        .Method("Click", &ListItemButton::Click)
        .Method("Open", &ListItemButton::Open);
}

}  // namespace orbilan
