/*
 * Builds the application object and returns ClientStartup::run's result as exit code.
 */
#include "app/startup.h"
#include "ui/forms/exceptionboundary.h"

int main(int argc, char **argv)
{
    ZemoraApplication app(argc, argv);
    return ClientStartup::run(app);
}
