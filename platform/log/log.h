// The platform log: information, warning and error lines, fanned out to the installed sinks
// (stderr, the log file in the data directory, a test capture, the trace).
#pragma once

#include <array>
#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

namespace platform {

enum class LogLevel { Info, Warning, Error };

std::string_view LevelName(LogLevel level);

class LogSink {
public:
    virtual ~LogSink() = default;
    virtual void Write(LogLevel level, std::string_view text) = 0;
};

// Static front: every line goes to each attached sink in attach order. Main loop only.
class Log {
public:
    static void Info(std::string_view text) { Write(LogLevel::Info, text); }
    static void Warning(std::string_view text) { Write(LogLevel::Warning, text); }
    static void Error(std::string_view text) { Write(LogLevel::Error, text); }
    static void Write(LogLevel level, std::string_view text);

    static void Attach(LogSink* sink);
    static void Detach(LogSink* sink);

private:
    static constexpr int kMaxSinks = 8;
    static std::array<LogSink*, kMaxSinks> sinks_;
    static int count_;
};

// Writes "[level] text" lines to stderr.
class StderrSink final : public LogSink {
public:
    void Write(LogLevel level, std::string_view text) override;
};

// Appends lines to the game's own log file (never through a symbolic link; a new file is
// private to the user), flushed per line so nothing is lost on a crash. A line that cannot be
// written is said once on stderr, and again only after a line has gone through.
class FileSink final : public LogSink {
public:
    explicit FileSink(const std::string& path);
    ~FileSink() override;
    FileSink(const FileSink&) = delete;
    FileSink& operator=(const FileSink&) = delete;
    bool IsOpen() const { return file_ != nullptr; }
    // Why the file could not be opened.
    const std::string& error() const { return error_; }
    void Write(LogLevel level, std::string_view text) override;

private:
    std::string path_;
    std::FILE* file_ = nullptr;
    std::string error_;
    bool failing_ = false;
};

struct LogLine {
    LogLevel level;
    std::string text;
    bool operator==(const LogLine&) const = default;
};

// Records every line while alive; tests assert on the exact lines.
class ScopedLogCapture final : public LogSink {
public:
    ScopedLogCapture() { Log::Attach(this); }
    ~ScopedLogCapture() override { Log::Detach(this); }
    ScopedLogCapture(const ScopedLogCapture&) = delete;
    ScopedLogCapture& operator=(const ScopedLogCapture&) = delete;

    void Write(LogLevel level, std::string_view text) override { lines.push_back({level, std::string(text)}); }
    int Count(std::string_view text) const;
    bool Contains(std::string_view text) const { return Count(text) > 0; }

    std::vector<LogLine> lines;
};

}  // namespace platform
