#pragma once

#include <mutex>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <vector>

#include "sim/Endpoint.h"

namespace sim {

enum class FaultKind {
    Status,         // answer `status` with the service's error body for it
    NotJson,        // answer 200 with an HTML page instead of JSON
    Truncated,      // the normal answer cut in half
    NullMember,     // the normal answer with `member` set to null
    MissingMember,  // the normal answer without `member`
    Delay,          // the normal answer after `delayMs`
    Drop,           // close the connection without answering
    Hang,           // answer nothing until Simulator::ReleaseHangs, Stop or the hang limit, then drop
    OddMember,      // the normal answer with `member` set (or added) to the `odd` value, which a strict reader refuses
    RateLimit,      // the service's "please wait" answer: 429, or 400 when `status` is 400 (as some endpoints send it), with
                    // Retry-After `retryAfter` seconds when that is above 0; `times` requests make the window
};

// Values the service sends now and then that are sound JSON for a browser but not for a strict reader.
enum class OddValue {
    LoneSurrogate,  // "Ana \ud83d": half of a surrogate pair
    InvalidUtf8,    // "Ana " followed by the raw bytes C3 28, which are no UTF-8
    HugeInteger,    // 184467440737095516150, beyond 64 bits
    HugeExponent,   // 1e400, beyond a double
};

// The member's JSON text as sent.
std::string OddValueText(OddValue odd);

// One fault of one endpoint. `page` (0 for the first page, counted by the cursors the simulator hands out) and
// `key` (the "after" cursor, a profile's user name, a follow target's id or a search text) narrow it down when set.
// `member` is a JSON pointer into the answer ("/data/user/edge_followed_by/page_info/has_next_page"); "*" stands for
// every element of an array ("/data/user/edge_followed_by/edges/*/node/full_name"). For a profile page or the home
// page it points into the embedded shared data.
struct Fault {
    Endpoint endpoint = Endpoint::Any;
    FaultKind kind = FaultKind::Status;
    std::optional<int> page = std::nullopt;
    std::optional<std::string> key = std::nullopt;
    int status = 500;
    std::string member = {};
    int delayMs = 0;
    int times = 1;  // how many matching requests it hits; below 0 for every one
    int retryAfter = 0;  // RateLimit: the Retry-After header's seconds; 0 sends none
    OddValue odd = OddValue::LoneSurrogate;

    static Fault FromJson(const nlohmann::json& spec);  // throws std::runtime_error
};

// The faults in the order they were added; a request takes the first one that matches and counts it down.
class FaultBook {
public:
    void Add(Fault fault);
    void Clear();
    std::optional<Fault> Take(Endpoint endpoint, int page, const std::string& key);
    std::vector<Fault> Pending() const;

private:
    mutable std::mutex _mutex;
    std::vector<Fault> _faults;
};

// Sets to null (or removes) every member the pointer reaches; a pointer that reaches nothing changes nothing.
void ApplyMemberFault(nlohmann::ordered_json& root, const std::string& pointer, bool remove);

// Sets every member the pointer reaches to a marker string, adding the last key to objects that lack it; once the
// answer is written out, PlaceOddValues puts the odd value's text where each marker is.
void MarkOddMember(nlohmann::ordered_json& root, const std::string& pointer);
void PlaceOddValues(std::string& body, OddValue odd);

}  // namespace sim
