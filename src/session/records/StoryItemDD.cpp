/*
 * Builds a stored story from a StoryItem and its picture, replacing an absent id or viewer list
 * with an empty one.
 */
#include "session/records/StoryItemDD.h"

#include <stdexcept>

#include "service/models/StoryItem.h"

namespace orbilan {

StoryItemDD::StoryItemDD(const StoryItem& story, std::vector<uint8_t> imageData)
    : Id(story.Id.value_or("")), TakenAtTimestamp(story.TakenAtTimestamp),
      StoryViewers(story.StoryViewers.value_or(FollowerList{})), imageData(std::move(imageData)) {
    // The message can use Id because the initializer list has already run; front() below needs
    // this check.
    if (!story.DisplayResources || story.DisplayResources->empty()) {
        throw std::invalid_argument("story " + Id + " has no display resource");
    }
    const DisplayResource& first = story.DisplayResources->front();
    width = static_cast<int32_t>(first.ConfigWidth);
    height = static_cast<int32_t>(first.ConfigHeight);
}

}  // namespace orbilan
