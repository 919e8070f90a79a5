/*
 * Registers four screens with the back and transition methods of RegisterNextBody, and pops an
 * immediate-back screen straight from the canvas.
 */
#include "ui/shell/PlaceholderControllers.h"

#include "ui/shell/CanvasController.h"

namespace orbilan {

void RegisterPlaceholderScreens(host::ControllerRegistry& registry) {
    RegisterNextBody<DeletedTaggedPostController>(registry, "DeletedTaggedPostController");
    RegisterNextBody<ILikeButDontFollowController>(registry, "ILikeButDontFollowController");
    RegisterNextBody<UserWhoHaveLikedYouController>(registry, "UserWhoHaveLikedYouController");
    RegisterNextBody<UsersWhoHaveDeletedLikesController>(registry, "UsersWhoHaveDeletedLikesController");
}

// The back key ends here too, because the inherited OnBackKey calls this override.
void ImmediateBackController::ClickBackImage() { CanvasController::Of(*this).PopNextBodyUI(GetElement()); }

}  // namespace orbilan
