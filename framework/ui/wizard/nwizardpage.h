#pragma once

#include "ui/forms/nforms.h"

#include <QPointer>

class TNWizard;
class TWizardDialog;

// A page of a wizard: a borderless form shown inside the wizard dialog. Valid decides whether
// the dialog lets the user go on (Next, Execute); setting it updates the buttons at once.
class TWizardPage : public TNForm
{
public:
    explicit TWizardPage(QWidget *owner = nullptr);
    ~TWizardPage() override;

    virtual bool Valid() const { return FValid; }
    void SetValid(bool value);

    // The dialog's message line, grey or red; nothing outside a wizard dialog.
    void ShowInfo(const QString &text);
    void ShowError(const QString &text);

    TWizardDialog *Dialog() const;
    TNWizard *Wizard() const;
    // The wizard's texts (empty outside a dialog).
    QString FinishMessage() const;
    QString WaitMessage() const;

    // The control that had the focus when the page was last hidden.
    QWidget *LastFocused() const { return FLastFocused; }
    void SetLastFocused(QWidget *control) { FLastFocused = control; }

private:
    bool FValid = false;
    QPointer<QWidget> FLastFocused;
};
