#pragma once

#include <string>
#include <vector>

#include "../lists/ListsHarness.h"
#include "service/models/StoryItem.h"

namespace orbilan::test {

inline StoryItem CurrentStory(std::string id, FollowerList viewers, int64_t takenAt, int32_t viewCount = 0) {
    StoryItem story;
    story.Id = std::move(id);
    story.TakenAtTimestamp = takenAt;
    story.StoryViewCount = viewCount ? viewCount : static_cast<int32_t>(viewers.size());
    story.StoryViewers = std::move(viewers);
    DisplayResource picture;
    picture.Src = "http://127.0.0.1:9/pics/s/" + *story.Id + "_320.jpg";
    story.DisplayResources = std::vector<DisplayResource>{picture};
    story.DisplayUrl = picture.Src;
    return story;
}

// Signed in without a service, with the account's story files opened, so the screens' saves write real files.
class CurrentStoriesHarness : public ListsHarness {
public:
    using ListsHarness::ListsHarness;

    void SignedInWithFiles() {
        SignedInWithoutService();
        Session().LoadDataDisk();
    }
    // One analysis run's lists: the stories, followers and followings published together.
    void PublishRun(StoryList stories, FollowerList followers = {}, FollowerList followings = {}) {
        InstagramController& s = Session();
        s.stories = std::move(stories);
        s.followers = std::move(followers);
        s.followings = std::move(followings);
        ++run_;
        s.storiesRun = s.followersRun = s.followingsRun = run_;
    }

    template <class Controller>
    Controller& Top() {
        host::Element* top = Canvas().GetCurrentNextBodyUI();
        auto* screen = top ? top->GetComponent<Controller>() : nullptr;
        if (!screen) throw std::runtime_error("the top screen is not the expected one");
        return *screen;
    }

private:
    int64_t run_ = 0;
};

}  // namespace orbilan::test
