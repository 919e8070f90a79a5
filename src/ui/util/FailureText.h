#pragma once

#include <exception>
#include <string>

namespace orbilan {

class LocalizationManager;

// What a screen says about a failure, worded by its cause in the current language; empty for a cancelled
// request, which nobody waits for.
std::string FailureText(LocalizationManager& localization, const std::exception_ptr& failure);

}  // namespace orbilan
