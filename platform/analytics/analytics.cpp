/*
 * Writes analytics events to a local file as JSON lines and checks whether the data directory is
 * writable. LogEvent records first and then tells the observer, which hears of an event even when
 * the file could not be opened or written. Record builds its line in a reused buffer, and failing_
 * carries the outcome of one write to the next. The dependency check runs on a worker or inline,
 * and either way answers through the main loop queue.
 */
#include "platform/analytics/analytics.h"

#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <thread>

#include "platform/clock/clock.h"
#include "platform/files/files.h"
#include "platform/log/log.h"
#include "platform/loop/main_loop_queue.h"

namespace platform {

namespace {

void AppendJsonString(std::string& out, std::string_view s) {
    out += '"';
    for (char c : s) {
        switch (c) {
            case '"': out += "\\\""; break;
            case '\\': out += "\\\\"; break;
            case '\n': out += "\\n"; break;
            default:
                if (static_cast<unsigned char>(c) < 0x20) {
                    char buf[8];
                    std::snprintf(buf, sizeof buf, "\\u%04x", c);
                    out += buf;
                } else {
                    out += c;
                }
        }
    }
    out += '"';
}

}  // namespace

void Analytics::LogEvent(std::string_view name, std::span<const AnalyticsParam> params) {
    Record(name, params);
    if (observer_) observer_->OnAnalyticsEvent(name, params);
}

LocalAnalytics::LocalAnalytics(std::string path, const Clock& clock) : path_(std::move(path)), clock_(clock) {
    line_.reserve(256);
    std::string error;
    file_ = OpenOwnFileForAppend(path_, &error);
    if (!file_) Log::Warning("Analytics events are not kept: " + error);
}

LocalAnalytics::~LocalAnalytics() {
    // Closing flushes what is still buffered, so it can fail as well. Nothing is logged when the
    // last write had already failed.
    if (file_ && std::fclose(file_) != 0 && !failing_) {
        const int err = errno;
        Log::Warning("Cannot write the analytics file " + path_ + " (" + std::strerror(err) + "); its last events are lost");
    }
}

void LocalAnalytics::Record(std::string_view name, std::span<const AnalyticsParam> params) {
    if (!file_) return;
    line_.clear();
    line_ += "{\"name\":";
    AppendJsonString(line_, name);
    line_ += ",\"params\":{";
    for (std::size_t i = 0; i < params.size(); ++i) {
        if (i) line_ += ',';
        AppendJsonString(line_, params[i].name);
        line_ += ':';
        char number[16];
        // The longest int, -2147483648, takes 11 characters, so the number fits and the returned
        // length is exact.
        line_.append(number, static_cast<std::size_t>(std::snprintf(number, sizeof number, "%d", params[i].value)));
    }
    line_ += "},\"time\":\"";
    char when[32];
    line_.append(when, static_cast<std::size_t>(FormatTicks(clock_.NowTicks(), when)));
    line_ += "\"}\n";
    // Flushed per event, so a write error shows up here and a crash of the game does not lose
    // earlier lines.
    const bool ok = std::fwrite(line_.data(), 1, line_.size(), file_) == line_.size() && std::fflush(file_) == 0;
    if (!ok && !failing_) {
        // Saved at once, since building the message could change errno.
        const int err = errno;
        Log::Warning("Cannot write the analytics file " + path_ + " (" + std::strerror(err) +
                     "); events are lost until it can");
    }
    if (!ok) std::clearerr(file_);
    // Written, failed, failed, written, failed gives two warnings: one at the start of each run of
    // failures.
    failing_ = !ok;
}

std::string_view DependencyStatusName(DependencyStatus status) {
    switch (status) {
        case DependencyStatus::Available: return "Available";
        case DependencyStatus::UnavailableDisabled: return "UnavailableDisabled";
        case DependencyStatus::UnavailableInvalid: return "UnavailableInvalid";
        case DependencyStatus::UnavailableMissing: return "UnavailableMissing";
        case DependencyStatus::UnavailableOther: return "UnavailableOther";
    }
    return "UnavailableOther";
}

LocalAppServices::LocalAppServices(std::string dataDir, MainLoopQueue& queue, bool useWorkerThread)
    : dataDir_(std::move(dataDir)), queue_(queue), useWorkerThread_(useWorkerThread) {}

LocalAppServices::~LocalAppServices() {
    for (std::thread& worker : workers_) worker.join();
}

void LocalAppServices::CheckAndFixDependenciesAsync(std::function<void(DependencyStatus)> done) {
    // The check owns copies of what it needs and refers only to the queue, which must outlive it.
    // It is mutable so that done can be moved on into the posted task; done is called unchecked
    // and must not be empty.
    auto check = [dir = dataDir_, &queue = queue_, done = std::move(done)]() mutable {
        const DependencyStatus status =
            ::access(dir.c_str(), W_OK) == 0 ? DependencyStatus::Available : DependencyStatus::UnavailableMissing;
        queue.Post([done = std::move(done), status] { done(status); });
    };
    if (useWorkerThread_) {
        workers_.emplace_back(std::move(check));
    } else {
        check();
    }
}

}  // namespace platform
