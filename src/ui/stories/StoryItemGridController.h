#pragma once

#include <memory>
#include <string>

#include "host/async/Task.h"
#include "host/platform/PictureLoader.h"
#include "host/scene/Behaviour.h"
#include "host/scene/Geometry.h"

namespace host {
class ControllerRegistry;
class Image;
class Text;
struct Sprite;
}  // namespace host

namespace orbilan {

// The story tile: a picture and the number of its viewers under it. Tiles of a recycling strip are bound to
// entries by index (Bind), so a reused tile shows its new story's picture or the template's placeholder, never
// the previous story's.
class StoryItemGridController : public host::Behaviour {
public:
    static void Register(host::ControllerRegistry& registry);

    // Set on the tile template.
    host::Image* storyImage = nullptr;
    host::Text* viewsText = nullptr;

    void Awake() override;
    void OnDestroy() override;

    void SetData(std::shared_ptr<host::Sprite> sprite, const std::string& views);
    // Shows `views` at once, then the picture at `url` once it is downloaded; a failed download leaves the
    // template's picture.
    host::Task<void> SetData(std::string url, std::string views);

    // Shows `views` and the picture at `address` through `loader` (the placeholder until it comes, and for an
    // empty address or bytes that are no picture).
    void Bind(const std::string& address, const std::string& views, host::PictureLoader& loader);
    void Unbind();

    bool ShowsPicture() const;

private:
    void ShowPicture(std::shared_ptr<host::Sprite> sprite);

    std::shared_ptr<host::Sprite> templatePicture_;
    host::Color templateColor_;
    host::PictureTicket ticket_;
    bool awoken_ = false;
};

}  // namespace orbilan
