// SQLite preference store: opening (with the damaged-file policy), typed reads and writes, sync.
#include "platform/prefs/sqlite_pref_store.h"

#include "platform/prefs/sqlite_memory.h"

#include <fcntl.h>
#include <sqlite3.h>
#include <sys/stat.h>
#include <unistd.h>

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

// Errors that say nothing about the file itself: moving a healthy store aside for them would
// lose it (and a store locked by a running game must never be moved from under it).
bool IsTransient(int rc) {
    switch (rc & 0xff) {
        case SQLITE_BUSY:
        case SQLITE_LOCKED:
        case SQLITE_NOMEM:
        case SQLITE_FULL:
        case SQLITE_READONLY:
        case SQLITE_INTERRUPT:
            return true;
        default:
            return false;
    }
}

enum class Outcome { Ok, Damaged, Failed };

struct Attempt {
    Outcome outcome = Outcome::Failed;
    sqlite3* db = nullptr;
    std::string reason;  // why the file is damaged, or why no store could be had
};

Attempt Fail(sqlite3* db, Outcome outcome, std::string reason) {
    if (db) sqlite3_close_v2(db);
    return {outcome, nullptr, std::move(reason)};
}

Attempt FailSqlite(sqlite3* db, int rc) {
    std::string reason = sqlite3_errmsg(db);
    if (IsTransient(rc)) return Fail(db, Outcome::Failed, "cannot be opened (" + reason + ")");
    return Fail(db, Outcome::Damaged, reason);
}

