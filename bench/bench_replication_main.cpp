// The service's benchmarks: a Qt application object for the SQL drivers, and the fixtures'
// databases dropped at the end.
#include "testsupport/testenv.h"

#include <QCoreApplication>

#include <benchmark/benchmark.h>

int main(int argc, char **argv)
{
    // As the service's main does: the local time zone read once, not at every conversion.
    if (!qEnvironmentVariableIsSet("TZ"))
        qputenv("TZ", ":/etc/localtime");
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    TestEnv::runExitHandlers();
    return 0;
}
