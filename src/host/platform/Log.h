#pragma once

#include <cstdio>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

namespace host {

enum class LogLevel { Info, Warning, Error };

std::string_view LogLevelName(LogLevel level);

class ILogSink {
public:
    virtual ~ILogSink() = default;
    // Called with the logger's lock held: sinks need no locking of their own and must not log.
    virtual void Write(LogLevel level, std::string_view line) = 0;
    // Whether the sink takes chatter (see Log::Chatter).
    virtual bool WantsChatter() const { return true; }
};

// One logger with several sinks, safe to use from any thread.
class Log {
public:
    void Info(std::string_view line) { Write(LogLevel::Info, line); }
    void Warning(std::string_view line) { Write(LogLevel::Warning, line); }
    void Error(std::string_view line) { Write(LogLevel::Error, line); }
    void Write(LogLevel level, std::string_view line);
    // A line that comes in bursts with the user's own typing or scrolling: kept by every sink but a console
    // that was not asked to be verbose, so a terminal does not fill while someone types.
    void Chatter(LogLevel level, std::string_view line);

    void AddSink(std::shared_ptr<ILogSink> sink);
    void RemoveSink(const ILogSink* sink);

private:
    std::mutex mutex_;
    std::vector<std::shared_ptr<ILogSink>> sinks_;
};

// Information on standard output, warnings and errors on standard error. Lines below `minimum` are left to the
// other sinks (the log file keeps everything), so a person sees what needs attention.
class ConsoleSink final : public ILogSink {
public:
    // Verbose: information lines and chatter too, whatever `minimum` says.
    explicit ConsoleSink(LogLevel minimum = LogLevel::Info, bool verbose = false)
        : minimum_(verbose ? LogLevel::Info : minimum), verbose_(verbose) {}
    void Write(LogLevel level, std::string_view line) override;
    bool WantsChatter() const override { return verbose_; }

private:
    LogLevel minimum_;
    bool verbose_;
};

// Appends to a file (in the data folder, usually), readable by the user only; flushed after every line.
// Bounded: once the file would pass maxFileBytes it becomes path.1 (path.1 becomes path.2, ...) and a new one is
// started, keeping olderFiles of them; a line longer than maxLineBytes is cut (answer bodies are logged whole).
class FileSink final : public ILogSink {
public:
    struct Limits {
        size_t maxFileBytes = 4u << 20;
        int olderFiles = 2;
        size_t maxLineBytes = 64u << 10;
    };
    explicit FileSink(const std::string& path) : FileSink(path, Limits{}) {}
    FileSink(const std::string& path, Limits limits);
    ~FileSink() override;
    FileSink(const FileSink&) = delete;
    FileSink& operator=(const FileSink&) = delete;
    bool IsOpen() const { return file_ != nullptr; }
    void Write(LogLevel level, std::string_view line) override;

private:
    void Open();
    void Rotate();

    std::string path_;
    Limits limits_;
    std::FILE* file_ = nullptr;
    size_t size_ = 0;
};

// Keeps every line for tests to read.
class CaptureSink final : public ILogSink {
public:
    struct Entry {
        LogLevel level;
        std::string line;
    };
    void Write(LogLevel level, std::string_view line) override;

    std::vector<Entry> Entries() const;
    std::vector<std::string> Lines() const;
    bool Contains(std::string_view text) const;  // any line holding text
    size_t Count(std::string_view exactLine) const;
    // Everything written, one line per entry, for searching secrets in all of it.
    std::string AllText() const;
    void Clear();

private:
    mutable std::mutex mutex_;
    std::vector<Entry> entries_;
};

}  // namespace host
