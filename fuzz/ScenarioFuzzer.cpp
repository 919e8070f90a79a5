// The simulator's scenario loader on any text: a scenario, or std::runtime_error naming what is wrong.
#include <cstddef>
#include <cstdlib>
#include <cstdint>
#include <stdexcept>
#include <string_view>

#include <nlohmann/json.hpp>

#include "sim/Scenario.h"

namespace {

// Large counts only make large scenarios, which take long without reaching new code.
bool HasLargeNumber(const nlohmann::json& node) {
    if (node.is_number_integer()) {
        return node.is_number_unsigned() ? node.get<uint64_t>() > 100'000 : std::abs(node.get<int64_t>()) > 100'000;
    }
    if (!node.is_structured()) return false;
    for (const auto& child : node) {
        if (HasLargeNumber(child)) return true;
    }
    return false;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const auto parsed = nlohmann::json::parse(data, data + size, nullptr, false);
    if (!parsed.is_discarded() && HasLargeNumber(parsed)) return 0;
    try {
        (void)sim::Scenario::FromJson(std::string_view(reinterpret_cast<const char*>(data), size));
    } catch (const std::runtime_error&) {
    }
    return 0;
}
