#pragma once

#include "host/async/Cancellation.h"
#include "host/async/Task.h"
#include "host/platform/Log.h"
#include "session/InstagramController.h"

namespace orbilan {

// One opening of the recent-viewers screen, on the main thread: merges the session's fetched stories into
// oldStoriesDD with the recent marks (MergeRecentStoryViewers); a new story joins the history at once with its
// viewers and no picture, so a picture that never arrives loses no viewer; then the pictures of new stories, and
// of stored ones still listed that lack theirs, are downloaded one after another (a failure leaves that story
// without one) and the history is ordered newest first. Yields false, touching nothing, when the session has
// fetched no stories yet. Once `stop` is cancelled it ends at its next step without touching the session.
host::Task<bool> RunRecentStoryViewers(InstagramController& session, host::Log& log, host::CancellationToken stop);

}  // namespace orbilan
