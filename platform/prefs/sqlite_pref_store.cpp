// SQLite preference store: opening (with the damaged-file policy), typed reads and writes, sync.
#include "platform/prefs/sqlite_pref_store.h"

#include "platform/prefs/sqlite_memory.h"

#include <fcntl.h>
#include <sqlite3.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>

#include "platform/log/log.h"

namespace platform {

namespace {

// Version 1 of the schema. The CHECKs make a mistyped row impossible: an int is a 32-bit
// INTEGER, a string is TEXT, a float is REAL, or NULL for NaN (SQLite has no NaN and would store
// NULL anyway; saying so here keeps the row valid). The text is compared verbatim on open.
constexpr const char* kCreateTable =
    "CREATE TABLE prefs(\n"
    "  key TEXT PRIMARY KEY NOT NULL,\n"
    "  type INTEGER NOT NULL,\n"
    "  value ANY,\n"
    "  CHECK ((type = 0 AND typeof(value) = 'integer' AND value BETWEEN -2147483648 AND 2147483647)\n"
    "      OR (type = 1 AND typeof(value) IN ('real', 'null'))\n"
    "      OR (type = 2 AND typeof(value) = 'text'))\n"
    ") STRICT, WITHOUT ROWID";

constexpr int kTypeInt = 0;
constexpr int kTypeFloat = 1;
constexpr int kTypeString = 2;

// The game runs on one thread and a preference write must not stall a frame for long; another
// process (the save-data inspector) only ever holds the lock for a moment.
constexpr int kBusyTimeoutMs = 1000;

std::time_t SystemUtcNow() { return std::time(nullptr); }

std::string Errno(int err) { return std::strerror(err); }

bool Exists(const std::string& path) {
    struct stat st;
    return ::lstat(path.c_str(), &st) == 0;
}

std::string DirOf(const std::string& path) {
    auto slash = path.rfind('/');
    if (slash == std::string::npos) return ".";
    if (slash == 0) return "/";
    return path.substr(0, slash);
}

// A created or renamed file is only durable once its directory entry is: SQLite syncs the
// directory for the WAL it creates, not for the main file we create, nor for our renames.
void SyncDir(const std::string& dir) {
    int fd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return;
    ::fsync(fd);
    ::close(fd);
}

std::string UtcStamp(std::time_t t) {
    std::tm tm{};
    ::gmtime_r(&t, &tm);
    char buf[32];
    std::strftime(buf, sizeof buf, "%Y%m%dT%H%M%SZ", &tm);
    return buf;
}

// Runs one statement to the end, collecting the first column of each row as text.
int Run(sqlite3* db, const char* sql, std::vector<std::string>* rows = nullptr) {
    sqlite3_stmt* st = nullptr;
    int rc = sqlite3_prepare_v2(db, sql, -1, &st, nullptr);
    if (rc != SQLITE_OK) return rc;
    while ((rc = sqlite3_step(st)) == SQLITE_ROW) {
        if (!rows) continue;
        const unsigned char* text = sqlite3_column_text(st, 0);
        rows->emplace_back(text ? reinterpret_cast<const char*>(text) : "", sqlite3_column_bytes(st, 0));
    }
    sqlite3_finalize(st);
    return rc == SQLITE_DONE ? SQLITE_OK : rc;
}

enum class Outcome { Ok, Damaged, Failed, Missing };

struct Attempt {
    Outcome outcome = Outcome::Failed;
    sqlite3* db = nullptr;
    std::string reason;  // why the file is damaged, or the sentence saying why no store could be had
};

Attempt Fail(sqlite3* db, Outcome outcome, std::string reason) {
    if (db) sqlite3_close_v2(db);
    return {outcome, nullptr, std::move(reason)};
}

// What the player can do about a failure that is not damage, from SQLite's code (0 for none)
// and the system's error number (0 when unknown).
std::string Advice(const std::string& dir, int rc, int err) {
    const int primary = rc & 0xff;
    if (primary == SQLITE_BUSY || primary == SQLITE_LOCKED)
        return "another program is using it; close that program and start the game again";
    if (primary == SQLITE_NOMEM || err == ENOMEM) return "close other programs and start the game again";
    if (primary == SQLITE_FULL || err == ENOSPC || err == EDQUOT || err == EFBIG)
        return "free some space on the disk that holds " + dir + " and start the game again";
    if (err == EROFS)
        return "the disk that holds " + dir + " is read-only; make it writable or pass --data-dir with another folder";
    if (err == EACCES || err == EPERM || primary == SQLITE_READONLY || primary == SQLITE_PERM ||
        primary == SQLITE_AUTH)
        return "fix the permissions of " + dir + " and the files in it so that you can read and write them";
    if (err == ENOENT || err == ENOTDIR) return "check that the data directory " + dir + " is a folder you can use";
    return "check the disk that holds " + dir + " and start the game again";
}

// "Preference store P <what> (<cause>); <advice>": the one sentence a failure is reported with.
std::string Sentence(const std::string& path, const std::string& what, const std::string& cause, int rc, int err) {
    return "Preference store " + path + " " + what + " (" + cause + "); " + Advice(DirOf(path), rc, err);
}

std::string LinkSentence(const std::string& path, const std::string& file) {
    return "Preference store " + path + " cannot be opened: " + file +
           " is a symbolic link, which the game never follows; move the link away and put the file itself there";
}

// Only SQLite's own verdicts on the file's content are damage; anything else (a full disk, a
// permission, a lock, a file that cannot be opened) says nothing about the file, and moving a
// healthy store aside for it would lose the player's profile.
Attempt FailSqlite(sqlite3* db, const std::string& path, int rc, const char* what = "cannot be opened") {
    std::string reason = sqlite3_errmsg(db);
    const int primary = rc & 0xff;
    if (primary == SQLITE_CORRUPT || primary == SQLITE_NOTADB) return Fail(db, Outcome::Damaged, reason);
    const int err = sqlite3_system_errno(db);
    return Fail(db, Outcome::Failed, Sentence(path, what, reason, rc, err));
}

// SQLite opens its journal, log and index by name next to the store; none may be a link or
// anything but a plain file.
bool CheckCompanions(const std::string& path, std::string* problem) {
    for (const char* suffix : {"-wal", "-shm", "-journal"}) {
        const std::string name = path + suffix;
        struct stat st;
        if (::lstat(name.c_str(), &st) != 0) continue;
        if (S_ISLNK(st.st_mode)) {
            *problem = LinkSentence(path, name);
            return false;
        }
        if (!S_ISREG(st.st_mode)) {
            *problem = "Preference store " + path + " cannot be opened: " + name +
                       " is not a regular file; move it away and start the game again";
            return false;
        }
    }
    return true;
}

// The checks that tell a store of ours from a damaged or foreign file, reading only.
// *fresh: the file holds no schema yet (new, or its creation was cut short).
Attempt CheckContent(sqlite3* db, const std::string& path, bool* fresh) {
    std::vector<std::string> rows;
    int rc;
    if ((rc = Run(db, "PRAGMA cell_size_check=ON")) != SQLITE_OK) return FailSqlite(db, path, rc);
    if ((rc = Run(db, "PRAGMA quick_check", &rows)) != SQLITE_OK) return FailSqlite(db, path, rc);
    if (rows.size() != 1 || rows[0] != "ok") {
        std::string first = rows.empty() ? "no result" : rows[0];
        return Fail(db, Outcome::Damaged, "failed the integrity check: " + first);
    }
    rows.clear();
    if ((rc = Run(db, "PRAGMA user_version", &rows)) != SQLITE_OK) return FailSqlite(db, path, rc);
    int version = rows.empty() ? 0 : std::atoi(rows[0].c_str());
    rows.clear();
    if ((rc = Run(db, "SELECT sql FROM sqlite_schema", &rows)) != SQLITE_OK) return FailSqlite(db, path, rc);
    *fresh = version == 0 && rows.empty();
    if (!*fresh) {
        if (version == 0) return Fail(db, Outcome::Damaged, "unexpected schema");
        if (version != SqlitePrefStore::kSchemaVersion) {
            return Fail(db, Outcome::Damaged, "unknown schema version " + std::to_string(version));
        }
        if (rows.size() != 1 || rows[0] != kCreateTable) return Fail(db, Outcome::Damaged, "unexpected schema");
    }
    return {Outcome::Ok, db, {}};
}

// Switches a store of ours to the write-ahead log and creates the schema of a fresh one.
Attempt UseWal(sqlite3* db, const std::string& path, bool fresh) {
    std::vector<std::string> rows;
    int rc;
    const char* what = fresh ? "cannot be created" : "cannot be opened";
    if ((rc = Run(db, "PRAGMA journal_mode=WAL", &rows)) != SQLITE_OK) return FailSqlite(db, path, rc, what);
    if (rows.size() != 1 || rows[0] != "wal") {
        return Fail(db, Outcome::Failed, Sentence(path, what, "write-ahead log unavailable", 0, 0));
    }
    // See Sync() for why NORMAL is enough between saves.
    if ((rc = Run(db, "PRAGMA synchronous=NORMAL")) != SQLITE_OK) return FailSqlite(db, path, rc, what);
    if (fresh) {
        // A new file, or one whose creation was cut short: the schema goes in as one transaction,
        // so a kill leaves either this state again or the complete version 1.
        std::string create = std::string("BEGIN IMMEDIATE; ") + kCreateTable +
                             "; PRAGMA user_version = " + std::to_string(SqlitePrefStore::kSchemaVersion) + "; COMMIT;";
        rc = sqlite3_exec(db, create.c_str(), nullptr, nullptr, nullptr);
        if (rc != SQLITE_OK) {
            rc = sqlite3_extended_errcode(db);
            // Nothing of the file's content is in question here: a failure is never damage.
            const int err = sqlite3_system_errno(db);
            return Fail(db, Outcome::Failed, Sentence(path, "cannot be created", sqlite3_errmsg(db), rc, err));
        }
    }
    sqlite3_db_config(db, SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 0, nullptr);
    return {Outcome::Ok, db, {}};
}

// A path as a file: URI, which SQLite needs for its read-only parameters.
std::string FileUri(const std::string& path) {
    std::string uri = "file:";
    for (char c : path) {
        if (c == '?' || c == '#' || c == '%') {
            char buf[4];
            std::snprintf(buf, sizeof buf, "%%%02X", static_cast<unsigned char>(c));
            uri += buf;
        } else {
            uri += c;
        }
    }
    return uri;
}

// The tools' open: creates, moves and writes nothing.
Attempt TryOpenReadOnly(const std::string& path) {
    struct stat st;
    if (::lstat(path.c_str(), &st) != 0) {
        const int err = errno;
        if (err == ENOENT) return Fail(nullptr, Outcome::Missing, {});
        return Fail(nullptr, Outcome::Failed, Sentence(path, "cannot be read", Errno(err), 0, err));
    }
    if (S_ISLNK(st.st_mode)) return Fail(nullptr, Outcome::Failed, LinkSentence(path, path));
    if (!S_ISREG(st.st_mode)) {
        return Fail(nullptr, Outcome::Failed,
                    "Preference store " + path + " cannot be read: it is not a regular file; move it away");
    }
    std::string problem;
    if (!CheckCompanions(path, &problem)) return Fail(nullptr, Outcome::Failed, problem);
    const int fd = ::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        const int err = errno;
        return Fail(nullptr, Outcome::Failed, Sentence(path, "cannot be read", Errno(err), 0, err));
    }
    ::close(fd);
    if (st.st_size == 0) return Fail(nullptr, Outcome::Missing, {});
    // Without a log, the file holds everything, and SQLite is told it will not change, so that it
    // creates no log or index of its own; with one, it is read through the log as the game would.
    struct stat walStat;
    const bool wal = ::lstat((path + "-wal").c_str(), &walStat) == 0;
    const std::string uri = FileUri(path) + (wal ? "?mode=ro" : "?mode=ro&immutable=1");
    sqlite3* db = nullptr;
    int rc = sqlite3_open_v2(uri.c_str(), &db,
                             SQLITE_OPEN_READONLY | SQLITE_OPEN_URI | SQLITE_OPEN_NOMUTEX | SQLITE_OPEN_EXRESCODE |
                                 SQLITE_OPEN_NOFOLLOW,
                             nullptr);
    if (rc != SQLITE_OK) {
        if (!db) return Fail(nullptr, Outcome::Failed, Sentence(path, "cannot be read", "out of memory", SQLITE_NOMEM, 0));
        return FailSqlite(db, path, rc, "cannot be read");
    }
    sqlite3_busy_timeout(db, kBusyTimeoutMs);
    bool fresh = false;
    Attempt attempt = CheckContent(db, path, &fresh);
    if (attempt.outcome == Outcome::Ok && fresh) return Fail(db, Outcome::Missing, {});
    return attempt;
}

// Opens the file itself without following a link. *created: it did not exist and is new.
Attempt OpenFileItself(const std::string& path, bool* created) {
    int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    *created = fd >= 0;
    // Non-blocking, so that a pipe in its place is turned away rather than waited on.
    if (fd < 0 && errno == EEXIST) fd = ::open(path.c_str(), O_RDWR | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        const int err = errno;
        if (err == ELOOP) return Fail(nullptr, Outcome::Failed, LinkSentence(path, path));
        const char* what = err == ENOENT || err == ENOTDIR ? "cannot be created" : "cannot be opened";
        return Fail(nullptr, Outcome::Failed, Sentence(path, what, Errno(err), 0, err));
    }
    struct stat st;
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        return Fail(nullptr, Outcome::Failed,
                    "Preference store " + path + " cannot be opened: it is not a regular file; move it away and "
                    "start the game again");
    }
    // Only a file made here gets its mode set, to undo a umask that took the owner's bits.
    if (*created && (st.st_mode & 0777) != 0600) ::fchmod(fd, 0600);
    ::close(fd);
    if (*created) SyncDir(DirOf(path));
    return {Outcome::Ok, nullptr, {}};
}

