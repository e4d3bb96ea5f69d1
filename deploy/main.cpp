#include "zemoraui.h"

#include <QApplication>

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    ZemoraUi::applyApplicationDefaults(app);
    return 0;
}
