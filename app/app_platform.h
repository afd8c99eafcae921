// The platform services of one run of the executable: data directory, log file, preference
// store, resources, clocks, analytics and, for the game itself, the online services (games
// service with saved games, rewarded video, interstitials, HTTP). Installed for the engine with
// Install().
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "app/service_options.h"
#include "engine/core/application.h"
#include "platform/analytics/analytics.h"
#include "platform/clock/clock.h"
#include "platform/files/files.h"
#include "platform/log/log.h"
#include "platform/loop/main_loop_queue.h"
#include "platform/prefs/pref_store.h"
#include "platform/services/service_observer.h"

namespace platform {
class CurlHttpClient;
class OfflineHttpClient;
class LocalGamesService;
class LocalInterstitialAds;
class LocalRewardedVideo;
class ShareSheet;
}  // namespace platform

namespace app {

class ConnectivityWatch;

struct AppOptions {
    std::string dataDir;                 // empty: the XDG default
    std::optional<std::string> language;  // overrides the user's locale
    bool deterministic = false;          // headless: clocks and callbacks driven by the frame loop
    bool logToStderr = true;
    bool quietInfo = false;  // tools: only warnings and errors reach stderr
    // Told the data directory once it is known, before anything in it is opened or logged.
    std::function<void(const std::string& dataDir)> onDataDir;
    // The tools that only look: no folder, log, analytics or store file is created or written;
    // a missing store reads as empty.
    bool readOnly = false;
    // The game (not the tools): the online services. In a deterministic run they follow the
    // frame loop, the user is "Player", and without a connectivity address there is no network.
    bool onlineServices = false;
    ServiceOptions services;
};

// Whether a language code is one of the game's thirteen.
bool IsGameLanguage(std::string_view code);

// Keeps warnings and errors only.
class WarningsOnlySink final : public platform::LogSink {
public:
    explicit WarningsOnlySink(platform::LogSink& inner) : inner_(inner) {}
    void Write(platform::LogLevel level, std::string_view text) override {
        if (level != platform::LogLevel::Info) inner_.Write(level, text);
    }

private:
    platform::LogSink& inner_;
};

class AppPlatform {
public:
    // Fails with one clear sentence in *error when the data directory or store cannot be had.
    bool Open(const AppOptions& options, std::string* error);
    AppPlatform();
    ~AppPlatform();

    void Install() { engine::Application::Install(&services_); }
    engine::PlatformServices& services() { return services_; }
    platform::PrefStore& prefs() { return *prefs_; }
    const std::string& dataDir() const { return services_.dataDir; }
    platform::MainLoopQueue& mainLoop() { return mainLoop_; }
    platform::ManualClock* manualClock() { return manualClock_.get(); }
    // The online services report every call and answer here (the trace's "service" lines).
    void SetServiceObserver(platform::ServiceObserver* observer);
    // The share sheet stand-in; null without the online services.
    platform::ShareSheet* shareSheet() { return shareSheet_.get(); }
    // The saved games' folder; empty without the online services.
    const std::string& cloudDir() const { return cloudDir_; }

private:
    engine::PlatformServices services_;
    platform::StderrSink stderrSink_;
    std::unique_ptr<WarningsOnlySink> quietSink_;
    std::unique_ptr<platform::FileSink> fileSink_;
    std::unique_ptr<platform::PrefStore> prefs_;
    std::unique_ptr<platform::Resources> resources_;
    platform::SystemClock systemClock_;
    std::unique_ptr<platform::ManualClock> manualClock_;
    std::unique_ptr<platform::Analytics> analytics_;
    std::unique_ptr<platform::AppServices> appServices_;
    platform::MainLoopQueue mainLoop_;
    platform::LogSink* attachedStderr_ = nullptr;
    // The online services post to the main loop: they go before it does (see the destructor).
    std::unique_ptr<platform::LocalGamesService> gamesService_;
    std::unique_ptr<platform::LocalRewardedVideo> rewardedVideo_;
    std::unique_ptr<platform::LocalInterstitialAds> interstitialAds_;
    std::unique_ptr<platform::CurlHttpClient> curl_;
    std::unique_ptr<platform::OfflineHttpClient> offline_;
    std::unique_ptr<ConnectivityWatch> connectivity_;
    std::unique_ptr<platform::ShareSheet> shareSheet_;
    std::string cloudDir_;

    void OpenOnlineServices(const AppOptions& options, const platform::Clock& clock);
};

// The assets folder: $TARVONIX_ASSETS, else next to the executable's folder, else the source tree.
std::string AssetsDir();
// What the build made from the sources: $TARVONIX_BUILT_RESOURCES, else the build tree's.
std::string BuiltResourcesDir();

}  // namespace app