Attempt TryOpen(const std::string& path) {
    std::string problem;
    if (!CheckCompanions(path, &problem)) return Fail(nullptr, Outcome::Failed, problem);
    const bool hadWal = Exists(path + "-wal");
    const bool hadShm = Exists(path + "-shm");
    bool created = false;
    Attempt file = OpenFileItself(path, &created);
    if (file.outcome != Outcome::Ok) return file;
    Attempt attempt;
    {
        // SQLite gives its -wal and -shm files the mode of the main file.
        sqlite3* db = nullptr;
        int rc = sqlite3_open_v2(path.c_str(), &db,
                                 SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX | SQLITE_OPEN_EXRESCODE | SQLITE_OPEN_NOFOLLOW,
                                 nullptr);
        if (rc != SQLITE_OK) {
            attempt = db ? FailSqlite(db, path, rc)
                         : Fail(nullptr, Outcome::Failed, Sentence(path, "cannot be opened", "out of memory", SQLITE_NOMEM, 0));
        } else {
            attempt = {Outcome::Ok, db, {}};
        }
    }
    if (attempt.outcome == Outcome::Ok) {
        sqlite3* db = attempt.db;
        sqlite3_busy_timeout(db, kBusyTimeoutMs);
        // Until the file is known good, closing must not checkpoint a WAL into it: a damaged store
        // is kept aside exactly as it was found.
        sqlite3_db_config(db, SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 1, nullptr);
        sqlite3_db_config(db, SQLITE_DBCONFIG_DEFENSIVE, 1, nullptr);
        // Only reads until the file is known to be ours: a foreign or damaged file is moved aside
        // as it was found, not switched to WAL first.
        bool fresh = false;
        attempt = CheckContent(db, path, &fresh);
        if (attempt.outcome == Outcome::Ok) attempt = UseWal(db, path, fresh);
    }
    // A failure that is not damage leaves the directory as it was found: what this attempt made
    // goes again (a new store that is still empty, the log and index SQLite made for it). A log
    // that holds anything is kept: it may be another program's.
    if (attempt.outcome == Outcome::Failed) {
        struct stat st;
        bool mainGone = false;
        if (created && ::lstat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode) && st.st_size == 0)
            mainGone = ::unlink(path.c_str()) == 0;
        const std::string wal = path + "-wal";
        if (!hadWal && ::lstat(wal.c_str(), &st) == 0 && S_ISREG(st.st_mode) && (st.st_size == 0 || mainGone))
            ::unlink(wal.c_str());
        const std::string shm = path + "-shm";
        if (!hadShm && ::lstat(shm.c_str(), &st) == 0 && S_ISREG(st.st_mode)) ::unlink(shm.c_str());
    }
    return attempt;
}

