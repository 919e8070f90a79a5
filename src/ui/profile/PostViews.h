#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "host/platform/PictureLoader.h"
#include "service/models/Media.h"

namespace host {
class Behaviour;
class Image;
class Text;
struct Sprite;
}  // namespace host

namespace orbilan {

class InstagramController;
struct User;

// The header both profile screens share: user name, picture, full name (the user name when it is empty),
// biography and the two counts in the short format.
struct ProfileHeader {
    host::Text* userName = nullptr;
    host::Image* picture = nullptr;
    host::Text* name = nullptr;
    host::Text* description = nullptr;
    host::Text* followers = nullptr;
    host::Text* followings = nullptr;
};
// Returns the ticket of the picture.
[[nodiscard]] host::PictureTicket ShowProfileHeader(host::Behaviour& owner, const ProfileHeader& header,
                                                    const User& user);
int64_t FollowerCount(const User& user);
int64_t FollowingCount(const User& user);

// The picture a thumbnail shows: the second thumbnail rendition, the first when there is only one, else the
// full picture.
std::optional<std::string> ThumbnailUrl(const Media& post);
// The text of the first caption edge, or "".
std::string CaptionText(const Media& post);
int64_t LikeCount(const Media& post);
int64_t CommentCount(const Media& post);

// Loads the picture at url into image through the session's picture loader. The answer lands only while the
// ticket is held: the owner keeps it, and drops or replaces it when the image is to show something else. A
// failed download leaves the image as it is and logs a warning; `loaded` (optional) gets a picture that decoded.
[[nodiscard]] host::PictureTicket LoadPicture(host::Behaviour& owner, host::Image* image,
                                              const std::optional<std::string>& url,
                                              std::function<void(const std::shared_ptr<host::Sprite>&)> loaded = {});

}  // namespace orbilan
