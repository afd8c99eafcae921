// The store under faults that are not damage (a full disk, a permission, a lock, a failing disk,
// a symbolic link): the files stay byte for byte as they were and the failure is one sentence
// saying what to do; during play a full disk costs nothing once space returns; the tools' open
// reads only.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <functional>

#include "platform/log/log.h"
#include "platform/prefs/sqlite_pref_store.h"
#include "tests/platform/prefs/prefs_test_util.h"
#include "tests/support/child_process.h"
#include "tests/support/dir_snapshot.h"
#include "tests/support/faulty_vfs.h"

namespace platform {
namespace {

using prefs_testing::TempDir;
using prefs_testing::WriteBytes;
using test_support::ChildOptions;
using test_support::FaultyVfs;
using test_support::RunInChild;
using test_support::Snapshot;
using Entries = std::vector<std::pair<std::string, PrefValue>>;

const Entries kProfile = {{"best_endless", 41}, {"language", std::string("de")}, {"stars_count", 120}};

// A healthy store, closed as the game closes it: prefs.db alone.
void MakeStore(const TempDir& dir) {
    auto store = SqlitePrefStore::Open(dir.path());
    ASSERT_NE(store, nullptr);
    for (const auto& [key, value] : kProfile) store->Set(key, value);
    store->Save();
}

bool AnyDamagedName(const TempDir& dir) {
    for (const std::string& name : dir.Names())
        if (name.find("damaged") != std::string::npos) return true;
    return false;
}

std::string Space(const TempDir& dir) {
    return "free some space on the disk that holds " + dir.path() + " and start the game again";
}
std::string Permissions(const TempDir& dir) {
    return "fix the permissions of " + dir.path() + " and the files in it so that you can read and write them";
}

TEST(SqlitePrefStoreFaults, FaultsThatAreNotDamageLeaveEveryFileAsItWas) {
    struct Case {
        const char* name;
        bool existing;  // a healthy store is there; else the store is being created
        std::function<void(FaultyVfs&)> fault;
        std::function<std::string(const TempDir&)> error;
    };
    const std::string db = "/prefs.db";
    const std::vector<Case> cases = {
        {"full disk: the shared index cannot grow", true, [](FaultyVfs& v) { v.faults.shmMap = true; },
         [&](const TempDir& d) {
             return "Preference store " + d.path() + db + " cannot be opened (disk I/O error); " + Space(d);
         }},
        {"full disk: a new store cannot be written", false, [](FaultyVfs& v) { v.faults.writes = true; },
         [&](const TempDir& d) {
             return "Preference store " + d.path() + db + " cannot be created (database or disk is full); " + Space(d);
         }},
        {"the log cannot be opened for want of permission", true,
         [](FaultyVfs& v) {
             v.faults.openSuffix = "-wal";
             v.faults.openErrno = EACCES;
         },
         [&](const TempDir& d) {
             return "Preference store " + d.path() + db + " cannot be opened (unable to open database file); " +
                    Permissions(d);
         }},
        {"a failing disk", true, [](FaultyVfs& v) { v.faults.reads = true; },
         [&](const TempDir& d) {
             return "Preference store " + d.path() + db + " cannot be opened (disk I/O error); check the disk that holds " +
                    d.path() + " and start the game again";
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        if (c.existing) MakeStore(dir);
        const auto before = Snapshot(dir.path());
        std::string error;
        {
            FaultyVfs vfs;
            c.fault(vfs);
            ScopedLogCapture log;
            auto result = SqlitePrefStore::OpenStore(dir.path(), {});
            EXPECT_EQ(result.store, nullptr);
            EXPECT_GT(vfs.refused, 0);
            error = result.error;
            EXPECT_TRUE(log.lines.empty()) << log.lines[0].text;
        }
        EXPECT_EQ(error, c.error(dir));
        EXPECT_EQ(Snapshot(dir.path()), before);
        EXPECT_FALSE(AnyDamagedName(dir));
        // Once the fault is gone the profile is all there.
        auto store = SqlitePrefStore::Open(dir.path());
        ASSERT_NE(store, nullptr);
        EXPECT_EQ(store->All(), c.existing ? kProfile : Entries{});
    }
}

// A running game holds its store; a second one waits a moment, then gives up and leaves it.
TEST(SqlitePrefStoreFaults, AStoreHeldByAnotherProgramIsLeftAlone) {
    TempDir dir;
    MakeStore(dir);
    sqlite3* other = nullptr;
    ASSERT_EQ(sqlite3_open(dir.File("prefs.db").c_str(), &other), SQLITE_OK);
    ASSERT_EQ(sqlite3_exec(other, "PRAGMA locking_mode=EXCLUSIVE; BEGIN EXCLUSIVE; INSERT INTO prefs VALUES('x', 0, 1)",
                           nullptr, nullptr, nullptr),
              SQLITE_OK);
    const auto before = Snapshot(dir.path());
    auto result = SqlitePrefStore::OpenStore(dir.path(), {});
    EXPECT_EQ(result.store, nullptr);
    EXPECT_EQ(result.error, "Preference store " + dir.File("prefs.db") +
                                " cannot be opened (database is locked); another program is using it; close that "
                                "program and start the game again");
    EXPECT_EQ(Snapshot(dir.path()), before);
    sqlite3_exec(other, "ROLLBACK", nullptr, nullptr, nullptr);
    sqlite3_close(other);
    EXPECT_FALSE(AnyDamagedName(dir));
}

// During play the disk fills up: the values stay in memory (and read back), one error line says
// so, saves fail quietly while it lasts, and the first save after space returns stores them all.
TEST(SqlitePrefStoreFaults, AFullDiskDuringPlayLosesNothingOnceSpaceReturns) {
    TempDir dir;
    {
        FaultyVfs vfs;
        auto store = SqlitePrefStore::Open(dir.path());
        ASSERT_NE(store, nullptr);
        store->SetInt("stars_count", 5);
        store->SetInt("best_endless", 3);
        ASSERT_TRUE(store->Save());

        vfs.faults.writes = true;
        ScopedLogCapture log;
        store->SetInt("stars_count", 6);
        store->SetInt("best_endless", 9);
        store->SetInt("stars_count", 7);
        store->SetString("language", "fr");
        EXPECT_EQ(store->GetInt("stars_count"), 7);
        EXPECT_EQ(store->GetString("language"), "fr");
        EXPECT_EQ(store->pendingCount(), 3u);
        EXPECT_EQ(store->All(), (Entries{{"best_endless", 9}, {"language", std::string("fr")}, {"stars_count", 7}}));
        EXPECT_FALSE(store->Save());
        EXPECT_FALSE(store->Save());
        EXPECT_EQ(log.lines,
                  (std::vector<LogLine>{{LogLevel::Error, "Preference store " + dir.File("prefs.db") +
                                                              " could not store \"stars_count\" (database or disk is "
                                                              "full); the game goes on with its values in memory and "
                                                              "stores them at the next save"}}));
        log.lines.clear();

        vfs.faults.writes = false;
        store->SetInt("best_endless", 10);  // written through at once: no longer pending
        EXPECT_EQ(store->pendingCount(), 2u);
        EXPECT_TRUE(store->Save());
        EXPECT_EQ(store->pendingCount(), 0u);
        EXPECT_EQ(log.lines, (std::vector<LogLine>{{LogLevel::Info, "Preference store " + dir.File("prefs.db") +
                                                                        " has stored the 2 values it kept in memory"}}));
    }
    auto store = SqlitePrefStore::Open(dir.path());
    ASSERT_NE(store, nullptr);
    EXPECT_EQ(store->All(), (Entries{{"best_endless", 10}, {"language", std::string("fr")}, {"stars_count", 7}}));
}

// The same with the system's own limit on file sizes, which any user can set: the open fails as
// on a full disk (SQLite cannot grow its -shm index), and writes during play fail with EFBIG.
TEST(SqlitePrefStoreFaults, ARealFullDiskAtLaunchIsNoDamage) {
    TempDir dir;
    MakeStore(dir);
    const auto before = Snapshot(dir.path());
    const auto child = RunInChild({.fileSizeLimit = 16 * 1024}, [&] {
        auto result = SqlitePrefStore::OpenStore(dir.path(), {});
        return result.store ? std::string("opened") : result.error;
    });
    ASSERT_TRUE(child.exited && child.status == 0) << child.output;
    EXPECT_EQ(child.output, "Preference store " + dir.File("prefs.db") + " cannot be opened (disk I/O error); " +
                                Space(dir));
    EXPECT_EQ(Snapshot(dir.path()), before);
    EXPECT_FALSE(AnyDamagedName(dir));
}

TEST(SqlitePrefStoreFaults, ARealFullDiskDuringPlayLosesNothingOnceSpaceReturns) {
    TempDir dir;
    MakeStore(dir);
    const auto child = RunInChild({}, [&]() -> std::string {
        ::signal(SIGXFSZ, SIG_IGN);
        auto store = SqlitePrefStore::Open(dir.path());
        if (!store) return "no store";
        rlimit limit{};
        ::getrlimit(RLIMIT_FSIZE, &limit);
        const rlim_t unlimited = limit.rlim_cur;
        limit.rlim_cur = 4096;  // the log cannot take a single page
        ::setrlimit(RLIMIT_FSIZE, &limit);
        ScopedLogCapture log;
        store->SetInt("stars_count", 121);
        store->SetInt("best_endless", 50);
        const bool savedWhileFull = store->Save();
        const std::string seen = std::to_string(store->GetInt("stars_count"));
        limit.rlim_cur = unlimited;
        ::setrlimit(RLIMIT_FSIZE, &limit);
        const bool savedAfter = store->Save();
        return seen + (savedWhileFull ? " saved" : " not saved") + (savedAfter ? " saved " : " not saved ") +
               std::to_string(log.lines.size()) + " " + (log.lines.empty() ? "" : log.lines[0].text);
    });
    ASSERT_TRUE(child.exited && child.status == 0) << child.output;
    EXPECT_EQ(child.output, "121 not saved saved 2 Preference store " + dir.File("prefs.db") +
                                " could not store \"stars_count\" (disk I/O error); the game goes on with its values "
                                "in memory and stores them at the next save");
    auto store = SqlitePrefStore::Open(dir.path());
    ASSERT_NE(store, nullptr);
    EXPECT_EQ(store->GetInt("stars_count"), 121);
    EXPECT_EQ(store->GetInt("best_endless"), 50);
}

// What a player without root meets when prefs.db cannot be read: root is let through by the
// permission bits, so then the store is opened as the user nobody.
TEST(SqlitePrefStoreFaults, AnUnreadableStoreIsNoDamage) {
    TempDir dir;
    MakeStore(dir);
    const bool asNobody = test_support::CanRunAsNobody();
    if (::geteuid() == 0 && !asNobody) GTEST_SKIP() << "running as root without a user nobody to switch to";
    ASSERT_EQ(::chmod(dir.File("prefs.db").c_str(), 0), 0);
    if (asNobody) {
        ASSERT_EQ(::chown(dir.path().c_str(), test_support::NobodyUid(), test_support::NobodyGid()), 0);
        ASSERT_EQ(::chown(dir.File("prefs.db").c_str(), test_support::NobodyUid(), test_support::NobodyGid()), 0);
    }
    const auto before = Snapshot(dir.path());
    for (bool readOnly : {false, true}) {
        SCOPED_TRACE(readOnly ? "read-only" : "read-write");
        const auto child = RunInChild({.asNobody = asNobody}, [&] {
            auto result = SqlitePrefStore::OpenStore(dir.path(), {.readOnly = readOnly});
            return result.store ? std::string("opened") : result.error;
        });
        ASSERT_TRUE(child.exited && child.status == 0) << child.output;
        EXPECT_EQ(child.output, "Preference store " + dir.File("prefs.db") + (readOnly ? " cannot be read" : " cannot be opened") +
                                    " (Permission denied); " + Permissions(dir));
        EXPECT_EQ(Snapshot(dir.path()), before);
    }
    EXPECT_FALSE(AnyDamagedName(dir));
}

// A link planted where the store or one of SQLite's companion files belongs is refused and left
// alone: the file it points at is neither written, created nor given another mode.
TEST(SqlitePrefStoreFaults, NoFileOfTheStoreIsOpenedThroughASymbolicLink) {
    for (const char* name : {"prefs.db", "prefs.db-wal", "prefs.db-shm", "prefs.db-journal"}) {
        for (bool dangling : {false, true}) {
            for (bool readOnly : {false, true}) {
                SCOPED_TRACE(std::string(name) + (dangling ? ", dangling" : ", to a file") +
                             (readOnly ? ", read-only" : ", read-write"));
                TempDir dir, elsewhere;
                if (std::string(name) != "prefs.db") MakeStore(dir);
                const std::string target = elsewhere.File("system-file");
                if (!dangling) {
                    WriteBytes(target, "not the game's");
                    ASSERT_EQ(::chmod(target.c_str(), 0644), 0);
                }
                ASSERT_EQ(::symlink(target.c_str(), dir.File(name).c_str()), 0);
                const auto before = Snapshot(dir.path());
                const auto targetBefore = Snapshot(elsewhere.path());
                auto result = SqlitePrefStore::OpenStore(dir.path(), {.readOnly = readOnly});
                EXPECT_EQ(result.store, nullptr);
                EXPECT_EQ(result.error, "Preference store " + dir.File("prefs.db") + " cannot be opened: " +
                                            dir.File(name) +
                                            " is a symbolic link, which the game never follows; move the link away and "
                                            "put the file itself there");
                EXPECT_EQ(Snapshot(dir.path()), before);
                EXPECT_EQ(Snapshot(elsewhere.path()), targetBefore);
            }
        }
    }
}

// The tools' open reads the store as the game would and changes nothing: no file is created, a
// damaged one stays where it is, and a store left by a killed game is read through its log.
TEST(SqlitePrefStoreFaults, TheReadOnlyOpenChangesNothing) {
    {
        TempDir dir;
        auto result = SqlitePrefStore::OpenStore(dir.path(), {.readOnly = true});
        EXPECT_TRUE(result.missing);
        EXPECT_EQ(result.store, nullptr);
        EXPECT_TRUE(dir.Names().empty());
        WriteBytes(dir.File("prefs.db"), "");
        EXPECT_TRUE(SqlitePrefStore::OpenStore(dir.path(), {.readOnly = true}).missing);
        EXPECT_EQ(dir.Names(), std::vector<std::string>{"prefs.db"});
    }
    {
        SCOPED_TRACE("closed cleanly");
        TempDir dir;
        MakeStore(dir);
        const auto before = Snapshot(dir.path());
        auto result = SqlitePrefStore::OpenStore(dir.path(), {.readOnly = true});
        ASSERT_NE(result.store, nullptr) << result.error;
        EXPECT_EQ(result.store->All(), kProfile);
        result.store.reset();
        EXPECT_EQ(Snapshot(dir.path()), before);
    }
    {
        SCOPED_TRACE("left by a killed game");
        TempDir dir;
        MakeStore(dir);
        const auto child = RunInChild({}, [&]() -> std::string {
            auto store = SqlitePrefStore::Open(dir.path());
            if (!store) return "no store";
            store->SetInt("stars_count", 500);
            ::_exit(0);  // no close: the value is only in the log
        });
        ASSERT_TRUE(child.exited);
        ASSERT_TRUE(std::filesystem::exists(dir.File("prefs.db-wal")));
        const std::string mainBytes = prefs_testing::ReadBytes(dir.File("prefs.db"));
        const std::string walBytes = prefs_testing::ReadBytes(dir.File("prefs.db-wal"));
        auto result = SqlitePrefStore::OpenStore(dir.path(), {.readOnly = true});
        ASSERT_NE(result.store, nullptr) << result.error;
        EXPECT_EQ(result.store->GetInt("stars_count"), 500);
        result.store.reset();
        EXPECT_TRUE(prefs_testing::ReadBytes(dir.File("prefs.db")) == mainBytes);
        EXPECT_TRUE(prefs_testing::ReadBytes(dir.File("prefs.db-wal")) == walBytes);
    }
    {
        SCOPED_TRACE("damaged");
        TempDir dir;
        WriteBytes(dir.File("prefs.db"), std::string(4096, 'x'));
        const auto before = Snapshot(dir.path());
        auto result = SqlitePrefStore::OpenStore(dir.path(), {.readOnly = true});
        EXPECT_EQ(result.store, nullptr);
        EXPECT_EQ(result.error, "Preference store " + dir.File("prefs.db") +
                                    " is damaged (file is not a database); it is left as it is: the game moves it aside "
                                    "and starts afresh at its next launch, or restore a backup with tarvonix prefs "
                                    "import");
        EXPECT_EQ(Snapshot(dir.path()), before);
    }
}

}  // namespace
}  // namespace platform
