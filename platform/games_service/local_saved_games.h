// Saved games in a cloud folder: by default <dataDir>/cloud; pointed at a folder that a
// file-sync tool keeps in step, two installs see each other's saves. Each install writes its
// own version of a saved game, "<name>@<install>.tsave"; an open reads every version of the
// name and keeps one by the conflict strategy, and the next commit replaces the versions that
// open saw. Files are read bounded, never through a symlink, and written atomically.
//
// Reached through LocalGamesService::SavedGame(); its answers come on the main loop.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "platform/games_service/games_service_screens.h"
#include "platform/games_service/saved_games.h"
#include "platform/loop/main_loop_poster.h"
#include "platform/services/service_observer.h"

namespace platform {

class Clock;
class Folder;

class LocalSavedGames final : public SavedGamesClient {
public:
    // A version file's layout: magic, header length (32-bit little-endian), JSON header, data.
    static constexpr std::string_view kMagic = "TVXSAVE1";
    static constexpr std::size_t kMaxHeaderBytes = 64 * 1024;
    static constexpr std::string_view kSuffix = ".tsave";

    // `signedIn` says whether the service's user is signed in; `screens` may change later.
    LocalSavedGames(std::string cloudDir, std::string installId, MainLoopQueue& queue, const Clock& clock,
                    std::function<bool()> signedIn);
    ~LocalSavedGames() override;

    void OpenWithAutomaticConflictResolution(std::string_view filename, DataSource source,
                                             ConflictResolutionStrategy strategy, OpenDone done) override;
    void ReadBinaryData(const SavedGameMetadata& game, ReadDone done) override;
    void CommitUpdate(const SavedGameMetadata& game, const SavedGameMetadataUpdate& update,
                      std::span<const std::uint8_t> data, CommitDone done) override;
    void Delete(const SavedGameMetadata& game, DeleteDone done = {}) override;
    void ShowSelectSavedGameUI(std::string_view title, int maxDisplayedSavedGames, bool showCreateSaveUI,
                               bool showDeleteSaveUI, SelectDone done) override;

    void SetScreens(GamesServiceScreens* screens) { screens_ = screens; }
    void SetObserver(ServiceObserver* observer) { reporter_.SetObserver(observer); }
    const std::string& cloudDir() const { return cloudDir_; }

private:
    struct Version {
        std::string file;  // its name in the folder
        SavedGameMetadata meta;
        std::uint64_t revision = 0;
        std::vector<std::uint8_t> data;
    };
    struct OpenGame {
        SavedGameMetadata meta;
        std::vector<std::uint8_t> data;
        std::vector<std::pair<std::string, std::uint64_t>> seen;  // every version the open saw
    };

    Folder* CloudFolder(std::string* error);
    std::vector<Version> Versions(std::string_view filename, bool withData, std::string* error);
    std::vector<SavedGameRow> Rows(std::string* error);
    void ShowChooser(std::string title, int maxRows, bool create, bool remove, std::shared_ptr<SelectDone> done);
    bool RemoveAll(std::string_view filename, std::string* error);

    std::string cloudDir_;
    std::string installId_;
    const Clock& clock_;
    MainLoopPoster poster_;
    std::function<bool()> signedIn_;
    ServiceReporter reporter_{"saved_games"};
    GamesServiceScreens* screens_ = nullptr;
    std::unique_ptr<Folder> folder_;
    std::shared_ptr<bool> chooserFlag_;  // the chooser on screen: its answer counts while this is it
    std::map<std::uint64_t, OpenGame> open_;
    std::uint64_t nextOpenId_ = 1;
    std::mt19937_64 revisions_;
};

// One version file's bytes, and back; the parse refuses anything malformed or over the bounds.
std::vector<std::uint8_t> EncodeSavedGameVersion(const SavedGameMetadata& meta, std::uint64_t revision,
                                                 std::span<const std::uint8_t> data);
bool DecodeSavedGameVersion(std::span<const std::uint8_t> bytes, SavedGameMetadata* meta, std::uint64_t* revision,
                            std::vector<std::uint8_t>* data);

}  // namespace platform
