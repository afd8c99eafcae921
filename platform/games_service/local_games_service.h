// The games service on this machine: the local user is the desktop user; sign-in succeeds
// unless the service is set offline; unlocked achievements (with their unlock time) and every
// posted score (with its date) are kept in <dataDir>/games_service.json and survive restarts;
// saved games live in a cloud folder (local_saved_games.h). Answers come on the main loop.
//
//   platform::LocalGamesService service({.dataDir = dir, .cloudDir = cloudDirSetting,
//                                        .offline = offlineSetting,
//                                        .achievements = {{GPSids::achievement_15_points, "15 points"}, …},
//                                        .leaderboards = {{GPSids::leaderboard_endless_mode_highscores, "Endless"}, …}},
//                                       mainLoop, clock);
//   service.SetScreens(&overlay);      // the in-game screens; without them the screens fail
//   service.SetObserver(&trace);       // "games" and "saved_games" reports
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/games_service/games_service.h"
#include "platform/games_service/games_service_screens.h"
#include "platform/loop/main_loop_poster.h"
#include "platform/services/service_observer.h"

namespace platform {

class Clock;
class Folder;
class LocalSavedGames;

struct GamesServiceEntry {
    std::string id;
    std::string title;
    int message = 0;  // the game's own words for the title, by message id (the screens show them); 0: none
};

struct LocalGamesServiceSettings {
    std::string dataDir;   // where games_service.json is kept
    std::string cloudDir;  // the saved games' folder; empty: <dataDir>/cloud
    bool offline = false;  // sign-in fails
    std::string userName;  // empty: the desktop user's login name
    std::vector<GamesServiceEntry> achievements;  // the game's achievements, in screen order
    std::vector<GamesServiceEntry> leaderboards;
};

struct PostedScore {
    std::string leaderboardId;
    std::int64_t score = 0;
    std::int64_t ticks = 0;  // when it was posted, local wall clock
};

class LocalGamesService final : public GamesService {
public:
    // The largest state file read back.
    static constexpr std::size_t kMaxStateBytes = 4 * 1024 * 1024;
    // Posts kept per leaderboard: the newest ones, and always the best.
    static constexpr std::size_t kMaxScoresPerLeaderboard = 1000;

    LocalGamesService(LocalGamesServiceSettings settings, MainLoopQueue& queue, const Clock& clock);
    ~LocalGamesService() override;
    LocalGamesService(const LocalGamesService&) = delete;
    LocalGamesService& operator=(const LocalGamesService&) = delete;

    void Configure(const GamesServiceConfig& config) override;
    void Activate() override;
    void Authenticate(std::function<void(bool)> done) override;
    bool IsAuthenticated() const override { return authenticated_; }
    std::string LocalUserName() const override { return authenticated_ ? userName_ : std::string(); }
    void ReportProgress(std::string_view achievementId, double progress, std::function<void(bool)> done) override;
    void ReportScore(std::int64_t score, std::string_view leaderboardId, std::function<void(bool)> done) override;
    void ShowAchievementsUI() override;
    void ShowLeaderboardUI() override;
    SavedGamesClient* SavedGame() override;

    void SetScreens(GamesServiceScreens* screens);
    void SetObserver(ServiceObserver* observer);

    // What the screens would show now.
    AchievementsScreen Achievements() const;
    LeaderboardsScreen Leaderboards() const;
    const std::vector<PostedScore>& scores() const { return scores_; }
    // Why the service cannot keep its state (the data directory cannot be had); empty when fine.
    const std::string& storageError() const { return storageError_; }
    // This install's id, kept with the state: names its versions of saved games.
    const std::string& installId() const { return installId_; }

private:
    struct Unlock {
        std::string id;
        double progress = 0.0;
        std::int64_t unlockedTicks = 0;  // 0 while locked
    };

    void Load();
    bool Store(std::string* error);
    Unlock* FindUnlock(std::string_view id);
    const Unlock* FindUnlock(std::string_view id) const;
    bool Knows(const std::vector<GamesServiceEntry>& list, std::string_view id) const;

    LocalGamesServiceSettings settings_;
    const Clock& clock_;
    MainLoopPoster poster_;
    ServiceReporter reporter_{"games"};
    GamesServiceScreens* screens_ = nullptr;
    std::unique_ptr<Folder> dataFolder_;
    std::unique_ptr<LocalSavedGames> savedGames_;
    std::string storageError_;
    std::string userName_;
    std::string installId_;
    std::vector<Unlock> unlocks_;
    std::vector<PostedScore> scores_;
    GamesServiceConfig config_;
    bool configured_ = false;
    bool active_ = false;
    bool authenticated_ = false;
    std::uint64_t screenSerial_ = 0;  // a screen's close answers only while it is the latest
    std::shared_ptr<bool> closeFlag_ = std::make_shared<bool>(true);  // screens' callbacks hold it weakly
};

// The desktop user's login name ("Player" when none can be found).
std::string DesktopUserName();

}  // namespace platform
