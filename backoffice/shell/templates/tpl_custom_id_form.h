#pragma once

#include "ui/forms/nforms.h"

#include <QString>

class QLabel;
class QPushButton;
class TNEdit;
class TNImage;
class TNKeyProvider;
class TNPanel;
class TNQuery;

// A small modal dialog asking for a numeric code, with its check digit shown while typing when
// run with the check-digit switch.
class TTPLCustomIDForm : public TNForm
{
public:
    explicit TTPLCustomIDForm(QWidget *owner = nullptr);

    // Hooks, in slot order.
    virtual bool Execute(bool checkDigit);
    virtual bool AcceptCode();
    virtual void ValidateCode();

    QString GetCode() const;
    QString GetCheckDigit() const;

    // Handlers.
    void FOkButtonClick();
    void FCancelButtonClick();
    void EDT_BASEChange();
    void EDT_BASEValidate();
    void NFormKeyDown(int key, Qt::KeyboardModifiers shift);

    TNPanel *FClientConteinerPanel;
    QLabel *LBL_ID;
    TNEdit *EDT_BASE;
    TNEdit *EDT_DIGIT;
    QPushButton *FOkButton;
    QPushButton *FCancelButton;
    TNPanel *PNL_INFO;
    TNImage *FImage;
    QLabel *LBL_INFO_0;
    QLabel *LBL_INFO_1;
    TNPanel *FTopBar;
    TNQuery *QS_ID;
    TNKeyProvider *KP_ID;

protected:
    bool FCheckDigit = false;
    bool FResult = false;
};