// Renames the damaged file (and its WAL or journal) to a name no file has yet. The -shm file
// is only an index of the WAL and is rebuilt from it, so it is removed.
bool MoveAside(const std::string& path, std::time_t now, std::string* target, std::string* error) {
    const std::string base = path + ".damaged-" + UtcStamp(now);
    for (int n = 0; n < 1000; ++n) {
        std::string name = n == 0 ? base : base + "-" + std::to_string(n);
        if (Exists(name) || Exists(name + "-wal") || Exists(name + "-journal")) continue;
        if (::renameat2(AT_FDCWD, path.c_str(), AT_FDCWD, name.c_str(), RENAME_NOREPLACE) != 0) {
            if (errno == EEXIST) continue;
            if (errno != EINVAL && errno != ENOSYS) {
                *error = Errno(errno);
                return false;
            }
            // A file system without RENAME_NOREPLACE: the name was free a moment ago.
            if (::rename(path.c_str(), name.c_str()) != 0) {
                *error = Errno(errno);
                return false;
            }
        }
        for (const char* suffix : {"-wal", "-journal"}) {
            std::string from = path + suffix;
            struct stat st;
            if (::lstat(from.c_str(), &st) != 0) continue;
            // An empty log holds nothing of the damaged store; one that cannot follow it must
            // still go, or it would be taken for the new store's log.
            if (st.st_size == 0 || ::rename(from.c_str(), (name + suffix).c_str()) != 0) ::unlink(from.c_str());
        }
        ::unlink((path + "-shm").c_str());
        SyncDir(DirOf(path));
        *target = name;
        return true;
    }
    *error = "no free name";
    return false;
}

