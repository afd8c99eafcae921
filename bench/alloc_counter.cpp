#include "bench/alloc_counter.h"

#include <atomic>
#include <cstdlib>
#include <new>

namespace {

std::atomic<std::size_t> allocations{0};

void* Counted(std::size_t size) {
    allocations.fetch_add(1, std::memory_order_relaxed);
    if (void* p = std::malloc(size ? size : 1)) return p;
    throw std::bad_alloc();
}

void* CountedAligned(std::size_t size, std::align_val_t alignment) {
    allocations.fetch_add(1, std::memory_order_relaxed);
    const auto a = static_cast<std::size_t>(alignment);
    if (void* p = std::aligned_alloc(a, (size + a - 1) / a * a)) return p;
    throw std::bad_alloc();
}

void* CountedNoThrow(std::size_t size) noexcept {
    allocations.fetch_add(1, std::memory_order_relaxed);
    return std::malloc(size ? size : 1);
}

void* CountedAlignedNoThrow(std::size_t size, std::align_val_t alignment) noexcept {
    allocations.fetch_add(1, std::memory_order_relaxed);
    const auto a = static_cast<std::size_t>(alignment);
    return std::aligned_alloc(a, (size + a - 1) / a * a);
}

}  // namespace

std::size_t AllocationCount() { return allocations.load(std::memory_order_relaxed); }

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

bool AllocationCounterInstalled() {
    const std::size_t before = AllocationCount();
    // A direct call of the operator, not a new-expression: the compiler may not drop it.
    void* probe = ::operator new(16);
    ::operator delete(probe);
    return AllocationCount() != before;
}

#define TARVONIX_WEAK __attribute__((weak))

TARVONIX_WEAK void* operator new(std::size_t size) { return Counted(size); }
TARVONIX_WEAK void* operator new[](std::size_t size) { return Counted(size); }
TARVONIX_WEAK void* operator new(std::size_t size, const std::nothrow_t&) noexcept { return CountedNoThrow(size); }
TARVONIX_WEAK void* operator new[](std::size_t size, const std::nothrow_t&) noexcept { return CountedNoThrow(size); }
TARVONIX_WEAK void* operator new(std::size_t size, std::align_val_t a) { return CountedAligned(size, a); }
TARVONIX_WEAK void* operator new[](std::size_t size, std::align_val_t a) { return CountedAligned(size, a); }
TARVONIX_WEAK void* operator new(std::size_t size, std::align_val_t a, const std::nothrow_t&) noexcept {
    return CountedAlignedNoThrow(size, a);
}
TARVONIX_WEAK void* operator new[](std::size_t size, std::align_val_t a, const std::nothrow_t&) noexcept {
    return CountedAlignedNoThrow(size, a);
}
TARVONIX_WEAK void operator delete(void* p) noexcept { std::free(p); }
TARVONIX_WEAK void operator delete[](void* p) noexcept { std::free(p); }
TARVONIX_WEAK void operator delete(void* p, std::size_t) noexcept { std::free(p); }
TARVONIX_WEAK void operator delete[](void* p, std::size_t) noexcept { std::free(p); }
TARVONIX_WEAK void operator delete(void* p, const std::nothrow_t&) noexcept { std::free(p); }
TARVONIX_WEAK void operator delete[](void* p, const std::nothrow_t&) noexcept { std::free(p); }
TARVONIX_WEAK void operator delete(void* p, std::align_val_t) noexcept { std::free(p); }
TARVONIX_WEAK void operator delete[](void* p, std::align_val_t) noexcept { std::free(p); }
TARVONIX_WEAK void operator delete(void* p, std::size_t, std::align_val_t) noexcept { std::free(p); }
TARVONIX_WEAK void operator delete[](void* p, std::size_t, std::align_val_t) noexcept { std::free(p); }
TARVONIX_WEAK void operator delete(void* p, std::align_val_t, const std::nothrow_t&) noexcept { std::free(p); }
TARVONIX_WEAK void operator delete[](void* p, std::align_val_t, const std::nothrow_t&) noexcept { std::free(p); }
