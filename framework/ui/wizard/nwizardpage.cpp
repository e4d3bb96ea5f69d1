/*
 * Gives wizard pages their link to the dialog around them. Nothing is stored: Dialog climbs the
 * parent chain on each call and Wizard asks the dialog it finds, so a page works once ShowPage has
 * placed it and quietly does nothing when it stands alone.
 */
#include "ui/wizard/nwizardpage.h"

#include "ui/wizard/nwizard.h"
#include "ui/wizard/nwizarddialog.h"

TWizardPage::TWizardPage(QWidget *owner) : TNForm(owner)
{
    setWindowFlags(Qt::Window | Qt::FramelessWindowHint);
    setWindowState(Qt::WindowNoState);
}

TWizardPage::~TWizardPage()
{
    // One child at a time: deleting a control may take a sibling with it (edit controls), so a
    // list of the children taken beforehand could hold freed widgets.
    while (QWidget *child = findChild<QWidget *>(QString(), Qt::FindDirectChildrenOnly))
        delete child;
}

// Notifies even when the value is unchanged, so the buttons are recomputed on each call. The flag
// is stored first because the wizard's subscriber reads Valid.
void TWizardPage::SetValid(bool value)
{
    FValid = value;
    if (TNWizard *wizard = Wizard())
        wizard->Notify();
}

void TWizardPage::ShowInfo(const QString &text)
{
    if (TWizardDialog *dialog = Dialog())
        dialog->ShowMessage(text, 0x808080);
}

void TWizardPage::ShowError(const QString &text)
{
    // Blue-green-red order: 0x0000FF is pure red.
    if (TWizardDialog *dialog = Dialog())
        dialog->ShowMessage(text, 0x0000FF);
}

TWizardDialog *TWizardPage::Dialog() const
{
    for (QWidget *w = parentWidget(); w; w = w->parentWidget())
        if (auto *dialog = dynamic_cast<TWizardDialog *>(w))
            return dialog;
    return nullptr;
}

TNWizard *TWizardPage::Wizard() const
{
    TWizardDialog *dialog = Dialog();
    return dialog ? dialog->Wizard() : nullptr;
}

QString TWizardPage::FinishMessage() const
{
    TNWizard *wizard = Wizard();
    return wizard ? wizard->DialogOptions().FinishMessage : QString();
}

QString TWizardPage::WaitMessage() const
{
    TNWizard *wizard = Wizard();
    return wizard ? wizard->DialogOptions().WaitMessage() : QString();
}
