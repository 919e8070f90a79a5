#pragma once

#include <string>

#include "main/ProfileDemo.h"

namespace orbilan {

class OrbilanApp;

// The seven account lists as a person goes through them after a run: each opened from its dashboard entry,
// scrolled to its bottom once, shot, and left by its back action, so the screens store their histories
// themselves. Then "SearchUI" from the dashboard's magnifier with a follower's name typed. True when every
// step was reached.
bool RunAccountListsDemo(OrbilanApp& app, const DemoTools& tools);

// The lost-followers and blocked-you lists again, which only a later run fills; shots named with `suffix`.
bool RunChangedListsDemo(OrbilanApp& app, const DemoTools& tools, const std::string& suffix);

// Closes the rate prompt with the back key when it is open, after a shot of it ("RatePopUp.png").
void CloseRatePrompt(OrbilanApp& app, const DemoTools& tools);

}  // namespace orbilan
