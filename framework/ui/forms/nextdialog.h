#pragma once

#include "ui/forms/nbasedialogform.h"

class QLabel;
class TNTileButton;

// An alert that only its close key (Enter, Esc or Space) or its "&Ok" button closes; the info
// line in the strip names the key. Stays on top; the button never takes the focus.
class TExtDialog : public TBaseDialogForm
{
public:
    explicit TExtDialog(QWidget *owner = nullptr);

    void SetDialogText(const QString &text);
    // 13 (Enter), 27 (Esc) or 32 (Space); any other code means Esc.
    void SetCloseKey(int closeKey);
    int CloseKey() const { return FCloseKey; }

    QString describedText() const override { return FText; }

    QLabel *sttMessage;
    QLabel *lblInfo;
    TNTileButton *btnOk;

protected:
    void LoadTexts() override;
    void showEvent(QShowEvent *event) override;

private:
    int FCloseKey = 27;
    QString FText;
    QString FAlertHeader;
    QString FInfo;
};

void ShowExtDialog(const QString &text, QWidget *focusControl, int closeKey);
