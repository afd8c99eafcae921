// What the engine offers every component about the application: the platform services the
// app installed (preference store, resources, data directory, clocks, analytics, main-loop
// queue, the online services and their configuration), the active scene, and quitting.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace platform {
class PrefStore;
class Resources;
class Clock;
class Analytics;
class AppServices;
class MainLoopQueue;
class GamesService;
class InterstitialAds;
class RewardedVideo;
class HttpClient;
class UrlOpener;
class ShareSheet;
class GamesServiceScreens;
class AdScreens;
}  // namespace platform

namespace engine {

class Scene;

struct PlatformServices {
    platform::PrefStore* prefs = nullptr;
    platform::Resources* resources = nullptr;
    platform::Clock* clock = nullptr;  // local wall clock
    platform::Analytics* analytics = nullptr;
    platform::AppServices* appServices = nullptr;
    platform::MainLoopQueue* mainLoop = nullptr;
    platform::GamesService* gamesService = nullptr;  // the online games service client
    platform::InterstitialAds* interstitialAds = nullptr;
    platform::RewardedVideo* rewardedVideo = nullptr;
    platform::HttpClient* http = nullptr;
    platform::UrlOpener* urlOpener = nullptr;  // the browser; null: pages cannot be opened
    platform::ShareSheet* shareSheet = nullptr;  // the system's share sheet; null: nothing can be shared
    // Puts the game's in-game screens under the local services that draw screens (the game's
    // scene calls it once it is built, and with nulls before it goes); unset: no service draws.
    std::function<void(platform::GamesServiceScreens*, platform::AdScreens*)> setServiceScreens;
    // The online services' configuration from the app's settings; empty: the game's default.
    std::string interstitialAdUnitId;
    std::string videoAdsGameId;
    std::string connectivityCheckUrl;
    std::string privacyUrl;  // the privacy policy's page
    std::string storeUrl;    // the game's page in the app store
    // Ids the games service issued, by the game's name for each, where the settings give them.
    std::vector<std::pair<std::string, std::string>> gamesServiceIds;
    std::string dataDir;
    // What the build makes from the sources (the share cards' PNGs): resources by name, read as bytes.
    std::string builtResourcesDir;
    // Loads off the main loop report done from their second poll on (headless runs, tests), so
    // the same frames see the same answers.
    bool settledLoads = false;
    std::string systemLanguage = "en";  // two-letter code of the user's locale
    std::optional<std::uint32_t> seed;  // the random generator's seed instead of the clock (--seed)
};

class Application {
public:
    static void Install(PlatformServices* services) { services_ = services; }
    static PlatformServices& services() { return *services_; }
    static bool HasServices() { return services_ != nullptr; }
    static const std::string& persistentDataPath() { return services_->dataDir; }

    static void SetActiveScene(Scene* scene) { activeScene_ = scene; }
    static Scene* activeScene() { return activeScene_; }

    static void Quit() { quitRequested_ = true; }
    static bool quitRequested() { return quitRequested_; }
    static void ResetQuit() { quitRequested_ = false; }

private:
    static inline PlatformServices* services_ = nullptr;
    static inline Scene* activeScene_ = nullptr;
    static inline bool quitRequested_ = false;
};

}  // namespace engine
