// Counts every call of the global operator new in the benchmark binary, so a benchmark can
// show that its loop allocates nothing. The replacement operators live in alloc_counter.cpp;
// no other bench file may define its own.
#pragma once

#include <cstddef>

// Allocations made through any global operator new since the program started.
std::size_t AllocationCount();

// Whether the counting operators are the ones the binary uses. They are declared weak so that
// a bench file still carrying its own replacement links; then this reads false and a benchmark
// must report an error rather than a count of zero.
bool AllocationCounterInstalled();
