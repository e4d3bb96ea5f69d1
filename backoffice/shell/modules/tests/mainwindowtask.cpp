/*
 * Takes the main window through construction, showing and activation for a test, opens tasks in it
 * by class name, and clears its close handlers before the window is destroyed.
 */
#include "shell/modules/tests/mainwindowtask.h"

#include "ui/forms/nforms.h"

#include <QApplication>

TestMainWindow::TestMainWindow(const TFormRegistry &registry) : main(&registry)
{
    main.AfterConstruction();
    main.show();
    QApplication::setActiveWindow(&main);
}

TestMainWindow::~TestMainWindow()
{
    main.OnClose = nullptr;
    main.OnCloseQuery = nullptr;
}

TNForm *TestMainWindow::OpenTask(const QString &className, const QString &formId)
{
    // The menu item is noted for this opening only.
    if (!formId.isEmpty())
        TNForm::InitializeInternalFormID(formId);
    main.OpenForm(className, nullptr);
    // Cleared so that a form opened later does not take this menu item.
    if (!formId.isEmpty())
        TNForm::InitializeInternalFormID(QString());
    return main.FormOf(className);
}
