#pragma once

namespace orbilan {

class CanvasController;
class LocalizationManager;
class InstagramController;
class ISessionShell;
class ILocalizer;

// The registry: how every part of the app reaches the session controller, the screen shell and the
// localization. Filled once by the app's root object before any screen exists, and cleared when it goes.
// Main thread only.
class GameManager {
public:
    static inline InstagramController* instagramController = nullptr;
    static inline CanvasController* canvasController = nullptr;
    static inline LocalizationManager* localizationManager = nullptr;
    // The shell and the localization as the session layer sees them (the same objects).
    static inline ISessionShell* shell = nullptr;
    static inline ILocalizer* localizer = nullptr;

    // The app passes its shell and localization; their types implement the session's interfaces.
    template <class Canvas, class Localization>
    static void Register(InstagramController& controller, Canvas& canvas, Localization& localization) {
        Register(controller, &canvas, canvas, &localization, localization);
    }
    static void Register(InstagramController& controller, CanvasController* canvas, ISessionShell& sessionShell,
                         LocalizationManager* localization, ILocalizer& sessionLocalizer);
    // Once every object of the root exists: the shell shows "LoginUI".
    static void Start();
    static void Clear();
};

}  // namespace orbilan
