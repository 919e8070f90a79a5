/*
 * Turns a caught exception into the sentence a screen shows: its cause picks a localized text, and
 * the failure's details fill that text in.
 */
#include "ui/util/FailureText.h"

#include <string_view>

#include "service/exceptions/FailureCause.h"
#include "ui/localization/LocalizationManager.h"

namespace orbilan {

std::string FailureText(LocalizationManager& localization, const std::exception_ptr& failure) {
    const Failure details = FailureOf(failure);
    const std::string_view key = CauseMessageKey(details.cause);
    if (key.empty()) return {};
    return FillFailureText(localization.GetLocalizedValue(std::string(key)), details);
}

}  // namespace orbilan
