/*
 * Builds the services of one run and lends them to the engine as plain pointers in services_,
 * while AppPlatform keeps ownership. Open attaches stderr logging first, then settles the data
 * directory, the log file, the store, the clock and analytics; OpenOnlineServices comes last
 * because it reads the directory and clock chosen before. The game's HTTP requests pass through
 * ConnectivityWatch to either the curl or the offline client, and the flag the watch raises is
 * what the interstitials ask for. The destructor takes the services down by hand, since they refer
 * to each other and to the main loop.
 */
#include "app/app_platform.h"
#include "platform/share/share_sheet.h"

#include <unistd.h>

#include <climits>
#include <cstdlib>
#include <vector>
#include <sys/stat.h>

#include "game/foundation/game_manager.h"
#include "game/foundation/gps_ids.h"
#include "game/round/level_controller.h"
#include "game/services/messages.h"
#include "platform/ads/local_interstitial.h"
#include "platform/ads/rewarded_video.h"
#include "platform/games_service/local_games_service.h"
#include "platform/http/http_client.h"
#include "platform/os/os.h"
#include "platform/prefs/sqlite_pref_store.h"

namespace app {

// The game's HTTP client as the interstitials see it: whether a request has come back with a
// body, which is what the game's connectivity check counts as success. The callers' callbacks
// wait in slots that are reused, so a request through the watch adds no heap allocation once
// the slots are there; the inner client goes before the watch and drops what is pending.
class ConnectivityWatch final : public platform::HttpClient {
public:
    explicit ConnectivityWatch(platform::HttpClient& inner) : inner_(inner) {}
    void Get(const platform::HttpRequest& request, Done done) override {
        std::size_t slot;
        if (free_.empty()) {
            slot = waiting_.size();
            waiting_.emplace_back();
            // Room for every slot is reserved here, so the push_back that frees a slot in the
            // answer below does not allocate. A slot is in free_ at most once, so free_ cannot
            // outgrow waiting_.
            free_.reserve(waiting_.capacity());
        } else {
            slot = free_.back();
            free_.pop_back();
        }
        waiting_[slot] = std::move(done);
        // The slot number is captured rather than a reference to the callback, because waiting_
        // may move its elements when a later request makes it grow.
        inner_.Get(request, [this, slot](const platform::HttpResult& result) {
            // Raised before the caller's callback runs, so the callback already sees it. One
            // answer with a body is enough for the rest of the run: a later failure does not lower
            // the flag.
            if (result.bytes > 0) online_ = true;
            // The callback leaves its slot, and the slot is freed, before it is called. A callback
            // that starts another Get can then take the same slot, and growth of waiting_ cannot
            // move the function that is running.
            const Done waiting = std::move(waiting_[slot]);
            waiting_[slot] = nullptr;
            free_.push_back(slot);
            if (waiting) waiting(result);
        });
    }
    bool online() const { return online_; }

private:
    platform::HttpClient& inner_;
    bool online_ = false;
    // Indexed by slot; its size is the largest number of requests that were pending at one time.
    std::vector<Done> waiting_;
    // The slots of waiting_ that hold no callback; the one freed last is reused first.
    std::vector<std::size_t> free_;
};

namespace {

// A path that is missing or cannot be examined counts as no directory. stat follows symbolic
// links, so a link to a directory passes.
bool IsDir(const std::string& path) {
    struct stat st{};
    return ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

// The id the settings give the constant with this default, else the default.
std::string IdOf(const ServiceOptions& o, std::string_view defaultId) {
    // The default id leads to the constant's name, and the name to the id in the settings. If the
    // settings lack that name the search goes on, so a second constant with the same default still
    // gets its chance.
    for (const game::GPSids::Entry& e : game::GPSids::all) {
        if (e.id != defaultId) continue;
        for (const auto& [name, id] : o.gamesIds)
            if (name == e.name) return id;
    }
    return std::string(defaultId);
}

std::vector<platform::GamesServiceEntry> Achievements(const ServiceOptions& o) {
    using game::GPSids;
    std::vector<platform::GamesServiceEntry> list = {
        {std::string(GPSids::achievement_bulls_eye), "Bull's-eye"},
        {std::string(GPSids::achievement_2_bulls_eyes_in_a_row), "2 bull's-eyes in a row"},
        {std::string(GPSids::achievement_3_bulls_eyes_in_a_row), "3 bull's-eyes in a row"},
        {std::string(GPSids::achievement_5_bulls_eyes_in_a_row), "5 bull's-eyes in a row"},
        {std::string(GPSids::achievement_10_bulls_eyes_in_a_row), "10 bull's-eyes in a row"},
        {std::string(GPSids::achievement_15_bulls_eyes_in_a_row), "15 bull's-eyes in a row"},
        {std::string(GPSids::achievement_15_points), "15 points"},
        {std::string(GPSids::achievement_50_points), "50 points"},
        {std::string(GPSids::achievement_100_points), "100 points"},
        {std::string(GPSids::achievement_150_points), "150 points"},
        {std::string(GPSids::achievement_200_points), "200 points"},
        {std::string(GPSids::achievement_250_points), "250 points"},
        {std::string(GPSids::achievement_300_points), "300 points"},
    };
    // IdOf returns a string of its own, so its view of e.id is no longer in use when the
    // assignment replaces that text. The titles stay as listed.
    for (platform::GamesServiceEntry& e : list) e.id = IdOf(o, e.id);
    return list;
}

// One leaderboard per mode, in the modes' order.
std::vector<platform::GamesServiceEntry> Leaderboards(const ServiceOptions& o) {
    using game::GPSids;
    std::vector<platform::GamesServiceEntry> list = {
        {std::string(GPSids::leaderboard_endless_mode_highscores), "Endless", game::Messages::ENDLESS},
        {std::string(GPSids::leaderboard_time_mode_highscores), "Time challenge", game::Messages::TIME},
        {std::string(GPSids::leaderboard_protect_the_bunny_mode_highscores), "Protect the bunny", game::Messages::BUNNY},
    };
    for (platform::GamesServiceEntry& e : list) e.id = IdOf(o, e.id);
    return list;
}

// The house ads: cards about the game's own modes and skins, in the game's own words (the
// English ones stand in the trace and where a text is missing).
std::vector<platform::HouseAd> HouseAds() {
    using game::Messages;
    return {
        {"Protect the bunny", "Can you beat it?", "art/field/bunny_idle.svg", Messages::BUNNY, Messages::CAN_YOU_BEAT},
        {"Time challenge", "Can you beat it?", "art/field/bonus_clock.svg", Messages::TIME, Messages::CAN_YOU_BEAT},
        {"Get a new slingshot", "New!", "art/slingshot/skin0_frame.svg", Messages::GET_NEW, Messages::NEW},
    };
}

}  // namespace

// The comparison is exact: a code in another case or with a region added matches only if langs
// lists it that way.
bool IsGameLanguage(std::string_view code) {
    for (const auto& [known, name] : game::GameManager::langs)
        if (known == code) return true;
    return false;
}

std::string BuiltResourcesDir() {
    // A variable that is set but empty counts as unset.
    if (const char* env = std::getenv("TARVONIX_BUILT_RESOURCES"); env && env[0]) return env;
    return TARVONIX_BUILT_RESOURCES_DIR;
}

std::string AssetsDir() {
    if (const char* env = std::getenv("TARVONIX_ASSETS"); env && env[0]) return env;
    char exe[PATH_MAX];
    // readlink writes no terminating zero, so one byte of the buffer is held back for it.
    const ssize_t n = ::readlink("/proc/self/exe", exe, sizeof exe - 1);
    if (n > 0) {
        exe[n] = '\0';
        std::string dir(exe);
        // Cuts the file name off: /opt/game/bin/tarvonix gives /opt/game/bin, and the folders
        // tried are then /opt/game/bin/assets, /opt/game/assets and
        // /opt/game/share/tarvonix/assets. A folder is taken if it has a locale directory inside,
        // so an unrelated one called assets is passed over.
        dir = dir.substr(0, dir.rfind('/'));
        for (const char* rel : {"/assets", "/../assets", "/../share/tarvonix/assets"})
            if (IsDir(dir + rel + "/locale")) return dir + rel;
    }
    return TARVONIX_ASSETS_DIR;
}

// On failure *error holds the reason, so error must not be null. Sinks attached by then stay
// attached until the destructor detaches them.
bool AppPlatform::Open(const AppOptions& options, std::string* error) {
    if (options.logToStderr) {
        if (options.quietInfo) {
            quietSink_ = std::make_unique<WarningsOnlySink>(stderrSink_);
            attachedStderr_ = quietSink_.get();
        } else {
            attachedStderr_ = &stderrSink_;
        }
        // Whichever sink is attached is remembered, because the destructor has to detach that same
        // one: the filter in a quiet run, stderrSink_ itself otherwise.
        platform::Log::Attach(attachedStderr_);
    }
    platform::DataDirResult dir = platform::ResolveDataDir(options.dataDir, !options.readOnly);
    if (!dir.error.empty()) {
        *error = "Cannot use the data directory: " + dir.error + ".";
        return false;
    }
    services_.dataDir = dir.path;
    if (options.onDataDir) options.onDataDir(dir.path);
    if (!options.readOnly) {
        // A log file that cannot be opened is no reason to stop: the run goes on with a warning.
        // The sink object is kept but not attached.
        fileSink_ = std::make_unique<platform::FileSink>(platform::JoinPath(dir.path, "tarvonix.log"));
        if (fileSink_->IsOpen()) {
            platform::Log::Attach(fileSink_.get());
        } else {
            platform::Log::Warning("The log is not kept in a file: " + fileSink_->error());
        }
    }
    // Held back until the file sink is attached, so that the warning reaches the log file as well
    // as stderr.
    if (!dir.warning.empty()) platform::Log::Warning(dir.warning);
    if (options.language && !IsGameLanguage(*options.language)) {
        std::string codes;
        for (const auto& [code, name] : game::GameManager::langs) codes += (codes.empty() ? "" : ", ") + std::string(code);
        platform::Log::Warning("The language code \"" + *options.language + "\" is not one of the game's (" + codes +
                               ") and is not used");
    }

    if (dir.exists) {
        platform::SqlitePrefStore::OpenResult opened =
            platform::SqlitePrefStore::OpenStore(dir.path, {.readOnly = options.readOnly});
        // Opening has three outcomes: a store, a missing store, which falls through to the
        // in-memory one below, and a store that is there but cannot be opened, which ends the run.
        if (!opened.store && !opened.missing) {
            // The sentence goes to the log file too; stderr gets it once, from the caller.
            if (fileSink_ && fileSink_->IsOpen()) fileSink_->Write(platform::LogLevel::Error, opened.error);
            *error = opened.error + ".";
            return false;
        }
        prefs_ = std::move(opened.store);
    }
    // Reached without a store when the directory or the store file does not exist. From here on
    // prefs_ is not null, which prefs() relies on when it dereferences it.
    if (!prefs_) prefs_ = std::make_unique<platform::MemoryPrefStore>();
    resources_ = std::make_unique<platform::Resources>(AssetsDir());
    const platform::Clock* clock = &systemClock_;
    if (options.deterministic) {
        // A fixed local date, moved on by the frame loop: the same run gives the same clock.
        manualClock_ = std::make_unique<platform::ManualClock>(platform::TicksFromCivil(2026, 1, 1, 12, 0, 0));
        clock = manualClock_.get();
    }
    if (options.readOnly) {
        analytics_ = std::make_unique<platform::NullAnalytics>();
    } else {
        analytics_ = std::make_unique<platform::LocalAnalytics>(platform::JoinPath(dir.path, "analytics.jsonl"), *clock);
    }
    appServices_ = std::make_unique<platform::LocalAppServices>(dir.path, mainLoop_, !options.deterministic);

    services_.prefs = prefs_.get();
    services_.resources = resources_.get();
    // The cast is well defined because both clocks are non-const objects owned by this class;
    // const came in only with the local pointer.
    services_.clock = const_cast<platform::Clock*>(clock);
    services_.analytics = analytics_.get();
    services_.appServices = appServices_.get();
    services_.mainLoop = &mainLoop_;
    services_.builtResourcesDir = BuiltResourcesDir();
    services_.settledLoads = options.deterministic;
    services_.systemLanguage = options.language ? *options.language : platform::SystemLanguageCode();
    if (options.onlineServices) OpenOnlineServices(options, *clock);
    return true;
}

// Needs services_.dataDir to be filled in. The services are handed the clock by reference, so it
// has to be one of this object's own clocks, as Open passes.
void AppPlatform::OpenOnlineServices(const AppOptions& options, const platform::Clock& clock) {
    const ServiceOptions& o = options.services;
    cloudDir_ = o.cloudDir.empty() ? platform::JoinPath(services_.dataDir, "cloud") : o.cloudDir;
    gamesService_ = std::make_unique<platform::LocalGamesService>(
        platform::LocalGamesServiceSettings{.dataDir = services_.dataDir,
                                            .cloudDir = cloudDir_,
                                            .offline = o.offline,
                                            // The login name would make runs differ between machines.
                                            .userName = options.deterministic ? "Player" : "",
                                            .achievements = Achievements(o),
                                            .leaderboards = Leaderboards(o)},
        mainLoop_, clock);
    rewardedVideo_ = std::make_unique<platform::LocalRewardedVideo>(mainLoop_);

    // A run that must repeat reaches the network only when it names an address (a local server).
    platform::HttpClient* http = nullptr;
    // Exactly one client is made. A deterministic run without a connectivity address gets the
    // offline one; a deterministic run with an address, and every ordinary run, gets curl.
    if (options.deterministic && o.connectivityUrl.empty()) {
        offline_ = std::make_unique<platform::OfflineHttpClient>(mainLoop_);
        http = offline_.get();
    } else {
        curl_ = std::make_unique<platform::CurlHttpClient>(mainLoop_);
        http = curl_.get();
    }
    connectivity_ = std::make_unique<ConnectivityWatch>(*http);
    // The interstitials ask the watch each time instead of copying its present answer, which is
    // still false here. The lambda holds a bare pointer, so the watch has to outlive them.
    interstitialAds_ = std::make_unique<platform::LocalInterstitialAds>(
        platform::LocalInterstitialSettings{.online = [watch = connectivity_.get()] { return watch->online(); },
                                            .houseAds = HouseAds(),
                                            .useWorkerThread = !options.deterministic},
        mainLoop_, clock);

    shareSheet_ = std::make_unique<platform::ShareSheet>();
    services_.shareSheet = shareSheet_.get();
    services_.gamesService = gamesService_.get();
    services_.rewardedVideo = rewardedVideo_.get();
    services_.interstitialAds = interstitialAds_.get();
    // The game gets the watch and not the client behind it; requests made to the client directly
    // would not count towards being online.
    services_.http = connectivity_.get();
    services_.interstitialAdUnitId = o.adUnitId;
    services_.videoAdsGameId = o.videoGameId;
    services_.connectivityCheckUrl = o.connectivityUrl;
    services_.privacyUrl = o.privacyUrl;
    services_.storeUrl = o.storeUrl;
    // Holds this, so it may be called only while this object lives. Rewarded video and
    // interstitials share one set of ad screens.
    services_.setServiceScreens = [this](platform::GamesServiceScreens* games, platform::AdScreens* ads) {
        if (gamesService_) gamesService_->SetScreens(games);
        if (rewardedVideo_) rewardedVideo_->SetScreens(ads);
        if (interstitialAds_) interstitialAds_->SetScreens(ads);
    };
    services_.gamesServiceIds = o.gamesIds;
}

// Reaches just the services that exist when it is called, so it belongs after Open. One of the two
// HTTP clients is null in any run, and without online services all of these are.
void AppPlatform::SetServiceObserver(platform::ServiceObserver* observer) {
    if (gamesService_) gamesService_->SetObserver(observer);
    if (rewardedVideo_) rewardedVideo_->SetObserver(observer);
    if (interstitialAds_) interstitialAds_->SetObserver(observer);
    if (curl_) curl_->SetObserver(observer);
    if (offline_) offline_->SetObserver(observer);
    if (shareSheet_) shareSheet_->SetObserver(observer);
}

// Defined here rather than in the header because the unique_ptr members need complete types, and
// ConnectivityWatch is complete only in this file.
AppPlatform::AppPlatform() = default;

AppPlatform::~AppPlatform() {
    // Uninstalls only its own services; if another set has been installed since, that one stays.
    if (engine::Application::HasServices() && &engine::Application::services() == &services_)
        engine::Application::Install(nullptr);
    // Before the main loop they post to; the interstitials before the HTTP watch they read, the
    // watch after the clients whose answers it takes.
    interstitialAds_.reset();
    shareSheet_.reset();
    // Left to the reverse order of declaration, connectivity_ would go before both clients and the
    // interstitials.
    curl_.reset();
    offline_.reset();
    connectivity_.reset();
    rewardedVideo_.reset();
    gamesService_.reset();
    // Declared before mainLoop_, so without this reset it would outlive the loop it was given.
    appServices_.reset();
    // The log must let go of the sinks before the members themselves are destroyed, which happens
    // after this body. The condition matches the one under which Open attached the file.
    if (fileSink_ && fileSink_->IsOpen()) platform::Log::Detach(fileSink_.get());
    if (attachedStderr_) platform::Log::Detach(attachedStderr_);
}

}  // namespace app
