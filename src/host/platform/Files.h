#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace host {

// Replaces the file's whole content so that a crash at any moment leaves either the old or the new content:
// the bytes go to a temporary file in the same folder, are flushed to disk, renamed over the old file, and the
// folder itself is flushed so the rename survives a power loss. The new file is readable by the user only.
// Throws std::system_error (with the path in its message) when any step fails; the old file is then untouched
// and no temporary file is left behind.
void WriteFileAtomic(const std::string& path, std::span<const uint8_t> bytes);
void WriteFileAtomic(const std::string& path, std::string_view text);
// The same for a file that must not exist yet: returns false, writing nothing, when the name is taken.
bool WriteNewFileAtomic(const std::string& path, std::span<const uint8_t> bytes);

// Removes the temporary files that interrupted atomic writes left in the folder (a killed process never gets to
// remove its own). Only for a folder no other process writes into at the same time; call it at start. Returns
// how many were removed. With olderThan, only those last written that long ago: in a folder that other processes
// write into, a temporary that young may be a write still under way.
size_t RemoveStaleTemporaries(const std::string& folder, std::chrono::seconds olderThan = std::chrono::seconds(0));

// Appends to an existing file and flushes it to disk. A failed append is cut off again, so the file keeps its
// old content; when even that fails the error says so. Throws std::system_error (with the path).
void AppendToFile(const std::string& path, std::span<const uint8_t> bytes);

// Writes each patch's bytes at its offset of an existing file and flushes it to disk. A crash may leave any of
// the patches written or not: for files whose readers can tell (an index checked against what it covers).
// Throws std::system_error (with the path).
struct FilePatch {
    uint64_t offset = 0;
    std::vector<uint8_t> bytes;
};
void PatchFile(const std::string& path, std::span<const FilePatch> patches);

// Cuts a file back to `size` bytes and flushes it. Throws std::system_error (with the path).
void TruncateFile(const std::string& path, uint64_t size);

// Reads parts of one file without reading all of it. The file stays open while the object lives.
class FileReader {
public:
    // Nothing when there is no file; any other failure throws std::system_error.
    static std::optional<FileReader> Open(const std::string& path);
    FileReader(FileReader&& other) noexcept;
    FileReader& operator=(FileReader&& other) noexcept;
    ~FileReader();

    uint64_t Size() const { return size_; }
    // Up to `count` bytes from `offset`; fewer at the end of the file.
    std::vector<uint8_t> Read(uint64_t offset, size_t count) const;

private:
    FileReader(int fd, uint64_t size, std::string path) : fd_(fd), size_(size), path_(std::move(path)) {}
    int fd_ = -1;
    uint64_t size_ = 0;
    std::string path_;
};

// The size of a file and its last `count` bytes (fewer for a shorter file), or nothing when it does not exist;
// lets a writer see whether a file already ends the way its new content would, without reading it all.
struct FileEnd {
    uint64_t size = 0;
    std::vector<uint8_t> tail;
};
std::optional<FileEnd> ReadFileEnd(const std::string& path, size_t count);

// The whole content of a file, or nothing when it does not exist. Any other failure (no permission, a folder,
// an I/O error) throws std::system_error, so callers can tell "never written" from "cannot be read".
std::optional<std::vector<uint8_t>> ReadFile(const std::string& path);
std::optional<std::string> ReadTextFile(const std::string& path);

// Renames a file that cannot be used to path + "." + reason + "-" + a UTC time stamp (and "-2", "-3", ... when
// that name is taken), so the next save does not overwrite what may still be recovered by hand.
// reason is reduced to letters, digits, '-' and '_'. Returns the new path, or nothing when the file could not be
// renamed (the caller should then warn and carry on).
std::optional<std::string> MoveAside(const std::string& path, std::string_view reason);

}  // namespace host