sqlite3_stmt* Prepare(sqlite3* db, const char* sql, std::string* error) {
    sqlite3_stmt* st = nullptr;
    if (sqlite3_prepare_v3(db, sql, -1, SQLITE_PREPARE_PERSISTENT, &st, nullptr) != SQLITE_OK) {
        *error = sqlite3_errmsg(db);
        return nullptr;
    }
    return st;
}

// A string_view may carry a null data pointer when empty; SQLite would bind that as NULL.
const char* Chars(std::string_view text) { return text.data() ? text.data() : ""; }

void BindValue(sqlite3_stmt* st, const PrefValue& value) {
    if (const int* i = std::get_if<int>(&value)) {
        sqlite3_bind_int(st, 2, kTypeInt);
        sqlite3_bind_int(st, 3, *i);
    } else if (const float* f = std::get_if<float>(&value)) {
        sqlite3_bind_int(st, 2, kTypeFloat);
        if (std::isnan(*f)) {
            sqlite3_bind_null(st, 3);
        } else {
            sqlite3_bind_double(st, 3, static_cast<double>(*f));
        }
    } else {
        const std::string& s = std::get<std::string>(value);
        sqlite3_bind_int(st, 2, kTypeString);
        sqlite3_bind_text64(st, 3, s.data(), s.size(), SQLITE_STATIC, SQLITE_UTF8);
    }
}

