// Counts every call of the global operator new, and of malloc, in the benchmark binary, so a
// benchmark can show that its loop allocates nothing. The replacements live in new_counter.cpp
// (operator new, which the tests link too) and alloc_counter.cpp (malloc, benchmarks only); no
// other file may define its own.
#pragma once

#include <cstddef>

// Allocations made through any global operator new since the program started.
std::size_t AllocationCount();
// The same, made by the calling thread only: what a worker thread allocates meanwhile is not in it.
std::size_t ThreadAllocationCount();

// Calls of malloc, calloc and realloc since the program started, from any library (HarfBuzz,
// FreeType and SQLite allocate with malloc, not operator new), operator new's own included.
std::size_t MallocCount();
// Whether the counting malloc is the one the binary's libraries call.
bool MallocCounterInstalled();

// Whether the counting operators are the ones the binary uses. They are declared weak so that
// a bench file still carrying its own replacement links; then this reads false and a benchmark
// must report an error rather than a count of zero.
bool AllocationCounterInstalled();
