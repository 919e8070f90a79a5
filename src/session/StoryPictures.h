#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "host/platform/Log.h"
#include "session/records/StoryItemDD.h"

namespace orbilan {

// The pictures of an account's stored stories, one file each in a folder of the private data directory, so a
// save of a story history never rewrites them and sign-in never reads them. Both story histories keep their
// pictures here: a story that both hold is stored once.
//
// A file is named by a key made from the story's id (never by the id itself, which comes from the service), and
// holds the id, so a key that two stories' ids share is detected and the next key taken. Main thread only.
class StoryPictures {
public:
    // folder: e.g. the data directory joined with the account id and "story_pictures".
    StoryPictures(std::string folder, host::Log& log);

    const std::string& Folder() const { return folder_; }
    std::string FilePath(uint64_t key) const;

    // Stores the picture of story `id` unless a sound copy is there already, and yields its key. Throws
    // std::system_error when it cannot be written.
    uint64_t Store(const std::string& id, std::span<const uint8_t> bytes);

    // The picture's bytes: from memory while the story still holds them, else from its file. A missing or damaged
    // file gives nothing and a warning (a damaged one is moved aside, so the story can fetch its picture again).
    std::optional<std::vector<uint8_t>> Read(const StoryItemDD& story) const;
    // The same for the file of `key`, which must hold story `id`. Safe on any thread (reads and moves files only).
    std::optional<std::vector<uint8_t>> Read(uint64_t key, const std::string& id) const;

    // Whether the story has no picture to show, neither in memory nor in a sound file of its own (a damaged one is
    // moved aside, with a warning): it should fetch it again.
    bool IsMissing(const StoryItemDD& story) const;

    // Bytes of picture files written by this object (for measurements).
    uint64_t BytesWritten() const { return bytesWritten_; }

private:
    std::string folder_;
    host::Log& log_;
    uint64_t bytesWritten_ = 0;
};

}  // namespace orbilan
