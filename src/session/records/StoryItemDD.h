#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "session/records/FollowerDD.h"

namespace orbilan {

struct StoryItem;

// A stored story with every viewer listed for it and its picture, so its tile needs no download.
struct StoryItemDD {
    StoryItemDD() = default;
    // Takes the size of the first display resource; throws std::invalid_argument for a story without one.
    StoryItemDD(const StoryItem& story, std::vector<uint8_t> imageData);

    std::string Id;
    int32_t width = 0;
    int32_t height = 0;
    int64_t TakenAtTimestamp = 0;
    FollowerList StoryViewers;
    // The picture's bytes while only memory holds them. Once a save has put them in their own file they are
    // released and pictureKey names that file (StoryPictures reads it when a tile needs it); 0: none stored.
    std::vector<uint8_t> imageData;
    uint64_t pictureKey = 0;
};

// Stored stories are shared: the story screens change a story's viewers in place and save ordered copies of
// the list without copying pictures.
using StoryItemDDList = std::vector<std::shared_ptr<StoryItemDD>>;

}  // namespace orbilan
