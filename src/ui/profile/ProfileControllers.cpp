/*
 * Passes one registry to the Register function of each profile screen, the post pop-up and the
 * post items, so a single call makes them all known by name.
 */
#include "ui/profile/ProfileControllers.h"

#include "ui/profile/ImagePostController.h"
#include "ui/profile/OtherUserController.h"
#include "ui/profile/PostController.h"
#include "ui/profile/PostsLikedMostLeastController.h"
#include "ui/profile/UserController.h"

namespace orbilan {

void RegisterProfileControllers(host::ControllerRegistry& registry) {
    ImagePostController::Register(registry);
    UserItemGridPostController::Register(registry);
    PostController::Register(registry);
    UserController::Register(registry);
    OtherUserController::Register(registry);
    PostsLikedMostLeastController::Register(registry);
}

}  // namespace orbilan
