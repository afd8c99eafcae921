/*
 * Runs each cloud operation as a chain of callbacks: the one saved game is opened by name, and the
 * answer to that open commits, reads or deletes it. A load and a save share the handler
 * SavedGameOpened, which tells them apart by m_saving, while a delete has a handler of its own.
 * The client is looked up afresh at each step rather than kept, and a missing client ends the
 * chain with a log line. A failed status is logged and ends the chain too; the chooser alone tries
 * again.
 */
#include "game/services/gpg_cloud_save_system.h"

#include "engine/core/application.h"
#include "game/foundation/game_manager.h"
#include "platform/games_service/games_service.h"
#include "platform/log/log.h"

namespace game {

namespace {

using platform::Log;
using platform::SavedGameRequestStatus;

// Load, save and delete all open through Open, so a change to either constant affects all three.
constexpr auto kSource = platform::DataSource::ReadCacheOrNetwork;
constexpr auto kStrategy = platform::ConflictResolutionStrategy::UseLongestPlaytime;

std::string StatusName(SavedGameRequestStatus status) { return std::string(platform::SavedGameStatusName(status)); }

// Gives null when the application has no services, so callers need one null test for both cases.
platform::GamesService* Service() {
    return engine::Application::HasServices() ? engine::Application::services().gamesService : nullptr;
}

}  // namespace

// The instance has to be owned by a shared_ptr, because weak_from_this in the callbacks gives an
// empty reference otherwise. The private constructor rules out make_shared, hence the plain new.
GPG_CloudSaveSystem* GPG_CloudSaveSystem::Instance() {
    if (!_instance) _instance = std::shared_ptr<GPG_CloudSaveSystem>(new GPG_CloudSaveSystem());
    return _instance.get();
}

// An instance that has no game manager yet is dropped as well, whichever manager asks. One that
// serves another manager stays.
void GPG_CloudSaveSystem::Release(const GameManager* manager) {
    if (_instance && (_instance->gameManager == manager || !_instance->gameManager)) _instance.reset();
}

// Args are deduced from the handler, so the returned function has exactly its parameters. The
// locked pointer is held during the call, which keeps the system alive even if the handler leads
// to Release.
template <class... Args>
std::function<void(Args...)> GPG_CloudSaveSystem::Answer(void (GPG_CloudSaveSystem::*handler)(Args...)) {
    return [self = weak_from_this(), handler](Args... args) {
        if (const std::shared_ptr<GPG_CloudSaveSystem> system = self.lock()) ((*system).*handler)(args...);
    };
}

platform::SavedGamesClient* GPG_CloudSaveSystem::Client() const {
    platform::GamesService* service = Service();
    return service ? service->SavedGame() : nullptr;
}

bool GPG_CloudSaveSystem::Authenticated() const {
    platform::GamesService* service = Service();
    return service && service->IsAuthenticated();
}

void GPG_CloudSaveSystem::Open(platform::SavedGamesClient::OpenDone done) {
    platform::SavedGamesClient* client = Client();
    // Without a client, done is dropped uncalled, so callers can't count on an answer.
    if (!client) {
        Log::Error("Save Game client is null...");
        return;
    }
    client->OpenWithAutomaticConflictResolution(m_saveName, kSource, kStrategy, std::move(done));
}

void GPG_CloudSaveSystem::LoadFromCloud() {
    Log::Info("Loading game progress from the cloud.");
    // Must be set before the open: a true left by an earlier save would make SavedGameOpened
    // commit the local record instead of reading the stored one.
    m_saving = false;
    Open(Answer(&GPG_CloudSaveSystem::SavedGameOpened));
}

void GPG_CloudSaveSystem::SaveToCloud() {
    if (!Authenticated()) {
        Log::Info("Not authenticated!");
        return;
    }
    Log::Info("Saving progress to the cloud... filename: " + m_saveName);
    m_saving = true;
    Open(Answer(&GPG_CloudSaveSystem::SavedGameOpened));
}

void GPG_CloudSaveSystem::DeleteSavedGame() {
    if (!Authenticated()) {
        Log::Info("DeleteSavedGame() - Not authenticated!");
        return;
    }
    Log::Info("Deleting progress from the cloud... filename: " + m_saveName);
    // The delete needs the metadata that an open hands out, so it opens first. Its own handler
    // leaves m_saving alone, and a load or save under way keeps its direction.
    Open(Answer(&GPG_CloudSaveSystem::DeleteGame));
}

void GPG_CloudSaveSystem::SavedGameOpened(SavedGameRequestStatus status, const platform::SavedGameMetadata& game) {
    if (status != SavedGameRequestStatus::Success) {
        Log::Warning("Error opening game: " + StatusName(status));
        return;
    }
    platform::SavedGamesClient* client = Client();
    if (!client) {
        Log::Error("Save Game client is null...");
        return;
    }
    // Whichever of a load and a save was started last decides, as both share the flag.
    if (m_saving) {
        // The record is encoded now and not when SaveToCloud was called, so changes made to
        // saveData while the open was pending are stored too.
        const std::vector<std::uint8_t> bytes = ToBytes(saveData);
        client->CommitUpdate(game, platform::SavedGameMetadataUpdate{}, bytes,
                             Answer(&GPG_CloudSaveSystem::SavedGameWritten));
    } else {
        client->ReadBinaryData(game, Answer(&GPG_CloudSaveSystem::SavedGameLoaded));
    }
}

void GPG_CloudSaveSystem::SavedGameLoaded(SavedGameRequestStatus status, const std::vector<std::uint8_t>& data) {
    if (status != SavedGameRequestStatus::Success) {
        Log::Warning("Error reading game: " + StatusName(status));
        return;
    }
    Log::Info("SaveGameLoaded, success=" + StatusName(status));
    // The optional is filled even for zero bytes: an empty span passes the first test in
    // ProcessCloudData and is turned down by FromBytes.
    ProcessCloudData(std::span<const std::uint8_t>(data));
}

void GPG_CloudSaveSystem::SavedGameWritten(SavedGameRequestStatus status, const platform::SavedGameMetadata& game) {
    if (status != SavedGameRequestStatus::Success) {
        Log::Warning("Error saving game: " + StatusName(status));
        return;
    }
    Log::Info("Game " + game.description + " written");
}

void GPG_CloudSaveSystem::DeleteGame(SavedGameRequestStatus status, const platform::SavedGameMetadata& game) {
    if (status != SavedGameRequestStatus::Success) {
        Log::Warning("Error deleting game: " + StatusName(status));
        return;
    }
    platform::SavedGamesClient* client = Client();
    if (!client) {
        Log::Error("Save Game client is null...");
        return;
    }
    // No member is called here, so it is enough to ask whether the system still exists. A
    // successful delete leaves no log line.
    client->Delete(game, [self = weak_from_this()](SavedGameRequestStatus deleted) {
        if (!self.expired() && deleted != SavedGameRequestStatus::Success)
            Log::Warning("Error deleting game: " + StatusName(deleted));
    });
}

// Bytes that do not decode give an empty record: MergeWith then leaves saveData as it was, and the
// game manager is not called.
void GPG_CloudSaveSystem::ProcessCloudData(std::optional<std::span<const std::uint8_t>> data) {
    if (!data) {
        Log::Info("No data saved to the cloud yet...");
        return;
    }
    Log::Info("Decoding cloud data from bytes.");
    const std::optional<SaveGameData> record = FromBytes(*data);
    Log::Info("Merging with existing game progress.");
    MergeWith(record);
    if (record && gameManager) gameManager->ProcessDataFromGPCloud(saveData);
}

// Replaces the whole record without comparing fields: with a best score of 500 here and 300 in the
// cloud, 300 remains.
void GPG_CloudSaveSystem::MergeWith(const std::optional<SaveGameData>& record) {
    if (!record) {
        Log::Info("Loaded save string doesn't have any content");
        return;
    }
    saveData = *record;
}

void GPG_CloudSaveSystem::showUI() {
    platform::GamesService* service = Service();
    ShowSaveSystemUI(service ? service->LocalUserName() : std::string(),
                     [](platform::SelectUIStatus, const platform::SavedGameMetadata&) {});
}

// The completion goes into a shared pointer so that repeated showings of the chooser pass on the
// same function object.
void GPG_CloudSaveSystem::ShowSaveSystemUI(const std::string& user, SelectCompletion completion) {
    ShowChooser(user, std::make_shared<SelectCompletion>(std::move(completion)), 0);
}

// Counts failures in a row, starting at 0. With MAX_CHOOSER_RETRIES at 2, failures at counts 0 and
// 1 show the chooser again, and the third, at count 2, hands its status to the completion. Closing
// the chooser sets the count back to 0.
void GPG_CloudSaveSystem::ShowChooser(const std::string& user, std::shared_ptr<SelectCompletion> completion,
                                      int failures) {
    platform::SavedGamesClient* client = Client();
    if (!client) {
        Log::Error("Save Game client is null...");
        return;
    }
    client->ShowSelectSavedGameUI(
        user + "'s saves", 3, true, true,
        [self = weak_from_this(), user, completion, failures](platform::SelectUIStatus status,
                                                              const platform::SavedGameMetadata& game) {
            const std::shared_ptr<GPG_CloudSaveSystem> system = self.lock();
            // Once the system is gone the completion is not called either.
            if (!system) return;
            switch (status) {
                case platform::SelectUIStatus::SavedGameSelected:
                    // Calling an empty std::function throws, so a caller may pass one and is
                    // simply not told.
                    if (*completion) (*completion)(status, game);
                    return;
                case platform::SelectUIStatus::UserClosedUI:
                    // Left without a pick: the player is asked again.
                    system->ShowChooser(user, completion, 0);
                    return;
                default:
                    Log::Warning("Error showing saved games: " + std::string(platform::SelectUIStatusName(status)));
                    if (failures < MAX_CHOOSER_RETRIES)
                        system->ShowChooser(user, completion, failures + 1);
                    else if (*completion)
                        (*completion)(status, game);
                    return;
            }
        });
}

}  // namespace game
