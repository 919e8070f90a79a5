#pragma once

#include <functional>
#include <string>

namespace orbilan {

class OrbilanApp;

// What the headless demo lends its steps: waiting on the engine clock, a screenshot named after a screen, and
// going back to the body from the stacked screens (pop-ups shot and closed on the way).
struct DemoTools {
    std::function<bool(const char* what, const std::function<bool()>& done)> wait;
    std::function<void(const std::string& name)> shot;
    std::function<bool()> back;
};

// The profile screens as a person would go through them from the dashboard: "UserUI" from the profile header
// (its statistics printed, its grid scrolled to the last post), one post's pop-up saving the picture, the
// "OtherUserUI" of accounts picked from the run's lists (a public follower with posts, a private account the user
// does not follow, a followed account paged to its end) and both tabs of "PostsLikedMostLeastUI". What the app
// answers (no posts, a download given up, a picture or account it cannot fetch) is said and the demo goes on;
// false only when a wait ran out.
bool RunProfileDemo(OrbilanApp& app, const DemoTools& tools);

}  // namespace orbilan
