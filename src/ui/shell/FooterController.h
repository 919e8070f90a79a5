#pragma once

#include <string>
#include <vector>

#include "host/scene/Behaviour.h"
#include "ui/shell/BackKeyHandler.h"

namespace host {
class Image;
}

namespace host {
class ControllerRegistry;
}

namespace orbilan {

// The footer's three tabs: 0 the dashboard, 1 my stories, 2 the story tray. The selected tab's image is
// opaque, the others half transparent.
class FooterController : public host::Behaviour, public IBackKeyHandler {
public:
    static void Register(host::ControllerRegistry& registry);
    static constexpr float SELECTED_ALPHA = 1.0f;
    static constexpr float UNSELECTED_ALPHA = 0.5f;

    std::vector<host::Image*> itemsImage;

    // Selects tab `id` and loads its body; nothing when it is already selected.
    void LoadBodyUI(int id);
    int CurrentId() const { return currentId; }
    // Marks the tab of a body the shell loaded by other means (sign-in, a language change), without loading.
    void MarkBody(const std::string& bodyName);

    static std::string BodyOfTab(int id);
    // The tab of a body, or -1 for bodies without one.
    static int TabOfBody(const std::string& bodyName);

    // Back on tab 1 or 2 returns to the dashboard.
    void OnBackKey() override;

    void Awake() override;

private:
    void Mark(int id);

    int currentId = 0;
};

}  // namespace orbilan
