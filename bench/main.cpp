// The entry point of the one benchmark binary every bench file is linked into.
#include <benchmark/benchmark.h>

BENCHMARK_MAIN();
