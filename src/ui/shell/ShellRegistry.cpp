#include "ui/shell/ShellRegistry.h"

#include "host/platform/Texture2D.h"
#include "host/scene/Dropdown.h"
#include "host/scene/Image.h"
#include "host/scene/InputField.h"
#include "host/scene/Text.h"
#include "host/templates/ControllerRegistry.h"
#include "ui/screens/LoadingScreenController.h"
#include "ui/screens/LoginController.h"
#include "ui/screens/LoginInstagramController.h"
#include "ui/shell/CanvasController.h"
#include "ui/shell/FooterController.h"
#include "ui/shell/LoadingFixedController.h"
#include "ui/shell/MenuBarController.h"
#include "ui/shell/MyEvents.h"
#include "ui/shell/NextBodyBehaviour.h"
#include "ui/shell/PlaceholderControllers.h"
#include "ui/shell/PopUpController.h"
#include "ui/shell/RoundedCard.h"
#include "ui/shell/ShellLinksController.h"

namespace orbilan {

void RegisterShellControllers(host::ControllerRegistry& registry) {
    registry.Register<CanvasController>("CanvasController");
    registry.Register<LoadingFixedController>("LoadingFixedController");
    registry.Register<FooterController>("FooterController")
        .Field("itemsImage", &FooterController::itemsImage)
        .Method("LoadBodyUI", &FooterController::LoadBodyUI);
    registry.Register<MenuBarController>("MenuBarController")
        .Field("barButtonImages", &MenuBarController::barButtonImages)
        .Field("barButtonSprites", &MenuBarController::barButtonSprites)
        .Field("selectedButtonId", &MenuBarController::selectedButtonId)
        .Method("ClickBarButton", &MenuBarController::ClickBarButton);
    registry.Register<MyEvents>("MyEvents");
    registry.Register<RoundedCard>("RoundedCard").Field("radius", &RoundedCard::radius);
    registry.Register<ShellLinksController>("ShellLinksController")
        .Method("PushNextBodyUI", &ShellLinksController::PushNextBodyUI)
        .Method("OpenPopUp", &ShellLinksController::OpenPopUp)
        .Method("LoadBodyUI", &ShellLinksController::LoadBodyUI);

    registry.Register<PopUpController>("PopUpController").Method("ClickClose", &PopUpController::ClickClose);
    registry.Register<ErrorUIController>("ErrorUIController").Method("ClickClose", &ErrorUIController::ClickClose);
    registry.Register<AboutViewersController>("AboutViewersController")
        .Method("ClosePopUp", &AboutViewersController::ClosePopUp);
    registry.Register<LoadingScreenController>("LoadingScreenController");

    RegisterNextBody<NextBodyController>(registry, "NextBodyController");
    RegisterNextBody<DeletedTaggedPostController>(registry, "DeletedTaggedPostController");
    RegisterNextBody<ILikeButDontFollowController>(registry, "ILikeButDontFollowController");
    RegisterNextBody<UserWhoHaveLikedYouController>(registry, "UserWhoHaveLikedYouController");
    RegisterNextBody<UsersWhoHaveDeletedLikesController>(registry, "UsersWhoHaveDeletedLikesController");

    registry.Register<LoginController>("LoginController")
        .Method("ClickLoginButton", &LoginController::ClickLoginButton)
        .Method("ClickTermUseButton", &LoginController::ClickTermUseButton)
        .Method("ClickPrivacyPolicyButton", &LoginController::ClickPrivacyPolicyButton);
    RegisterNextBody<LoginInstagramController>(registry, "LoginInstagramController")
        .Field("usernameInput", &LoginInstagramController::usernameInput)
        .Field("passwordInput", &LoginInstagramController::passwordInput)
        .Field("groupDataInfo", &LoginInstagramController::groupDataInfo)
        .Field("errorText", &LoginInstagramController::errorText)
        .Method("ClickLoginButton", &LoginInstagramController::ClickLoginButton)
        .Method("ShowPassword", &LoginInstagramController::ShowPasswordAt);
}

}  // namespace orbilan
