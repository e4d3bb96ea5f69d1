// The service's benchmarks: a Qt application object for the SQL drivers, and the fixtures'
// databases dropped at the end.
#include "testsupport/benchrun.h"

#include <QCoreApplication>

int main(int argc, char **argv)
{
    // As the service's main does: the local time zone read once, not at every conversion.
    if (!qEnvironmentVariableIsSet("TZ"))
        qputenv("TZ", ":/etc/localtime");
    QCoreApplication app(argc, argv);
    return RunBenchmarks(argc, argv);
}
