/*
 * Runs the story analysis as a coroutine: it waits until the lists of one run are there, merges
 * them into the history, fetches missing pictures one after another and then publishes the
 * ranking. After each suspension the stop token is checked before the session is used again, so
 * cancelling ends the work but keeps what was already merged or stored.
 */
#include "stories/MyStoriesRun.h"

#include <cstring>
#include <exception>
#include <string>
#include <utility>

#include "host/async/Awaiters.h"
#include "stories/MyStoriesAnalysis.h"

namespace orbilan {

bool LooksLikePicture(const std::vector<uint8_t>& bytes) {
    auto startsWith = [&](const char* magic, size_t size, size_t at = 0) {
        return bytes.size() >= at + size && std::memcmp(bytes.data() + at, magic, size) == 0;
    };
    // GIF8 covers both GIF87a and GIF89a. WebP is a RIFF container with its own tag at offset 8,
    // after the four-byte size, so both parts are tested. An empty answer matches nothing.
    return startsWith("\x89PNG\r\n\x1a\n", 8) || startsWith("\xFF\xD8\xFF", 3) || startsWith("GIF8", 4) ||
           (startsWith("RIFF", 4) && startsWith("WEBP", 4, 8));
}

// `pictures` is taken by value so that the list lives in the coroutine frame across suspensions;
// the session and the log are references and must outlive the task.
host::Task<void> FetchStoryPictures(InstagramController& session, std::vector<StoryPictureToFetch> pictures,
                                    host::Log& log, host::CancellationToken stop) {
    for (const StoryPictureToFetch& picture : pictures) {
        std::vector<uint8_t> bytes;
        // A failure only fills this text, so one bad download does not end the loop for the rest.
        std::string problem;
        try {
            bytes = co_await session.GetImageBytesFromStory(picture.url);
            if (!LooksLikePicture(bytes)) problem = "the answer is not a picture";
        } catch (const std::exception& error) {
            problem = error.what();
        } catch (...) {
            problem = "unknown error";
        }
        if (stop.IsCancelled()) co_return;
        if (!problem.empty()) {
            log.Warning("Story picture of " + picture.story->Id + " not downloaded (" + problem +
                        "); the story is kept without it.");
            continue;
        }
        session.StoreStoryPicture(*picture.story, std::move(bytes));
    }
}

host::Task<void> RunMyStoriesAnalysis(InstagramController& session, const host::IClock& clock, host::Log& log,
                                      host::CancellationToken stop) {
    // The run publishes its lists through the main queue, which wakes the loop.
    while (!session.StoryListsOfOneRun()) {
        co_await host::PollNextFrame();
        if (stop.IsCancelled()) co_return;
    }
    // The ranking is rebuilt from nothing at every opening.
    session.orderedStoryViewers.emplace();

    std::function<bool(const StoryItemDD&)> pictureMissing = [&session](const StoryItemDD& story) {
        return session.IsStoryPictureMissing(story);
    };
    // Nothing suspends between the wait above and this merge, so the lists are still those the
    // loop found ready.
    const std::vector<StoryPictureToFetch> pictures = MergeMyStories(
        MyStoriesHistories{session.MyStoriesHistory(), session.oldHiddenStoryViewersDD,
                           session.oldNotFollowingStoryViewersDD},
        MyStoriesFetched{*session.stories, session.followers, session.followings}, clock.Now(), pictureMissing, log);

    host::Task<void> fetching = FetchStoryPictures(session, pictures, log, stop);
    co_await fetching;
    if (stop.IsCancelled()) co_return;

    // Counts from the stored history, so a story whose picture failed to arrive still counts for
    // its viewers.
    session.orderedStoryViewers = CountStoryViewers(session.MyStoriesHistory());
}

}  // namespace orbilan
