#pragma once

#include "host/scene/Animator.h"

namespace host {

// The transition of a stacked screen: it slides in from the right when enabled and out again once its bool
// "Open" is set to false. The opening clip ends with END_OPEN; the closing clip starts with START_CLOSE and ends
// with END_CLOSE. Built into the templates as {"type": "SlideTransition"}, so no screen copies keyframes.
struct SlideTransition {
    static constexpr const char* OPEN_PARAMETER = "Open";
    static constexpr const char* SLIDE_IN = "SlideIn";
    static constexpr const char* SLIDE_OUT = "SlideOut";
    static constexpr const char* END_OPEN = "AnimEndOpen";
    static constexpr const char* START_CLOSE = "AnimStartClose";
    static constexpr const char* END_CLOSE = "AnimEndClose";
    static constexpr float DEFAULT_SECONDS = 0.25f;

    // Gives `animator` the two states, their transition and the "Open" parameter (true).
    static void Setup(Animator& animator, float seconds = DEFAULT_SECONDS, float distance = 600.0f);
};

}  // namespace host
