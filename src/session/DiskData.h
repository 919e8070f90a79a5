#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "host/platform/Log.h"
#include "session/FileName.h"
#include "session/records/ListFormat.h"

namespace orbilan {

// The per-account list files: one file per list, named by the account id and the FileName text, in the app's
// private data directory. Holds no state beyond the names, so callers make one whenever they need it.
// The two viewer histories grow like the story histories and are kept as journals too (ViewerHistoryFile).
bool IsViewerHistory(FileName name);

// An account's story pictures live in "<account id>" + this, beside its lists.
inline constexpr std::string_view STORY_PICTURES_FOLDER_SUFFIX = "story_pictures";

class DiskData {
public:
    // dataDirectory: the app's private data directory; userId: the signed-in account (myUser.Id).
    DiskData(std::string dataDirectory, int64_t userId, host::Log& log);

    const std::string& path() const { return path_; }
    std::string FilePath(FileName name) const;
    // The folder of the account's story pictures, shared by both story histories.
    std::string PicturesFolder() const;

    // The stored list, or an empty one when the file is missing or unusable (warned; an unusable file is moved
    // aside so the next save cannot destroy what may still be recovered). Never throws for file content.
    template <typename T>
    ListOf<T> LoadList(FileName name) const;

    // Replaces the file atomically: a crash leaves the old list or the new one. A file that already holds exactly
    // this list is not written again. Throws std::system_error when the file cannot be written; the old file is
    // then untouched.
    //
    // Story lists are stored as story history journals with their pictures in PicturesFolder(); loaded, their
    // pictures stay on disk. This store writes them whole; the session keeps a StoryHistoryFile per history so
    // that its saves write only what changed. The viewer histories (IsViewerHistory) are journals likewise.
    void SaveList(const FollowerList& list, FileName name) const;
    void SaveList(const FollowerDDList& list, FileName name) const;
    void SaveList(const StoryItemDDList& list, FileName name) const;
    // The list made of these parts joined in order, saved exactly as the joined list would be.
    void SaveList(std::span<const ListPart<FollowerDD>> parts, FileName name) const;

private:
    template <typename T>
    void Save(const ListOf<T>& list, FileName name) const;
    void WriteListFile(FileName name, const std::vector<uint8_t>& bytes) const;

    std::string path_;
    int64_t userId_;
    host::Log& log_;
};

}  // namespace orbilan
