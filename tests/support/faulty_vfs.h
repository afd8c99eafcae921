// A SQLite file system over the real one that fails the calls a test names, as a full or
// failing disk would: for the store's faults that no ordinary user can make happen on demand.
#pragma once

#include <sqlite3.h>

#include <string>

namespace test_support {

// Registered as the default file system while alive; connections opened meanwhile use it and
// must be closed before it goes.
class FaultyVfs {
public:
    struct Faults {
        // Every write fails as on a full disk (SQLITE_FULL, ENOSPC).
        bool writes = false;
        // The shared index cannot be mapped or grown, as SQLite reports a -shm file it cannot
        // extend on a full disk (SQLITE_IOERR_SHMSIZE, ENOSPC).
        bool shmMap = false;
        // Every read fails as on a failing disk (SQLITE_IOERR_READ, EIO).
        bool reads = false;
        // Opening a file whose name ends so fails with this code and error number.
        std::string openSuffix;
        int openCode = SQLITE_CANTOPEN;
        int openErrno = 0;
    };

    FaultyVfs();
    ~FaultyVfs();
    FaultyVfs(const FaultyVfs&) = delete;
    FaultyVfs& operator=(const FaultyVfs&) = delete;

    Faults faults;
    int refused = 0;  // calls failed so far
};

}  // namespace test_support
