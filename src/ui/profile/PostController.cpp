/*
 * Fills a pop-up with one post and saves the picture it shows. SetData writes the counts and
 * caption and starts the picture load; the load's callback keeps the sprite and enables the
 * button. ClickDownload then reads the pixels from that kept sprite, without a second download.
 */
#include "ui/profile/PostController.h"

#include "host/platform/Clock.h"
#include "host/platform/Texture2D.h"
#include "host/scene/Button.h"
#include "host/scene/Image.h"
#include "host/scene/Text.h"
#include "host/templates/ControllerRegistry.h"
#include "ui/profile/GalleryFileName.h"
#include "ui/profile/PostViews.h"
#include "ui/shell/ScreenServices.h"
#include "ui/util/UtilTools.h"

namespace orbilan {

void PostController::Register(host::ControllerRegistry& registry) {
    registry.Register<PostController>("PostController")
        .Field("bodyImage", &PostController::bodyImage)
        .Field("numberLikesText", &PostController::numberLikesText)
        .Field("numberCommentsText", &PostController::numberCommentsText)
        .Field("postText", &PostController::postText)
        .Field("downloadButton", &PostController::downloadButton)
        .Method("ClickDownload", &PostController::ClickDownload)
        .Method("ClickClose", &PostController::ClickClose);
}

void PostController::SetData(const Media& post) {
    media = post;
    // The old sprite goes and the button is disabled before the new load starts, so the pixels of
    // an earlier post cannot be saved under this one.
    picture_.reset();
    if (downloadButton) downloadButton->interactable = false;
    if (numberLikesText) numberLikesText->SetText(UtilTools::LongToStrigChar3(LikeCount(post)));
    if (numberCommentsText) numberCommentsText->SetText(UtilTools::LongToStrigChar3(CommentCount(post)));
    if (postText) postText->SetText(CaptionText(post));
    // The full picture comes first, a thumbnail when its address is absent or empty. With neither,
    // LoadPicture starts nothing and the button stays disabled.
    const std::optional<std::string> url = post.DisplayUrl && !post.DisplayUrl->empty() ? post.DisplayUrl : ThumbnailUrl(post);
    // The callback uses this pop-up, so the ticket is kept as a member; a later SetData replaces
    // it and with it the earlier answer.
    pictureTicket_ = LoadPicture(*this, bodyImage, url, [this](const std::shared_ptr<host::Sprite>& sprite) {
        picture_ = sprite;
        if (downloadButton) downloadButton->interactable = true;
    });
}

void PostController::ClickDownload() {
    if (!picture_ || !picture_->texture) return;
    IScreenServices& services = IScreenServices::Of(*this);
    services.SaveToGallery(picture_->texture->Pixels(), std::string(GALLERY_ALBUM),
                           GalleryFileName(services.Clock().LocalNow()));
}

}  // namespace orbilan
