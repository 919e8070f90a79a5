/*
 * Sends each log line to a list of sinks: console, file or memory. Log holds its mutex while it
 * calls the sinks one after another, so lines from different threads reach them whole and in one
 * order. The file sink counts the bytes it has written and moves the file aside before a line
 * would push it past its limit. The capture sink has a mutex of its own, since its readers do not
 * go through Log.
 */
#include "host/platform/Log.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>

namespace host {

std::string_view LogLevelName(LogLevel level) {
    switch (level) {
        case LogLevel::Info: return "info";
        case LogLevel::Warning: return "warning";
        case LogLevel::Error: return "error";
    }
    return "?";
}

void Log::Write(LogLevel level, std::string_view line) {
    std::lock_guard lock(mutex_);
    for (auto& s : sinks_) s->Write(level, line);
}

void Log::Chatter(LogLevel level, std::string_view line) {
    std::lock_guard lock(mutex_);
    for (auto& s : sinks_) {
        if (s->WantsChatter()) s->Write(level, line);
    }
}

void Log::AddSink(std::shared_ptr<ILogSink> sink) {
    std::lock_guard lock(mutex_);
    sinks_.push_back(std::move(sink));
}

// Matches by address, so a sink added twice loses both entries and an unknown pointer changes
// nothing. Once this returns, this logger is no longer inside the sink's Write.
void Log::RemoveSink(const ILogSink* sink) {
    std::lock_guard lock(mutex_);
    std::erase_if(sinks_, [&](const auto& s) { return s.get() == sink; });
}

void ConsoleSink::Write(LogLevel level, std::string_view line) {
    // Relies on the enumerators being declared from least to most severe.
    if (level < minimum_) return;
    std::FILE* out = level == LogLevel::Info ? stdout : stderr;
    // Whole answer bodies are logged at information level; on a console they would bury everything else,
    // so long lines are shortened there (the file sink keeps them whole).
    constexpr size_t kConsoleLineLimit = 400;
    std::string shortened;
    if (line.size() > kConsoleLineLimit) {
        shortened = std::string(line.substr(0, kConsoleLineLimit)) + "... (" + std::to_string(line.size()) + " characters)";
        // shortened is declared outside the block because line now points into it.
        line = shortened;
    }
    std::fprintf(out, "[%.*s] %.*s\n", static_cast<int>(LogLevelName(level).size()), LogLevelName(level).data(),
                 static_cast<int>(line.size()), line.data());
    std::fflush(out);
}

FileSink::FileSink(const std::string& path, Limits limits) : path_(path), limits_(limits) {
    limits_.maxLineBytes = std::max<size_t>(limits_.maxLineBytes, 64);
    // With a negative count Rotate would take its rename branch and still keep one old file, so it
    // is raised to 0, which means delete.
    limits_.olderFiles = std::max(limits_.olderFiles, 0);
    Open();
}

FileSink::~FileSink() {
    if (file_) std::fclose(file_);
}

void FileSink::Open() {
    // The log names accounts and holds their lists' pages: private, like the list files. A file left by an
    // older version with wider rights is narrowed.
    int fd = ::open(path_.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0600);
    if (fd < 0) return;
    struct stat info {};
    if (::fchmod(fd, 0600) != 0 || ::fstat(fd, &info) != 0) {
        ::close(fd);
        return;
    }
    file_ = ::fdopen(fd, "a");
    if (!file_) {
        ::close(fd);
        return;
    }
    // Counting starts from what the file already holds, so the limit also covers lines from
    // earlier runs.
    size_ = static_cast<size_t>(info.st_size);
}

void FileSink::Rotate() {
    std::fclose(file_);
    file_ = nullptr;
    if (limits_.olderFiles == 0) {
        ::unlink(path_.c_str());
    } else {
        // Goes from the highest number down so no file is overwritten before it has moved: with
        // olderFiles 2, path.1 replaces path.2, then path becomes path.1.
        for (int n = limits_.olderFiles - 1; n >= 1; --n) {
            ::rename((path_ + "." + std::to_string(n)).c_str(), (path_ + "." + std::to_string(n + 1)).c_str());
        }
        ::rename(path_.c_str(), (path_ + ".1").c_str());
    }
    // Open also resets size_; if it fails, file_ stays null and later lines are dropped.
    Open();
}

void FileSink::Write(LogLevel level, std::string_view line) {
    if (!file_) return;
    std::string cut;
    if (line.size() > limits_.maxLineBytes) {
        cut = std::string(line.substr(0, limits_.maxLineBytes)) + "... (" + std::to_string(line.size()) +
              " characters)";
        line = cut;
    }
    const std::string_view name = LogLevelName(level);
    const size_t bytes = name.size() + line.size() + 4;  // "[", "] ", "\n"
    // The line "[info] abc" counts 4 + 3 + 4 = 11 bytes. An empty file takes a line of any size,
    // since rotating it would only put an empty file among the older ones.
    if (size_ > 0 && size_ + bytes > limits_.maxFileBytes) {
        Rotate();
        if (!file_) return;
    }
    std::fprintf(file_, "[%.*s] %.*s\n", static_cast<int>(name.size()), name.data(), static_cast<int>(line.size()),
                 line.data());
    std::fflush(file_);
    size_ += bytes;
}

void CaptureSink::Write(LogLevel level, std::string_view line) {
    std::lock_guard lock(mutex_);
    entries_.push_back(Entry{level, std::string(line)});
}

std::vector<CaptureSink::Entry> CaptureSink::Entries() const {
    std::lock_guard lock(mutex_);
    return entries_;
}

std::vector<std::string> CaptureSink::Lines() const {
    std::lock_guard lock(mutex_);
    std::vector<std::string> out;
    out.reserve(entries_.size());
    for (const auto& e : entries_) out.push_back(e.line);
    return out;
}

bool CaptureSink::Contains(std::string_view text) const {
    std::lock_guard lock(mutex_);
    return std::any_of(entries_.begin(), entries_.end(),
                       [&](const Entry& e) { return e.line.find(text) != std::string::npos; });
}

size_t CaptureSink::Count(std::string_view exactLine) const {
    std::lock_guard lock(mutex_);
    return static_cast<size_t>(
        std::count_if(entries_.begin(), entries_.end(), [&](const Entry& e) { return e.line == exactLine; }));
}

std::string CaptureSink::AllText() const {
    std::lock_guard lock(mutex_);
    std::string all;
    for (const auto& e : entries_) {
        all += e.line;
        all += '\n';
    }
    return all;
}

void CaptureSink::Clear() {
    std::lock_guard lock(mutex_);
    entries_.clear();
}

}  // namespace host
