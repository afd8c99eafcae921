/*
 * Answers each games service call from a test's script instead of a real service. A call with a
 * callback is reported, noted in `calls`, and has its outcome worked out from the script at once;
 * only then does `Answer` hand over a closure that carries the result to the caller. Changing the
 * script while an answer waits therefore affects later calls only. Commits and deletes change
 * `saved_` during the call, whatever becomes of their answer, while signing in takes effect when
 * its answer is delivered.
 */
#include "platform/games_service/scripted_games_service.h"

#include <algorithm>

namespace platform {

// Entries are added when a call is made, so a call whose answer is held or never comes is counted
// too.
int ScriptedGamesService::Count(ScriptedOp op) const {
    return static_cast<int>(std::count_if(calls.begin(), calls.end(), [op](const ScriptedCall& c) { return c.op == op; }));
}

// Takes effect at once and isn't noted in `calls`. `SavedGame()` reads the config stored here to
// decide whether saved games are offered.
void ScriptedGamesService::Configure(const GamesServiceConfig& value) {
    games_.Call("Configure", {{"savedGames", value.enableSavedGames}, {"debugLog", value.debugLog}});
    config = value;
    configured = true;
}

void ScriptedGamesService::Activate() {
    games_.Call("Activate");
    activated = true;
}

void ScriptedGamesService::Authenticate(std::function<void(bool)> done) {
    games_.Call("Authenticate");
    calls.push_back({ScriptedOp::Authenticate, {}});
    const bool ok = script(ScriptedOp::Authenticate).succeed;
    Answer(ScriptedOp::Authenticate, [this, ok, done] {
        // Set before `done` runs, so a callback that asks `IsAuthenticated()` already sees true. A
        // failed answer leaves an earlier sign-in standing.
        if (ok) signedIn = true;
        games_.Answer("Authenticate", ok);
        if (done) done(ok);
    });
}

void ScriptedGamesService::ReportProgress(std::string_view achievementId, double progress, std::function<void(bool)> done) {
    games_.Call("ReportProgress", {{"id", achievementId}, {"progress", progress}});
    // The 0 fills `number`, which this operation doesn't use: progress 50 on "a" is noted as
    // {ReportProgress, "a", 0, 50.0}.
    calls.push_back({ScriptedOp::ReportProgress, std::string(achievementId), 0, progress});
    const bool ok = script(ScriptedOp::ReportProgress).succeed;
    // The id is copied into a string because the caller's view may be gone by the time the answer
    // runs.
    Answer(ScriptedOp::ReportProgress, [this, ok, id = std::string(achievementId), done] {
        games_.Answer("ReportProgress", ok, {{"id", id}});
        if (done) done(ok);
    });
}

void ScriptedGamesService::ReportScore(std::int64_t score, std::string_view leaderboardId, std::function<void(bool)> done) {
    games_.Call("ReportScore", {{"leaderboard", leaderboardId}, {"score", score}});
    calls.push_back({ScriptedOp::ReportScore, std::string(leaderboardId), score});
    const bool ok = script(ScriptedOp::ReportScore).succeed;
    Answer(ScriptedOp::ReportScore, [this, ok, id = std::string(leaderboardId), done] {
        games_.Answer("ReportScore", ok, {{"leaderboard", id}});
        if (done) done(ok);
    });
}

// Only a counter records the two screens; they have no callback and no entry in `calls`, so
// `Count` doesn't see them.
void ScriptedGamesService::ShowAchievementsUI() {
    games_.Call("ShowAchievementsUI");
    ++achievementsScreens;
}

void ScriptedGamesService::ShowLeaderboardUI() {
    games_.Call("ShowLeaderboardUI");
    ++leaderboardScreens;
}

// Bypasses the script and `calls`. For a name already stored it replaces the bytes and
// description, even with an empty description, but keeps the other metadata, such as the played
// time.
void ScriptedGamesService::PutSavedGame(const std::string& filename, std::vector<std::uint8_t> data,
                                        std::string description) {
    Saved& saved = saved_[filename];
    saved.data = std::move(data);
    saved.meta.filename = filename;
    saved.meta.description = std::move(description);
}

// The pointer leads into the map: a later commit to the name changes what it shows, and a
// successful delete of the name ends its life.
const std::vector<std::uint8_t>* ScriptedGamesService::SavedGameData(const std::string& filename) const {
    const auto it = saved_.find(filename);
    return it == saved_.end() ? nullptr : &it->second.data;
}

// Source and strategy are ignored, since one version is kept per name. An unknown name opens
// successfully with only its filename set, and gets no entry in `saved_` until something is
// committed.
void ScriptedGamesService::OpenWithAutomaticConflictResolution(std::string_view filename, DataSource,
                                                               ConflictResolutionStrategy, OpenDone done) {
    saves_.Call("Open", {{"name", filename}});
    calls.push_back({ScriptedOp::Open, std::string(filename)});
    const bool ok = script(ScriptedOp::Open).succeed;
    SavedGameMetadata meta;
    meta.filename = std::string(filename);
    if (const auto it = saved_.find(meta.filename); it != saved_.end()) meta = it->second.meta;
    meta.isOpen = ok;
    const SavedGameRequestStatus status = ok ? SavedGameRequestStatus::Success : failStatus;
    Answer(ScriptedOp::Open, [this, status, meta, done] {
        saves_.Answer("Open", status == SavedGameRequestStatus::Success,
                      {{"name", meta.filename}, {"status", SavedGameStatusName(status)}});
        // A failed open hands out blank metadata with `isOpen` false, so using it for a read or
        // commit ends in BadInputError.
        if (done) done(status, status == SavedGameRequestStatus::Success ? meta : SavedGameMetadata{});
    });
}

void ScriptedGamesService::ReadBinaryData(const SavedGameMetadata& game, ReadDone done) {
    saves_.Call("ReadBinaryData", {{"name", game.filename}});
    calls.push_back({ScriptedOp::Read, game.filename});
    const bool ok = script(ScriptedOp::Read).succeed && game.isOpen;
    std::vector<std::uint8_t> data;
    // Copied now, so a commit made while this answer is held doesn't change the bytes it brings. A
    // name never written reads as success with no bytes.
    if (const std::vector<std::uint8_t>* stored = SavedGameData(game.filename); ok && stored) data = *stored;
    // Metadata that isn't open gives BadInputError even if the script says succeed; `failStatus`
    // is used for open metadata whose operation is scripted to fail.
    const SavedGameRequestStatus status =
        ok ? SavedGameRequestStatus::Success : game.isOpen ? failStatus : SavedGameRequestStatus::BadInputError;
    Answer(ScriptedOp::Read, [this, status, name = game.filename, data, done] {
        saves_.Answer("ReadBinaryData", status == SavedGameRequestStatus::Success,
                      {{"name", name}, {"status", SavedGameStatusName(status)},
                       {"bytes", static_cast<std::int64_t>(data.size())}});
        if (done) done(status, data);
    });
}

void ScriptedGamesService::CommitUpdate(const SavedGameMetadata& game, const SavedGameMetadataUpdate& update,
                                        std::span<const std::uint8_t> data, CommitDone done) {
    saves_.Call("CommitUpdate", {{"name", game.filename}, {"bytes", static_cast<std::int64_t>(data.size())}});
    calls.push_back({ScriptedOp::Commit, game.filename, static_cast<std::int64_t>(data.size())});
    const bool ok = script(ScriptedOp::Commit).succeed && game.isOpen;
    SavedGameMetadata meta = game;
    // Cleared in the stored entry and in the answer alike, on failure too, so the game must open
    // again before its next commit.
    meta.isOpen = false;
    if (ok) {
        // Fields missing from the update keep the values in `game`, not those in the store: with
        // 5000 ms in `game` and only a description in the update, 5000 ms is stored.
        if (update.description) meta.description = *update.description;
        if (update.totalTimePlayedMs) meta.totalTimePlayedMs = *update.totalTimePlayedMs;
        saved_[game.filename] = {std::vector<std::uint8_t>(data.begin(), data.end()), meta};
    }
    const SavedGameRequestStatus status =
        ok ? SavedGameRequestStatus::Success : game.isOpen ? failStatus : SavedGameRequestStatus::BadInputError;
    Answer(ScriptedOp::Commit, [this, status, meta, done] {
        saves_.Answer("CommitUpdate", status == SavedGameRequestStatus::Success,
                      {{"name", meta.filename}, {"status", SavedGameStatusName(status)}});
        if (done) done(status, meta);
    });
}

// Needs no open metadata, so an entry picked on the selection screen can be passed directly.
// Deleting an unknown name still succeeds.
void ScriptedGamesService::Delete(const SavedGameMetadata& game, DeleteDone done) {
    saves_.Call("Delete", {{"name", game.filename}});
    calls.push_back({ScriptedOp::Delete, game.filename});
    const bool ok = script(ScriptedOp::Delete).succeed;
    if (ok) saved_.erase(game.filename);
    const SavedGameRequestStatus status = ok ? SavedGameRequestStatus::Success : failStatus;
    Answer(ScriptedOp::Delete, [this, status, name = game.filename, done] {
        saves_.Answer("Delete", status == SavedGameRequestStatus::Success,
                      {{"name", name}, {"status", SavedGameStatusName(status)}});
        if (done) done(status);
    });
}

void ScriptedGamesService::ShowSelectSavedGameUI(std::string_view title, int maxDisplayedSavedGames,
                                                 bool showCreateSaveUI, bool showDeleteSaveUI, SelectDone done) {
    saves_.Call("ShowSelectSavedGameUI", {{"title", title},
                                          {"max", static_cast<std::int64_t>(maxDisplayedSavedGames)},
                                          {"create", showCreateSaveUI},
                                          {"delete", showDeleteSaveUI}});
    calls.push_back({ScriptedOp::Select, std::string(title), maxDisplayedSavedGames});
    // A scripted failure is InternalError here; `failStatus` belongs to the other status type and
    // plays no part.
    const SelectUIStatus status = script(ScriptedOp::Select).succeed ? selectStatus : SelectUIStatus::InternalError;
    SavedGameMetadata meta;
    // A stored name answers with its metadata, an unknown one with just the filename, and an empty
    // one not in the store stands for "create". Any other status answers with blank metadata.
    if (status == SelectUIStatus::SavedGameSelected) {
        meta.filename = selectFilename;
        if (const auto it = saved_.find(selectFilename); it != saved_.end()) meta = it->second.meta;
        meta.isOpen = false;
    }
    Answer(ScriptedOp::Select, [this, status, meta, done] {
        saves_.Answer("ShowSelectSavedGameUI", status == SelectUIStatus::SavedGameSelected,
                      {{"status", SelectUIStatusName(status)}, {"name", meta.filename}});
        if (done) done(status, meta);
    });
}

}  // namespace platform
