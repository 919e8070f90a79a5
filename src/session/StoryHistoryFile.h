#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "absl/container/flat_hash_map.h"
#include "host/platform/Log.h"
#include "session/HistoryJournal.h"
#include "session/JournalAccounts.h"
#include "session/StoryPictures.h"
#include "session/records/AccountPool.h"
#include "session/records/StoryItemDD.h"

namespace orbilan {

// One growing story history on disk (my_stories, stories). Histories are never pruned, so the file is a journal:
// a header, then segments that each hold what one save changed (new accounts and stories, viewers appended,
// marks changed, the order when it is not the one implied). A save writes only what changed since the file was
// read or last written, and nothing when nothing changed. Pictures live in StoryPictures, written once. When the
// journal has grown to twice what a fresh copy would take, the save writes a fresh copy instead (atomically), so
// the file stays within a constant factor of its content.
//
// Accounts are stored once per record object, and stories refer to them, so records shared by several stories
// are shared again after a load. Main thread only, like the list store: make one object per file at sign-in
// (it remembers what the file holds) and use it for every save of that history.
class StoryHistoryFile {
public:
    StoryHistoryFile(std::string path, StoryPictures& pictures, host::Log& log);
    ~StoryHistoryFile();
    StoryHistoryFile(const StoryHistoryFile&) = delete;
    StoryHistoryFile& operator=(const StoryHistoryFile&) = delete;

    const std::string& Path() const { return journal_.Path(); }

    // The stored stories in the saved order (newest first), their accounts interned through `accounts`, their
    // pictures left on disk. Missing file: warning, empty. Damaged segment: warning, the file moved aside, and
    // the stories as the intact segments before it left them; the next save writes a fresh copy.
    StoryItemDDList Load(AccountPool& accounts);

    // Brings the file to hold `stories` newest first (equal times keep their order). Stories that carry picture
    // bytes get them stored first and released from memory once the file refers to them. Throws
    // std::system_error when writing fails: the file and what this object remembers are then as before.
    void Save(const StoryItemDDList& stories);

    // Bytes written to the journal since this object was made (for measurements).
    uint64_t BytesWritten() const { return journal_.BytesWritten(); }

    // A save in three steps: what changed since the file was read or written (nothing written, nothing
    // remembered), its segment's bytes, and taking the change as the file's once the segment is on disk.
    struct SavePlan;
    struct Segment {
        std::vector<uint8_t> payload;  // empty when nothing changed
        uint64_t growth = 0;           // what the change adds to a fresh copy
    };
    // `ordered` newest first, without empty stories; needs a file read or written before (HasMirror).
    SavePlan Plan(const StoryItemDDList& ordered);
    static Segment Encode(const SavePlan& plan);
    void Commit(SavePlan&& plan);
    bool HasMirror() const { return mirror_ != nullptr; }

private:
    struct Mirror;

    void WriteFresh(const StoryItemDDList& ordered);
    void StorePictures(const StoryItemDDList& ordered);

    HistoryJournal journal_;
    StoryPictures& pictures_;
    std::unique_ptr<Mirror> mirror_;
};

struct StoryHistoryFile::SavePlan {
    // A story the file holds whose header or viewers changed, or one it does not hold yet.
    struct Change {
        uint32_t index = 0;  // in the file; new stories take the indexes after those it holds
        std::shared_ptr<StoryItemDD> story;
        bool added = false;
        bool headerChanged = false;
        bool viewersChanged = false;
        size_t keep = 0;                 // viewers the file holds on to
        std::vector<uint32_t> appended;  // account indexes of the viewers after them
    };
    JournalAccounts::Change accounts;
    std::vector<Change> changes;  // in the list's order
    std::vector<uint32_t> order;  // the list's order as story indexes
    bool orderImplied = true;     // the order the replay makes of the changes alone

    bool Empty() const { return accounts.Empty() && changes.empty() && orderImplied; }
};

// Stable: newest first by TakenAtTimestamp, equal times in their list order.
void SortNewestFirst(StoryItemDDList& stories);

}  // namespace orbilan
