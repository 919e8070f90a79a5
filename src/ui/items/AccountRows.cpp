/*
 * Builds the context that account rows share, as pointers into the session and the screen's
 * services, so these must outlive the rows that use it.
 */
#include "ui/items/AccountRows.h"

#include "host/scene/Component.h"
#include "session/InstagramController.h"
#include "ui/profile/OtherUserController.h"
#include "ui/shell/CanvasController.h"
#include "ui/shell/ScreenServices.h"

namespace orbilan {

UserRowContext AccountRowContext(const host::Component& screen) {
    IScreenServices& services = IScreenServices::Of(screen);
    InstagramController& session = services.Session();
    FullNames& names = services.AccountNames();
    // Comes before a row can ask for a name: a changed account id drops the previous account's
    // answers, the same id changes nothing.
    if (session.myUser) names.BelongTo(session.myUser->Id);
    UserRowContext context;
    context.fullNames = &names;
    context.followers = &session.followers;
    context.followings = &session.followings;
    context.pictures = &session.Pictures();
    context.log = &services.Log();
    // The tap keeps a plain pointer to the screen, so openUser may run only while the screen
    // lives.
    const host::Component* from = &screen;
    context.openUser = [from](const std::string& userName) {
        OtherUserController::Open(CanvasController::Of(*from), userName);
    };
    return context;
}

}  // namespace orbilan
