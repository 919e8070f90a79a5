#include "main/CommandOptions.h"

#include <algorithm>
#include <stdexcept>

#include "service/ServiceConfig.h"
#include "ui/localization/LanguageHelper.h"

namespace orbilan {

std::optional<std::string> OriginProblem(const std::string& origin) {
    try {
        CheckOrigin(origin);
        return std::nullopt;
    } catch (const std::invalid_argument& e) {
        return "--origin wants a web origin such as https://host or http://127.0.0.1:8765: " + std::string(e.what());
    }
}

std::optional<std::string> LanguageProblem(const std::string& code) {
    const auto& codes = LanguageHelper::LANGUAGE_CODES;
    if (std::find(codes.begin(), codes.end(), code) != codes.end()) return std::nullopt;
    return "--language is one of en, da, de, es, fr, it, pt, tr, not " + code;
}

}  // namespace orbilan
