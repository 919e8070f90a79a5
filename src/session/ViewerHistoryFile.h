#pragma once

#include <memory>
#include <string>

#include "host/platform/Log.h"
#include "session/HistoryJournal.h"
#include "session/records/AccountPool.h"
#include "session/records/FollowerDD.h"

namespace orbilan {

// A viewer history on disk (hidden_viewers, viewers_not_following): one entry per account that only grows, so the
// file is a journal like the story histories' (session/HistoryJournal.h). A save writes the accounts and
// entries added, the entries that left, the accounts whose marks changed, and the order only when it is not the
// one those imply; nothing when nothing changed. Damage is handled as in StoryHistoryFile. Main thread only: make
// one object per file at sign-in and use it for every save of that history.
class ViewerHistoryFile {
public:
    ViewerHistoryFile(std::string path, host::Log& log);
    ~ViewerHistoryFile();
    ViewerHistoryFile(const ViewerHistoryFile&) = delete;
    ViewerHistoryFile& operator=(const ViewerHistoryFile&) = delete;

    // The stored entries in their saved order, accounts interned through `accounts`.
    FollowerDDList Load(AccountPool& accounts);
    // Brings the file to hold `list` in its order. Throws std::system_error when writing fails; the file and what
    // this object remembers are then as before.
    void Save(const FollowerDDList& list);

    uint64_t BytesWritten() const { return journal_.BytesWritten(); }

private:
    struct Mirror;
    void WriteFresh(const FollowerDDList& list);

    HistoryJournal journal_;
    std::unique_ptr<Mirror> mirror_;
};

}  // namespace orbilan
