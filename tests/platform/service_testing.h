// Helpers shared by the service stand-ins' tests: a scratch directory, an observer that writes
// each report as one line of text, and a main loop that a test drains by hand.
#pragma once

#include <stdlib.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <string>
#include <thread>
#include <variant>
#include <vector>

#include "platform/loop/main_loop_queue.h"
#include "platform/services/service_observer.h"

namespace platform::service_testing {

class TempDir {
public:
    TempDir() {
        std::string pattern = (std::filesystem::temp_directory_path() / "tarvonix-services-XXXXXX").string();
        if (::mkdtemp(pattern.data())) path_ = pattern;
    }
    ~TempDir() {
        std::error_code ec;
        if (!path_.empty()) std::filesystem::remove_all(path_, ec);
    }
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;

    const std::string& path() const { return path_; }
    std::string File(const std::string& name) const { return path_ + "/" + name; }

private:
    std::string path_;
};

// "games Authenticate" for a call; "games Authenticate ok user=ana" for an answer (fields with
// an empty text are left out).
class ReportLines final : public ServiceObserver {
public:
    void OnService(const ServiceReport& report) override {
        std::string line = std::string(report.service) + " " + std::string(report.op);
        if (report.ok) line += *report.ok ? " ok" : " failed";
        for (const ServiceField& field : report.fields) {
            std::string value;
            if (const auto* i = std::get_if<std::int64_t>(&field.value)) value = std::to_string(*i);
            if (const auto* d = std::get_if<double>(&field.value)) value = std::to_string(*d);
            if (const auto* b = std::get_if<bool>(&field.value)) value = *b ? "true" : "false";
            if (const auto* s = std::get_if<std::string_view>(&field.value)) value = std::string(*s);
            if (!value.empty()) line += " " + std::string(field.name) + "=" + value;
        }
        lines.push_back(std::move(line));
    }
    std::vector<std::string> lines;
};

// Drains the queue until `done` holds or the deadline passes; returns whether it held.
inline bool DrainUntil(MainLoopQueue& queue, const std::function<bool()>& done,
                       std::chrono::milliseconds deadline = std::chrono::seconds(20)) {
    const auto end = std::chrono::steady_clock::now() + deadline;
    while (!done()) {
        if (std::chrono::steady_clock::now() > end) return false;
        queue.Drain();
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return true;
}

}  // namespace platform::service_testing
