#pragma once

#include <memory>
#include <optional>
#include <string>

#include "service/models/Follower.h"

namespace host {
struct Sprite;
}

namespace orbilan {

// What one account row shows and how far its set-up got. A screen keeps one per entry, so an element that is
// reused for another entry and comes back shows exactly what a fresh row would, and a finished set-up is not
// run again.
struct UserItemData {
    enum class Stage { Fresh, Complete, Failed };

    FollowerPtr follower;
    bool isNew = false;
    std::shared_ptr<host::Sprite> storyImage;
    // Loaded into storyImage once the row is set up, when the screen has an address instead of a picture (a
    // post's thumbnail).
    std::optional<std::string> storyPictureUrl;
    std::optional<std::string> count;

    // The full name once resolved; the stage of the set-up (complete: the row can be tapped; failed: it never
    // can, and nothing is retried).
    std::optional<std::string> fullName;
    Stage stage = Stage::Fresh;
};

}  // namespace orbilan
