#pragma once

#include "core/session/nsysconnection.h"
#include "ui/forms/nbasedialogform.h"

class QLabel;
class TNMaskEdit;
class TNTilePushButton;

// Asks twice for a new password: at least 6 characters, not the current one, both fields equal.
// A failed check clears its field, shows the text and keeps the dialog open.
class TPwdDialog : public TBaseDialogForm
{
public:
    explicit TPwdDialog(QWidget *owner = nullptr);

    // Runs modally for the user's record; true when closed with Ok.
    bool Execute(const TUserInfo &info, bool forced);
    QString NewPassword() const;

    QLabel *lblInfo;
    QLabel *lblPwd1;
    QLabel *lblPwd2;
    TNMaskEdit *edtPwd1;
    TNMaskEdit *edtPwd2;
    TNTilePushButton *btnOk;
    TNTilePushButton *btnCancel;

protected:
    void LoadTexts() override;

private:
    QString Text(const char *key) const;
    [[noreturn]] void Fail(TNMaskEdit *field, const QString &text);
    void OkClick();
    void CheckNewPassword();
    void CheckConfirmation();

    TUserInfo FUserInfo;
    QString FCurrentPassword;
    int FLastKey = 0;
};

// Runs the password dialog; on Ok the new password goes into info.TSYS_SENHA. Any error: false.
bool ShowPasswordDialog(TUserInfo &info, bool forced);
