#pragma once

#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "host/platform/Log.h"
#include "service/Instagram.h"
#include "session/records/FollowerDD.h"
#include "session/records/LikesCount.h"
#include "session/records/StoryItemDD.h"

namespace orbilan {

// The session's lists that the my-stories analysis grows: the story history and the two viewer histories.
struct MyStoriesHistories {
    StoryItemDDList& allStories;
    FollowerDDList& hiddenViewers;        // viewers that do not follow the user
    FollowerDDList& notFollowingViewers;  // viewers the user does not follow
};

// What one run of the analysis compares with: the stories, followers and followings of one analysis run.
struct MyStoriesFetched {
    const StoryList& stories;
    const FollowerList& followers;
    const FollowerList& followings;
};

// A stored story whose picture is to be downloaded: a new one, or one whose picture was never stored or got lost.
struct StoryPictureToFetch {
    std::shared_ptr<StoryItemDD> story;
    std::string url;
};

// A stored story made from a fetched one before its picture is there; `url` receives the picture's address. A story
// without display resources has no picture to fetch (empty `url`, warned); it is kept with its viewers and no size.
std::shared_ptr<StoryItemDD> StoredStory(const StoryItem& story, host::Log& log, std::string& url);

// Merges the fetched stories into the history. A stored story gets the viewers it did not list yet; a new story
// joins the history at once with all its viewers and no picture, so a picture that never arrives loses no viewer.
// Every viewer so added goes through the viewer check: an account that is not a follower is (re)entered at the end
// of the hidden viewers with the mark IsNewNotFollowerViewer and the moment `now`, one that is not followed the same
// in the other history with IsNewNotFollowingViewer. The history ends newest first. Lookups go through hash
// indexes, so the merge is linear in the stories and viewers. Yields the pictures to fetch, in fetch order;
// `pictureMissing` tells whether a stored story still needs its picture.
std::vector<StoryPictureToFetch> MergeMyStories(const MyStoriesHistories& histories, const MyStoriesFetched& fetched,
                                                std::chrono::system_clock::time_point now,
                                                const std::function<bool(const StoryItemDD&)>& pictureMissing,
                                                host::Log& log);

// The ranking: every account listed as a viewer of a stored story once, with the number of stored stories whose
// viewer list holds it, largest first; equal counts keep the order in which the accounts were first met.
std::vector<LikesCount> CountStoryViewers(const StoryItemDDList& allStories);

}  // namespace orbilan
