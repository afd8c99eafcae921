// The counting operator new and delete (see alloc_counter.h). Apart from the malloc counter, so a
// binary can count what operator new allocates and keep the C library's malloc (the tests, whose
// sanitizer builds must see every allocation).
#include "bench/alloc_counter.h"

#include <atomic>
#include <cstdlib>
#include <new>

namespace {

// Counts heap requests in two tallies, one shared by all threads and one per thread, by replacing
// the global operator new. Each form of new goes through one of four helpers, which add one to
// both tallies and then ask malloc or aligned_alloc; each form of delete hands its pointer to
// free, which takes blocks from either. The tallies are not reset, so a caller reads one before
// and after a stretch of work and subtracts.
std::atomic<std::size_t> allocations{0};
thread_local std::size_t threadAllocations = 0;  // constant-initialised: safe inside operator new

void* Counted(std::size_t size) {
    // Counted before the malloc, so a request that fails is counted too. Relaxed order is enough:
    // only the total matters, and no other data is published through it.
    allocations.fetch_add(1, std::memory_order_relaxed);
    ++threadAllocations;
    // malloc(0) may return null, which would look like a failure here, so a request for 0 bytes
    // asks for 1.
    if (void* p = std::malloc(size ? size : 1)) return p;
    throw std::bad_alloc();
}

void* CountedAligned(std::size_t size, std::align_val_t alignment) {
    allocations.fetch_add(1, std::memory_order_relaxed);
    ++threadAllocations;
    const auto a = static_cast<std::size_t>(alignment);
    // The size is rounded up to a multiple of the alignment, as aligned_alloc expects: 40 bytes at
    // alignment 32 give (40 + 31) / 32 * 32 = 64.
    if (void* p = std::aligned_alloc(a, (size + a - 1) / a * a)) return p;
    throw std::bad_alloc();
}

void* CountedNoThrow(std::size_t size) noexcept {
    allocations.fetch_add(1, std::memory_order_relaxed);
    ++threadAllocations;
    return std::malloc(size ? size : 1);
}

void* CountedAlignedNoThrow(std::size_t size, std::align_val_t alignment) noexcept {
    allocations.fetch_add(1, std::memory_order_relaxed);
    ++threadAllocations;
    const auto a = static_cast<std::size_t>(alignment);
    return std::aligned_alloc(a, (size + a - 1) / a * a);
}

}  // namespace

std::size_t AllocationCount() { return allocations.load(std::memory_order_relaxed); }

std::size_t ThreadAllocationCount() { return threadAllocations; }

bool AllocationCounterInstalled() {
    const std::size_t before = AllocationCount();
    // A direct call of the operator, not a new-expression: the compiler may not drop it.
    void* probe = ::operator new(16);
    ::operator delete(probe);
    // An unchanged count means the probe went to some other operator new.
    return AllocationCount() != before;
}

// A weak definition gives way at link time to an ordinary one of the same operator, instead of
// clashing with it.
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
