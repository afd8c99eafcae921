// The online games service as the game calls it: configuration, activation, sign-in of the
// local user, achievement progress and leaderboard scores reported by id, the service's own
// achievements and leaderboards screens, and its saved-games client.
//
// Every result callback arrives later, on the main loop, never inside the call that asked for
// it. LocalGamesService (local_games_service.h) is the app's; ScriptedGamesService
// (scripted_games_service.h) is the tests'.
//
//   service.Configure({.enableSavedGames = true, .debugLog = true});
//   service.Activate();
//   service.Authenticate([](bool ok) { ... });               // later, on the main loop
//   service.ReportProgress(GPSids::achievement_50_points, 100.0, onAchievement);
//   service.ReportScore(57, GPSids::leaderboard_time_mode_highscores, onScore);
//   service.ShowAchievementsUI();
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

namespace platform {

class SavedGamesClient;

struct GamesServiceConfig {
    bool enableSavedGames = false;
    bool debugLog = false;
};

class GamesService {
public:
    virtual ~GamesService() = default;

    // Initialises the client; before it, sign-in fails.
    virtual void Configure(const GamesServiceConfig& config) = 0;
    // Makes this client the game's active games platform.
    virtual void Activate() = 0;

    // Signs the local user in; `done` gets true on success.
    virtual void Authenticate(std::function<void(bool)> done) = 0;
    virtual bool IsAuthenticated() const = 0;
    // The signed-in user's name; empty while signed out.
    virtual std::string LocalUserName() const = 0;

    // Progress 100 completes an achievement. `done` gets true on success; an unknown id or a
    // signed-out user fails.
    virtual void ReportProgress(std::string_view achievementId, double progress, std::function<void(bool)> done) = 0;
    // Posts a score to a leaderboard. `done` gets true on success; an unknown id or a
    // signed-out user fails.
    virtual void ReportScore(std::int64_t score, std::string_view leaderboardId, std::function<void(bool)> done) = 0;

    // The service's own screens; nothing comes back to the game.
    virtual void ShowAchievementsUI() = 0;
    virtual void ShowLeaderboardUI() = 0;

    // The saved-games client: null unless configured with saved games.
    virtual SavedGamesClient* SavedGame() = 0;
};

}  // namespace platform
