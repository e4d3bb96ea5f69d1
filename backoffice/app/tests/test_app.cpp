#include "ui/forms/exceptionboundary.h"
#include "ui/zemoraui.h"

// The program tests run under the program's application class (its exception boundary) and with
// its defaults (font, locale), as the program sets them at start.
QApplication *createTestApplication(int &argc, char **argv)
{
    auto *app = new ZemoraApplication(argc, argv);
    ZemoraUi::applyApplicationDefaults(*app);
    return app;
}
