// A profile page of any text: the shared-data object is found or not, and what is found reads as a profile or
// throws json::JsonException.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "service/Instagram.h"
#include "service/ServiceAnswers.h"
#include "service/json/JsonError.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view page(reinterpret_cast<const char*>(data), size);
    std::optional<std::string> shared = orbilan::Instagram::ExtractSharedDataFromBodyAsString(page);
    if (!shared) return 0;
    if (shared->size() > page.size() || page.find(*shared) == std::string_view::npos) __builtin_trap();
    try {
        (void)orbilan::answers::ReadProfile(*shared);
    } catch (const orbilan::json::JsonException&) {
    }
    return 0;
}
