/*
 * Gives SQLite its heap through free lists, one per power-of-two size, so that a block it frees
 * can be handed out again without reaching malloc. InstallSqliteMemory registers the callbacks,
 * and a header hidden before each block tells Free, Size and Realloc its class. One process-wide
 * pool, guarded by a mutex, holds the free blocks and keeps them; only large blocks go back to the
 * system.
 */
#include "platform/prefs/sqlite_memory.h"

#include <sqlite3.h>

#include <array>
#include <cstddef>
#include <cstdlib>
#include <algorithm>
#include <cstring>
#include <mutex>

namespace platform {

namespace {

// Blocks carry a 16-byte header (keeping the 16-byte alignment of malloc) with their class;
// classes are powers of two from 32 to 64 KiB, larger blocks go to malloc directly.
constexpr std::size_t kHeader = 16;
constexpr int kMinShift = 5;
constexpr int kMaxShift = 16;
constexpr int kClasses = kMaxShift - kMinShift + 1;
constexpr std::size_t kLarge = ~std::size_t{0};

struct FreeBlock {
    // Lives in the first bytes SQLite used, after the header, so the class written there survives
    // and Malloc can reuse the block without setting it again.
    FreeBlock* next;
};

struct Pool {
    std::mutex mutex;
    std::array<FreeBlock*, kClasses> free{};
};

Pool& ThePool() {
    static Pool pool;
    return pool;
}

// Picks the smallest class that fits: 100 bytes gives shift 7, so class 2 of 128 bytes; 65537 runs
// past kMaxShift and gives -1.
int ClassOf(std::size_t bytes) {
    int shift = kMinShift;
    while ((std::size_t{1} << shift) < bytes && shift <= kMaxShift) ++shift;
    return shift > kMaxShift ? -1 : shift - kMinShift;
}

std::size_t* HeaderOf(void* p) { return reinterpret_cast<std::size_t*>(static_cast<char*>(p) - kHeader); }

std::size_t UsableSize(void* p) {
    const std::size_t* h = HeaderOf(p);
    return h[0] == kLarge ? h[1] : std::size_t{1} << (h[0] + kMinShift);
}

void* Malloc(int n) {
    if (n <= 0) return nullptr;
    const std::size_t bytes = static_cast<std::size_t>(n);
    const int cls = ClassOf(bytes);
    if (cls < 0) {
        auto* raw = static_cast<std::size_t*>(std::malloc(kHeader + bytes));
        if (!raw) return nullptr;
        raw[0] = kLarge;
        raw[1] = bytes;
        return reinterpret_cast<char*>(raw) + kHeader;
    }
    Pool& pool = ThePool();
    {
        std::lock_guard lock(pool.mutex);
        if (FreeBlock* block = pool.free[static_cast<std::size_t>(cls)]) {
            pool.free[static_cast<std::size_t>(cls)] = block->next;
            return block;
        }
    }
    auto* raw = static_cast<std::size_t*>(std::malloc(kHeader + (std::size_t{1} << (cls + kMinShift))));
    if (!raw) return nullptr;
    raw[0] = static_cast<std::size_t>(cls);
    return reinterpret_cast<char*>(raw) + kHeader;
}

void Free(void* p) {
    if (!p) return;
    std::size_t* h = HeaderOf(p);
    if (h[0] == kLarge) {
        std::free(h);
        return;
    }
    Pool& pool = ThePool();
    std::lock_guard lock(pool.mutex);
    auto* block = static_cast<FreeBlock*>(p);
    block->next = pool.free[h[0]];
    pool.free[h[0]] = block;
}

int Size(void* p) { return p ? static_cast<int>(UsableSize(p)) : 0; }

void* Realloc(void* p, int n) {
    if (!p) return Malloc(n);
    if (n <= 0) {
        Free(p);
        return nullptr;
    }
    const std::size_t have = UsableSize(p);
    // A pooled block stays put while the new size fits its class: 100 bytes can grow to 120 within
    // 128. A large block is moved even to shrink, which frees the excess.
    if (static_cast<std::size_t>(n) <= have && HeaderOf(p)[0] != kLarge) return p;
    void* q = Malloc(n);
    // The old block is left untouched, since SQLite still owns it after a failed realloc.
    if (!q) return nullptr;
    std::memcpy(q, p, std::min(have, static_cast<std::size_t>(n)));
    Free(p);
    return q;
}

int Roundup(int n) {
    const int cls = ClassOf(static_cast<std::size_t>(n > 0 ? n : 1));
    return cls < 0 ? n : 1 << (cls + kMinShift);
}

int Init(void*) { return SQLITE_OK; }
void Shutdown(void*) {}

}  // namespace

bool InstallSqliteMemory() {
    // Runs once and remembers the answer: sqlite3_config fails once SQLite is initialised, so a
    // repeated call would wrongly report false.
    static const bool installed = [] {
        static const sqlite3_mem_methods methods{Malloc, Free, Realloc, Size, Roundup, Init, Shutdown, nullptr};
        return sqlite3_config(SQLITE_CONFIG_MALLOC, &methods) == SQLITE_OK;
    }();
    return installed;
}

}  // namespace platform