// Reads (type, value) at columns `col`, `col + 1` of the current row.
std::optional<PrefValue> ColumnValue(sqlite3_stmt* st, int col) {
    int type = sqlite3_column_int(st, col);
    switch (type) {
        case kTypeInt:
            return PrefValue(static_cast<int>(sqlite3_column_int64(st, col + 1)));
        case kTypeFloat:
            if (sqlite3_column_type(st, col + 1) == SQLITE_NULL) {
                return PrefValue(std::numeric_limits<float>::quiet_NaN());
            }
            return PrefValue(static_cast<float>(sqlite3_column_double(st, col + 1)));
        case kTypeString: {
            const unsigned char* text = sqlite3_column_text(st, col + 1);
            int bytes = sqlite3_column_bytes(st, col + 1);
            return PrefValue(std::string(text ? reinterpret_cast<const char*>(text) : "", bytes));
        }
        default:
            return std::nullopt;
    }
}

}  // namespace

std::unique_ptr<SqlitePrefStore> SqlitePrefStore::Open(const std::string& dataDir) {
    return Open(dataDir, &SystemUtcNow);
}

std::unique_ptr<SqlitePrefStore> SqlitePrefStore::Open(const std::string& dataDir, std::time_t (*utcNow)()) {
    OpenResult result = OpenStore(dataDir, {.readOnly = false, .utcNow = utcNow});
    if (!result.store) Log::Error(result.error);
    return std::move(result.store);
}

