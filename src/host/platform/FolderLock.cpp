/*
 * Keeps a second process out of a data folder with a non-blocking flock on a file inside it. The
 * constructor opens the file, takes the lock and only then writes its process id; when the lock is
 * taken, it reads the holder's id instead and throws FolderInUse. The lock itself decides, and the
 * id only serves the message.
 */
#include "host/platform/FolderLock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <system_error>

namespace host {
namespace {

// Reading one byte less than the zeroed buffer keeps the text terminated for strtol. "4211" and a
// newline give 4211; an empty file, other text or a number below 1 gives nothing.
std::optional<long> PidIn(int fd) {
    char text[32] = {};
    const ssize_t got = ::pread(fd, text, sizeof text - 1, 0);
    if (got <= 0) return std::nullopt;
    char* end = nullptr;
    const long pid = std::strtol(text, &end, 10);
    if (end == text || pid <= 0) return std::nullopt;
    return pid;
}

std::string InUseMessage(const std::string& folder, const std::optional<long>& pid) {
    return "The data folder " + folder + " is in use by another Orbilan" +
           (pid ? " (process " + std::to_string(*pid) + ")" : std::string()) + ".";
}

}  // namespace

FolderInUse::FolderInUse(const std::string& folder, std::optional<long> pid)
    : std::runtime_error(InUseMessage(folder, pid)), pid_(pid) {}

FolderLock::FolderLock(const std::string& folder) {
    const std::string path = folder + (folder.ends_with('/') ? "" : "/") + FILE_NAME;
    // No O_TRUNC, since opening happens before locking and would wipe the holder's id. O_CLOEXEC
    // stops a program started later from inheriting the descriptor and keeping the lock alive.
    fd_ = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    if (fd_ < 0) throw std::system_error(errno, std::generic_category(), "cannot open '" + path + "'");
    if (::flock(fd_, LOCK_EX | LOCK_NB) != 0) {
        // Saved before PidIn and close can change errno. The destructor does not run when a
        // constructor throws, so the descriptor is closed by hand.
        const int error = errno;
        const std::optional<long> holder = PidIn(fd_);
        ::close(fd_);
        fd_ = -1;
        if (error == EWOULDBLOCK) throw FolderInUse(folder, holder);
        throw std::system_error(error, std::generic_category(), "cannot lock '" + path + "'");
    }
    // Only the holder writes the file, so a reader sees either no id or a whole one.
    const std::string pid = std::to_string(static_cast<long>(::getpid())) + "\n";
    // Emptied first so that a longer old id leaves no digits behind. A failure here is ignored, as
    // the lock is already held.
    if (::ftruncate(fd_, 0) == 0) {
        [[maybe_unused]] ssize_t wrote = ::pwrite(fd_, pid.data(), pid.size(), 0);
    }
}

FolderLock::~FolderLock() {
    // Closing releases the lock; the file stays, so the next holder never races a removal.
    if (fd_ >= 0) ::close(fd_);
}

}  // namespace host
