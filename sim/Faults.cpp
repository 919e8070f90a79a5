/*
 * Reads fault descriptions from JSON, keeps the pending ones in a mutex-guarded list and hands out
 * the first that fits a request, and damages response bodies. Nulling or removing a member is done
 * on the JSON tree. Odd values take two steps, because a tree can't carry them as raw text:
 * MarkOddMember puts a marker string in the tree, and once that is serialized, PlaceOddValues
 * swaps the marker for the odd text.
 */
#include "sim/Faults.h"

#include <algorithm>
#include <stdexcept>

namespace sim {

namespace {

std::optional<FaultKind> KindFromString(const std::string& name) {
    if (name == "status") return FaultKind::Status;
    if (name == "notJson") return FaultKind::NotJson;
    if (name == "truncated") return FaultKind::Truncated;
    if (name == "null") return FaultKind::NullMember;
    if (name == "missing") return FaultKind::MissingMember;
    if (name == "delay") return FaultKind::Delay;
    if (name == "drop") return FaultKind::Drop;
    if (name == "hang") return FaultKind::Hang;
    if (name == "odd") return FaultKind::OddMember;
    if (name == "rateLimit") return FaultKind::RateLimit;
    return std::nullopt;
}

std::optional<OddValue> OddFromString(const std::string& name) {
    if (name == "surrogate") return OddValue::LoneSurrogate;
    if (name == "utf8") return OddValue::InvalidUtf8;
    if (name == "integer") return OddValue::HugeInteger;
    if (name == "exponent") return OddValue::HugeExponent;
    return std::nullopt;
}

// Plain ASCII with nothing JSON must escape, so it appears unchanged in the serialized body, where
// PlaceOddValues searches for it.
constexpr const char* ODD_MARKER = "__sim_odd_member__";

// Splits "/a/0/b" into "a", "0", "b". Empty text gives no parts, which callers take as no member;
// "/" gives one empty part. The "~0" and "~1" escapes of JSON Pointer are not decoded.
std::vector<std::string> SplitPointer(const std::string& pointer) {
    std::vector<std::string> parts;
    if (pointer.empty()) return parts;
    if (pointer.front() != '/') throw std::runtime_error("member '" + pointer + "' must start with '/'");
    size_t start = 1;
    while (start <= pointer.size()) {
        const size_t end = std::min(pointer.find('/', start), pointer.size());
        parts.push_back(pointer.substr(start, end - start));
        start = end + 1;
    }
    return parts;
}

enum class Change { Null, Remove, Mark };

void Apply(nlohmann::ordered_json& node, const std::vector<std::string>& parts, size_t at, Change change) {
    const std::string& part = parts[at];
    const bool last = at + 1 == parts.size();
    auto finish = [&](nlohmann::ordered_json& parent, auto key) {
        if (change == Change::Remove) {
            parent.erase(key);
        } else if (change == Change::Null) {
            parent[key] = nullptr;
        } else {
            parent[key] = ODD_MARKER;
        }
    };
    if (node.is_array()) {
        std::vector<size_t> indexes;
        if (part == "*") {
            for (size_t i = 0; i < node.size(); ++i) indexes.push_back(i);
        } else if (!part.empty() && std::all_of(part.begin(), part.end(), [](char c) { return c >= '0' && c <= '9'; })) {
            const size_t index = std::stoul(part);
            if (index < node.size()) indexes.push_back(index);
        }
        // Backwards, so removing an element leaves the indexes still to visit in place.
        for (auto i = indexes.rbegin(); i != indexes.rend(); ++i) {
            if (!last) {
                Apply(node[*i], parts, at + 1, change);
            } else {
                finish(node, *i);
            }
        }
        return;
    }
    if (!node.is_object()) return;
    if (last && change == Change::Mark) return finish(node, part);  // an odd member may be a new one
    if (!node.contains(part)) return;
    if (!last) {
        Apply(node[part], parts, at + 1, change);
    } else {
        finish(node, part);
    }
}

}  // namespace

// Absent fields get defaults: {} means one status 500 on any endpoint. Page and key stay unset
// unless given, and then match every request. Unknown names throw.
Fault Fault::FromJson(const nlohmann::json& spec) {
    Fault fault;
    const auto endpoint = EndpointFromString(spec.value("endpoint", std::string("any")));
    if (!endpoint) throw std::runtime_error("fault: unknown endpoint '" + spec.value("endpoint", std::string()) + "'");
    fault.endpoint = *endpoint;
    const auto kind = KindFromString(spec.value("kind", std::string("status")));
    if (!kind) throw std::runtime_error("fault: unknown kind '" + spec.value("kind", std::string()) + "'");
    fault.kind = *kind;
    if (spec.contains("page")) fault.page = spec.at("page").get<int>();
    if (spec.contains("key")) fault.key = spec.at("key").get<std::string>();
    fault.status = spec.value("status", 500);
    fault.retryAfter = spec.value("retryAfter", 0);
    fault.member = spec.value("member", std::string());
    fault.delayMs = spec.value("delayMs", 0);
    fault.times = spec.value("times", 1);
    if (spec.contains("odd")) {
        const auto odd = OddFromString(spec.at("odd").get<std::string>());
        if (!odd) throw std::runtime_error("fault: unknown odd value '" + spec.at("odd").get<std::string>() + "'");
        fault.odd = *odd;
    }
    SplitPointer(fault.member);  // rejects a malformed pointer now rather than at the request
    return fault;
}

void FaultBook::Add(Fault fault) {
    // Checked here too, since a Fault can be built without FromJson.
    SplitPointer(fault.member);
    if (fault.times == 0) return;
    std::lock_guard lock(_mutex);
    _faults.push_back(std::move(fault));
}

void FaultBook::Clear() {
    std::lock_guard lock(_mutex);
    _faults.clear();
}

// The earliest added match wins, so a broad fault added first hides a narrower one until it is
// used up.
std::optional<Fault> FaultBook::Take(Endpoint endpoint, int page, const std::string& key) {
    std::lock_guard lock(_mutex);
    for (auto it = _faults.begin(); it != _faults.end(); ++it) {
        if (it->endpoint != Endpoint::Any && it->endpoint != endpoint) continue;
        if (it->page && *it->page != page) continue;
        if (it->key && *it->key != key) continue;
        Fault taken = *it;
        // With times 2, the first take leaves 1 and the second erases the entry. A negative count
        // is never lowered, so that fault stays until Clear. The copy returned holds the count
        // from before this take.
        if (it->times > 0 && --it->times == 0) _faults.erase(it);
        return taken;
    }
    return std::nullopt;
}

std::vector<Fault> FaultBook::Pending() const {
    std::lock_guard lock(_mutex);
    return _faults;
}

void ApplyMemberFault(nlohmann::ordered_json& root, const std::string& pointer, bool remove) {
    const auto parts = SplitPointer(pointer);
    if (parts.empty()) return;
    Apply(root, parts, 0, remove ? Change::Remove : Change::Null);
}

void MarkOddMember(nlohmann::ordered_json& root, const std::string& pointer) {
    const auto parts = SplitPointer(pointer);
    if (parts.empty()) return;
    Apply(root, parts, 0, Change::Mark);
}

// Each result is a complete JSON value, quotes included where it is a string. The surrogate is a
// high half with no low half after it; byte C3 opens a two-byte UTF-8 sequence that "(" can't
// continue; the integer is ten times the largest unsigned 64-bit value; 1e400 is beyond a double's
// range of about 1.8e308.
std::string OddValueText(OddValue odd) {
    switch (odd) {
        case OddValue::LoneSurrogate: return "\"Ana \\ud83d\"";
        case OddValue::InvalidUtf8: return "\"Ana \xC3(\"";
        case OddValue::HugeInteger: return "184467440737095516150";
        case OddValue::HugeExponent: return "1e400";
    }
    return "null";
}

void PlaceOddValues(std::string& body, OddValue odd) {
    // The quotes belong to the match, so a number replaces the whole string:
    // {"id":"__sim_odd_member__"} becomes {"id":1e400}.
    const std::string marker = std::string("\"") + ODD_MARKER + "\"";
    const std::string text = OddValueText(odd);
    for (size_t at = body.find(marker); at != std::string::npos; at = body.find(marker, at + text.size())) {
        body.replace(at, marker.size(), text);
    }
}

}  // namespace sim
