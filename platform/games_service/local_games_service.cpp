/*
 * Plays the games service on the local machine: it keeps unlocks and scores in memory, mirrors
 * them to one JSON file in the data directory and answers through the main loop queue. The
 * constructor loads the file; Configure and then Authenticate must come before a report is
 * accepted. A report changes the records and stores them during the call, and only its answer is
 * posted for later. The two Show methods build plain screen descriptions from the same records and
 * pass them to the screens set by SetScreens.
 */
#include "platform/games_service/local_games_service.h"

#include <pwd.h>
#include <unistd.h>

#include <nlohmann/json.hpp>

#include <algorithm>
#include <cstdlib>
#include <random>

#include "platform/clock/clock.h"
#include "platform/files/files.h"
#include "platform/files/folder.h"
#include "platform/games_service/local_saved_games.h"
#include "platform/log/log.h"

namespace platform {

namespace {

constexpr const char* kStateFile = "games_service.json";

// Two 32-bit draws fill 64 bits, and 16 digits of 4 bits use them all. The lowest digit comes
// first: a value of 0x1f would give "f1" followed by 14 zeros.
std::string NewInstallId() {
    std::random_device device;
    std::uint64_t value = (static_cast<std::uint64_t>(device()) << 32) ^ device();
    static constexpr char kHex[] = "0123456789abcdef";
    std::string id(16, '0');
    for (char& c : id) {
        c = kHex[value & 15];
        value >>= 4;
    }
    return id;
}

// Accepts exactly the form NewInstallId makes, so upper case fails. An empty id fails too, which
// is how the constructor notices that none was loaded.
bool IsInstallId(const std::string& id) {
    return id.size() == 16 && std::all_of(id.begin(), id.end(), [](char c) {
               return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f');
           });
}

}  // namespace

// Tries the password database for the real user id, then USER, then a fixed name, so the result is
// never empty.
std::string DesktopUserName() {
    long size = ::sysconf(_SC_GETPW_R_SIZE_MAX);
    // sysconf returns -1 when it knows no limit. The entry's strings point into this buffer;
    // returning std::string copies the name before the buffer goes.
    std::vector<char> buffer(size > 0 ? static_cast<std::size_t>(size) : 16384);
    passwd entry{};
    passwd* found = nullptr;
    if (::getpwuid_r(::getuid(), &entry, buffer.data(), buffer.size(), &found) == 0 && found && found->pw_name &&
        found->pw_name[0] != '\0')
        return found->pw_name;
    if (const char* user = std::getenv("USER"); user && user[0] != '\0') return user;
    return "Player";
}

// A data directory that cannot be opened does not stop the service: dataFolder_ stays null,
// storageError_ keeps the reason, and each later Store fails with it.
LocalGamesService::LocalGamesService(LocalGamesServiceSettings settings, MainLoopQueue& queue, const Clock& clock)
    : settings_(std::move(settings)), clock_(clock), poster_(queue) {
    userName_ = settings_.userName.empty() ? DesktopUserName() : settings_.userName;
    if (settings_.cloudDir.empty()) settings_.cloudDir = JoinPath(settings_.dataDir, "cloud");
    dataFolder_ = Folder::Open(settings_.dataDir, true, &storageError_);
    Load();
    // Covers a first run, records just put aside and a file whose id alone is malformed; in the
    // last case the unlocks and scores are kept. Stored at once so that the next start finds the
    // same id.
    if (!IsInstallId(installId_)) {
        installId_ = NewInstallId();
        if (dataFolder_) Store(nullptr);
    }
}

LocalGamesService::~LocalGamesService() = default;

// Takes the file whole or not at all: one malformed entry drops whatever was already read. A
// missing file is an ordinary first run and leaves everything empty.
void LocalGamesService::Load() {
    if (!dataFolder_) return;
    const FolderRead read = dataFolder_->Read(kStateFile, kMaxStateBytes);
    if (read.status == FolderRead::Status::Missing) return;
    // Stays null when the read fails or the file is too large, and becomes a discarded value when
    // the text is not JSON, as parsing is told not to throw. Neither is an object, so one test
    // below catches them all.
    nlohmann::json state;
    if (read.status == FolderRead::Status::Ok)
        state = nlohmann::json::parse(read.bytes.begin(), read.bytes.end(), nullptr, false);
    // The ticks in the name keep an earlier damaged copy from being replaced by Rename. Clearing
    // installId_ makes the constructor draw a new id and write a fresh file.
    auto damaged = [&] {
        // Kept aside, never overwritten: a player's unlocks are worth a look by hand.
        const std::string aside = std::string(kStateFile) + ".damaged-" + std::to_string(clock_.NowTicks());
        dataFolder_->Rename(kStateFile, aside, nullptr);
        Log::Warning(std::string("The games service's records were unreadable and were kept aside as ") + aside);
        unlocks_.clear();
        scores_.clear();
        installId_.clear();
    };
    if (!state.is_object()) return damaged();
    const auto install = state.find("install");
    const auto achievements = state.find("achievements");
    const auto scores = state.find("scores");
    if (install == state.end() || !install->is_string() || achievements == state.end() || !achievements->is_array() ||
        scores == state.end() || !scores->is_array())
        return damaged();
    installId_ = install->get<std::string>();
    for (const nlohmann::json& a : *achievements) {
        // contains has to come before each lookup, because operator[] on a const object must not
        // be given a missing key.
        if (!a.is_object() || !a.contains("id") || !a["id"].is_string() || !a.contains("progress") ||
            !a["progress"].is_number() || !a.contains("unlocked") || !a["unlocked"].is_number_integer())
            return damaged();
        unlocks_.push_back({a["id"].get<std::string>(), a["progress"].get<double>(), a["unlocked"].get<std::int64_t>()});
    }
    for (const nlohmann::json& s : *scores) {
        if (!s.is_object() || !s.contains("leaderboard") || !s["leaderboard"].is_string() || !s.contains("score") ||
            !s["score"].is_number_integer() || !s.contains("date") || !s["date"].is_number_integer())
            return damaged();
        scores_.push_back({s["leaderboard"].get<std::string>(), s["score"].get<std::int64_t>(), s["date"].get<std::int64_t>()});
    }
}

// Writes the complete state each time. It fills *error whenever it returns false; the reports rely
// on that, since they take an empty error for success.
bool LocalGamesService::Store(std::string* error) {
    if (!dataFolder_) {
        if (error) *error = storageError_;
        return false;
    }
    nlohmann::json achievements = nlohmann::json::array();
    for (const Unlock& u : unlocks_)
        achievements.push_back({{"id", u.id}, {"progress", u.progress}, {"unlocked", u.unlockedTicks}});
    nlohmann::json scores = nlohmann::json::array();
    for (const PostedScore& s : scores_) scores.push_back({{"leaderboard", s.leaderboardId}, {"score", s.score}, {"date", s.ticks}});
    const nlohmann::json state = {{"version", 1}, {"install", installId_}, {"achievements", achievements}, {"scores", scores}};
    // With the replace handler, bytes that are not valid UTF-8 become replacement characters; the
    // default handler would throw.
    const std::string text = state.dump(1, ' ', false, nlohmann::json::error_handler_t::replace) + "\n";
    return dataFolder_->WriteAtomic(kStateFile, std::span(reinterpret_cast<const std::uint8_t*>(text.data()), text.size()),
                                    error);
}

// The pointer leads into unlocks_ and is good only until that vector grows or is assigned.
LocalGamesService::Unlock* LocalGamesService::FindUnlock(std::string_view id) {
    for (Unlock& u : unlocks_)
        if (u.id == id) return &u;
    return nullptr;
}

const LocalGamesService::Unlock* LocalGamesService::FindUnlock(std::string_view id) const {
    for (const Unlock& u : unlocks_)
        if (u.id == id) return &u;
    return nullptr;
}

bool LocalGamesService::Knows(const std::vector<GamesServiceEntry>& list, std::string_view id) const {
    return std::any_of(list.begin(), list.end(), [&](const GamesServiceEntry& e) { return e.id == id; });
}

// May be called again: the new settings are taken over, but a saved-games client already made is
// kept, even if the new settings turn saved games off.
void LocalGamesService::Configure(const GamesServiceConfig& config) {
    reporter_.Call("Configure", {{"savedGames", config.enableSavedGames}, {"debugLog", config.debugLog}});
    config_ = config;
    configured_ = true;
    if (config.enableSavedGames && !savedGames_) {
        // The lambda reads authenticated_ at each call, so the client sees a sign-in that happens
        // after it was made. Screens and observer are handed on here because they may have been
        // set before the client existed.
        savedGames_ = std::make_unique<LocalSavedGames>(settings_.cloudDir, installId_, poster_.queue(), clock_,
                                                        [this] { return authenticated_; });
        savedGames_->SetScreens(screens_);
        savedGames_->SetObserver(reporter_.observer());
    }
}

void LocalGamesService::Activate() {
    reporter_.Call("Activate");
    active_ = true;
}

void LocalGamesService::Authenticate(std::function<void(bool)> done) {
    reporter_.Call("Authenticate");
    // The reason is chosen during the call, so a Configure that runs before delivery does not
    // change this answer. It points to a string literal and therefore outlives the call.
    const char* why = !configured_ ? "not configured" : settings_.offline ? "offline" : "";
    poster_.Post([this, why, done = std::move(done)] {
        // Decided on delivery, as a real sign-in finishes later: the user is signed in from the
        // answer on, not from the call.
        const bool ok = why[0] == '\0';
        if (ok) authenticated_ = true;
        reporter_.Answer("Authenticate", ok, {{"user", ok ? std::string_view(userName_) : std::string_view()},
                                              {"error", std::string_view(why)}});
        if (done) done(ok);
    });
}

// The local record is updated before the call returns; `done` only brings the outcome. Reports
// made before the sign-in was delivered fail as signed out.
void LocalGamesService::ReportProgress(std::string_view achievementId, double progress, std::function<void(bool)> done) {
    reporter_.Call("ReportProgress", {{"id", achievementId}, {"progress", progress}});
    std::string error;
    if (!authenticated_) {
        error = "signed out";
    } else if (!Knows(settings_.achievements, achievementId)) {
        error = "unknown achievement";
    } else {
        // Copied before the entry is added, so undoing a failed Store also removes an entry made
        // by this very report.
        const std::vector<Unlock> before = unlocks_;
        Unlock* unlock = FindUnlock(achievementId);
        if (!unlock) {
            unlocks_.push_back({std::string(achievementId), 0.0, 0});
            unlock = &unlocks_.back();
        }
        // Progress never falls: with 40 on record, a report of 25 leaves 40, and one of 130 is cut
        // to 100 and unlocks. Later reports of 100 keep the first unlock time.
        unlock->progress = std::max(unlock->progress, std::clamp(progress, 0.0, 100.0));
        if (unlock->progress >= 100.0 && unlock->unlockedTicks == 0) unlock->unlockedTicks = clock_.NowTicks();
        if (!Store(&error)) unlocks_ = before;  // what the player sees stays what is kept
    }
    // The id is copied because the caller's string_view may be gone by the time the answer is
    // delivered.
    poster_.Post([this, id = std::string(achievementId), error, done = std::move(done)] {
        reporter_.Answer("ReportProgress", error.empty(), {{"id", id}, {"error", error}});
        if (done) done(error.empty());
    });
}

void LocalGamesService::ReportScore(std::int64_t score, std::string_view leaderboardId, std::function<void(bool)> done) {
    reporter_.Call("ReportScore", {{"leaderboard", leaderboardId}, {"score", score}});
    std::string error;
    if (!authenticated_) {
        error = "signed out";
    } else if (!Knows(settings_.leaderboards, leaderboardId)) {
        error = "unknown leaderboard";
    } else {
        const std::vector<PostedScore> before = scores_;
        scores_.push_back({std::string(leaderboardId), score, clock_.NowTicks()});
        // Bounded: the oldest posts go first, but never the best one.
        std::size_t count = 0;
        // A strict comparison keeps the earliest of equal best scores. The pointer leads into
        // scores_, so nothing may be added or removed until the trimming below has used it.
        const PostedScore* best = nullptr;
        for (const PostedScore& s : scores_) {
            if (s.leaderboardId != leaderboardId) continue;
            ++count;
            if (!best || s.score > best->score) best = &s;
        }
        // Posts lie in the order they came, so the first match that is not the best is the oldest.
        // With a limit of 3 and posts of 90, 50 and 70, a new 60 makes four and 50 goes. One post
        // adds one entry, so one removal is enough; the loop must stop there, as erase invalidates
        // it and best.
        if (count > kMaxScoresPerLeaderboard) {
            for (auto it = scores_.begin(); it != scores_.end(); ++it) {
                if (it->leaderboardId == leaderboardId && &*it != best) {
                    scores_.erase(it);
                    break;
                }
            }
        }
        if (!Store(&error)) scores_ = before;
    }
    poster_.Post([this, id = std::string(leaderboardId), error, done = std::move(done)] {
        reporter_.Answer("ReportScore", error.empty(), {{"leaderboard", id}, {"error", error}});
        if (done) done(error.empty());
    });
}

// An achievement with progress below 100 has no unlock time and is shown as locked. Without a
// title, the id stands in.
AchievementsScreen LocalGamesService::Achievements() const {
    AchievementsScreen screen;
    for (const GamesServiceEntry& entry : settings_.achievements) {
        AchievementRow row{entry.id, entry.title.empty() ? entry.id : entry.title, entry.message};
        if (const Unlock* u = FindUnlock(entry.id); u && u->unlockedTicks != 0) {
            row.unlocked = true;
            row.unlockedTicks = u->unlockedTicks;
        }
        screen.rows.push_back(std::move(row));
    }
    return screen;
}

// Walks the catalogue, so stored scores for a leaderboard no longer listed are not shown.
// scoresPosted counts the posts still kept, not those trimmed by ReportScore. Posts of 70, 90 and
// 90 give a best of 90 with the second post's time and a count of 3.
LeaderboardsScreen LocalGamesService::Leaderboards() const {
    LeaderboardsScreen screen;
    for (const GamesServiceEntry& entry : settings_.leaderboards) {
        LeaderboardRow row{entry.id, entry.title.empty() ? entry.id : entry.title, entry.message};
        for (const PostedScore& s : scores_) {
            if (s.leaderboardId != entry.id) continue;
            ++row.scoresPosted;
            // The first post of the best score dates it.
            if (!row.bestScore || s.score > *row.bestScore) {
                row.bestScore = s.score;
                row.bestScoreTicks = s.ticks;
            }
        }
        screen.rows.push_back(std::move(row));
    }
    return screen;
}

// The description is a snapshot: a report made while the screen is open does not alter it. Without
// screens or a signed-in user, the failure is reported within the call.
void LocalGamesService::ShowAchievementsUI() {
    reporter_.Call("ShowAchievementsUI");
    if (!screens_ || !authenticated_) {
        reporter_.Answer("ShowAchievementsUI", false, {{"error", !screens_ ? "no screens" : "signed out"}});
        return;
    }
    // Both kinds of screen draw from one counter. If achievements open as 5 and leaderboards as 6,
    // a late close of the first finds 5 against 6 and is ignored.
    const std::uint64_t serial = ++screenSerial_;
    screens_->ShowAchievements(Achievements(), [this, alive = std::weak_ptr<bool>(closeFlag_), serial] {
        // The UI may keep this callback longer than the service lives, so expired must be tested
        // first: screenSerial_ is reached through this.
        if (alive.expired() || serial != screenSerial_) return;
        ++screenSerial_;  // answered: a second close counts for nothing
        reporter_.Answer("ShowAchievementsUI", true);
    });
}

void LocalGamesService::ShowLeaderboardUI() {
    reporter_.Call("ShowLeaderboardUI");
    if (!screens_ || !authenticated_) {
        reporter_.Answer("ShowLeaderboardUI", false, {{"error", !screens_ ? "no screens" : "signed out"}});
        return;
    }
    const std::uint64_t serial = ++screenSerial_;
    screens_->ShowLeaderboards(Leaderboards(), [this, alive = std::weak_ptr<bool>(closeFlag_), serial] {
        if (alive.expired() || serial != screenSerial_) return;
        ++screenSerial_;  // answered: a second close counts for nothing
        reporter_.Answer("ShowLeaderboardUI", true);
    });
}

// The service keeps ownership; the pointer is null until Configure has enabled saved games.
SavedGamesClient* LocalGamesService::SavedGame() { return savedGames_.get(); }

// The screens are not owned and must outlive their use here; null takes them away. Works before or
// after Configure, which hands them to a client made later.
void LocalGamesService::SetScreens(GamesServiceScreens* screens) {
    screens_ = screens;
    if (savedGames_) savedGames_->SetScreens(screens);
}

void LocalGamesService::SetObserver(ServiceObserver* observer) {
    reporter_.SetObserver(observer);
    if (savedGames_) savedGames_->SetObserver(observer);
}

}  // namespace platform
