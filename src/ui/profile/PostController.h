#pragma once

#include <memory>
#include <optional>

#include "host/platform/PictureLoader.h"
#include "service/models/Media.h"
#include "ui/shell/PopUpController.h"

namespace host {
class Button;
class ControllerRegistry;
class Image;
class Text;
struct Sprite;
}  // namespace host

namespace orbilan {

// The pop-up "PostUI": a post's full picture, its counts and caption, and saving the picture to the gallery.
// The save button waits for the picture: it saves the pixels that were shown, which the pop-up keeps while open.
class PostController : public PopUpController {
public:
    static void Register(host::ControllerRegistry& registry);

    host::Image* bodyImage = nullptr;
    host::Text* numberLikesText = nullptr;
    host::Text* numberCommentsText = nullptr;
    host::Text* postText = nullptr;
    host::Button* downloadButton = nullptr;

    void SetData(const Media& post);
    // Saves the picture shown to the album "Orbilan" under the local minute; nothing before it has loaded.
    void ClickDownload();
    bool HasPicture() const { return picture_ != nullptr; }

private:
    std::optional<Media> media;
    std::shared_ptr<host::Sprite> picture_;
    host::PictureTicket pictureTicket_;
};

}  // namespace orbilan