Attempt TryOpen(const std::string& path) {
    // Create the file ourselves so it gets mode 0600 from the start; SQLite gives its -wal and
    // -shm files the mode of the main file.
    bool existed = Exists(path);
    int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    if (fd < 0) {
        int err = errno;
        if (existed) return Fail(nullptr, Outcome::Damaged, "cannot be opened: " + Errno(err));
        return Fail(nullptr, Outcome::Failed, "cannot be created (" + Errno(err) + ")");
    }
    struct stat st;
    if (::fstat(fd, &st) == 0 && (st.st_mode & 0777) != 0600) ::fchmod(fd, 0600);
    ::close(fd);
    if (!existed) SyncDir(DirOf(path));

    sqlite3* db = nullptr;
    int rc = sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX | SQLITE_OPEN_EXRESCODE,
                             nullptr);
    if (rc != SQLITE_OK) {
        if (!db) return Fail(nullptr, Outcome::Failed, "cannot be opened (out of memory)");
        return FailSqlite(db, rc);
    }
    sqlite3_busy_timeout(db, kBusyTimeoutMs);
    // Until the file is known good, closing must not checkpoint a WAL into it: a damaged store
    // is kept aside exactly as it was found.
    sqlite3_db_config(db, SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 1, nullptr);
    sqlite3_db_config(db, SQLITE_DBCONFIG_DEFENSIVE, 1, nullptr);

    // Only reads until the file is known to be ours: a foreign or damaged file is moved aside
    // as it was found, not switched to WAL first.
    std::vector<std::string> rows;
    if ((rc = Run(db, "PRAGMA cell_size_check=ON")) != SQLITE_OK) return FailSqlite(db, rc);
    if ((rc = Run(db, "PRAGMA quick_check", &rows)) != SQLITE_OK) return FailSqlite(db, rc);
    if (rows.size() != 1 || rows[0] != "ok") {
        std::string first = rows.empty() ? "no result" : rows[0];
        return Fail(db, Outcome::Damaged, "failed the integrity check: " + first);
    }
    rows.clear();
    if ((rc = Run(db, "PRAGMA user_version", &rows)) != SQLITE_OK) return FailSqlite(db, rc);
    int version = rows.empty() ? 0 : std::atoi(rows[0].c_str());
    rows.clear();
    if ((rc = Run(db, "SELECT sql FROM sqlite_schema", &rows)) != SQLITE_OK) return FailSqlite(db, rc);
    const bool fresh = version == 0 && rows.empty();
    if (!fresh) {
        if (version == 0) return Fail(db, Outcome::Damaged, "unexpected schema");
        if (version != SqlitePrefStore::kSchemaVersion) {
            return Fail(db, Outcome::Damaged, "unknown schema version " + std::to_string(version));
        }
        if (rows.size() != 1 || rows[0] != kCreateTable) return Fail(db, Outcome::Damaged, "unexpected schema");
    }

    rows.clear();
    if ((rc = Run(db, "PRAGMA journal_mode=WAL", &rows)) != SQLITE_OK) return FailSqlite(db, rc);
    if (rows.size() != 1 || rows[0] != "wal") {
        return Fail(db, Outcome::Failed, "cannot be opened (write-ahead log unavailable)");
    }
    // See Sync() for why NORMAL is enough between saves.
    if ((rc = Run(db, "PRAGMA synchronous=NORMAL")) != SQLITE_OK) return FailSqlite(db, rc);

    if (fresh) {
        // A new file, or one whose creation was cut short: the schema goes in as one transaction,
        // so a kill leaves either this state again or the complete version 1.
        std::string create = std::string("BEGIN IMMEDIATE; ") + kCreateTable +
                             "; PRAGMA user_version = " + std::to_string(SqlitePrefStore::kSchemaVersion) + "; COMMIT;";
        rc = sqlite3_exec(db, create.c_str(), nullptr, nullptr, nullptr);
        if (rc != SQLITE_OK) {
            std::string reason = "cannot be created (" + std::string(sqlite3_errmsg(db)) + ")";
            return Fail(db, Outcome::Failed, reason);
        }
    }

    sqlite3_db_config(db, SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 0, nullptr);
    return {Outcome::Ok, db, {}};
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
    InstallSqliteMemory();
    const std::string path = (dataDir.empty() ? std::string(".") : dataDir) + "/prefs.db";
    Attempt attempt = TryOpen(path);
    if (attempt.outcome == Outcome::Damaged) {
        std::string target, error;
        if (!MoveAside(path, utcNow(), &target, &error)) {
            Log::Error("Preference store " + path + " is damaged (" + attempt.reason +
                       ") and could not be moved aside (" + error + ")");
            return nullptr;
        }
        Log::Warning("Preference store " + path + " is damaged (" + attempt.reason + "); moved it to " + target +
                     " and started with an empty store");
        attempt = TryOpen(path);
        if (attempt.outcome == Outcome::Damaged) attempt.reason = "cannot be created (" + attempt.reason + ")";
    }
    if (attempt.outcome != Outcome::Ok) {
        Log::Error("Preference store " + path + " " + attempt.reason);
        return nullptr;
    }
    std::unique_ptr<SqlitePrefStore> store(new SqlitePrefStore(path, attempt.db));
    std::string error;
    if (!store->PrepareStatements(&error)) {
        Log::Error("Preference store " + path + " cannot be opened (" + error + ")");
        return nullptr;
    }
    return store;
}

SqlitePrefStore::SqlitePrefStore(std::string path, sqlite3* db) : path_(std::move(path)), db_(db) {}

SqlitePrefStore::~SqlitePrefStore() {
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
    if (!Insert(key, value, true, &error)) {
        Log::Error("Preference store " + path_ + " could not store \"" + std::string(key) + "\" (" + error + ")");
    }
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
    }
    return ok;
}

void SqlitePrefStore::Sync() {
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
    if (rc == SQLITE_OK && copiedFrames == logFrames) return;
    // Another process reading an old snapshot can keep the checkpoint from finishing (or even
    // from starting). The committed frames are then made durable where they are: in the WAL,
    // whose synced content recovery replays.
    sqlite3_file* wal = nullptr;
    if (sqlite3_file_control(db_, "main", SQLITE_FCNTL_JOURNAL_POINTER, &wal) == SQLITE_OK && wal && wal->pMethods &&
        wal->pMethods->xSync(wal, SQLITE_SYNC_NORMAL) == SQLITE_OK) {
        return;
    }
    Log::Error("Preference store " + path_ + " could not be synced (" + sqlite3_errmsg(db_) + ")");
}

}  // namespace platform