SqlitePrefStore::OpenResult SqlitePrefStore::OpenStore(const std::string& dataDir, const OpenOptions& options) {
    InstallSqliteMemory();
    OpenResult result;
    const std::string path = (dataDir.empty() ? std::string(".") : dataDir) + "/prefs.db";
    Attempt attempt = options.readOnly ? TryOpenReadOnly(path) : TryOpen(path);
    if (attempt.outcome == Outcome::Missing) {
        result.missing = true;
        return result;
    }
    if (attempt.outcome == Outcome::Damaged && options.readOnly) {
        result.error = "Preference store " + path + " is damaged (" + attempt.reason +
                       "); it is left as it is: the game moves it aside and starts afresh at its next launch, "
                       "or restore a backup with tarvonix prefs import";
        return result;
    }
    if (attempt.outcome == Outcome::Damaged) {
        std::string target, error;
        if (!MoveAside(path, (options.utcNow ? options.utcNow : &SystemUtcNow)(), &target, &error)) {
            result.error = "Preference store " + path + " is damaged (" + attempt.reason +
                           ") and could not be moved aside (" + error + "); move it away and start the game again";
            return result;
        }
        Log::Warning("Preference store " + path + " is damaged (" + attempt.reason + "); moved it to " + target +
                     " and started with an empty store");
        attempt = TryOpen(path);
        if (attempt.outcome == Outcome::Damaged)
            attempt.reason = Sentence(path, "cannot be created", attempt.reason, 0, 0);
    }
    if (attempt.outcome != Outcome::Ok) {
        result.error = attempt.reason;
        return result;
    }
    std::unique_ptr<SqlitePrefStore> store(new SqlitePrefStore(path, attempt.db));
    std::string error;
    if (!store->PrepareStatements(&error)) {
        result.error = Sentence(path, "cannot be opened", error, sqlite3_extended_errcode(store->db_),
                                sqlite3_system_errno(store->db_));
        return result;
    }
    result.store = std::move(store);
    return result;
}

SqlitePrefStore::SqlitePrefStore(std::string path, sqlite3* db) : path_(std::move(path)), db_(db) {}

SqlitePrefStore::~SqlitePrefStore() {
    if (!pending_.empty() && !WritePending(nullptr)) {
        Log::Error("Preference store " + path_ + " could not store " + std::to_string(pending_.size()) +
                   " values before closing; they are lost");
    }
    for (sqlite3_stmt* st : {find_, upsert_, insert_, all_, clear_, begin_, commit_, rollback_}) sqlite3_finalize(st);
    // The last connection to close checkpoints the WAL into the file and removes it.
    sqlite3_close_v2(db_);
}

