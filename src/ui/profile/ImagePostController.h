#pragma once

#include <optional>

#include "host/scene/Behaviour.h"
#include "host/platform/PictureLoader.h"
#include "host/scene/Geometry.h"
#include "service/models/Media.h"

namespace host {
class ControllerRegistry;
class Image;
class Text;
}  // namespace host

namespace orbilan {

// A post's thumbnail in a profile grid. The grids reuse their cells, so SetData sets everything the cell shows
// and a picture still on its way for the previous post is dropped.
class ImagePostController : public host::Behaviour {
public:
    static void Register(host::ControllerRegistry& registry);

    host::Image* image = nullptr;

    void Awake() override;
    virtual void SetData(const Media& post);
    // Opens "PostUI" for the post shown.
    void Click();
    const std::optional<Media>& GetMedia() const { return media; }

protected:
    std::optional<Media> media;

private:
    host::PictureTicket picture_;
    host::Color placeholder_;
};

// A post row with its counts (the liked-posts screen).
class UserItemGridPostController : public ImagePostController {
public:
    static void Register(host::ControllerRegistry& registry);

    host::Text* numberLikesText = nullptr;
    host::Text* numberCommentsText = nullptr;

    void SetData(const Media& post) override;
};

}  // namespace orbilan
