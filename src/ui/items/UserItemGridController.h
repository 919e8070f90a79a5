#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "host/platform/PictureLoader.h"
#include "host/scene/Behaviour.h"
#include "ui/items/FullNames.h"
#include "ui/items/UserItemData.h"

namespace host {
class Element;
class Image;
class Log;
class Text;
}  // namespace host

namespace orbilan {

// What an account row needs beyond its data: where full names come from, how a picture is loaded and what a
// tap opens. The screen that makes the rows owns it and outlives them.
struct UserRowContext {
    FullNames* fullNames = nullptr;
    // The session's lists the full-name fallback looks in (the fields themselves, read when needed).
    const FollowerList* followers = nullptr;
    const FollowerList* followings = nullptr;
    // The one loader of every picture (the session's).
    host::PictureLoader* pictures = nullptr;
    // A tap on a complete row: the account's profile for its user name.
    std::function<void(const std::string& userName)> openUser;
    host::Log* log = nullptr;
};

// The account row of every account list. Its set-up (SetData): tap target hidden, the new marker, the full name
// (the record's, else a follower's or following's with that id, else the fetched profile's), the user name, the
// profile picture, then the optional story picture and count, and the tap target shown. A step that fails ends
// the set-up there and the row stays without its tap target. Rows of a recycling list are bound to entries the
// screen keeps (Bind), so the set-up runs once per entry however often the element is reused.
class UserItemGridController : public host::Behaviour {
public:
    // Set on the row template.
    host::Element* button = nullptr;
    host::Text* countText = nullptr;
    host::Text* userNameText = nullptr;
    host::Text* fullNameText = nullptr;
    host::Image* profileImage = nullptr;
    host::Image* storyThumbnail = nullptr;
    host::Element* isNewImage = nullptr;

    // Set by the screen before the first Bind or SetData.
    const UserRowContext* context = nullptr;

    void Awake() override;
    void OnDestroy() override;

    // A row of its own: the entry lives in the row.
    void SetData(FollowerPtr follower, bool isNew, std::shared_ptr<host::Sprite> storyImage,
                 std::optional<std::string> count);
    // Shows `data` and runs what its set-up still lacks; results go into `data` as long as `alive` holds.
    void Bind(UserItemData& data, std::weak_ptr<const void> alive);
    // The element gives its entry up: work it started for the entry and still waits for is withdrawn.
    void Unbind();

    // The tap target's action.
    void ClickUser();

    const UserItemData* Data() const { return data_; }

private:
    void ShowData();
    void ShowExtras(bool shown);
    void ResolveFullName();
    void LoadPicture(bool completesSetUp);
    void LoadStoryPicture();
    void Complete();
    void Fail(const std::string& why);
    bool StillBound(uint64_t generation) const;

    UserItemData* data_ = nullptr;
    std::weak_ptr<const void> dataAlive_;
    uint64_t generation_ = 0;
    FullNames::Ticket nameTicket_;
    // Dropped with each binding, so a picture that arrives late never lands in a row showing another entry.
    host::PictureTicket pictureTicket_;
    host::PictureTicket storyTicket_;
    // What the template shows where an entry has nothing, restored on every bind.
    std::shared_ptr<host::Sprite> templatePicture_;
    std::shared_ptr<host::Sprite> templateStory_;
    bool templateStoryShown_ = false;
    std::string templateCount_;
    bool awoken_ = false;
    std::shared_ptr<const void> ownAlive_;
    UserItemData own_;
};

}  // namespace orbilan
