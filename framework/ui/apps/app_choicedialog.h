#pragma once

#include "ui/apps/app_base.h"

class QLabel;
class QVBoxLayout;
class TNTileImagePushButton;
class TNTilePushButton;

// Base of the exit and administration dialogs: a column of choices (picture button, header and
// text), an information line and a Cancel button. A choice ends the dialog with its result; the
// close button, Cancel and Esc end it with the result that changes nothing.
class TAppChoiceDialog : public TAppBaseForm
{
public:
    int Result() const { return FResult; }

    TNTilePushButton *btnCancel;

protected:
    TAppChoiceDialog(QWidget *owner, int cancelResult);

    // Adds a choice row; the button is named `name`, its labels `name` + "Header"/"Text".
    TNTileImagePushButton *AddChoice(const char *name, const char *picture, int result);
    void SetChoiceTexts(TNTileImagePushButton *button, const QString &header, const QString &text);
    // The information label below the choices.
    QLabel *AddInfoLabel(const char *name);
    void Choose(int result);

    void ArrangeLayout() override {}
    void ApplyColors() override;
    void CloseAction() override;

private:
    QVBoxLayout *FChoices;
    int FCancelResult;
    int FResult;
};
