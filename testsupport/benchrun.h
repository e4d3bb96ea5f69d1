#pragma once

// The shared end of the benchmark programs' main() (bench/).
#include "testsupport/testenv.h"

#include <benchmark/benchmark.h>

#include <functional>

// Runs the benchmarks the command line names, then `close` (what the benchmarks left open) and the
// test fixtures' exit handlers (their databases dropped). 1 for an argument it does not know.
// `argc` and `argv` are the ones the application object was made with.
inline int RunBenchmarks(int &argc, char **argv, const std::function<void()> &close = {})
{
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    if (close)
        close();
    TestEnv::runExitHandlers();
    return 0;
}
