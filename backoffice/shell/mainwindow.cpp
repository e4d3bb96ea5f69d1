/*
 * Gives the main window its title and starting size.
 */
#include "shell/mainwindow.h"

MainWindow::MainWindow(QWidget *parent) : QMainWindow(parent)
{
    setWindowTitle(QStringLiteral("ZemoraRetail"));
    resize(1024, 700);
}
