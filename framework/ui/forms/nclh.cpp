/*
 * Passes the focused control's tool tip to the modal help box; focus on the form itself counts as
 * none.
 */
#include "ui/forms/nclh.h"

#include "ui/forms/nclhbrowse.h"

#include <QWidget>

void ShowFormHelp(QWidget *form)
{
    if (!form)
        return;
    QWidget *control = form->focusWidget();
    if (!control || control == form)
        return;
    const QString hint = control->toolTip();
    if (!hint.trimmed().isEmpty())
        ShowHelpText(form->windowTitle(), hint);
}
