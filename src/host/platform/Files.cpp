/*
 * Reads, replaces, extends, patches and shortens files through POSIX calls, turning most failures
 * into std::system_error with the path in the message. The functions that read go through
 * OpenRegular, whose -1 for a missing file becomes an empty optional. Both kinds of atomic write
 * meet in PlaceFile, which depends on its order: write a temporary, flush it, close it, give it
 * the final name, flush the folder. RemoveStaleTemporaries later finds leftovers by the same name
 * pattern PlaceFile creates. No state is kept between calls and nothing here locks, so callers
 * must keep writers of the same file apart.
 */
#include "host/platform/Files.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <ctime>
#include <memory>
#include <system_error>
#include <utility>

namespace host {
namespace {

// Takes the error as an argument, so the value is fixed at the call, before cleanup or building
// the message can change errno.
[[noreturn]] void ThrowErrno(int error, std::string_view what, const std::string& path) {
    throw std::system_error(error, std::generic_category(), std::string(what) + " '" + path + "'");
}

// Closes the descriptor on every path out of a function.
class FileDescriptor {
public:
    explicit FileDescriptor(int fd) : fd_(fd) {}
    ~FileDescriptor() { Close(); }
    FileDescriptor(const FileDescriptor&) = delete;
    FileDescriptor& operator=(const FileDescriptor&) = delete;

