#include "testsupport/offscreenscreen.h"
#include "ui/forms/exceptionboundary.h"

// The fiscal_reports tests run under the program's application class (its exception boundary), on a
// screen of the size the program runs on: its windows are kept inside the screen.
QApplication *createTestApplication(int &argc, char **argv)
{
    UseOffscreenScreen(QSize(1366, 768));
    return new ZemoraApplication(argc, argv);
}
