#pragma once

#include <array>
#include <memory>
#include <vector>

#include "host/scene/Behaviour.h"

namespace host {
class Image;
struct Sprite;
}  // namespace host

namespace host {
class ControllerRegistry;
}

namespace orbilan {

// A tab bar inside a screen: the selected button shows picture 1, the others picture 0.
class MenuBarController : public host::Behaviour {
public:
    static void Register(host::ControllerRegistry& registry);
    std::vector<host::Image*> barButtonImages;
    // 0 normal, 1 selected.
    std::vector<std::shared_ptr<host::Sprite>> barButtonSprites;
    int selectedButtonId = 0;

    void ClickBarButton(int id);

    void Start() override { ClickBarButton(selectedButtonId); }

private:
    void SetPicture(int button, size_t picture);
};

}  // namespace orbilan
