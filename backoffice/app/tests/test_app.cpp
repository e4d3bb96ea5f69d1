#include "testsupport/offscreenscreen.h"
#include "ui/forms/exceptionboundary.h"
#include "ui/zemoraui.h"

// The program tests run under the program's application class (its exception boundary) and with
// its defaults (font, locale), as the program sets them at start, on a screen of the size the
// program runs on (its windows are kept inside the screen).
QApplication *createTestApplication(int &argc, char **argv)
{
    UseOffscreenScreen(QSize(1366, 768));
    auto *app = new ZemoraApplication(argc, argv);
    ZemoraUi::applyApplicationDefaults(*app);
    return app;
}