bool SqlitePrefStore::PrepareStatements(std::string* error) {
    return (find_ = Prepare(db_, "SELECT type, value FROM prefs WHERE key = ?1", error)) &&
           (upsert_ = Prepare(db_,
                              "INSERT INTO prefs(key, type, value) VALUES (?1, ?2, ?3) "
                              "ON CONFLICT(key) DO UPDATE SET type = excluded.type, value = excluded.value",
                              error)) &&
           (insert_ = Prepare(db_, "INSERT INTO prefs(key, type, value) VALUES (?1, ?2, ?3)", error)) &&
           (all_ = Prepare(db_, "SELECT key, type, value FROM prefs ORDER BY key", error)) &&
           (clear_ = Prepare(db_, "DELETE FROM prefs", error)) && (begin_ = Prepare(db_, "BEGIN IMMEDIATE", error)) &&
           (commit_ = Prepare(db_, "COMMIT", error)) && (rollback_ = Prepare(db_, "ROLLBACK", error));
}

bool SqlitePrefStore::Exec(sqlite3_stmt* statement, std::string* error) {
    int rc = sqlite3_step(statement);
    sqlite3_reset(statement);
    if (rc == SQLITE_DONE || rc == SQLITE_ROW) return true;
    if (error) *error = sqlite3_errmsg(db_);
    return false;
}

bool SqlitePrefStore::Insert(std::string_view key, const PrefValue& value, bool replace, std::string* error) {
    sqlite3_stmt* st = replace ? upsert_ : insert_;
    sqlite3_bind_text64(st, 1, Chars(key), key.size(), SQLITE_STATIC, SQLITE_UTF8);
    BindValue(st, value);
    int rc = sqlite3_step(st);
    if (rc != SQLITE_DONE && error) {
        if (rc == SQLITE_CONSTRAINT_PRIMARYKEY) {
            *error = "duplicate key \"" + std::string(key) + "\"";
        } else {
            *error = sqlite3_errmsg(db_);
        }
    }
    sqlite3_reset(st);
    // The bound text belongs to the caller; no pointer to it may outlive this call.
    sqlite3_clear_bindings(st);
    return rc == SQLITE_DONE;
}

std::optional<PrefValue> SqlitePrefStore::Find(std::string_view key) const {
    for (const auto& [name, value] : pending_)
        if (name == key) return value;
    sqlite3_bind_text64(find_, 1, Chars(key), key.size(), SQLITE_STATIC, SQLITE_UTF8);
    std::optional<PrefValue> value;
    int rc = sqlite3_step(find_);
    if (rc == SQLITE_ROW) {
        value = ColumnValue(find_, 0);
    } else if (rc != SQLITE_DONE) {
        Log::Error("Preference store " + path_ + " could not read \"" + std::string(key) + "\" (" +
                   sqlite3_errmsg(db_) + ")");
    }
    sqlite3_reset(find_);
    sqlite3_clear_bindings(find_);
    return value;
}

void SqlitePrefStore::Write(std::string_view key, const PrefValue& value) {
    // Autocommit: the row is in the WAL, through write(2), before this returns.
    std::string error;
    if (Insert(key, value, true, &error)) {
        // Written through: an older value that failed must not come back at the next save.
        for (auto it = pending_.begin(); it != pending_.end(); ++it) {
            if (it->first == key) {
                pending_.erase(it);
                break;
            }
        }
        return;
    }
    KeepPending(key, value);
    if (failing_) return;
    failing_ = true;
    Log::Error("Preference store " + path_ + " could not store \"" + std::string(key) + "\" (" + error +
               "); the game goes on with its values in memory and stores them at the next save");
}

void SqlitePrefStore::KeepPending(std::string_view key, const PrefValue& value) {
    for (auto& [name, kept] : pending_) {
        if (name == key) {
            kept = value;
            return;
        }
    }
    pending_.emplace_back(std::string(key), value);
}

bool SqlitePrefStore::WritePending(std::string* error) {
    std::string why;
    bool ok = Exec(begin_, &why);
    for (std::size_t i = 0; ok && i < pending_.size(); ++i) ok = Insert(pending_[i].first, pending_[i].second, true, &why);
    if (ok) ok = Exec(commit_, &why);
    if (!ok) {
        if (!sqlite3_get_autocommit(db_)) Exec(rollback_, nullptr);
        if (error) *error = why;
        return false;
    }
    pending_.clear();
    return true;
}

