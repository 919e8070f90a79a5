/*
 * Passes log lines from any thread to a set of sinks: the console, a file, or a list in memory
 * that tests can query. A line enters through the logger, which hands it to the sinks one after
 * another under a single lock, in the order they were added. The capturing sink has a second lock,
 * because its readers call it directly and not through the logger.
 */
#include "host/platform/Log.h"

#include <algorithm>

namespace host {

std::string_view LogLevelName(LogLevel level) {
    switch (level) {
        case LogLevel::Info: return "info";
        case LogLevel::Warning: return "warning";
        case LogLevel::Error: return "error";
    }
    // Reached only by a value outside the enum, such as one made by a cast.
    return "?";
}

void Log::Write(LogLevel level, std::string_view line) {
    // Held through the whole loop, so lines from two threads reach the sinks in the same order and
    // never mix.
    std::lock_guard lock(mutex_);
    for (auto& s : sinks_) s->Write(level, line);
}

void Log::AddSink(std::shared_ptr<ILogSink> sink) {
    std::lock_guard lock(mutex_);
    sinks_.push_back(std::move(sink));
}

void Log::RemoveSink(const ILogSink* sink) {
    std::lock_guard lock(mutex_);
    // Matches by address; an unknown pointer changes nothing. Once this returns, the logger is no
    // longer inside that sink's Write.
    std::erase_if(sinks_, [&](const auto& s) { return s.get() == sink; });
}

void ConsoleSink::Write(LogLevel level, std::string_view line) {
    std::FILE* out = level == LogLevel::Info ? stdout : stderr;
    // Whole answer bodies are logged at information level; on a console they would bury everything else,
    // so long lines are shortened there (the file sink keeps them whole).
    constexpr size_t kConsoleLineLimit = 400;
    // Declared outside the if because line may point into it until the print below. A line of 1000
    // characters becomes its first 400 plus "... (1000 characters)".
    std::string shortened;
    if (line.size() > kConsoleLineLimit) {
        shortened = std::string(line.substr(0, kConsoleLineLimit)) + "... (" + std::to_string(line.size()) + " characters)";
        line = shortened;
    }
    // A string_view need not end in a zero byte, so the lengths are passed explicitly.
    std::fprintf(out, "[%.*s] %.*s\n", static_cast<int>(LogLevelName(level).size()), LogLevelName(level).data(),
                 static_cast<int>(line.size()), line.data());
    std::fflush(out);
}

// If the file cannot be opened, file_ stays null and Write drops its lines quietly; IsOpen tells
// the two cases apart.
FileSink::FileSink(const std::string& path) : file_(std::fopen(path.c_str(), "a")) {}

FileSink::~FileSink() {
    if (file_) std::fclose(file_);
}

void FileSink::Write(LogLevel level, std::string_view line) {
    if (!file_) return;
    std::fprintf(file_, "[%.*s] %.*s\n", static_cast<int>(LogLevelName(level).size()), LogLevelName(level).data(),
                 static_cast<int>(line.size()), line.data());
    std::fflush(file_);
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
