// The analytics service the game reports to, and the app-services dependency check.
// The local implementation keeps every event on this machine, one JSON line each.
#pragma once

#include <cstdio>
#include <functional>
#include <span>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

namespace platform {

class Clock;
class MainLoopQueue;

struct AnalyticsParam {
    std::string_view name;
    int value;
};

class AnalyticsObserver {
public:
    virtual ~AnalyticsObserver() = default;
    virtual void OnAnalyticsEvent(std::string_view name, std::span<const AnalyticsParam> params) = 0;
};

class Analytics {
public:
    virtual ~Analytics() = default;
    // Fire and forget for the caller: a failure to record is the service's to report.
    void LogEvent(std::string_view name, std::span<const AnalyticsParam> params = {});
    void SetObserver(AnalyticsObserver* observer) { observer_ = observer; }

protected:
    virtual void Record(std::string_view name, std::span<const AnalyticsParam> params) = 0;

private:
    AnalyticsObserver* observer_ = nullptr;
};

// Appends {"name":…,"params":{…},"time":"…"} lines to a file; nothing leaves the machine.
// The file is the game's own (never opened through a symbolic link, private when new); a
// failure to open or write it is logged once as a warning, and again only after a line has
// been written since.
class LocalAnalytics final : public Analytics {
public:
    LocalAnalytics(std::string path, const Clock& clock);
    ~LocalAnalytics() override;
    LocalAnalytics(const LocalAnalytics&) = delete;
    LocalAnalytics& operator=(const LocalAnalytics&) = delete;

protected:
    void Record(std::string_view name, std::span<const AnalyticsParam> params) override;

private:
    std::string path_;
    const Clock& clock_;
    std::FILE* file_ = nullptr;
    std::string line_;
    bool failing_ = false;
};

// Keeps nothing; for tests that only watch the observer.
class NullAnalytics final : public Analytics {
protected:
    void Record(std::string_view, std::span<const AnalyticsParam>) override {}
};

// The app-services SDK's dependency check-and-fix, completed asynchronously; the status is
// delivered through the main loop queue.
enum class DependencyStatus { Available, UnavailableDisabled, UnavailableInvalid, UnavailableMissing, UnavailableOther };
std::string_view DependencyStatusName(DependencyStatus status);

class AppServices {
public:
    virtual ~AppServices() = default;
    virtual void CheckAndFixDependenciesAsync(std::function<void(DependencyStatus)> done) = 0;
};

// Checks that the analytics file's directory is writable. With a worker thread in the app;
// inline (delivered at the next drain) where runs must repeat.
class LocalAppServices final : public AppServices {
public:
    LocalAppServices(std::string dataDir, MainLoopQueue& queue, bool useWorkerThread);
    ~LocalAppServices() override;  // waits for a check still running, which posts to the queue
    void CheckAndFixDependenciesAsync(std::function<void(DependencyStatus)> done) override;

private:
    std::string dataDir_;
    MainLoopQueue& queue_;
    bool useWorkerThread_;
    std::vector<std::thread> workers_;
};

}  // namespace platform
