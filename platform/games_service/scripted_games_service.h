// The games service and its saved games as a test scripts them: each operation can succeed or
// fail, and answer at the next drain of the main loop, late (held until the test releases it),
// twice, or never. Every call is written down. Saved games are kept in memory.
//
//   platform::ScriptedGamesService service(queue);
//   service.script(ScriptedOp::Authenticate) = {.succeed = true, .delivery = Delivery::Held};
//   service.Authenticate(onSignIn);    // nothing yet, not even at the next drain
//   service.ReleaseHeld();             // now posted: arrives at the next drain
//   service.PutSavedGame("Tarvonix_Saved_Game", bytes);
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "platform/games_service/games_service.h"
#include "platform/games_service/saved_games.h"
#include "platform/services/scripted_answers.h"
#include "platform/services/service_observer.h"

namespace platform {

enum class ScriptedOp { Authenticate, ReportProgress, ReportScore, Open, Read, Commit, Delete, Select, Count };

struct ScriptedCall {
    ScriptedOp op;
    std::string id;        // the achievement, leaderboard or saved game; the title for Select
    std::int64_t number = 0;  // the score; the bytes committed; the maximum entries for Select
    double progress = 0.0;
};

class ScriptedGamesService : public GamesService, public SavedGamesClient {
public:
    explicit ScriptedGamesService(MainLoopQueue& queue) : answers_(queue) {}

    Script& script(ScriptedOp op) { return scripts_[static_cast<int>(op)]; }
    // Posts every held answer, in the order they were held; returns how many.
    int ReleaseHeld() { return answers_.ReleaseHeld(); }
    int held() const { return answers_.held(); }

    // GamesService
    void Configure(const GamesServiceConfig& config) override;
    void Activate() override;
    void Authenticate(std::function<void(bool)> done) override;
    bool IsAuthenticated() const override { return signedIn; }
    std::string LocalUserName() const override { return signedIn ? userName : std::string(); }
    void ReportProgress(std::string_view achievementId, double progress, std::function<void(bool)> done) override;
    void ReportScore(std::int64_t score, std::string_view leaderboardId, std::function<void(bool)> done) override;
    void ShowAchievementsUI() override;
    void ShowLeaderboardUI() override;
    SavedGamesClient* SavedGame() override { return config.enableSavedGames ? this : nullptr; }

    // SavedGamesClient
    void OpenWithAutomaticConflictResolution(std::string_view filename, DataSource source,
                                             ConflictResolutionStrategy strategy, OpenDone done) override;
    void ReadBinaryData(const SavedGameMetadata& game, ReadDone done) override;
    void CommitUpdate(const SavedGameMetadata& game, const SavedGameMetadataUpdate& update,
                      std::span<const std::uint8_t> data, CommitDone done) override;
    void Delete(const SavedGameMetadata& game, DeleteDone done = {}) override;
    void ShowSelectSavedGameUI(std::string_view title, int maxDisplayedSavedGames, bool showCreateSaveUI,
                               bool showDeleteSaveUI, SelectDone done) override;

    // The cloud's content as the test sets it and the game leaves it.
    void PutSavedGame(const std::string& filename, std::vector<std::uint8_t> data, std::string description = {});
    const std::vector<std::uint8_t>* SavedGameData(const std::string& filename) const;

    void SetObserver(ServiceObserver* observer) {
        games_.SetObserver(observer);
        saves_.SetObserver(observer);
    }

    // What the game did and what the service answers.
    std::vector<ScriptedCall> calls;
    int Count(ScriptedOp op) const;
    GamesServiceConfig config;
    bool configured = false;
    bool activated = false;
    bool signedIn = false;       // set by a successful Authenticate when it is delivered
    std::string userName = "Player";
    int achievementsScreens = 0;
    int leaderboardScreens = 0;
    SavedGameRequestStatus failStatus = SavedGameRequestStatus::InternalError;
    // The selection screen's answer when it succeeds: the entry picked, or UserClosedUI.
    SelectUIStatus selectStatus = SelectUIStatus::UserClosedUI;
    std::string selectFilename;

private:
    void Answer(ScriptedOp op, std::function<void()> deliver) { answers_.Answer(script(op).delivery, std::move(deliver)); }

    struct Saved {
        std::vector<std::uint8_t> data;
        SavedGameMetadata meta;
    };

    ScriptedAnswers answers_;
    ServiceReporter games_{"games"};
    ServiceReporter saves_{"saved_games"};
    Script scripts_[static_cast<int>(ScriptedOp::Count)];
    std::map<std::string, Saved> saved_;
};

}  // namespace platform
