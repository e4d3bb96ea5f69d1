#include "ui/forms/exceptionboundary.h"

// The fiscal_reports tests run under the program's application class (its exception boundary).
QApplication *createTestApplication(int &argc, char **argv)
{
    return new ZemoraApplication(argc, argv);
}
