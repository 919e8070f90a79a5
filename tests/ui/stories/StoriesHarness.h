#pragma once

#include <filesystem>
#include <stdexcept>
#include <string>
#include <vector>

#include "host/scene/Element.h"
#include "host/scene/RecyclingListView.h"
#include "host/scene/Text.h"
#include "service/models/StoryItem.h"
#include "ui/dashboard/ListItemButton.h"
#include "ui/stories/MyStoriesController.h"
#include "ui/stories/StoryItemGridController.h"
#include "ui/support/AppHarness.h"

namespace orbilan::test {

inline HarnessOptions StoriesOptions(const std::string& serviceOrigin = {}) {
    HarnessOptions options;
    options.withSession = true;
    options.serviceOrigin = serviceOrigin;
    options.start = false;
    options.screenHeight = 1067;
    return options;
}

// The app's story screens headless with a session whose lists the tests set, as a run of the analysis would.
class StoriesHarness : public AppHarness {
public:
    static constexpr int64_t ME = 42;

    explicit StoriesHarness(const std::string& serviceOrigin = {}) : AppHarness(StoriesOptions(serviceOrigin)) {}

    // A signed-in account with its stored lists loaded (from an empty folder unless a test wrote files).
    void SignedIn() {
        User me;
        me.Id = ME;
        me.Username = "me.orbilan";
        Session().myUser = me;
        Session().LoadDataDisk();
    }
    // What a completed run publishes: the stories, followers and followings of one run.
    void Published(StoryList stories, FollowerList followers, FollowerList followings, int64_t run = 1) {
        Session().stories = std::move(stories);
        Session().followers = std::move(followers);
        Session().followings = std::move(followings);
        Session().storiesRun = Session().followersRun = Session().followingsRun = run;
    }
    std::filesystem::path DataDir() const { return TempDir() / "data"; }

    MyStoriesController& OpenMyStories() {
        Canvas().LoadBodyUI("MyStoriesUI");
        Frame();
        return MyStories();
    }
    MyStoriesController& MyStories() {
        host::Element* body = Canvas().GetCurrentBodyUI();
        auto* screen = body ? body->GetComponent<MyStoriesController>() : nullptr;
        if (!screen) throw std::runtime_error("the body is not MyStoriesUI");
        return *screen;
    }
    // Downloads from a simulator take real time, so this allows many frames.
    bool AnalysisEnds(int frames = 20000) {
        const bool done = GetEngine().StepUntil([&] { return MyStories().AnalysisDone(); }, 0.05, frames);
        Frame();
        return done;
    }

    // The tiles as the strip shows them: the live tiles' view counts, left to right.
    std::vector<std::string> TileCounts() {
        std::vector<std::pair<size_t, std::string>> tiles;
        MyStories().scrollRect->ForEachLiveRow([&](host::Element& row, size_t index) {
            auto* tile = row.GetComponent<StoryItemGridController>();
            tiles.emplace_back(index, tile && tile->viewsText ? tile->viewsText->GetText() : "?");
        });
        std::sort(tiles.begin(), tiles.end());
        std::vector<std::string> counts;
        for (auto& [index, text] : tiles) counts.push_back(text);
        return counts;
    }
    std::vector<std::string> StripIds() {
        std::vector<std::string> ids;
        for (const auto& story : MyStories().Strip()) ids.push_back(story->Id);
        return ids;
    }
    ListItemButton& Entry(int index) { return *MyStories().listStoriesItems.at(static_cast<size_t>(index)); }
    void TapInBody(const std::string& path) { Tap("Main/Body/MyStoriesUI/" + path); }
};

inline StoryItem FetchedStory(const std::string& id, int64_t taken, FollowerList viewers) {
    StoryItem story;
    story.Id = id;
    story.TakenAtTimestamp = taken;
    story.DisplayResources = std::vector<DisplayResource>{{"http://127.0.0.1:9/pics/s/" + id + "_320.jpg", 1920, 1080}};
    story.StoryViewers = std::move(viewers);
    return story;
}

inline FollowerPtr Viewer(int64_t id) {
    auto account = std::make_shared<Follower>();
    account->Id = id;
    account->Username = "viewer" + std::to_string(id);
    return account;
}

inline FollowerList Viewers(std::initializer_list<int64_t> ids) {
    FollowerList list;
    for (int64_t id : ids) list.push_back(Viewer(id));
    return list;
}

}  // namespace orbilan::test
