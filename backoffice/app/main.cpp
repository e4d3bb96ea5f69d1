#include "mainwindow.h"
#include "zemoraui.h"

#include <QApplication>

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    ZemoraUi::applyApplicationDefaults(app);
    MainWindow window;
    window.show();
    return app.exec();
}
