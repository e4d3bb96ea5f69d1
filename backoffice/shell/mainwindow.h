#pragma once

#include <QMainWindow>

// Main window of ZemoraRetail.
class MainWindow : public QMainWindow
{
public:
    explicit MainWindow(QWidget *parent = nullptr);
};