    int Get() const { return fd_; }
    // Returns the error of close(), which for some file systems is where a failed write is first reported.
    int Close() {
        if (fd_ < 0) return 0;
        int result = ::close(fd_);
        // Cleared even when close() failed, because Linux has released the number by then and a
        // second close could hit a file opened since.
        fd_ = -1;
        return result == 0 ? 0 : errno;
    }
    // Hands the descriptor to the caller, who must close it; the destructor then finds -1.
    int Release() { return std::exchange(fd_, -1); }

private:
    int fd_;
};

// Opens an existing regular file for reading and tells its size; -1 when there is no file at `path`.
int OpenRegular(const std::string& path, uint64_t& size) {
    FileDescriptor file(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
    if (file.Get() < 0) {
        if (errno == ENOENT) return -1;
        ThrowErrno(errno, "cannot open", path);
    }
    struct stat info {};
    if (::fstat(file.Get(), &info) != 0) ThrowErrno(errno, "cannot stat", path);
    // open() with O_RDONLY succeeds on a folder, so the type has to be checked here rather than
    // left to a later read.
    if (!S_ISREG(info.st_mode)) ThrowErrno(EISDIR, "not a regular file", path);
    size = static_cast<uint64_t>(info.st_size);
    return file.Release();
}

// The folder part of a path, for flushing it: "a/b.txt" gives "a", "/b.txt" gives "/", and a bare
// "b.txt" gives ".", the current folder.
std::string FolderOf(const std::string& path) {
    auto slash = path.find_last_of('/');
    if (slash == std::string::npos) return ".";
    if (slash == 0) return "/";
    return path.substr(0, slash);
}

// Loops because write() may take fewer bytes than asked: of 100 bytes with 60 taken, the next
// round sends the other 40. Returns the errno value, or 0, instead of throwing, so callers can
// remove or cut back what was written first.
int WriteAll(int fd, const uint8_t* data, size_t size) {
    while (size > 0) {
        ssize_t written = ::write(fd, data, size);
        if (written < 0) {
            if (errno == EINTR) continue;
            return errno;
        }
        data += written;
        size -= static_cast<size_t>(written);
    }
    return 0;
}

// Flushing a folder makes a new or changed name in it durable; flushing the file alone covers only
// its content. Returns an errno value or 0.
int SyncFolder(const std::string& folder) {
    FileDescriptor dir(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (dir.Get() < 0) return errno;
    if (::fsync(dir.Get()) != 0) return errno;
    return dir.Close();
}

// Drops other characters rather than replacing them, so "bad header/1" becomes "badheader1".
// Without slashes and dots the result cannot lead to another folder; if nothing is left,
// "unusable" stands in.
std::string SafeReason(std::string_view reason) {
    std::string out;
    for (char c : reason) {
        bool plain = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' ||
                     c == '_';
        if (plain) out += c;
    }
    return out.empty() ? "unusable" : out;
}

std::string UtcStamp() {
    std::time_t now = std::chrono::system_clock::to_time_t(std::chrono::system_clock::now());
    std::tm utc{};
    gmtime_r(&now, &utc);
    char text[32];
    // Fixed-width fields from year down to second make names with the same prefix sort by time,
    // and leave out colons. A four-digit year gives 16 characters, well within the buffer.
    std::strftime(text, sizeof text, "%Y%m%dT%H%M%SZ", &utc);
    return text;
}

template <typename Bytes>
std::optional<Bytes> ReadWhole(const std::string& path) {
    uint64_t size = 0;
    FileDescriptor file(OpenRegular(path, size));
    if (file.Get() < 0) return std::nullopt;

    Bytes content;
    // The size only saves reallocations. The loop reads until read() returns 0, so a file that
    // grows or shrinks meanwhile still gives what was actually read.
    content.reserve(static_cast<size_t>(size));
    char buffer[64 * 1024];
    for (;;) {
        ssize_t got = ::read(file.Get(), buffer, sizeof buffer);
        if (got < 0) {
            if (errno == EINTR) continue;
            ThrowErrno(errno, "cannot read", path);
        }
        if (got == 0) break;
        content.insert(content.end(), buffer, buffer + got);
    }
    return content;
}

}  // namespace

namespace {

// PlaceFile builds names from these two constants and IsTemporaryName recognises them, so a change
// here leaves temporaries with the old pattern unrecognised.
constexpr std::string_view TEMPORARY_MARK = ".tmp-";
constexpr size_t TEMPORARY_SUFFIX = 6;  // the XXXXXX of mkostemp

// Matches a non-empty name, the mark and exactly six letters or digits: "save.json.tmp-a1B2c3"
// passes, while ".tmp-a1B2c3" and "save.tmp-old" do not. The search runs from the end, so a mark
// inside the original name does no harm.
bool IsTemporaryName(std::string_view name) {
    const size_t mark = name.rfind(TEMPORARY_MARK);
    if (mark == std::string_view::npos || mark == 0) return false;
    const std::string_view suffix = name.substr(mark + TEMPORARY_MARK.size());
    return suffix.size() == TEMPORARY_SUFFIX && std::all_of(suffix.begin(), suffix.end(), [](char c) {
               return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
           });
}

enum class Existing { Replace, Keep };

// Writes a complete, flushed temporary file and then puts it in place; returns false when Existing::Keep
// found the name taken.
bool PlaceFile(const std::string& path, std::span<const uint8_t> bytes, Existing existing) {
    const std::string folder = FolderOf(path);
    // The temporary name must be unique: two writers of different files in one folder never collide, and a
    // temporary left by a crash is never reused half-written.
    std::string temp = path + std::string(TEMPORARY_MARK) + std::string(TEMPORARY_SUFFIX, 'X');
    // mkostemp replaces the X's in place, so temp holds the real name afterwards. The file lies
    // beside the target because rename() and link() do not work across file systems.
    FileDescriptor file(::mkostemp(temp.data(), O_CLOEXEC));
    if (file.Get() < 0) ThrowErrno(errno, "cannot create a temporary file for", path);

    // Removes the temporary before throwing. The error arrives by value, so Close and unlink
    // cannot overwrite it.
    auto fail = [&](int error, std::string_view what) {
        file.Close();
        ::unlink(temp.c_str());
        ThrowErrno(error, what, path);
    };
    if (int error = WriteAll(file.Get(), bytes.data(), bytes.size())) fail(error, "cannot write");
    // Must come before the rename or link; otherwise a power loss could keep the new name but lose
    // the content behind it.
    if (::fsync(file.Get()) != 0) fail(errno, "cannot flush");
    if (int error = file.Close()) fail(error, "cannot close");
    if (existing == Existing::Replace) {
        if (::rename(temp.c_str(), path.c_str()) != 0) fail(errno, "cannot replace");
    } else {
        // link() refuses an existing name, where rename() would replace it.
        if (::link(temp.c_str(), path.c_str()) != 0) {
            // Saved first, since the unlink below may change errno.
            int error = errno;
            ::unlink(temp.c_str());
            if (error == EEXIST) return false;
            ThrowErrno(error, "cannot create", path);
        }
        ::unlink(temp.c_str());
    }
    // The new content is in place; a failed folder flush only weakens durability across a power loss.
    if (int error = SyncFolder(folder)) ThrowErrno(error, "cannot flush the folder of", path);
    return true;
}

}  // namespace

void WriteFileAtomic(const std::string& path, std::span<const uint8_t> bytes) {
    PlaceFile(path, bytes, Existing::Replace);
}

bool WriteNewFileAtomic(const std::string& path, std::span<const uint8_t> bytes) {
    return PlaceFile(path, bytes, Existing::Keep);
}

void WriteFileAtomic(const std::string& path, std::string_view text) {
    WriteFileAtomic(path, std::span(reinterpret_cast<const uint8_t*>(text.data()), text.size()));
}

size_t RemoveStaleTemporaries(const std::string& folder, std::chrono::seconds olderThan) {
    std::unique_ptr<DIR, int (*)(DIR*)> dir(::opendir(folder.c_str()), &::closedir);
    if (!dir) return 0;
    std::vector<std::string> stale;
    // Names are collected before anything is deleted, because readdir() does not specify how it
    // treats entries removed during the walk.
    while (const dirent* entry = ::readdir(dir.get())) {
        if (IsTemporaryName(entry->d_name)) stale.emplace_back(entry->d_name);
    }
    size_t removed = 0;
    const std::string prefix = folder.empty() || folder.back() == '/' ? folder : folder + "/";
    // The newest modification time that still counts as stale. At time 1000 with olderThan 60 this
    // is 940: a file written at 940 goes, one written at 941 stays. With olderThan 0 the age is
    // not checked.
    const std::time_t latest = std::time(nullptr) - static_cast<std::time_t>(olderThan.count());
    for (const std::string& name : stale) {
        struct stat info {};
        const std::string file = prefix + name;
        // lstat does not follow links, so a symbolic link with a matching name is skipped, as are
        // folders.
        if (::lstat(file.c_str(), &info) != 0 || !S_ISREG(info.st_mode)) continue;
        if (olderThan.count() > 0 && info.st_mtime > latest) continue;
        if (::unlink(file.c_str()) == 0) ++removed;
    }
    return removed;
}

void AppendToFile(const std::string& path, std::span<const uint8_t> bytes) {
    // Without O_CREAT a missing file is an error, not a new file.
    FileDescriptor file(::open(path.c_str(), O_WRONLY | O_APPEND | O_CLOEXEC));
    if (file.Get() < 0) ThrowErrno(errno, "cannot open", path);
    struct stat info {};
    // The size before the append is the point to cut back to: if 30 of 80 bytes reach a 500-byte
    // file, it is cut from 530 to 500.
    if (::fstat(file.Get(), &info) != 0) ThrowErrno(errno, "cannot stat", path);
    int error = WriteAll(file.Get(), bytes.data(), bytes.size());
    if (error == 0 && ::fdatasync(file.Get()) != 0) error = errno;
    if (error == 0) error = file.Close();
    if (error == 0) return;
    // A torn tail would hide every later append from the reader; cut it off before reporting.
    if (::truncate(path.c_str(), info.st_size) != 0) {
        ThrowErrno(error, "cannot append to (and cannot cut back)", path);
    }
    ThrowErrno(error, "cannot append to", path);
}

// Patches are applied in the order given, so where two overlap the later one wins. One flush at
// the end covers them together. A patch beyond the end lengthens the file, with zeros in the gap.
void PatchFile(const std::string& path, std::span<const FilePatch> patches) {
    FileDescriptor file(::open(path.c_str(), O_WRONLY | O_CLOEXEC));
    if (file.Get() < 0) ThrowErrno(errno, "cannot open", path);
    for (const FilePatch& patch : patches) {
        size_t done = 0;
        while (done < patch.bytes.size()) {
            ssize_t wrote = ::pwrite(file.Get(), patch.bytes.data() + done, patch.bytes.size() - done,
                                     static_cast<off_t>(patch.offset + done));
            if (wrote < 0) {
                if (errno == EINTR) continue;
                ThrowErrno(errno, "cannot write", path);
            }
            done += static_cast<size_t>(wrote);
        }
    }
    if (::fdatasync(file.Get()) != 0) ThrowErrno(errno, "cannot flush", path);
    if (int error = file.Close(); error != 0) ThrowErrno(error, "cannot write", path);
}

void TruncateFile(const std::string& path, uint64_t size) {
    FileDescriptor file(::open(path.c_str(), O_WRONLY | O_CLOEXEC));
    if (file.Get() < 0) ThrowErrno(errno, "cannot open", path);
    // ftruncate also lengthens: a size above the current one would add zero bytes.
    if (::ftruncate(file.Get(), static_cast<off_t>(size)) != 0) ThrowErrno(errno, "cannot cut back", path);
    if (::fdatasync(file.Get()) != 0) ThrowErrno(errno, "cannot flush", path);
    if (int error = file.Close(); error != 0) ThrowErrno(error, "cannot cut back", path);
}

std::optional<FileReader> FileReader::Open(const std::string& path) {
    uint64_t size = 0;
    int fd = OpenRegular(path, size);
    if (fd < 0) return std::nullopt;
    return FileReader(fd, size, path);
}

FileReader::FileReader(FileReader&& other) noexcept
    : fd_(std::exchange(other.fd_, -1)), size_(other.size_), path_(std::move(other.path_)) {}

FileReader& FileReader::operator=(FileReader&& other) noexcept {
    // Without this check a self-move would close the descriptor and then keep its dead number.
    if (this != &other) {
        if (fd_ >= 0) ::close(fd_);
        fd_ = std::exchange(other.fd_, -1);
        size_ = other.size_;
        path_ = std::move(other.path_);
    }
    return *this;
}

FileReader::~FileReader() {
    if (fd_ >= 0) ::close(fd_);
}

std::vector<uint8_t> FileReader::Read(uint64_t offset, size_t count) const {
    // The first test also prevents the unsigned subtraction from wrapping past the end. With size
    // 100, offset 90 and count 20 gives 10 bytes; offset 100 gives none. The size is the one seen
    // at opening, so later growth is not visible.
    std::vector<uint8_t> bytes(offset >= size_ ? 0 : static_cast<size_t>(std::min<uint64_t>(count, size_ - offset)));
    size_t done = 0;
    while (done < bytes.size()) {
        ssize_t got = ::pread(fd_, bytes.data() + done, bytes.size() - done, static_cast<off_t>(offset + done));
        if (got < 0) {
            if (errno == EINTR) continue;
            ThrowErrno(errno, "cannot read", path_);
        }
        // The file has become shorter since it was opened; the resize below drops the unread
        // zeros.
        if (got == 0) break;
        done += static_cast<size_t>(got);
    }
    bytes.resize(done);
    return bytes;
}

std::optional<FileEnd> ReadFileEnd(const std::string& path, size_t count) {
    FileEnd end;
    FileDescriptor file(OpenRegular(path, end.size));
    if (file.Get() < 0) return std::nullopt;
    // For a 100-byte file and count 16, take is 16 and reading starts at offset 84; for a 10-byte
    // file, the whole file is read from 0.
    const size_t take = static_cast<size_t>(std::min<uint64_t>(end.size, count));
    end.tail.resize(take);
    size_t done = 0;
    while (done < take) {
        ssize_t got = ::pread(file.Get(), end.tail.data() + done, take - done,
                              static_cast<off_t>(end.size - take + done));
        if (got < 0) {
            if (errno == EINTR) continue;
            ThrowErrno(errno, "cannot read", path);
        }
        if (got == 0) break;
        done += static_cast<size_t>(got);
    }
    end.tail.resize(done);
    return end;
}

std::optional<std::vector<uint8_t>> ReadFile(const std::string& path) { return ReadWhole<std::vector<uint8_t>>(path); }

std::optional<std::string> ReadTextFile(const std::string& path) { return ReadWhole<std::string>(path); }

std::optional<std::string> MoveAside(const std::string& path, std::string_view reason) {
    // Built once, so the attempts differ only in their number: the first uses the base itself, the
    // second adds "-2", up to "-999".
    const std::string base = path + "." + SafeReason(reason) + "-" + UtcStamp();
    for (int attempt = 1; attempt < 1000; ++attempt) {
        std::string target = attempt == 1 ? base : base + "-" + std::to_string(attempt);
        // link + unlink instead of rename: rename would silently replace an earlier moved-aside file.
        if (::link(path.c_str(), target.c_str()) == 0) {
            ::unlink(path.c_str());
            return target;
        }
        if (errno == EEXIST) continue;
        // Some file systems have no hard links; fall back to rename after checking the name is free.
        if (errno == EPERM || errno == ENOTSUP || errno == EXDEV) {
            struct stat info {};
            // lstat also sees a dangling symbolic link, which counts as a taken name too.
            if (::lstat(target.c_str(), &info) == 0) continue;
            if (::rename(path.c_str(), target.c_str()) == 0) return target;
        }
        // Reached for other errors, such as a missing source file, and when the rename fails;
        // further names would not help.
        return std::nullopt;
    }
    return std::nullopt;
}

}  // namespace host
