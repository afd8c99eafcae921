/*
 * Puts a thin layer between SQLite and its default file system that either refuses a call or hands
 * it on to the real one. The constructor registers the layer as the default, Open gives each file
 * a method table of its own, and those methods look up the current faults on each call, so a test
 * can switch them while a connection is open. The state is shared by the whole file, so only one
 * FaultyVfs may live at a time, and its connections must close before it goes.
 */
#include "tests/support/faulty_vfs.h"

#include <cerrno>
#include <cstring>

#include "platform/prefs/sqlite_memory.h"

namespace test_support {

namespace {

FaultyVfs* active = nullptr;
sqlite3_vfs* real = nullptr;
sqlite3_vfs shim;
int lastErrno = 0;  // what the last refused call would have left in errno

// SQLite allocates this as one block, with the real file's own struct directly behind it.
struct File {
    sqlite3_file base;  // first: SQLite sees a File as a sqlite3_file
    sqlite3_file* inner;
};

sqlite3_file* Inner(sqlite3_file* f) { return reinterpret_cast<File*>(f)->inner; }

// Counts the failure and keeps its error number for GetLastError, since no system call was made
// that would set errno.
int Refuse(int code, int err) {
    ++active->refused;
    lastErrno = err;
    return code;
}

int Close(sqlite3_file* f) {
    const int rc = Inner(f)->pMethods ? Inner(f)->pMethods->xClose(Inner(f)) : SQLITE_OK;
    return rc;
}
int Read(sqlite3_file* f, void* buf, int amount, sqlite3_int64 offset) {
    if (active->faults.reads) return Refuse(SQLITE_IOERR_READ, EIO);
    return Inner(f)->pMethods->xRead(Inner(f), buf, amount, offset);
}
int Write(sqlite3_file* f, const void* buf, int amount, sqlite3_int64 offset) {
    if (active->faults.writes) return Refuse(SQLITE_FULL, ENOSPC);
    return Inner(f)->pMethods->xWrite(Inner(f), buf, amount, offset);
}
int Truncate(sqlite3_file* f, sqlite3_int64 size) { return Inner(f)->pMethods->xTruncate(Inner(f), size); }
int Sync(sqlite3_file* f, int flags) { return Inner(f)->pMethods->xSync(Inner(f), flags); }
int FileSize(sqlite3_file* f, sqlite3_int64* size) { return Inner(f)->pMethods->xFileSize(Inner(f), size); }
int Lock(sqlite3_file* f, int level) { return Inner(f)->pMethods->xLock(Inner(f), level); }
int Unlock(sqlite3_file* f, int level) { return Inner(f)->pMethods->xUnlock(Inner(f), level); }
int CheckReservedLock(sqlite3_file* f, int* out) { return Inner(f)->pMethods->xCheckReservedLock(Inner(f), out); }
int FileControl(sqlite3_file* f, int op, void* arg) { return Inner(f)->pMethods->xFileControl(Inner(f), op, arg); }
int SectorSize(sqlite3_file* f) { return Inner(f)->pMethods->xSectorSize(Inner(f)); }
int DeviceCharacteristics(sqlite3_file* f) { return Inner(f)->pMethods->xDeviceCharacteristics(Inner(f)); }
// Refuses whether or not SQLite asks to extend the index, so a region that already exists cannot
// be mapped either.
int ShmMap(sqlite3_file* f, int page, int size, int extend, void volatile** out) {
    if (active->faults.shmMap) return Refuse(SQLITE_IOERR_SHMSIZE, ENOSPC);
    return Inner(f)->pMethods->xShmMap(Inner(f), page, size, extend, out);
}
int ShmLock(sqlite3_file* f, int offset, int n, int flags) {
    return Inner(f)->pMethods->xShmLock(Inner(f), offset, n, flags);
}
void ShmBarrier(sqlite3_file* f) { Inner(f)->pMethods->xShmBarrier(Inner(f)); }
int ShmUnmap(sqlite3_file* f, int deleteFlag) { return Inner(f)->pMethods->xShmUnmap(Inner(f), deleteFlag); }
// No memory-mapped reads: every read goes through Read, where the faults are.
int Fetch(sqlite3_file*, sqlite3_int64, int, void** out) {
    *out = nullptr;
    // A null page with SQLITE_OK means "not mapped", and SQLite then reads in the ordinary way.
    return SQLITE_OK;
}
int Unfetch(sqlite3_file*, sqlite3_int64, void*) { return SQLITE_OK; }

// The entries are positional and must keep SQLite's order. Version 3 tells SQLite that the shared
// memory calls and Fetch and Unfetch are present.
const sqlite3_io_methods kMethods = {
    3,         Close,       Read,      Write,     Truncate, Sync,   FileSize,
    Lock,      Unlock,      CheckReservedLock,    FileControl,      SectorSize,
    DeviceCharacteristics,  ShmMap,    ShmLock,   ShmBarrier,       ShmUnmap,
    Fetch,     Unfetch,
};

bool EndsWith(const char* name, const std::string& suffix) {
    // SQLite passes a null name for temporary files. An empty suffix matches nothing, so by
    // default no open is refused.
    if (!name || suffix.empty()) return false;
    const std::size_t n = std::strlen(name);
    // With "-wal" and "a.db-wal", n is 8 and the comparison starts at offset 4.
    return n >= suffix.size() && std::strcmp(name + n - suffix.size(), suffix.c_str()) == 0;
}

int Open(sqlite3_vfs*, sqlite3_filename name, sqlite3_file* f, int flags, int* outFlags) {
    auto* file = reinterpret_cast<File*>(f);
    // SQLite calls xClose after a failed open if the methods are set, so they stay null until the
    // real open succeeds.
    file->base.pMethods = nullptr;
    if (EndsWith(name, active->faults.openSuffix)) return Refuse(active->faults.openCode, active->faults.openErrno);
    file->inner = reinterpret_cast<sqlite3_file*>(file + 1);
    // The real file system gets its own pointer, not the layer's, because it may read its own
    // fields through it.
    const int rc = real->xOpen(real, name, file->inner, flags, outFlags);
    if (rc == SQLITE_OK) file->base.pMethods = &kMethods;
    return rc;
}

int Delete(sqlite3_vfs*, const char* name, int syncDir) { return real->xDelete(real, name, syncDir); }
int Access(sqlite3_vfs*, const char* name, int flags, int* out) { return real->xAccess(real, name, flags, out); }
int FullPathname(sqlite3_vfs*, const char* name, int n, char* out) { return real->xFullPathname(real, name, n, out); }
int Randomness(sqlite3_vfs*, int n, char* out) { return real->xRandomness(real, n, out); }
int Sleep(sqlite3_vfs*, int micros) { return real->xSleep(real, micros); }
int CurrentTime(sqlite3_vfs*, double* out) { return real->xCurrentTime(real, out); }
int GetLastError(sqlite3_vfs*, int n, char* out) {
    // The number is handed out once; after that the real file system answers again, so an old
    // refusal does not colour a later error.
    const int err = lastErrno;
    lastErrno = 0;
    return err != 0 ? err : real->xGetLastError(real, n, out);
}
int CurrentTimeInt64(sqlite3_vfs*, sqlite3_int64* out) { return real->xCurrentTimeInt64(real, out); }

}  // namespace

FaultyVfs::FaultyVfs() {
    platform::InstallSqliteMemory();  // before SQLite starts, as the game does
    // Must come before the registration below, or the lookup would find the layer itself and its
    // calls would never end.
    real = sqlite3_vfs_find(nullptr);
    shim = sqlite3_vfs{};
    shim.iVersion = 2;
    // Room for both structs: Open places the real file right after File.
    shim.szOsFile = static_cast<int>(sizeof(File)) + real->szOsFile;
    shim.mxPathname = real->mxPathname;
    shim.zName = "tarvonix-faulty";
    shim.xOpen = Open;
    shim.xDelete = Delete;
    shim.xAccess = Access;
    shim.xFullPathname = FullPathname;
    shim.xRandomness = Randomness;
    shim.xSleep = Sleep;
    shim.xCurrentTime = CurrentTime;
    shim.xGetLastError = GetLastError;
    shim.xCurrentTimeInt64 = CurrentTimeInt64;
    active = this;
    lastErrno = 0;
    sqlite3_vfs_register(&shim, 1);
}

FaultyVfs::~FaultyVfs() {
    sqlite3_vfs_unregister(&shim);
    // Registering it again makes the real file system the default once more.
    sqlite3_vfs_register(real, 1);
    active = nullptr;
}

}  // namespace test_support
