#include "app/app_platform.h"

#include <unistd.h>

#include <climits>
#include <cstdlib>
#include <sys/stat.h>

#include "game/foundation/game_manager.h"
#include "platform/os/os.h"
#include "platform/prefs/sqlite_pref_store.h"

namespace app {

namespace {

bool IsDir(const std::string& path) {
    struct stat st{};
    return ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

}  // namespace

bool IsGameLanguage(std::string_view code) {
    for (const auto& [known, name] : game::GameManager::langs)
        if (known == code) return true;
    return false;
}

std::string AssetsDir() {
    if (const char* env = std::getenv("TARVONIX_ASSETS"); env && env[0]) return env;
    char exe[PATH_MAX];
    const ssize_t n = ::readlink("/proc/self/exe", exe, sizeof exe - 1);
    if (n > 0) {
        exe[n] = '\0';
        std::string dir(exe);
        dir = dir.substr(0, dir.rfind('/'));
        for (const char* rel : {"/assets", "/../assets", "/../share/tarvonix/assets"})
            if (IsDir(dir + rel + "/locale")) return dir + rel;
    }
    return TARVONIX_ASSETS_DIR;
}

bool AppPlatform::Open(const AppOptions& options, std::string* error) {
    if (options.logToStderr) {
        if (options.quietInfo) {
            quietSink_ = std::make_unique<WarningsOnlySink>(stderrSink_);
            attachedStderr_ = quietSink_.get();
        } else {
            attachedStderr_ = &stderrSink_;
        }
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
        fileSink_ = std::make_unique<platform::FileSink>(platform::JoinPath(dir.path, "tarvonix.log"));
        if (fileSink_->IsOpen()) {
            platform::Log::Attach(fileSink_.get());
        } else {
            platform::Log::Warning("The log is not kept in a file: " + fileSink_->error());
        }
    }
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
        if (!opened.store && !opened.missing) {
            // The sentence goes to the log file too; stderr gets it once, from the caller.
            if (fileSink_ && fileSink_->IsOpen()) fileSink_->Write(platform::LogLevel::Error, opened.error);
            *error = opened.error + ".";
            return false;
        }
        prefs_ = std::move(opened.store);
    }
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
    services_.clock = const_cast<platform::Clock*>(clock);
    services_.analytics = analytics_.get();
    services_.appServices = appServices_.get();
    services_.mainLoop = &mainLoop_;
    services_.systemLanguage = options.language ? *options.language : platform::SystemLanguageCode();
    return true;
}

AppPlatform::~AppPlatform() {
    if (engine::Application::HasServices() && &engine::Application::services() == &services_)
        engine::Application::Install(nullptr);
    appServices_.reset();
    if (fileSink_ && fileSink_->IsOpen()) platform::Log::Detach(fileSink_.get());
    if (attachedStderr_) platform::Log::Detach(attachedStderr_);
}

}  // namespace app
