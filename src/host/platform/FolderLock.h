#pragma once

#include <optional>
#include <stdexcept>
#include <string>

namespace host {

// Another process holds the folder's lock. The message names the folder and, when known, that process.
class FolderInUse : public std::runtime_error {
public:
    FolderInUse(const std::string& folder, std::optional<long> pid);
    const std::optional<long>& Pid() const { return pid_; }

private:
    std::optional<long> pid_;
};

// One process per data folder: an exclusive flock on a lock file in it, held while the object lives and
// released by the system when the process ends, however it ends. The file holds the holder's process id for the
// message a second process shows.
class FolderLock {
public:
    static constexpr const char* FILE_NAME = "orbilan.lock";

    // Takes the lock without waiting. Throws FolderInUse when another holds it, std::system_error when the
    // lock file cannot be opened.
    explicit FolderLock(const std::string& folder);
    ~FolderLock();
    FolderLock(const FolderLock&) = delete;
    FolderLock& operator=(const FolderLock&) = delete;

private:
    int fd_ = -1;
};

}  // namespace host
