// The cloud save's talk with the games service's saved games: one saved game holds the
// progress record; a write opens it and commits the record, a read opens it, reads it and hands
// the decoded record to the game manager, and the chooser shows the player's saved games.
//
// Every answer comes later on the main loop and finds the system through a weak reference; the
// system goes with the game manager it serves, so no answer reaches either once gone.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "game/services/save_game_data.h"
#include "platform/games_service/saved_games.h"

namespace game {

class GameManager;

class GPG_CloudSaveSystem : public std::enable_shared_from_this<GPG_CloudSaveSystem> {
public:
    using SelectCompletion = std::function<void(platform::SelectUIStatus, const platform::SavedGameMetadata&)>;

    // How often in a row the chooser is asked for again after it failed (a signed-out player, a
    // folder that cannot be read): a failure would come back each frame without a bound.
    static constexpr int MAX_CHOOSER_RETRIES = 2;

    // Created on first use; lives until the game manager it serves goes.
    static GPG_CloudSaveSystem* Instance();
    // Drops the instance if it serves this game manager.
    static void Release(const GameManager* manager);

    bool Authenticated() const;
    void LoadFromCloud();
    void SaveToCloud();
    void DeleteSavedGame();

    void SavedGameOpened(platform::SavedGameRequestStatus status, const platform::SavedGameMetadata& game);
    void SavedGameLoaded(platform::SavedGameRequestStatus status, const std::vector<std::uint8_t>& data);
    void SavedGameWritten(platform::SavedGameRequestStatus status, const platform::SavedGameMetadata& game);
    void DeleteGame(platform::SavedGameRequestStatus status, const platform::SavedGameMetadata& game);

    // Empty: no bytes at all (as opposed to a saved game of zero bytes).
    void ProcessCloudData(std::optional<std::span<const std::uint8_t>> data);
    void MergeWith(const std::optional<SaveGameData>& record);
    static std::vector<std::uint8_t> ToBytes(const SaveGameData& data) { return SaveGameData::ToByteArray(data); }
    static std::optional<SaveGameData> FromBytes(std::span<const std::uint8_t> data) {
        return SaveGameData::FromByteArray(data);
    }

    void showUI();
    void ShowSaveSystemUI(const std::string& user, SelectCompletion completion);

    bool m_saving = false;
    static inline const std::string m_saveName = "Tarvonix_Saved_Game";
    GameManager* gameManager = nullptr;  // set by InitSaveSystem
    SaveGameData saveData;

private:
    GPG_CloudSaveSystem() = default;
    platform::SavedGamesClient* Client() const;
    void Open(platform::SavedGamesClient::OpenDone done);
    void ShowChooser(const std::string& user, std::shared_ptr<SelectCompletion> completion, int failures);
    // Wraps an answer so that it runs only while this instance is the one alive.
    template <class... Args>
    std::function<void(Args...)> Answer(void (GPG_CloudSaveSystem::*handler)(Args...));

    static inline std::shared_ptr<GPG_CloudSaveSystem> _instance;
};

}  // namespace game
