/*
 * Sorts the viewers and non-viewers of each current story into the lists its tabs show and,
 * separately, tests whether a text contains a filter whatever the case. ComputeActiveStoryLists
 * appends one list per story to each of four vectors, so a story has the same index in all of them
 * and ForTab can check that index against one. ContainsIgnoringCase decodes both texts to code
 * points, maps each to upper case and searches the results.
 */
#include "stories/ActiveStoryLists.h"

#include <algorithm>

#include "absl/container/flat_hash_set.h"

namespace orbilan {
namespace {

absl::flat_hash_set<int64_t> IdsOf(const FollowerList& accounts) {
    absl::flat_hash_set<int64_t> ids;
    ids.reserve(accounts.size());
    for (const auto& account : accounts) {
        if (account) ids.insert(account->Id);
    }
    return ids;
}

// One code point from UTF-8; a malformed byte stands for itself so that matching never stops on bad text.
char32_t NextCodePoint(std::string_view text, size_t& at) {
    const auto byte = [&](size_t i) { return static_cast<unsigned char>(text[i]); };
    const unsigned char lead = byte(at);
    // The leading bits give the length: 110 means two bytes, 1110 three, 11110 four; 0 marks a
    // byte that cannot lead. A sequence cut short by the end of the text is also taken byte by
    // byte.
    size_t length = lead < 0x80 ? 1 : (lead >> 5) == 0x6 ? 2 : (lead >> 4) == 0xE ? 3 : (lead >> 3) == 0x1E ? 4 : 0;
    if (length <= 1 || at + length > text.size()) {
        ++at;
        return lead;
    }
    // Keeps the payload bits of the lead. For the bytes C3 A9, C3 & 1F is 3, and the loop then
    // makes 3 << 6 | 29 = E9, which is é.
    char32_t code = lead & (0x7F >> length);
    for (size_t i = 1; i < length; ++i) {
        if ((byte(at + i) & 0xC0) != 0x80) {
            // Only the lead is consumed, so the byte that broke the sequence is decoded afresh as
            // a possible lead.
            ++at;
            return lead;
        }
        code = (code << 6) | (byte(at + i) & 0x3F);
    }
    at += length;
    return code;
}

// Simple upper-case mapping for the scripts of the app's languages (Latin with its supplements, Greek,
// Cyrillic); other characters compare as they are.
char32_t Upper(char32_t c) {
    if (c >= U'a' && c <= U'z') return c - 32;
    if (c < 0x80) return c;
    // F7 is the division sign; 32 below it is the multiplication sign, not its capital.
    if ((c >= 0xE0 && c <= 0xFE && c != 0xF7)) return c - 32;
    if (c == 0xFF) return 0x178;
    // Must come before the pair rule below, which would turn 0x131 into 0x130, the dotted capital.
    if (c == 0x131) return U'I';  // dotless i
    if (c >= 0x100 && c <= 0x17F) {
        // Most of this block pairs an even capital with the odd small letter after it (0x101
        // becomes 0x100); in these two ranges the capital is the odd one (0x13A becomes 0x139).
        const bool oddPairs = (c >= 0x139 && c <= 0x148) || (c >= 0x179 && c <= 0x17E);
        if (oddPairs) return (c % 2 == 0) ? c - 1 : c;
        if (c != 0x138 && c != 0x149 && c != 0x17F) return (c % 2 == 1) ? c - 1 : c;
        return c;
    }
    // 0x3C2, the final sigma, is left out because no letter is assigned 32 below it.
    if (c >= 0x3B1 && c <= 0x3C9 && c != 0x3C2) return c - 32;
    if (c >= 0x430 && c <= 0x44F) return c - 32;
    if (c >= 0x450 && c <= 0x45F) return c - 80;
    return c;
}

std::u32string Folded(std::string_view text) {
    std::u32string folded;
    folded.reserve(text.size());
    for (size_t at = 0; at < text.size();) folded.push_back(Upper(NextCodePoint(text, at)));
    return folded;
}

}  // namespace

// The pointer leads into this object and holds only while its vectors are unchanged.
const FollowerList* ActiveStoryLists::ForTab(int story, int tab) const {
    if (story < 0 || static_cast<size_t>(story) >= all.size()) return nullptr;
    switch (tab) {
        case 0:
        case 2: return &all[story];
        case 1: return &notFollowing[story];
        case 3: return &iDontFollow[story];
        case 4: return &notViewed[story];
        default: return nullptr;
    }
}

ActiveStoryLists ComputeActiveStoryLists(const StoryList& stories, const FollowerList& followers,
                                         const FollowerList& followings) {
    const absl::flat_hash_set<int64_t> followerIds = IdsOf(followers);
    const absl::flat_hash_set<int64_t> followingIds = IdsOf(followings);
    ActiveStoryLists lists;
    lists.all.reserve(stories.size());
    lists.notFollowing.reserve(stories.size());
    lists.iDontFollow.reserve(stories.size());
    lists.notViewed.reserve(stories.size());
    for (const StoryItem& story : stories) {
        // Both branches yield a temporary, so this is a copy whose life the reference extends to
        // the end of the loop body.
        const FollowerList& viewers = story.StoryViewers ? *story.StoryViewers : FollowerList{};
        FollowerList notFollowing;
        FollowerList iDontFollow;
        for (const auto& viewer : viewers) {
            if (!viewer) continue;
            if (!followerIds.contains(viewer->Id)) notFollowing.push_back(viewer);
            if (!followingIds.contains(viewer->Id)) iDontFollow.push_back(viewer);
        }
        const absl::flat_hash_set<int64_t> viewerIds = IdsOf(viewers);
        // Walks the followers and not the viewers, which gives the list the followers' order. A
        // story without a viewer list puts every non-null follower here.
        FollowerList notViewed;
        for (const auto& follower : followers) {
            if (follower && !viewerIds.contains(follower->Id)) notViewed.push_back(follower);
        }
        lists.all.push_back(viewers);
        lists.notFollowing.push_back(std::move(notFollowing));
        lists.iDontFollow.push_back(std::move(iDontFollow));
        lists.notViewed.push_back(std::move(notViewed));
    }
    return lists;
}

bool ContainsIgnoringCase(std::string_view text, std::string_view filter) {
    if (filter.empty()) return true;
    const std::u32string haystack = Folded(text);
    const std::u32string needle = Folded(filter);
    return std::search(haystack.begin(), haystack.end(), needle.begin(), needle.end()) != haystack.end();
}

}  // namespace orbilan
