#pragma once

#include <functional>
#include <string>

namespace orbilan {

class OrbilanApp;

// What the headless demo lends its steps: waiting on the engine clock, and a screenshot named after a screen.
struct DemoTools {
    std::function<bool(const char* what, const std::function<bool()>& done)> wait;
    std::function<void(const std::string& name)> shot;
};

// The profile screens as a person would go through them from the dashboard: "UserUI" from the profile header
// (its statistics printed, its grid scrolled to the last post), one post's pop-up saving the picture, three
// accounts' "OtherUserUI" and both tabs of "PostsLikedMostLeastUI". True when every step was reached.
bool RunProfileDemo(OrbilanApp& app, const DemoTools& tools);

}  // namespace orbilan
