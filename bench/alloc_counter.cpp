#include "bench/alloc_counter.h"

#include <atomic>
#include <cstdlib>

// The counting operator new lives in new_counter.cpp; here the counting malloc.
namespace {
std::atomic<std::size_t> mallocs{0};
}  // namespace

std::size_t MallocCount() { return mallocs.load(std::memory_order_relaxed); }

bool MallocCounterInstalled() {
    const std::size_t before = MallocCount();
    // Through a volatile pointer: the compiler may drop a malloc and free it can see in pairs.
    void* (*volatile allocate)(std::size_t) = std::malloc;
    std::free(allocate(16));
    return MallocCount() != before;
}

// The program's malloc interposes on the C library's for every shared library too; glibc's own
// entry points do the work. free needs no count but must pair with them.
extern "C" {
void* __libc_malloc(std::size_t size);
void* __libc_calloc(std::size_t count, std::size_t size);
void* __libc_realloc(void* p, std::size_t size);
void __libc_free(void* p);

void* malloc(std::size_t size) {
    mallocs.fetch_add(1, std::memory_order_relaxed);
    return __libc_malloc(size);
}
void* calloc(std::size_t count, std::size_t size) {
    mallocs.fetch_add(1, std::memory_order_relaxed);
    return __libc_calloc(count, size);
}
void* realloc(void* p, std::size_t size) {
    mallocs.fetch_add(1, std::memory_order_relaxed);
    return __libc_realloc(p, size);
}
void free(void* p) { __libc_free(p); }
}

