// The readers of the service's answers, with the record converter under them, on any text: each reads its
// records or throws json::JsonException; the first byte picks the reader.
#include <cstddef>
#include <cstdint>
#include <string>

#include "service/ServiceAnswers.h"
#include "service/json/JsonDocument.h"
#include "service/json/Mappings.h"

// Each input runs exactly one reader on one body, and a new reader needs both its own case and a
// larger divisor in the switch.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // An empty input has no byte to choose by, and size - 1 would wrap around.
    if (size == 0) return 0;
    // The length is passed explicitly, so zero bytes inside the input stay in the body.
    const std::string body(reinterpret_cast<const char*>(data) + 1, size - 1);
    using namespace orbilan;
    // Only JsonException counts as a normal refusal; any other exception leaves the function and
    // ends the run as a finding.
    try {
        // Byte 27 gives 27 % 13 = 1, the edge_follow page; remainder 12 lands in default.
        switch (data[0] % 13) {
            case 0: (void)answers::ReadFollowerPage(body, "edge_followed_by"); break;
            case 1: (void)answers::ReadFollowerPage(body, "edge_follow"); break;
            case 2: (void)answers::ReadMediaPage(body); break;
            case 3: (void)answers::ReadProfile(body); break;
            case 4: (void)answers::ReadUsername(body); break;
            case 5: (void)answers::ReadOwnStories(body, 1790000001); break;
            case 6: {
                std::vector<std::int64_t> ids;
                answers::ReadTrayReelIds(body, ids);
                break;
            }
            case 7: {
                std::vector<StoryItem> stories;
                answers::ReadFirstStoryOfReels(body, stories);
                break;
            }
            case 8: (void)answers::ReadSearchUsers(body); break;
            case 9: answers::ReadActivityFeed(body, [](FollowerPtr, std::int64_t) {}); break;
            case 10: (void)answers::ReadSignIn(body); break;
            case 11: (void)json::FromJson<User>(body); break;
            default: (void)json::FromJson<Media>(body); break;
        }
    } catch (const json::JsonException&) {
    }
    return 0;
}
