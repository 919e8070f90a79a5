/*
 * Fills a controller registry with the types that templates can name, by running a fixed list of
 * registration functions over it. WireScreens calls it on a new registry before it hands that
 * registry to the template loader, so the types are known by the time the canvas template is
 * built. It keeps no state of its own; whatever is registered lives in the registry passed in.
 */
#include "ui/AppControllers.h"

#include "host/templates/ControllerRegistry.h"
#include "ui/dashboard/DashboardControllers.h"
#include "ui/engagement/EngagementListController.h"
#include "ui/growth/GrowthController.h"
#include "ui/lists/AccountListController.h"
#include "ui/localization/LocalizationRegistry.h"
#include "ui/profile/ProfileControllers.h"
#include "ui/screens/SettingsController.h"
#include "ui/rate/RateAppController.h"
#include "ui/search/SearchController.h"
#include "ui/screens/LoadingScreenController.h"
#include "ui/screens/LoginController.h"
#include "ui/screens/LoginInstagramController.h"
#include "ui/shell/CanvasController.h"
#include "ui/shell/FooterController.h"
#include "ui/shell/LoadingFixedController.h"
#include "ui/shell/MenuBarController.h"
#include "ui/shell/MyEvents.h"
#include "ui/shell/NextBodyBehaviour.h"
#include "ui/shell/PopUpController.h"
#include "ui/shell/RoundedCard.h"
#include "ui/shell/ShellLinksController.h"
#include "ui/stories/MyStoriesController.h"
#include "ui/stories/StoryItemGridController.h"
#include "ui/stories/ActiveStoryController.h"
#include "ui/stories/RecentStoryViewersController.h"
#include "ui/stories/StoriesController.h"
#include "ui/stories/ViewerListController.h"

namespace orbilan {

// The registry is only borrowed for the call. An exception from one registration ends the loop and
// reaches the caller, with the entries before it already registered and those after it not.
void RegisterAppControllers(host::ControllerRegistry& registry) {
    // One entry per class (or family of classes); each registers its fields and methods next to its class.
    using Registration = void (*)(host::ControllerRegistry&);
    // The entries run from top to bottom. They must share one exact type, a plain function taking
    // the registry, because the braced list takes its element type from them; a class's Register
    // therefore has to be a static member. A new controller needs its header included above and an
    // entry here, and a family of classes can share one free function, as the dashboard's does.
    for (Registration registerTypes : {
             &CanvasController::Register,
             &LoadingFixedController::Register,
             &FooterController::Register,
             &MenuBarController::Register,
             &MyEvents::Register,
             &RoundedCard::Register,
             &ShellLinksController::Register,
             &PopUpController::Register,
             &ErrorUIController::Register,
             &AboutViewersController::Register,
             &LoadingScreenController::Register,
             &NextBodyController::Register,
             &RegisterEngagementScreens,
             &LoginController::Register,
             &LoginInstagramController::Register,
             &RegisterLocalizationTypes,
             &RegisterDashboardControllers,
             &SettingsController::Register,
             &RegisterProfileControllers,
             &RegisterAccountListControllers,
             &MyStoriesController::Register,
             &StoryItemGridController::Register,
             &RecentStoryViewersController::Register,
             &ActiveStoryController::Register,
             &StoriesController::Register,
             &RegisterViewerListControllers,
             &SearchController::Register,
             &RateAppController::Register,
             &GrowthController::Register,
         })
        registerTypes(registry);
}

}  // namespace orbilan
