/*
 * Fills and empties the static pointers through which the rest of the app reaches its shared
 * objects. They are borrowed, not owned, so Clear must run before those objects die; Start does
 * nothing without a shell.
 */
#include "session/GameManager.h"

#include "session/SessionShell.h"

namespace orbilan {

void GameManager::Register(InstagramController& controller, CanvasController* canvas, ISessionShell& sessionShell,
                           LocalizationManager* localization, ILocalizer& sessionLocalizer) {
    instagramController = &controller;
    canvasController = canvas;
    localizationManager = localization;
    shell = &sessionShell;
    localizer = &sessionLocalizer;
}

void GameManager::Start() {
    if (shell) shell->LoadBodyUI("LoginUI");
}

void GameManager::Clear() {
    instagramController = nullptr;
    canvasController = nullptr;
    localizationManager = nullptr;
    shell = nullptr;
    localizer = nullptr;
}

}  // namespace orbilan
