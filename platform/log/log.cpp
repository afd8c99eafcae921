/*
 * Hands each log line to the attached sinks and implements the sinks for stderr and for a file.
 * The sinks sit in one static array whose first count_ slots are in use, shared by Attach, Detach
 * and Write without a lock. The log does not own them, so a sink must be detached before it is
 * destroyed.
 */
#include "platform/log/log.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>

#include "platform/files/files.h"

namespace platform {

std::array<LogSink*, Log::kMaxSinks> Log::sinks_{};
int Log::count_ = 0;

std::string_view LevelName(LogLevel level) {
    switch (level) {
        case LogLevel::Info: return "info";
        case LogLevel::Warning: return "warning";
        case LogLevel::Error: return "error";
    }
    return "info";
}

void Log::Write(LogLevel level, std::string_view text) {
    for (int i = 0; i < count_; ++i) sinks_[i]->Write(level, text);
}

void Log::Attach(LogSink* sink) {
    if (count_ < kMaxSinks) sinks_[count_++] = sink;
}

void Log::Detach(LogSink* sink) {
    auto end = sinks_.begin() + count_;
    auto it = std::find(sinks_.begin(), end, sink);
    if (it == end) return;
    // Shifting the later sinks down by one keeps the attach order; swapping in the last sink would
    // change it.
    std::move(it + 1, end, it);
    --count_;
}

void StderrSink::Write(LogLevel level, std::string_view text) {
    std::fprintf(stderr, "[%.*s] %.*s\n", static_cast<int>(LevelName(level).size()), LevelName(level).data(),
                 static_cast<int>(text.size()), text.data());
}

FileSink::FileSink(const std::string& path) : path_(path) { file_ = OpenOwnFileForAppend(path, &error_); }

FileSink::~FileSink() {
    // If the last write already failed, the loss has been reported, so a failing close adds no
    // second warning.
    if (file_ && std::fclose(file_) != 0 && !failing_)
        std::fprintf(stderr, "[warning] Cannot write the log file %s (%s); its last lines are lost\n", path_.c_str(),
                     std::strerror(errno));
}

void FileSink::Write(LogLevel level, std::string_view text) {
    if (!file_) return;
    const int written = std::fprintf(file_, "[%.*s] %.*s\n", static_cast<int>(LevelName(level).size()),
                                     LevelName(level).data(), static_cast<int>(text.size()), text.data());
    const bool ok = written >= 0 && std::fflush(file_) == 0;
    if (!ok && !failing_) {
        // Taken at once, because the fprintf below may itself change errno.
        const int err = errno;
        // The log cannot log its own trouble; stderr is the one place left.
        std::fprintf(stderr, "[warning] Cannot write the log file %s (%s); its lines are lost until it can\n",
                     path_.c_str(), std::strerror(err));
    }
    if (!ok) std::clearerr(file_);
    failing_ = !ok;
}

int ScopedLogCapture::Count(std::string_view text) const {
    return static_cast<int>(std::count_if(lines.begin(), lines.end(), [&](const LogLine& l) { return l.text == text; }));
}

}  // namespace platform
