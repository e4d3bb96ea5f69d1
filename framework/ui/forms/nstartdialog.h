#pragma once

#include "ui/forms/nforms.h"

class QLabel;
class TNImage;
class TNImageManager;

// The client's start window: splash picture, "Iniciando", a spinning icon (running only while
// visible) and the current start-up step. One per program, never freed between uses.
class TStartDialog : public TNForm
{
public:
    explicit TStartDialog(QWidget *owner = nullptr);

    TNImage *imgClient;
    QLabel *lblHeader;
    TNImage *imgSpin;
    QLabel *lblInfo;
    TNImageManager *mgrSpin;

protected:
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;
};

// Shows the start window with the step text (creating it on first use) and lets pending
// events through, also when setting the text fails.
void ShowStartDialog(const QString &text);
void HideStartDialog();
// The start window, nullptr before the first ShowStartDialog.
TStartDialog *StartDialog();
