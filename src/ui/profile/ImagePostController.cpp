/*
 * Fills post cells with a thumbnail and, in the row variant, the like and comment counts, and
 * opens the post on a click. SetData keeps a copy of the post, which Click later hands to the
 * PostController of the pop-up.
 */
#include "ui/profile/ImagePostController.h"

#include "host/scene/Element.h"
#include "host/scene/Image.h"
#include "host/scene/Text.h"
#include "host/templates/ControllerRegistry.h"
#include "ui/profile/PostController.h"
#include "ui/profile/PostViews.h"
#include "ui/shell/CanvasController.h"
#include "ui/util/UtilTools.h"

namespace orbilan {

void ImagePostController::Register(host::ControllerRegistry& registry) {
    registry.Register<ImagePostController>("ImagePostController")
        .Field("image", &ImagePostController::image)
        .Method("Click", &ImagePostController::Click);
}

void ImagePostController::Awake() {
    // SetData puts this colour back whenever the cell is reused, so it has to be read before the
    // first SetData.
    if (image) placeholder_ = image->color;
}

void ImagePostController::SetData(const Media& post) {
    media = post;
    picture_.Cancel();
    if (image) {
        // The template's look until this post's picture arrives.
        image->sprite = nullptr;
        image->color = placeholder_;
    }
    // The ticket is kept so that the next SetData can cancel this load.
    picture_ = LoadPicture(*this, image, ThumbnailUrl(post));
}

void ImagePostController::Click() {
    if (!media) return;
    CanvasController& canvas = CanvasController::Of(*this);
    canvas.OpenPopUp("PostUI");
    // The pop-up has to be open before its PostController can be found; without one, the post is
    // not handed over.
    host::Element* popUp = canvas.GetCurrentPopUp();
    if (auto* post = popUp ? popUp->GetComponent<PostController>() : nullptr) post->SetData(*media);
}

void UserItemGridPostController::Register(host::ControllerRegistry& registry) {
    using Row = UserItemGridPostController;
    // Naming an inherited member through Row still gives a pointer to a member of
    // ImagePostController; the casts turn it into one of Row.
    registry.Register<Row>("UserItemGridPostController")
        .Field("image", static_cast<host::Image* Row::*>(&Row::image))
        .Field("numberLikesText", &UserItemGridPostController::numberLikesText)
        .Field("numberCommentsText", &UserItemGridPostController::numberCommentsText)
        .Method("Click", static_cast<void (Row::*)()>(&Row::Click));
}

void UserItemGridPostController::SetData(const Media& post) {
    // The qualified call runs the base version, which stores the post and starts its picture,
    // instead of this override again.
    ImagePostController::SetData(post);
    if (numberLikesText) numberLikesText->SetText(UtilTools::LongToStrigChar3(LikeCount(post)));
    if (numberCommentsText) numberCommentsText->SetText(UtilTools::LongToStrigChar3(CommentCount(post)));
}

}  // namespace orbilan
