// The persistent preference store: one SQLite database (WAL) in the data directory, every set
// committed at once, Save() a durable sync, a damaged file kept aside and replaced by an empty
// store; any other failure (a full disk, a permission, a lock, a symbolic link) leaves every file
// as it is.
#pragma once

#include <ctime>
#include <memory>
#include <string>

#include "platform/prefs/pref_store.h"

struct sqlite3;
struct sqlite3_stmt;

namespace platform {

class SqlitePrefStore final : public PrefStore {
public:
    // The schema this build writes; stored in PRAGMA user_version.
    static constexpr int kSchemaVersion = 1;

    struct OpenOptions {
        // For the tools that only look: nothing is created, moved aside or written, and a damaged
        // file is only reported. SQLite may still bring its shared index (-shm) up to date when a
        // write-ahead log is there, as every reader of a live store must.
        bool readOnly = false;
        // Names a damaged file moved aside; tests pin it.
        std::time_t (*utcNow)() = nullptr;
    };
    struct OpenResult {
        std::unique_ptr<SqlitePrefStore> store;
        // When there is no store: one sentence saying what is wrong and what to do.
        std::string error;
        // Read-only: there is no store yet (or only an empty file), which reads as empty.
        bool missing = false;
    };

    // Opens <dataDir>/prefs.db, creating it (mode 0600) when missing. Only real damage (not a
    // database, corrupt, a foreign or newer schema) moves the file aside, as
    // prefs.db.damaged-<UTC timestamp>, with a warning, and the store starts empty. Every other
    // failure to open leaves the files exactly as they are and gives no store. No file of the
    // store is ever opened through a symbolic link.
    static OpenResult OpenStore(const std::string& dataDir, const OpenOptions& options);
    // The same, read-write, logging the failure as an error line.
    static std::unique_ptr<SqlitePrefStore> Open(const std::string& dataDir);
    static std::unique_ptr<SqlitePrefStore> Open(const std::string& dataDir, std::time_t (*utcNow)());

    ~SqlitePrefStore() override;
    SqlitePrefStore(const SqlitePrefStore&) = delete;
    SqlitePrefStore& operator=(const SqlitePrefStore&) = delete;

    const std::string& path() const { return path_; }

    std::vector<std::pair<std::string, PrefValue>> All() const override;
    bool ReplaceAll(const std::vector<std::pair<std::string, PrefValue>>& entries, std::string* error) override;

    // Values whose write failed (a full disk): the store serves them from memory and writes them
    // again at the next Save.
    std::size_t pendingCount() const { return pending_.size(); }

protected:
    std::optional<PrefValue> Find(std::string_view key) const override;
    void Write(std::string_view key, const PrefValue& value) override;
    bool Sync() override;

private:
    SqlitePrefStore(std::string path, sqlite3* db);
    bool PrepareStatements(std::string* error);
    bool Insert(std::string_view key, const PrefValue& value, bool replace, std::string* error);
    bool Exec(sqlite3_stmt* statement, std::string* error);
    void KeepPending(std::string_view key, const PrefValue& value);
    bool WritePending(std::string* error);

    std::string path_;
    sqlite3* db_ = nullptr;
    std::vector<std::pair<std::string, PrefValue>> pending_;  // in the order they were set
    bool failing_ = false;  // a failure has been logged and the store has not caught up since
    // Prepared once at open and reset after each use: a set in play binds and steps, nothing more.
    sqlite3_stmt* find_ = nullptr;
    sqlite3_stmt* upsert_ = nullptr;
    sqlite3_stmt* insert_ = nullptr;
    sqlite3_stmt* all_ = nullptr;
    sqlite3_stmt* clear_ = nullptr;
    sqlite3_stmt* begin_ = nullptr;
    sqlite3_stmt* commit_ = nullptr;
    sqlite3_stmt* rollback_ = nullptr;
};

}  // namespace platform
