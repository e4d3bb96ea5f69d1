// The service's benchmarks: a Qt application object for the SQL drivers, and the fixtures'
// databases dropped at the end.
#include "testenv.h"

#include <QCoreApplication>

#include <benchmark/benchmark.h>

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    TestEnv::runExitHandlers();
    return 0;
}
