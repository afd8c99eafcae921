// The games service's own screens, drawn in-game: the service hands the UI a plain description
// of what to show, and the UI hands the player's answer back through the callback it was given.
// The UI calls each callback at most once, on the main loop; later calls are ignored.
//
//   class ServiceOverlay : public platform::GamesServiceScreens {
//       void ShowAchievements(const AchievementsScreen& s, std::function<void()> closed) override {
//           for (const AchievementRow& row : s.rows) AddRow(row.title, row.unlocked, row.unlockedTicks);
//           onClose_ = std::move(closed);       // "ServiceScreenCloseButton" calls it
//       }
//       ...
//   };
//   localGamesService.SetScreens(&overlay);
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace platform {

struct AchievementRow {
    std::string id;
    std::string title;
    int message = 0;  // the game's own words for the title (a message id); 0: the title as it stands
    bool unlocked = false;
    std::int64_t unlockedTicks = 0;  // local wall clock (platform/clock); 0 while locked
};

struct AchievementsScreen {
    std::vector<AchievementRow> rows;  // every achievement of the game, in catalogue order
};

struct LeaderboardRow {
    std::string id;
    std::string title;
    int message = 0;  // as an achievement's
    std::optional<std::int64_t> bestScore;  // empty when nothing was posted
    std::int64_t bestScoreTicks = 0;        // when the best score was posted
    int scoresPosted = 0;
};

struct LeaderboardsScreen {
    std::vector<LeaderboardRow> rows;  // every leaderboard, in catalogue order
};

struct SavedGameRow {
    std::string filename;
    std::string description;
    std::int64_t totalTimePlayedMs = 0;
    std::int64_t lastModifiedTicks = 0;
};

struct SavedGamesScreen {
    std::string title;                // "<user>'s saves"
    std::vector<SavedGameRow> rows;   // most recent first, at most the caller's maximum
    bool showCreate = false;
    bool showDelete = false;
};

struct SavedGamesChoice {
    enum class Kind { Picked, Create, Delete, Closed };
    Kind kind = Kind::Closed;
    int row = -1;  // for Picked and Delete: the row's index in the screen shown
};

class GamesServiceScreens {
public:
    virtual ~GamesServiceScreens() = default;
    virtual void ShowAchievements(const AchievementsScreen& screen, std::function<void()> closed) = 0;
    virtual void ShowLeaderboards(const LeaderboardsScreen& screen, std::function<void()> closed) = 0;
    // A Delete answer is followed by a fresh ShowSavedGames with the entry gone.
    virtual void ShowSavedGames(const SavedGamesScreen& screen, std::function<void(SavedGamesChoice)> chosen) = 0;
};

}  // namespace platform
