// The SQLite store on disk: reopening, file modes, the durable save, damaged and unusable files.
#include "platform/prefs/sqlite_pref_store.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <functional>

#include "platform/log/log.h"
#include "tests/platform/prefs/prefs_test_util.h"

namespace platform {
namespace {

using prefs_testing::RawSql;
using prefs_testing::ReadBytes;
using prefs_testing::TempDir;
using prefs_testing::WriteBytes;
using Entries = std::vector<std::pair<std::string, PrefValue>>;

// Passed to Open as its clock, so that the name of a file moved aside is the same on every run and
// can be compared literally.
std::time_t PinnedNow() { return 1797992100; }  // 2026-12-23 02:15:00 UTC
// The same moment as PinnedNow, in the form used in the names of damaged files; change the two
// together.
constexpr const char* kStamp = "20261223T021500Z";

// Only the permission bits are kept. A file that cannot be examined gives -1, which equals no
// mode, so a missing file fails the comparison.
int ModeOf(const std::string& path) {
    struct stat st;
    return ::stat(path.c_str(), &st) == 0 ? static_cast<int>(st.st_mode & 0777) : -1;
}

TEST(SqlitePrefStore, ReopenKeepsEveryValue) {
    TempDir dir;
    // Listed in byte order of the keys, the order All() is compared in: 'S' sorts before 'f'. 0.1f
    // has no exact binary form, so a lossy conversion on the way to disk or back would show up
    // here.
    Entries expected = {{"SFXVolume", -80.0f}, {"first_start", 0}, {"language", std::string("pt")}, {"tenth", 0.1f}};
    {
        auto store = SqlitePrefStore::Open(dir.path());
        ASSERT_NE(store, nullptr);
        EXPECT_EQ(store->path(), dir.File("prefs.db"));
        for (const auto& [key, value] : expected) store->Set(key, value);
        // The value goes to 1 and back, so the reopened store must hold the last set, even though
        // it is a zero.
        store->SetInt("first_start", 1);
        store->SetInt("first_start", 0);
    }
    // Capture starts once the first store is closed, so the silence checked below is that of the
    // reopen alone.
    ScopedLogCapture log;
    auto store = SqlitePrefStore::Open(dir.path());
    ASSERT_NE(store, nullptr);
    EXPECT_EQ(store->All(), expected);
    EXPECT_TRUE(log.lines.empty());
    // Both settings live in the database file itself, which is why a separate connection can read
    // them back.
    EXPECT_EQ(RawSql(dir.File("prefs.db"), "PRAGMA journal_mode"), "wal");
    EXPECT_EQ(RawSql(dir.File("prefs.db"), "PRAGMA user_version"), "1");
}

// A store the game creates is private, whatever the umask; a file it finds keeps the mode it has,
// since it may be a link to a file elsewhere whose mode is not the game's to change.
TEST(SqlitePrefStore, FilesItCreatesArePrivateToTheUser) {
    TempDir fresh;
    // A file created with mode 0600 under this mask would come out as 0400. The mask belongs to
    // the whole process, so it is put back before the first ASSERT, which could leave the test
    // early.
    const mode_t saved = ::umask(0277);  // would leave the owner without write
    auto store = SqlitePrefStore::Open(fresh.path());
    ::umask(saved);
    ASSERT_NE(store, nullptr);
    store->SetInt("a", 1);
    // Checked while the store is still open, because SQLite removes the -wal and -shm files when
    // the last connection closes cleanly.
    EXPECT_EQ(ModeOf(fresh.File("prefs.db")), 0600);
    EXPECT_EQ(ModeOf(fresh.File("prefs.db-wal")), 0600);
    EXPECT_EQ(ModeOf(fresh.File("prefs.db-shm")), 0600);

    TempDir dir;
    // An empty file already counts as found: the store fills it but must leave its 0640 alone.
    WriteBytes(dir.File("prefs.db"), "");
    ::chmod(dir.File("prefs.db").c_str(), 0640);
    auto found = SqlitePrefStore::Open(dir.path());
    ASSERT_NE(found, nullptr);
    found->SetInt("a", 1);
    EXPECT_EQ(ModeOf(dir.File("prefs.db")), 0640);
}

// Sets live in the WAL; after Save the main file alone holds them. A copy of prefs.db without its
// WAL is what a power cut could leave of pages the kernel never wrote out.
TEST(SqlitePrefStore, SaveCheckpointsEverythingIntoTheMainFile) {
    TempDir dir, copy;
    auto store = SqlitePrefStore::Open(dir.path());
    ASSERT_NE(store, nullptr);
    // Brings the empty table into the main file; without it the first query on the copy could fail
    // for want of a prefs table instead of counting no rows.
    store->Save();
    store->SetInt("stars", 42);
    store->SetString("language", "de");

    // Answers from the main file's bytes only. Companion files left by an earlier query on the
    // copy are removed before it is opened, so that no old log is read along with the new bytes;
    // removing one that does not exist is no error.
    auto mainFileAlone = [&] {
        WriteBytes(copy.File("prefs.db"), ReadBytes(dir.File("prefs.db")));
        std::filesystem::remove(copy.File("prefs.db-wal"));
        std::filesystem::remove(copy.File("prefs.db-shm"));
        // Over no rows group_concat gives NULL, which would turn the whole concatenation into
        // NULL; ifnull keeps the answer at "0:".
        return RawSql(copy.File("prefs.db"),
                      "SELECT count(*) || ':' || ifnull(group_concat(key || '=' || value, ','), '') FROM prefs");
    };
    EXPECT_EQ(mainFileAlone(), "0:");
    store->Save();
    EXPECT_EQ(mainFileAlone(), "2:language=de,stars=42");
    store->SetInt("stars", 43);
    // The new 43 is still only in the WAL, so the main file goes on showing the 42 of the last
    // Save.
    EXPECT_EQ(mainFileAlone(), "2:language=de,stars=42");
    store->Save();
    EXPECT_EQ(mainFileAlone(), "2:language=de,stars=43");
}

// How a damaged file gets made, the reason the warning names, and the files the directory
// holds before the store opens.
struct DamagedCase {
    const char* name;
    // Runs in the empty directory before the store opens. It returns void because the ASSERT
    // macros inside the makers require that.
    std::function<void(const TempDir&)> make;
    std::string reason;
    std::vector<std::string> takenNames;  // damaged names already in use
    std::string expectedName;
    // The damaged database has a -wal file, which must move along with it.
    bool movesWal = false;
    // GoogleTest finds this when it prints the parameter and shows the case's name instead of its
    // raw contents.
    friend void PrintTo(const DamagedCase& c, std::ostream* os) { *os << c.name; }
};

std::vector<DamagedCase> DamagedCases() {
    const std::string base = std::string("prefs.db.damaged-") + kStamp;
    auto garbage = [](const TempDir& d) {
        std::string bytes;
        // A fixed pattern starting 7, 138, 18, so the file lacks the text header that each SQLite
        // database begins with.
        for (int i = 0; i < 5000; ++i) bytes.push_back(static_cast<char>((i * 131 + 7) % 251));
        WriteBytes(d.File("prefs.db"), bytes);
    };
    // A sound SQLite file with somebody else's table. Its user_version is 0, as in the unfinished
    // stores that must open quietly, so the version alone cannot tell them apart.
    auto foreign = [](const TempDir& d) {
        ASSERT_EQ(
            RawSql(d.File("prefs.db"), "CREATE TABLE scores(name TEXT, points INT); INSERT INTO scores VALUES('a', 1)"),
            "");
    };
    auto newerVersion = [](const TempDir& d) {
        { ASSERT_NE(SqlitePrefStore::Open(d.path()), nullptr); }
        // The store above is closed by now, and its schema is the real one; only the version
        // number, raised from 1 to 2, makes it unusable.
        ASSERT_EQ(RawSql(d.File("prefs.db"), "PRAGMA user_version = 2"), "");
    };
    auto foreignWithWal = [](const TempDir& d) {
        // Left as a killed process leaves it: the last transaction only in prefs.db-wal.
        sqlite3* db = nullptr;
        ASSERT_EQ(sqlite3_open(d.File("prefs.db").c_str(), &db), SQLITE_OK);
        // Closing the last connection normally copies the WAL into the main file and deletes it;
        // this setting keeps it on disk.
        sqlite3_db_config(db, SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 1, nullptr);
        // The table has the right name but other columns, so finding a table called prefs is not
        // enough to accept the file.
        ASSERT_EQ(sqlite3_exec(db, "PRAGMA journal_mode=WAL; CREATE TABLE prefs(k, v); INSERT INTO prefs VALUES(1, 2)",
                               nullptr, nullptr, nullptr),
                  SQLITE_OK);
        sqlite3_close(db);
        ASSERT_TRUE(std::filesystem::exists(d.File("prefs.db-wal")));
    };
    auto truncated = [](const TempDir& d) {
        {
            auto store = SqlitePrefStore::Open(d.path());
            ASSERT_NE(store, nullptr);
            for (int i = 0; i < 400; ++i) store->SetString("key" + std::to_string(i), std::string(300, 'a' + i % 26));
        }
        // Read after the store has closed, when its 400 values of 300 bytes are in the main file.
        // The size check proves that, and cutting the file in half then leaves an intact header
        // that promises pages which are gone.
        std::string bytes = ReadBytes(d.File("prefs.db"));
        ASSERT_GT(bytes.size(), 40000u);
        WriteBytes(d.File("prefs.db"), bytes.substr(0, bytes.size() / 2));
    };
    // When a name is in use a counter is added: with the plain name and "-1" taken, the file goes
    // to "-2". The texts "file is not a database" and "database disk image is malformed" are
    // SQLite's own messages.
    return {
        {"Garbage", garbage, "file is not a database", {}, base},
        {"GarbageNameTaken", garbage, "file is not a database", {base, base + "-1"}, base + "-2"},
        {"ForeignSchema", foreign, "unexpected schema", {}, base},
        {"ForeignSchemaWithWal", foreignWithWal, "unexpected schema", {}, base, true},
        {"NewerSchemaVersion", newerVersion, "unknown schema version 2", {}, base},
        {"Truncated", truncated, "database disk image is malformed", {}, base},
    };
}

class SqlitePrefStoreDamaged : public ::testing::TestWithParam<DamagedCase> {};

TEST_P(SqlitePrefStoreDamaged, IsMovedAsideAndTheStoreStartsEmpty) {
    const DamagedCase& c = GetParam();
    TempDir dir;
    c.make(dir);
    for (const std::string& name : c.takenNames) WriteBytes(dir.File(name), "taken");
    // Taken before the open, which moves the file away from this name.
    const std::string damagedBytes = ReadBytes(dir.File("prefs.db"));
    const std::string walBytes = c.movesWal ? ReadBytes(dir.File("prefs.db-wal")) : "";

    // Some makers open a store themselves, so capture begins after them and the single warning
    // expected below comes from this open.
    ScopedLogCapture log;
    auto store = SqlitePrefStore::Open(dir.path(), &PinnedNow);
    ASSERT_NE(store, nullptr);
    EXPECT_TRUE(store->All().empty());
    const std::string moved = dir.File(c.expectedName);
    EXPECT_EQ(log.lines, (std::vector<LogLine>{{LogLevel::Warning, "Preference store " + dir.File("prefs.db") +
                                                                       " is damaged (" + c.reason + "); moved it to " +
                                                                       moved + " and started with an empty store"}}));
    // Kept exactly as it was found, for whoever wants to look at it.
    EXPECT_TRUE(ReadBytes(moved) == damagedBytes) << "the moved file differs from the damaged one";
    // SQLite looks for a log under the database's name plus "-wal", so the moved pair still opens
    // together, with the transactions that are only in the log.
    if (c.movesWal) {
        EXPECT_TRUE(ReadBytes(moved + "-wal") == walBytes) << "the moved WAL differs from the damaged one's";
    }
    // Names already in use must be stepped over, never overwritten.
    for (const std::string& name : c.takenNames) EXPECT_EQ(ReadBytes(dir.File(name)), "taken");

    // The new store works and stays.
    store->SetInt("first_start", 1);
    // Closing removes the new store's own -wal and -shm, which would otherwise appear in the
    // listing.
    store.reset();
    std::vector<std::string> expected = {"prefs.db"};
    for (const std::string& name : c.takenNames) expected.push_back(name);
    expected.push_back(c.expectedName);
    if (c.movesWal) expected.push_back(c.expectedName + "-wal");
    // Names() returns a sorted list, so the expected one is sorted the same way.
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(dir.Names(), expected);
    // The replacement must be accepted as healthy on the next launch, with its value kept.
    store = SqlitePrefStore::Open(dir.path(), &PinnedNow);
    ASSERT_NE(store, nullptr);
    EXPECT_EQ(store->GetInt("first_start"), 1);
}

// The case name becomes part of the test's name, so it must be unique and made of letters, digits
// and underscores.
INSTANTIATE_TEST_SUITE_P(Cases, SqlitePrefStoreDamaged, ::testing::ValuesIn(DamagedCases()),
                         [](const auto& param) { return std::string(param.param.name); });

// What a kill during the very first open or a move aside can leave behind is no damage: the
// store just starts.
TEST(SqlitePrefStore, LeftoversOfAnUnfinishedStoreAreNoDamage) {
    struct Case {
        const char* name;
        std::function<void(const TempDir&)> make;
    };
    const std::vector<Case> cases = {
        {"empty file", [](const TempDir& d) { WriteBytes(d.File("prefs.db"), ""); }},
        {"WAL mode set, no schema yet",
         [](const TempDir& d) { ASSERT_EQ(RawSql(d.File("prefs.db"), "PRAGMA journal_mode=WAL"), "wal"); }},
        {"a WAL without its database",
         [](const TempDir& d) {
             sqlite3* db = nullptr;
             ASSERT_EQ(sqlite3_open(d.File("prefs.db").c_str(), &db), SQLITE_OK);
             // As in the damaged case with a WAL, the log survives the close; here the main file
             // is then deleted, so there is no database to move aside.
             sqlite3_db_config(db, SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 1, nullptr);
             ASSERT_EQ(sqlite3_exec(db, "PRAGMA journal_mode=WAL; CREATE TABLE t(x)", nullptr, nullptr, nullptr),
                       SQLITE_OK);
             sqlite3_close(db);
             std::filesystem::remove(d.File("prefs.db"));
             ASSERT_TRUE(std::filesystem::exists(d.File("prefs.db-wal")));
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        c.make(dir);
        ScopedLogCapture log;
        auto store = SqlitePrefStore::Open(dir.path(), &PinnedNow);
        ASSERT_NE(store, nullptr);
        // No warning here and prefs.db alone at the end together show that nothing was moved
        // aside.
        EXPECT_TRUE(log.lines.empty());
        store->SetString("language", "it");
        EXPECT_EQ(store->GetString("language"), "it");
        store.reset();
        EXPECT_EQ(dir.Names(), std::vector<std::string>{"prefs.db"});
    }
}

TEST(SqlitePrefStore, NoStoreWhenNoneCanBeCreated) {
    TempDir dir;
    // Used as a data directory below, this makes the system answer "Not a directory"; the second
    // case names a path that does not exist.
    WriteBytes(dir.File("plain_file"), "x");
    struct Case {
        std::string dataDir;
        std::string error;
    };
    const std::vector<Case> cases = {
        {dir.File("plain_file"), "Preference store " + dir.File("plain_file") +
                                     "/prefs.db cannot be created (Not a directory); check that the data directory " +
                                     dir.File("plain_file") + " is a folder you can use"},
        {dir.File("missing"), "Preference store " + dir.File("missing") +
                                  "/prefs.db cannot be created (No such file or directory); check that the data "
                                  "directory " +
                                  dir.File("missing") + " is a folder you can use"},
    };
    for (const Case& c : cases) {
        // A fresh capture for each case, so each failed open must log exactly one error line.
        ScopedLogCapture log;
        EXPECT_EQ(SqlitePrefStore::Open(c.dataDir), nullptr);
        EXPECT_EQ(log.lines, (std::vector<LogLine>{{LogLevel::Error, c.error}}));
    }
    // The missing data directory was not created by the attempt.
    EXPECT_EQ(dir.Names(), std::vector<std::string>{"plain_file"});
}

}  // namespace
}  // namespace platform
