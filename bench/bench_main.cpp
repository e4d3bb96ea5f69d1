// Benchmarks of the system's hot paths register themselves in their own source files.
#include <benchmark/benchmark.h>

BENCHMARK_MAIN();
