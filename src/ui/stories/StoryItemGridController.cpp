/*
 * Shows one story's picture with its view count, given directly, by download, or through a loader
 * for reused tiles. Each of these three ways in remembers the template's look if Awake has not run
 * yet, drops the earlier loader request, sets the text and leaves the picture to ShowPicture.
 * Destroying the tile drops the request too.
 */
#include "ui/stories/StoryItemGridController.h"

#include <utility>

#include "host/scene/Image.h"
#include "host/scene/Text.h"
#include "host/templates/ControllerRegistry.h"
#include "session/InstagramController.h"
#include "ui/shell/ScreenServices.h"

namespace orbilan {

void StoryItemGridController::Register(host::ControllerRegistry& registry) {
    registry.Register<StoryItemGridController>("StoryItemGridController")
        .Field("storyImage", &StoryItemGridController::storyImage)
        .Field("viewsText", &StoryItemGridController::viewsText);
}

void StoryItemGridController::Awake() {
    // Runs once: a second pass would take a picture already shown for the template's own.
    if (awoken_) return;
    if (storyImage) {
        templatePicture_ = storyImage->sprite;
        templateColor_ = storyImage->color;
    }
    awoken_ = true;
}

void StoryItemGridController::OnDestroy() { Unbind(); }

// A picture is drawn untinted; the placeholder is the template's colour (and picture, if it has one).
void StoryItemGridController::ShowPicture(std::shared_ptr<host::Sprite> sprite) {
    if (!storyImage) return;
    if (sprite) {
        storyImage->sprite = std::move(sprite);
        storyImage->color = host::Color::White();
    } else {
        storyImage->sprite = templatePicture_;
        storyImage->color = templateColor_;
    }
}

bool StoryItemGridController::ShowsPicture() const {
    // Compares pointers, so the template's own sprite counts as no picture.
    return storyImage && storyImage->sprite && storyImage->sprite != templatePicture_;
}

void StoryItemGridController::SetData(std::shared_ptr<host::Sprite> sprite, const std::string& views) {
    if (!awoken_) Awake();
    Unbind();
    if (viewsText) viewsText->SetText(views);
    ShowPicture(std::move(sprite));
}

host::Task<void> StoryItemGridController::SetData(std::string url, std::string views) {
    if (!awoken_) Awake();
    Unbind();
    if (viewsText) viewsText->SetText(std::move(views));
    std::weak_ptr<host::RoutineGuard> alive = AliveToken();
    std::function<void(std::shared_ptr<host::Sprite>)> show = [this, alive](std::shared_ptr<host::Sprite> sprite) {
        // The download may finish after the tile is gone, so the token is checked before the tile
        // is touched. A missing sprite leaves what is shown.
        std::shared_ptr<host::RoutineGuard> guard = alive.lock();
        if (!guard || guard->stopped.load(std::memory_order_acquire) || !sprite) return;
        ShowPicture(std::move(sprite));
    };
    try {
        co_await IScreenServices::Of(*this).Session().SetImageFromUrl(show, std::move(url));
    } catch (...) {
        // The template's picture stays; nobody is told.
    }
}

void StoryItemGridController::Bind(const std::string& address, const std::string& views,
                                   host::PictureLoader& loader) {
    if (!awoken_) Awake();
    Unbind();
    if (viewsText) viewsText->SetText(views);
    // Clears the previous story's picture at once, and before Load, since an answer given during
    // that call would otherwise be overwritten.
    ShowPicture(nullptr);
    if (address.empty()) return;
    // A stored picture is kept at the tile's size: the strip may hold years of stories.
    const host::PictureFit fit = storyImage ? storyImage->ShownPixels() : host::PictureFit{};
    ticket_ = loader.Load(address, [this](const host::PictureResult& result) { ShowPicture(result.sprite); }, fit);
}

// An empty ticket takes the place of the held one, so a second call, or one before the first Bind,
// changes nothing more.
void StoryItemGridController::Unbind() { ticket_ = host::PictureTicket(); }

}  // namespace orbilan
