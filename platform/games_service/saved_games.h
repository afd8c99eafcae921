// The games service's saved games as the game calls them: open a saved game by name (the
// service resolves conflicting versions itself), read it, commit new bytes with a metadata
// update, delete it, and the selection screen. Every answer arrives later, on the main loop,
// never inside the call that asked for it.
//
//   SavedGamesClient* saves = gamesService.SavedGame();            // null without saved games
//   saves->OpenWithAutomaticConflictResolution("Tarvonix_Saved_Game", DataSource::ReadCacheOrNetwork,
//       ConflictResolutionStrategy::UseLongestPlaytime,
//       [saves](SavedGameRequestStatus status, const SavedGameMetadata& game) {
//           if (status != SavedGameRequestStatus::Success) return;    // log SavedGameStatusName(status)
//           saves->CommitUpdate(game, SavedGameMetadataUpdate{}, bytes, onWritten);
//       });
//   saves->ShowSelectSavedGameUI("ana's saves", 3, true, true, onChosen);
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace platform {

enum class SavedGameRequestStatus { Success, TimeoutError, InternalError, AuthenticationError, BadInputError };
// "Success", "TimeoutError", …: the names the game prints in its log lines.
std::string_view SavedGameStatusName(SavedGameRequestStatus status);

enum class SelectUIStatus { SavedGameSelected, UserClosedUI, InternalError, TimeoutError, AuthenticationError, BadInputError };
std::string_view SelectUIStatusName(SelectUIStatus status);

// Where an open may read from. The local folder is both cache and network.
enum class DataSource { ReadCacheOrNetwork, ReadNetworkOnly };

// Which version an open keeps when versions written by different installs disagree. Ties go to
// the most recently modified version.
enum class ConflictResolutionStrategy { UseLongestPlaytime, UseMostRecentlySaved };

struct SavedGameMetadata {
    bool isOpen = false;        // true when handed out by a successful open: only then readable and committable
    std::string filename;       // the saved game's name; empty for "a new one" picked in the selection screen
    std::string description;
    std::int64_t totalTimePlayedMs = 0;
    std::int64_t lastModifiedTicks = 0;  // local wall clock, 100 ns ticks (platform/clock)
    std::uint64_t openId = 0;   // which open handed it out; the service's own bookkeeping
};

// A field left empty keeps the saved game's current value.
struct SavedGameMetadataUpdate {
    std::optional<std::string> description;
    std::optional<std::int64_t> totalTimePlayedMs;
};

class SavedGamesClient {
public:
    using OpenDone = std::function<void(SavedGameRequestStatus, const SavedGameMetadata&)>;
    using ReadDone = std::function<void(SavedGameRequestStatus, const std::vector<std::uint8_t>&)>;
    using CommitDone = std::function<void(SavedGameRequestStatus, const SavedGameMetadata&)>;
    using DeleteDone = std::function<void(SavedGameRequestStatus)>;
    using SelectDone = std::function<void(SelectUIStatus, const SavedGameMetadata&)>;

    // The largest saved game the service keeps.
    static constexpr std::size_t kMaxDataBytes = 3 * 1024 * 1024;

    virtual ~SavedGamesClient() = default;

    // A name is 1 to 100 of A-Z a-z 0-9 - . _ ~, not "." or "..": anything else is a
    // BadInputError. A name not saved yet opens as an empty saved game.
    virtual void OpenWithAutomaticConflictResolution(std::string_view filename, DataSource source,
                                                     ConflictResolutionStrategy strategy, OpenDone done) = 0;
    // The bytes of an opened saved game (empty for one never written).
    virtual void ReadBinaryData(const SavedGameMetadata& game, ReadDone done) = 0;
    // Replaces the bytes of an opened saved game; the answer carries the new metadata. The
    // metadata handed out by the open is spent by a commit.
    virtual void CommitUpdate(const SavedGameMetadata& game, const SavedGameMetadataUpdate& update,
                              std::span<const std::uint8_t> data, CommitDone done) = 0;
    // Deletes every version of the saved game. `done` may be empty.
    virtual void Delete(const SavedGameMetadata& game, DeleteDone done = {}) = 0;
    // The selection screen, drawn by the game's UI (games_service_screens.h). Picking an entry
    // answers SavedGameSelected with its metadata (not open), "create" answers SavedGameSelected
    // with an empty filename, leaving answers UserClosedUI; a delete on the screen removes the
    // entry and shows the screen again.
    virtual void ShowSelectSavedGameUI(std::string_view title, int maxDisplayedSavedGames, bool showCreateSaveUI,
                                       bool showDeleteSaveUI, SelectDone done) = 0;
};

// Whether a saved game's name is one the service accepts (see Open).
bool IsValidSavedGameName(std::string_view filename);

}  // namespace platform
