#pragma once

#include "ui/forms/nbasedialogform.h"

class QLabel;
class TNTileButton;

// The field help box: header, help icon and the help text on the scheme colour; any key or its
// "Ok" button closes it.
class TNFCLHBrowse : public TBaseDialogForm
{
public:
    explicit TNFCLHBrowse(QWidget *owner = nullptr);

    void SetInfoText(const QString &text);
    void SetDialogHeader(const QString &text) override { TBaseDialogForm::SetDialogHeader(text); }
    QString describedText() const override { return FText; }

    QLabel *txtInfo;
    TNTileButton *btnOk;

private:
    QString FText;
};

void ShowHelpText(const QString &header, const QString &text);
