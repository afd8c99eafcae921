// The persistent preference store: one SQLite database (WAL) in the data directory, every set
// committed at once, Save() a durable sync, a damaged file kept aside and replaced by an empty store.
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

    // Opens <dataDir>/prefs.db (mode 0600), creating it when missing. A damaged or foreign file
    // is moved aside as prefs.db.damaged-<UTC timestamp> with a warning, and the store starts
    // empty. Returns nullptr (and logs an error) only when no store can be had at all, e.g. the
    // directory is not writable. `utcNow` names the moved file; tests pin it.
    static std::unique_ptr<SqlitePrefStore> Open(const std::string& dataDir);
    static std::unique_ptr<SqlitePrefStore> Open(const std::string& dataDir, std::time_t (*utcNow)());

    ~SqlitePrefStore() override;
    SqlitePrefStore(const SqlitePrefStore&) = delete;
    SqlitePrefStore& operator=(const SqlitePrefStore&) = delete;

    const std::string& path() const { return path_; }

    std::vector<std::pair<std::string, PrefValue>> All() const override;
    bool ReplaceAll(const std::vector<std::pair<std::string, PrefValue>>& entries, std::string* error) override;

protected:
    std::optional<PrefValue> Find(std::string_view key) const override;
    void Write(std::string_view key, const PrefValue& value) override;
    void Sync() override;

private:
    SqlitePrefStore(std::string path, sqlite3* db);
    bool PrepareStatements(std::string* error);
    bool Insert(std::string_view key, const PrefValue& value, bool replace, std::string* error);
    bool Exec(sqlite3_stmt* statement, std::string* error);

    std::string path_;
    sqlite3* db_ = nullptr;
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
