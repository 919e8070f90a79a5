/*
 * Builds StoryItemDD from a StoryItem and image bytes, checking which values are copied, which
 * records stay shared and when the constructor refuses.
 */
#include "session/records/StoryItemDD.h"

#include <gtest/gtest.h>

#include "SessionTestSupport.h"
#include "service/models/StoryItem.h"

namespace orbilan {
namespace {

TEST(StoryItemDD, TakesTheFirstRenditionsSizeAndSharesTheViewers) {
    StoryItem story;
    story.Id = "3100_42";
    story.TakenAtTimestamp = 1'700'000'123;
    // The numbers are height, then width: 1920, 1080 ends up as width 1080. The second entry, 640
    // by 360, is not used.
    story.DisplayResources = std::vector<DisplayResource>{{"a", 1920, 1080}, {"b", 640, 360}};
    story.StoryViewers = testing_support::Accounts({5, 6});

    StoryItemDD stored(story, {1, 2, 3});

    EXPECT_EQ(stored.Id, "3100_42");
    EXPECT_EQ(stored.width, 1080);
    EXPECT_EQ(stored.height, 1920);
    EXPECT_EQ(stored.TakenAtTimestamp, 1'700'000'123);
    EXPECT_EQ(stored.imageData, (std::vector<uint8_t>{1, 2, 3}));
    ASSERT_EQ(stored.StoryViewers.size(), 2u);
    stored.StoryViewers[0]->IsNewNotFollowerViewer = true;
    EXPECT_TRUE((*story.StoryViewers)[0]->IsNewNotFollowerViewer) << "a mark set through the stored story shows";
}

// A list never set and one set but empty both leave no size to take, so each has to throw.
TEST(StoryItemDD, NeedsADisplayResource) {
    StoryItem noResources;
    noResources.Id = "1";
    EXPECT_THROW(StoryItemDD(noResources, {}), std::invalid_argument);
    noResources.DisplayResources = std::vector<DisplayResource>{};
    EXPECT_THROW(StoryItemDD(noResources, {}), std::invalid_argument);
}

}  // namespace
}  // namespace orbilan
