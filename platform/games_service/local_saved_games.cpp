/*
 * Keeps saved games as files in a cloud folder, one file per game name and install, so that two
 * machines sharing the folder never write to the same file. Opening a name picks the best of its
 * versions and holds a copy in memory under an open id; reading and committing work only through
 * that id. A commit writes this install's file and then removes the versions the open had seen.
 * Requests do their file work at once and post the answer to the main loop, while the chooser
 * screen answers later through a callback guarded by a flag.
 */
#include "platform/games_service/local_saved_games.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <cstring>

#include "platform/clock/clock.h"
#include "platform/files/folder.h"

namespace platform {

namespace {

// The size of a version file with the largest header and the largest data the decoder accepts:
// magic, four length bytes, header, data. It is the cap given to each version read.
constexpr std::size_t kMaxVersionBytes =
    LocalSavedGames::kMagic.size() + 4 + LocalSavedGames::kMaxHeaderBytes + SavedGamesClient::kMaxDataBytes;

// True when version a wins over b. With a played 5000 ms and modified at tick 10, and b played
// 3000 ms and modified at tick 20, the longest playtime strategy picks a and the other branch
// picks b. The second criterion counts only when the first is equal.
bool Better(const SavedGameMetadata& a, const std::string& fileA, const SavedGameMetadata& b, const std::string& fileB,
            ConflictResolutionStrategy strategy) {
    if (strategy == ConflictResolutionStrategy::UseLongestPlaytime) {
        if (a.totalTimePlayedMs != b.totalTimePlayedMs) return a.totalTimePlayedMs > b.totalTimePlayedMs;
        if (a.lastModifiedTicks != b.lastModifiedTicks) return a.lastModifiedTicks > b.lastModifiedTicks;
    } else {
        if (a.lastModifiedTicks != b.lastModifiedTicks) return a.lastModifiedTicks > b.lastModifiedTicks;
        if (a.totalTimePlayedMs != b.totalTimePlayedMs) return a.totalTimePlayedMs > b.totalTimePlayedMs;
    }
    return fileA < fileB;  // any fixed order: both installs pick the same version
}

// "<name>@<install>.tsave" → name; empty for anything else.
std::string_view NameOfVersionFile(std::string_view file) {
    // The result is a view into the caller's file string, so it must not outlive it.
    if (!file.ends_with(LocalSavedGames::kSuffix)) return {};
    const std::string_view stem = file.substr(0, file.size() - LocalSavedGames::kSuffix.size());
    const std::size_t at = stem.find('@');
    // Both sides of the '@' must hold something: "@ab12.tsave" and "slot1@.tsave" are refused.
    if (at == std::string_view::npos || at == 0 || at + 1 == stem.size()) return {};
    // A second '@' is refused. Valid game names cannot contain one, so the split has just one
    // reading.
    if (stem.find('@', at + 1) != std::string_view::npos) return {};
    const std::string_view name = stem.substr(0, at);
    return IsValidSavedGameName(name) ? name : std::string_view{};
}

}  // namespace

std::string_view SavedGameStatusName(SavedGameRequestStatus status) {
    switch (status) {
        case SavedGameRequestStatus::Success: return "Success";
        case SavedGameRequestStatus::TimeoutError: return "TimeoutError";
        case SavedGameRequestStatus::InternalError: return "InternalError";
        case SavedGameRequestStatus::AuthenticationError: return "AuthenticationError";
        case SavedGameRequestStatus::BadInputError: return "BadInputError";
    }
    // Reached only for a value outside the enum, since each listed status returns above.
    return "InternalError";
}

std::string_view SelectUIStatusName(SelectUIStatus status) {
    switch (status) {
        case SelectUIStatus::SavedGameSelected: return "SavedGameSelected";
        case SelectUIStatus::UserClosedUI: return "UserClosedUI";
        case SelectUIStatus::InternalError: return "InternalError";
        case SelectUIStatus::TimeoutError: return "TimeoutError";
        case SelectUIStatus::AuthenticationError: return "AuthenticationError";
        case SelectUIStatus::BadInputError: return "BadInputError";
    }
    return "InternalError";
}

// The name becomes part of a file name, so only 1 to 100 ASCII letters, digits and "-._~" pass.
// That keeps out path separators and the '@' that divides name from install; "slot 1" fails on its
// space.
bool IsValidSavedGameName(std::string_view filename) {
    if (filename.empty() || filename.size() > 100 || filename == "." || filename == "..") return false;
    return std::all_of(filename.begin(), filename.end(), [](char c) {
        return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' || c == '.' ||
               c == '_' || c == '~';
    });
}

// Lays out a version as magic, four length bytes, JSON header, then the raw data up to the end of
// the file. The data's length is not stored: DecodeSavedGameVersion takes whatever follows the
// header.
std::vector<std::uint8_t> EncodeSavedGameVersion(const SavedGameMetadata& meta, std::uint64_t revision,
                                                 std::span<const std::uint8_t> data) {
    const nlohmann::json header = {
        {"name", meta.filename},
        {"description", meta.description},
        {"playedMs", meta.totalTimePlayedMs},
        {"modified", meta.lastModifiedTicks},
        {"revision", revision},
    };
    // The replace handler swaps invalid UTF-8 in the description for the replacement character;
    // the default handler would throw.
    const std::string text = header.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
    const std::size_t magic = LocalSavedGames::kMagic.size();
    std::vector<std::uint8_t> out(magic + 4 + text.size() + data.size());
    std::memcpy(out.data(), LocalSavedGames::kMagic.data(), magic);
    const auto length = static_cast<std::uint32_t>(text.size());
    // Least significant byte first, whatever the machine's byte order: a header of 300 bytes is
    // written as 44, 1, 0, 0.
    for (std::size_t i = 0; i < 4; ++i) out[magic + i] = static_cast<std::uint8_t>(length >> (8 * i));
    std::memcpy(out.data() + magic + 4, text.data(), text.size());
    // An empty span may carry a null pointer, which memcpy must not be given even for zero bytes.
    if (!data.empty()) std::memcpy(out.data() + magic + 4 + text.size(), data.data(), data.size());
    return out;
}

// Reverses EncodeSavedGameVersion, checking each part before it is used. The outputs may already
// be filled when the last check fails, so callers must use them only on true. A null data skips
// copying the payload.
bool DecodeSavedGameVersion(std::span<const std::uint8_t> bytes, SavedGameMetadata* meta, std::uint64_t* revision,
                            std::vector<std::uint8_t>* data) {
    const std::size_t magic = LocalSavedGames::kMagic.size();
    // The size test comes first, so that the comparison and the length bytes below stay inside the
    // buffer.
    if (bytes.size() < magic + 4 || std::memcmp(bytes.data(), LocalSavedGames::kMagic.data(), magic) != 0) return false;
    std::uint32_t length = 0;
    for (int i = 0; i < 4; ++i) length |= static_cast<std::uint32_t>(bytes[magic + static_cast<std::size_t>(i)]) << (8 * i);
    // The subtraction cannot wrap, because the size was checked above. With 100 bytes after the
    // length field, a length of 100 leaves empty data and 101 is refused.
    if (length > LocalSavedGames::kMaxHeaderBytes || length > bytes.size() - magic - 4) return false;
    const std::size_t dataStart = magic + 4 + length;
    if (bytes.size() - dataStart > SavedGamesClient::kMaxDataBytes) return false;
    const auto* text = reinterpret_cast<const char*>(bytes.data() + magic + 4);
    // With exceptions turned off, malformed text gives a discarded value. That is not an object,
    // so the next check catches it too.
    const nlohmann::json header = nlohmann::json::parse(text, text + length, nullptr, false);
    if (!header.is_object()) return false;
    const auto name = header.find("name");
    const auto description = header.find("description");
    const auto played = header.find("playedMs");
    const auto modified = header.find("modified");
    const auto rev = header.find("revision");
    // Each field is tested for presence before its type, as an end iterator must not be
    // dereferenced. The parser stores non-negative integers as unsigned, so a negative revision is
    // refused, while the two times may have either sign.
    if (name == header.end() || !name->is_string() || description == header.end() || !description->is_string() ||
        played == header.end() || !played->is_number_integer() || modified == header.end() ||
        !modified->is_number_integer() || rev == header.end() || !rev->is_number_unsigned())
        return false;
    meta->filename = name->get<std::string>();
    meta->description = description->get<std::string>();
    meta->totalTimePlayedMs = played->get<std::int64_t>();
    meta->lastModifiedTicks = modified->get<std::int64_t>();
    *revision = rev->get<std::uint64_t>();
    if (data) data->assign(bytes.begin() + static_cast<std::ptrdiff_t>(dataStart), bytes.end());
    // The name comes from the file's content, so it is held to the same rule as a name given by
    // the game.
    return IsValidSavedGameName(meta->filename);
}

// The revision generator is seeded from the random device and the clock, so that separate runs
// draw different numbers. signedIn is kept as a function and asked at each request, so a later
// sign-in or sign-out takes effect.
LocalSavedGames::LocalSavedGames(std::string cloudDir, std::string installId, MainLoopQueue& queue,
                                 const Clock& clock, std::function<bool()> signedIn)
    : cloudDir_(std::move(cloudDir)),
      installId_(std::move(installId)),
      clock_(clock),
      poster_(queue),
      signedIn_(std::move(signedIn)),
      revisions_(std::random_device{}() ^ static_cast<std::uint64_t>(clock.NowTicks())) {}

LocalSavedGames::~LocalSavedGames() = default;

// Returns a pointer that folder_ owns, or null when the folder cannot be opened.
Folder* LocalSavedGames::CloudFolder(std::string* error) {
    // Opened at first use and kept: a folder that could not be had is tried again next time.
    if (!folder_) folder_ = Folder::Open(cloudDir_, true, error);
    return folder_.get();
}

// Collects the readable versions of one name, or of all names when filename is empty. An empty
// list can also mean that the folder could not be had, so a caller that must tell the two apart
// asks CloudFolder first.
std::vector<LocalSavedGames::Version> LocalSavedGames::Versions(std::string_view filename, bool withData,
                                                                std::string* error) {
    std::vector<Version> versions;
    Folder* folder = CloudFolder(error);
    if (!folder) return versions;
    for (const std::string& file : folder->List()) {
        const std::string_view name = NameOfVersionFile(file);
        // Filtering on the file name first avoids reading the files of other games.
        if (name.empty() || (!filename.empty() && name != filename)) continue;
        const FolderRead read = folder->Read(file, kMaxVersionBytes);
        if (read.status != FolderRead::Status::Ok) continue;  // half-synced or foreign: not a version
        Version version;
        version.file = file;
        if (!DecodeSavedGameVersion(read.bytes, &version.meta, &version.revision, withData ? &version.data : nullptr))
            continue;
        if (version.meta.filename != name) continue;
        versions.push_back(std::move(version));
    }
    return versions;
}

// Chooses the winning version by the strategy and keeps its metadata and data in open_ until a
// successful commit or delete. The data source is ignored, since the folder is the one source.
void LocalSavedGames::OpenWithAutomaticConflictResolution(std::string_view filename, DataSource,
                                                          ConflictResolutionStrategy strategy, OpenDone done) {
    // The posted answer runs after this call, when the caller's view may be gone, so it needs its
    // own string.
    const std::string name(filename);
    reporter_.Call("Open", {{"name", name}});
    SavedGameRequestStatus status = SavedGameRequestStatus::Success;
    SavedGameMetadata meta;
    std::string error;
    if (!signedIn_()) {
        status = SavedGameRequestStatus::AuthenticationError;
    } else if (!IsValidSavedGameName(filename)) {
        status = SavedGameRequestStatus::BadInputError;
    } else if (!CloudFolder(&error)) {
        // The folder is asked for before listing, so that a missing folder is reported as an error
        // and not taken for a game without versions.
        status = SavedGameRequestStatus::InternalError;
    } else {
        std::vector<Version> versions = Versions(filename, true, &error);
        OpenGame game;
        const Version* best = nullptr;
        for (const Version& v : versions) {
            // Every version is noted, the winner included, together with its revision.
            // CommitUpdate uses the pairs to remove just what this open has looked at.
            game.seen.emplace_back(v.file, v.revision);
            if (!best || Better(v.meta, v.file, best->meta, best->file, strategy)) best = &v;
        }
        if (best) {
            game.meta = best->meta;
            game.data = best->data;
        } else {
            // A name without versions still opens with success, as a new game with no data;
            // nothing is written until a commit.
            game.meta.filename = name;
        }
        game.meta.isOpen = true;
        // Each open gets its own entry, so two opens of one name keep separate snapshots and
        // separate lists of seen versions.
        game.meta.openId = nextOpenId_++;
        // Copied before the game is moved into the map, as the answer and the map key both need
        // it.
        meta = game.meta;
        open_.emplace(meta.openId, std::move(game));
    }
    // Failures take the same way as success, so done is not called from inside the request.
    poster_.Post([this, status, meta, name, error, done = std::move(done)] {
        const bool ok = status == SavedGameRequestStatus::Success;
        reporter_.Answer("Open", ok, {{"name", name}, {"status", SavedGameStatusName(status)}, {"error", error}});
        if (done) done(status, meta);
    });
}

// Answers from the copy made at open time and not from the folder, so a version synced in since
// then does not change what is read.
void LocalSavedGames::ReadBinaryData(const SavedGameMetadata& game, ReadDone done) {
    reporter_.Call("ReadBinaryData", {{"name", game.filename}});
    SavedGameRequestStatus status = SavedGameRequestStatus::Success;
    std::vector<std::uint8_t> data;
    // The id alone is not enough: the metadata must also be marked open and carry the name the id
    // was opened for, otherwise the call is bad input.
    const auto it = open_.find(game.openId);
    if (!signedIn_()) {
        status = SavedGameRequestStatus::AuthenticationError;
    } else if (!game.isOpen || it == open_.end() || it->second.meta.filename != game.filename) {
        status = SavedGameRequestStatus::BadInputError;
    } else {
        // A copy, so the game can be read again, and a commit or delete before the answer runs
        // does not disturb it.
        data = it->second.data;
    }
    poster_.Post([this, status, name = game.filename, data = std::move(data), done = std::move(done)] {
        reporter_.Answer("ReadBinaryData", status == SavedGameRequestStatus::Success,
                         {{"name", name},
                          {"status", SavedGameStatusName(status)},
                          {"bytes", static_cast<std::int64_t>(data.size())}});
        if (done) done(status, data);
    });
}

// Writes the new data as this install's version, then clears away the versions the open chose
// among. Data of exactly kMaxDataBytes is accepted; one byte more is bad input, as the decoder
// would refuse such a file.
void LocalSavedGames::CommitUpdate(const SavedGameMetadata& game, const SavedGameMetadataUpdate& update,
                                   std::span<const std::uint8_t> data, CommitDone done) {
    reporter_.Call("CommitUpdate", {{"name", game.filename}, {"bytes", static_cast<std::int64_t>(data.size())}});
    SavedGameRequestStatus status = SavedGameRequestStatus::Success;
    SavedGameMetadata written;
    std::string error;
    const auto it = open_.find(game.openId);
    Folder* folder = nullptr;
    if (!signedIn_()) {
        status = SavedGameRequestStatus::AuthenticationError;
    } else if (!game.isOpen || it == open_.end() || it->second.meta.filename != game.filename ||
               data.size() > kMaxDataBytes) {
        status = SavedGameRequestStatus::BadInputError;
    } else if (!(folder = CloudFolder(&error))) {
        status = SavedGameRequestStatus::InternalError;
    } else {
        const OpenGame& opened = it->second;
        // Starts from the opened metadata, so fields the update leaves unset keep their values.
        written = opened.meta;
        // The metadata handed back describes a closed game; another commit needs a new open.
        written.isOpen = false;
        written.openId = 0;
        if (update.description) written.description = *update.description;
        // A negative playtime is stored as 0, so an update of -5 gives 0.
        if (update.totalTimePlayedMs) written.totalTimePlayedMs = std::max<std::int64_t>(0, *update.totalTimePlayedMs);
        written.lastModifiedTicks = clock_.NowTicks();
        // One file per install: a later commit replaces this install's own version. The install id
        // must be non-empty and free of '@', or NameOfVersionFile would not recognise the file.
        const std::string own = written.filename + "@" + installId_ + std::string(kSuffix);
        const std::uint64_t revision = revisions_();
        // The write comes before any removal. If it fails, the older versions remain and the game
        // stays open, so the commit can be tried again.
        if (!folder->WriteAtomic(own, EncodeSavedGameVersion(written, revision, data), &error)) {
            status = SavedGameRequestStatus::InternalError;
        } else {
            // The conflict is resolved: the versions this open chose among give way, unless a
            // newer one has arrived under their name since.
            for (const auto& [file, seenRevision] : opened.seen) {
                // This file has just been replaced with the new version and must stay.
                if (file == own) continue;
                const FolderRead read = folder->Read(file, kMaxVersionBytes);
                SavedGameMetadata meta;
                std::uint64_t now = 0;
                // A version seen with revision 7 is removed only if the file still holds 7. If its
                // install has written revision 9 meanwhile, the file stays and competes at the
                // next open. A failed removal does not fail the commit, as the new data is already
                // stored.
                if (read.status == FolderRead::Status::Ok &&
                    DecodeSavedGameVersion(read.bytes, &meta, &now, nullptr) && now == seenRevision)
                    folder->Remove(file, nullptr);
            }
            // Ends the open, so a second commit with the same metadata gets BadInputError. The
            // reference to the opened game is invalid from here on.
            open_.erase(it);
        }
    }
    poster_.Post([this, status, written, name = game.filename, error, done = std::move(done)] {
        reporter_.Answer("CommitUpdate", status == SavedGameRequestStatus::Success,
                         {{"name", name}, {"status", SavedGameStatusName(status)}, {"error", error}});
        if (done) done(status, written);
    });
}

// Removes the versions of one name from every install, judging by file name alone, so damaged
// files go too. The name must not be empty: NameOfVersionFile gives an empty name for foreign
// files, and they would match. Having nothing to remove counts as success.
bool LocalSavedGames::RemoveAll(std::string_view filename, std::string* error) {
    Folder* folder = CloudFolder(error);
    if (!folder) return false;
    bool ok = true;
    // Remove stands before "&& ok", so one failure does not stop the remaining files from being
    // tried.
    for (const std::string& file : folder->List())
        if (NameOfVersionFile(file) == filename) ok = folder->Remove(file, error) && ok;
    return ok;
}

// Needs only a valid name, not an open game.
void LocalSavedGames::Delete(const SavedGameMetadata& game, DeleteDone done) {
    reporter_.Call("Delete", {{"name", game.filename}});
    SavedGameRequestStatus status = SavedGameRequestStatus::Success;
    std::string error;
    if (!signedIn_()) {
        status = SavedGameRequestStatus::AuthenticationError;
    } else if (!IsValidSavedGameName(game.filename)) {
        status = SavedGameRequestStatus::BadInputError;
    } else if (!RemoveAll(game.filename, &error)) {
        status = SavedGameRequestStatus::InternalError;
    } else {
        // Opens of the deleted name end as well, so a later commit through one of them cannot
        // bring the game back.
        std::erase_if(open_, [&](const auto& entry) { return entry.second.meta.filename == game.filename; });
    }
    poster_.Post([this, status, name = game.filename, error, done = std::move(done)] {
        reporter_.Answer("Delete", status == SavedGameRequestStatus::Success,
                         {{"name", name}, {"status", SavedGameStatusName(status)}, {"error", error}});
        if (done) done(status);
    });
}

// Builds the chooser's list: one row per name, taken from the version that wins by longest
// playtime. The data is checked for size but not copied.
std::vector<SavedGameRow> LocalSavedGames::Rows(std::string* error) {
    std::vector<Version> versions = Versions({}, false, error);
    // The pointers refer into versions, which must not change until the rows are built.
    std::vector<const Version*> best;  // one per name, by the open's rule
    for (const Version& v : versions) {
        auto same = std::find_if(best.begin(), best.end(),
                                 [&](const Version* b) { return b->meta.filename == v.meta.filename; });
        if (same == best.end()) {
            best.push_back(&v);
        } else if (Better(v.meta, v.file, (*same)->meta, (*same)->file, ConflictResolutionStrategy::UseLongestPlaytime)) {
            *same = &v;
        }
    }
    // Newest first, so cutting the list later drops the oldest. Names are unique here, which makes
    // the tie-break settle the order fully.
    std::sort(best.begin(), best.end(), [](const Version* a, const Version* b) {
        if (a->meta.lastModifiedTicks != b->meta.lastModifiedTicks)
            return a->meta.lastModifiedTicks > b->meta.lastModifiedTicks;
        return a->meta.filename < b->meta.filename;
    });
    std::vector<SavedGameRow> rows;
    for (const Version* v : best)
        rows.push_back({v->meta.filename, v->meta.description, v->meta.totalTimePlayedMs, v->meta.lastModifiedTicks});
    return rows;
}

void LocalSavedGames::ShowSelectSavedGameUI(std::string_view title, int maxDisplayedSavedGames, bool showCreateSaveUI,
                                            bool showDeleteSaveUI, SelectDone done) {
    reporter_.Call("ShowSelectSavedGameUI", {{"title", title},
                                             {"max", static_cast<std::int64_t>(maxDisplayedSavedGames)},
                                             {"create", showCreateSaveUI},
                                             {"delete", showDeleteSaveUI}});
    // Shared because the callback may pass through several choosers in turn, one after each
    // deletion, before it is answered.
    auto shared = std::make_shared<SelectDone>(std::move(done));
    // This value stays when the user is signed in and the limit is valid, but no screens are set.
    SelectUIStatus failure = SelectUIStatus::InternalError;
    if (!signedIn_()) {
        failure = SelectUIStatus::AuthenticationError;
    } else if (maxDisplayedSavedGames < 1) {
        failure = SelectUIStatus::BadInputError;
    } else if (screens_) {
        ShowChooser(std::string(title), maxDisplayedSavedGames, showCreateSaveUI, showDeleteSaveUI, std::move(shared));
        return;
    }
    poster_.Post([this, failure, shared] {
        reporter_.Answer("ShowSelectSavedGameUI", false, {{"status", SelectUIStatusName(failure)}});
        if (*shared) (*shared)(failure, SavedGameMetadata{});
    });
}

// Shows the list and turns the user's choice into one answer. The callback keeps its own copy of
// the screen, so a row number refers to the list that was shown, even if the folder has changed
// since.
void LocalSavedGames::ShowChooser(std::string title, int maxRows, bool create, bool remove,
                                  std::shared_ptr<SelectDone> done) {
    std::string error;
    SavedGamesScreen screen;
    screen.title = title;
    screen.rows = Rows(&error);
    // The caller has made sure that maxRows is at least 1, so the cast cannot turn a negative
    // number into a huge one.
    if (screen.rows.size() > static_cast<std::size_t>(maxRows)) screen.rows.resize(static_cast<std::size_t>(maxRows));
    screen.showCreate = create;
    screen.showDelete = remove;
    auto answered = std::make_shared<bool>(false);
    // The flag is held weakly. Opening another chooser replaces the stored flag, and a late choice
    // from the earlier screen then does nothing.
    auto chosen = [this, alive = std::weak_ptr<bool>(answered), screen, title, maxRows, create, remove,
                   done](SavedGamesChoice choice) {
        // The UI's answer counts once, and only while this service and this screen stand.
        const std::shared_ptr<bool> flag = alive.lock();
        if (!flag || *flag) return;
        *flag = true;
        // With three rows, 0 to 2 are valid; -1 and 3 are not.
        const bool rowOk = choice.row >= 0 && static_cast<std::size_t>(choice.row) < screen.rows.size();
        SelectUIStatus status = SelectUIStatus::UserClosedUI;
        SavedGameMetadata meta;
        switch (choice.kind) {
            case SavedGamesChoice::Kind::Picked:
                status = rowOk ? SelectUIStatus::SavedGameSelected : SelectUIStatus::BadInputError;
                if (rowOk) {
                    const SavedGameRow& row = screen.rows[static_cast<std::size_t>(choice.row)];
                    // Only the row's details are filled in, with no open id, so the game must
                    // still be opened by name before it can be read.
                    meta.filename = row.filename;
                    meta.description = row.description;
                    meta.totalTimePlayedMs = row.totalTimePlayedMs;
                    meta.lastModifiedTicks = row.lastModifiedTicks;
                }
                break;
            case SavedGamesChoice::Kind::Create:
                // Success with an empty filename stands for a new game, which sets it apart from a
                // picked row.
                status = create ? SelectUIStatus::SavedGameSelected : SelectUIStatus::BadInputError;
                break;
            case SavedGamesChoice::Kind::Delete:
                if (remove && rowOk) {
                    const std::string name = screen.rows[static_cast<std::size_t>(choice.row)].filename;
                    reporter_.Call("Delete", {{"name", name}});
                    std::string removeError;
                    const bool removed = RemoveAll(name, &removeError);
                    reporter_.Answer("Delete", removed, {{"name", name}, {"error", removeError}});
                    // Shows a new chooser with freshly read rows and leaves done unanswered. With
                    // a limit of 3 and 5 games, deleting one still shows 3 rows; if the removal
                    // failed, the game is listed again.
                    ShowChooser(title, maxRows, create, remove, done);
                    return;
                }
                // Reached when deleting was not offered or the row is out of range.
                status = SelectUIStatus::BadInputError;
                break;
            case SavedGamesChoice::Kind::Closed: break;
        }
        poster_.Post([this, status, meta, done] {
            reporter_.Answer("ShowSelectSavedGameUI", status == SelectUIStatus::SavedGameSelected,
                             {{"status", SelectUIStatusName(status)}, {"name", meta.filename}});
            if (*done) (*done)(status, meta);
        });
    };
    // The flag lives as long as the screen's answer is awaited: held by the open-screen slot.
    chooserFlag_ = answered;
    // The flag must be stored before this call. A screen that answers at once with a deletion
    // opens the next chooser from within it, and storing afterwards would overwrite that chooser's
    // flag.
    screens_->ShowSavedGames(screen, std::move(chosen));
}

}  // namespace platform
