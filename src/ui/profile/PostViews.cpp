/*
 * Reads display values out of posts and users whose fields may be absent, and puts them on screen.
 * Absent counts become 0 and absent texts become empty, so callers need no checks of their own.
 * ShowProfileHeader fills the header's texts and passes the picture to LoadPicture, whose ticket
 * the caller must keep for the picture to arrive.
 */
#include "ui/profile/PostViews.h"

#include <exception>

#include "host/platform/Log.h"
#include "host/platform/Texture2D.h"
#include "host/scene/Behaviour.h"
#include "host/scene/Image.h"
#include "host/scene/Text.h"
#include "session/InstagramController.h"
#include "ui/shell/ScreenServices.h"
#include "ui/util/UtilTools.h"

namespace orbilan {

std::optional<std::string> ThumbnailUrl(const Media& post) {
    if (post.Thumbnails && !post.Thumbnails->empty()) {
        const auto& thumbnails = *post.Thumbnails;
        const ThumbnailResource& chosen = thumbnails.size() >= 2 ? thumbnails[1] : thumbnails[0];
        // If the chosen rendition has no address, the full picture is tried next, not another
        // rendition.
        if (chosen.Src && !chosen.Src->empty()) return chosen.Src;
    }
    if (post.DisplayUrl && !post.DisplayUrl->empty()) return post.DisplayUrl;
    return std::nullopt;
}

std::string CaptionText(const Media& post) {
    // The caption, its edge list, the node and its text can each be absent; each case ends in an
    // empty string.
    if (!post.Caption || !post.Caption->Edges || post.Caption->Edges->empty()) return "";
    const auto& node = post.Caption->Edges->front().Node;
    return node && node->Text ? *node->Text : "";
}

int64_t FollowerCount(const User& user) { return user.FollowedBy ? user.FollowedBy->Count : 0; }

int64_t FollowingCount(const User& user) { return user.Follow ? user.Follow->Count : 0; }

host::PictureTicket ShowProfileHeader(host::Behaviour& owner, const ProfileHeader& header, const User& user) {
    const std::string userName = user.Username.value_or("");
    if (header.userName) header.userName->SetText(userName);
    const std::string fullName = user.FullName.value_or("");
    if (header.name) header.name->SetText(fullName.empty() ? userName : fullName);
    if (header.description) header.description->SetText(user.Biography.value_or(""));
    if (header.followers) header.followers->SetText(UtilTools::LongToStrigChar3(FollowerCount(user)));
    if (header.followings) header.followings->SetText(UtilTools::LongToStrigChar3(FollowingCount(user)));
    return LoadPicture(owner, header.picture, user.ProfilePicUrl);
}

int64_t LikeCount(const Media& post) { return post.LikesCount ? post.LikesCount->Count : 0; }

int64_t CommentCount(const Media& post) { return post.CommentsCount ? post.CommentsCount->Count : 0; }

// Without an image or an address it returns an empty ticket, and `loaded` is never called.
host::PictureTicket LoadPicture(host::Behaviour& owner, host::Image* image, const std::optional<std::string>& url,
                                std::function<void(const std::shared_ptr<host::Sprite>&)> loaded) {
    if (!image || !url || url->empty()) return {};
    IScreenServices& services = IScreenServices::Of(owner);
    host::Log* log = &services.Log();
    // The address is copied because `url` is only a reference and the answer can come after this
    // call has returned. The image is held as a plain pointer, so it must live as long as the
    // ticket is held.
    return services.Session().Pictures().Load(
        *url, [image, log, address = *url, loaded = std::move(loaded)](const host::PictureResult& result) {
            if (result.error) {
                // The error arrives as a stored exception, and rethrowing it is the way to read
                // its message. The second handler takes types not derived from std::exception, so
                // none escapes into the loader.
                try {
                    std::rethrow_exception(result.error);
                } catch (const std::exception& e) {
                    log->Warning("Cannot load the picture " + address + ": " + e.what());
                } catch (...) {
                    log->Warning("Cannot load the picture " + address);
                }
                return;
            }
            if (!result.sprite) return;  // no picture in the bytes: the template's picture stays
            image->sprite = result.sprite;
            // A white tint draws the sprite in its own colours, whatever tint the image had
            // before.
            image->color = host::Color::White();
            // Called last, when the image already shows the sprite.
            if (loaded) loaded(result.sprite);
        });
}

}  // namespace orbilan
