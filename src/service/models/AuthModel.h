#pragma once

#include <optional>
#include <string>

namespace orbilan {

// The web login's answer.
struct AuthModel {
    bool authenticated = false;
    bool user = false;
    std::optional<std::string> userId;
    bool oneTapPrompt = false;
    std::optional<std::string> status;
};

}  // namespace orbilan