std::vector<std::pair<std::string, PrefValue>> SqlitePrefStore::All() const {
    std::vector<std::pair<std::string, PrefValue>> entries;
    int rc;
    while ((rc = sqlite3_step(all_)) == SQLITE_ROW) {
        const unsigned char* key = sqlite3_column_text(all_, 0);
        std::string name(key ? reinterpret_cast<const char*>(key) : "", sqlite3_column_bytes(all_, 0));
        if (std::optional<PrefValue> value = ColumnValue(all_, 1))
            entries.emplace_back(std::move(name), std::move(*value));
    }
    if (rc != SQLITE_DONE)
        Log::Error("Preference store " + path_ + " could not be listed (" + sqlite3_errmsg(db_) + ")");
    sqlite3_reset(all_);
    for (const auto& [key, value] : pending_) {
        auto at = std::lower_bound(entries.begin(), entries.end(), key,
                                   [](const auto& entry, const std::string& k) { return entry.first < k; });
        if (at != entries.end() && at->first == key) {
            at->second = value;
        } else {
            entries.insert(at, {key, value});
        }
    }
    return entries;
}

bool SqlitePrefStore::ReplaceAll(const std::vector<std::pair<std::string, PrefValue>>& entries, std::string* error) {
    std::string why;
    bool ok = Exec(begin_, &why);
    if (ok) ok = Exec(clear_, &why);
    for (size_t i = 0; ok && i < entries.size(); ++i) ok = Insert(entries[i].first, entries[i].second, false, &why);
    if (ok) ok = Exec(commit_, &why);
    if (!ok) {
        // After a failed COMMIT the transaction is still open; ROLLBACK ends it either way.
        if (!sqlite3_get_autocommit(db_)) Exec(rollback_, nullptr);
        if (error) *error = why;
        return false;
    }
    pending_.clear();
    return true;
}

bool SqlitePrefStore::Sync() {
    if (!pending_.empty()) {
        const std::size_t count = pending_.size();
        std::string error;
        if (!WritePending(&error)) {
            // Said once when the trouble began; the next save tries again.
            if (!failing_) {
                failing_ = true;
                Log::Error("Preference store " + path_ + " could not store " + std::to_string(count) + " values (" +
                           error + "); the game keeps them in memory and tries again at the next save");
            }
            return false;
        }
        Log::Info("Preference store " + path_ + " has stored the " + std::to_string(count) +
                  " values it kept in memory");
    }
    // Between saves the connection runs with synchronous=NORMAL: each set is one committed
    // transaction appended to the WAL with write(2) before Set returns, so it lives in the
    // kernel's page cache and survives the process being killed at any instant; WAL frames carry
    // checksums, so even a power cut can only drop a tail of whole transactions, never leave a
    // half-written store. An fsync per set (synchronous=FULL) would cost milliseconds on real
    // storage for every value the game touches in play, so durability against power loss is
    // bought here instead, where the game asks for it: a FULL checkpoint fsyncs the WAL, copies
    // every committed page into prefs.db and fsyncs that file.
    int logFrames = 0, copiedFrames = 0;
    int rc = sqlite3_wal_checkpoint_v2(db_, "main", SQLITE_CHECKPOINT_FULL, &logFrames, &copiedFrames);
    if (rc == SQLITE_OK && copiedFrames == logFrames) {
        failing_ = false;
        return true;
    }
    // Another process reading an old snapshot can keep the checkpoint from finishing (or even
    // from starting). The committed frames are then made durable where they are: in the WAL,
    // whose synced content recovery replays.
    sqlite3_file* wal = nullptr;
    if (sqlite3_file_control(db_, "main", SQLITE_FCNTL_JOURNAL_POINTER, &wal) == SQLITE_OK && wal && wal->pMethods &&
        wal->pMethods->xSync(wal, SQLITE_SYNC_NORMAL) == SQLITE_OK) {
        failing_ = false;
        return true;
    }
    if (!failing_) Log::Error("Preference store " + path_ + " could not be synced (" + sqlite3_errmsg(db_) + ")");
    failing_ = true;
    return false;
}

}  // namespace platform
