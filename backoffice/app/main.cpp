#include "app/startup.h"
#include "ui/forms/exceptionboundary.h"

int main(int argc, char **argv)
{
    ClientStartup::prepareApplication();
    ZemoraApplication app(argc, argv);
    return ClientStartup::run(app);
}
