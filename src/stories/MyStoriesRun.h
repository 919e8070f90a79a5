#pragma once

#include "host/async/Cancellation.h"
#include "host/async/Task.h"
#include "host/platform/Clock.h"
#include "host/platform/Log.h"
#include "session/InstagramController.h"
#include "stories/MyStoriesAnalysis.h"

namespace orbilan {

// One opening of the my-stories screen's analysis, on the main thread:
//  1. waits, one test per frame, until the session holds the stories, followers and followings of one run
//     (comparing a run's stories with an older run's followers would store viewers for good as hidden);
//  2. merges the stories into oldMyStoriesDD and the viewer histories (MergeMyStories);
//  3. fetches the pictures of new stories, and of stored ones that lost theirs, one after another; a failed
//     download leaves that story without a picture (a later opening tries again) and the rest goes on;
//  4. counts the ranking into a new list that becomes the session's orderedStoryViewers.
// Once `stop` is cancelled (the screen is gone) it ends at its next step without touching the session.
// Nothing here fails: a download error is logged as a warning.
host::Task<void> RunMyStoriesAnalysis(InstagramController& session, const host::IClock& clock, host::Log& log,
                                      host::CancellationToken stop);

// Downloads the pictures one after another into their stories; a failed download or an answer that is no picture
// leaves that story without one (warned) and the rest goes on. Ends at its next step once `stop` is cancelled.
host::Task<void> FetchStoryPictures(InstagramController& session, std::vector<StoryPictureToFetch> pictures,
                                    host::Log& log, host::CancellationToken stop);

// Whether the bytes begin like a picture the app can show (PNG, JPEG, GIF, WebP); an error page is not one.
bool LooksLikePicture(const std::vector<uint8_t>& bytes);

}  // namespace orbilan
