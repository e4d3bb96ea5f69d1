#include "ui/forms/exceptionboundary.h"

// The program tests run under the program's application class (its exception boundary).
QApplication *createTestApplication(int &argc, char **argv)
{
    return new ZemoraApplication(argc, argv);
}
