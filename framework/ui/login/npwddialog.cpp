/*
 * Runs the modal dialog that asks for a new password and hands it back through the user record.
 * ShowPasswordDialog builds the dialog, Execute keeps the current password for comparison, and the
 * Ok button runs the checks in order. A check that fails ends in Fail, which does not return, so
 * the line that sets the Ok result is not reached and the dialog stays open. The record is changed
 * after Ok and is left as it was on Cancel.
 */
#include "ui/login/npwddialog.h"

#include "core/common/ni18n.h"
#include "ui/edits/ndbvalid.h"
#include "ui/edits/nfailvalidation.h"
#include "ui/edits/nmaskedit.h"
#include "ui/forms/exceptionboundary.h"
#include "ui/graphics/nbuttons.h"
#include "ui/graphics/nextctrls.h"
#include "ui/graphics/nuiclasses.h"

#include <QCoreApplication>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

namespace {
const QString TABLE = QStringLiteral("NPWDDIALOG");
constexpr int mrOk = 1;
constexpr int mrCancel = 2;
} // namespace

TPwdDialog::TPwdDialog(QWidget *owner) : TBaseDialogForm(owner)
{
    setObjectName(QStringLiteral("PwdDialog"));

    lblInfo = new QLabel(pnlBaseMiddle);
    lblInfo->setObjectName(QStringLiteral("lblInfo"));
    lblInfo->setWordWrap(true);
    lblPwd1 = new QLabel(pnlBaseMiddle);
    lblPwd1->setObjectName(QStringLiteral("lblPwd1"));
    lblPwd2 = new QLabel(pnlBaseMiddle);
    lblPwd2->setObjectName(QStringLiteral("lblPwd2"));
    edtPwd1 = new TNMaskEdit(pnlBaseMiddle);
    edtPwd1->setObjectName(QStringLiteral("edtPwd1"));
    edtPwd2 = new TNMaskEdit(pnlBaseMiddle);
    edtPwd2->setObjectName(QStringLiteral("edtPwd2"));
    for (TNMaskEdit *e : {edtPwd1, edtPwd2}) {
        // With the lower limit in CheckNewPassword this leaves 6 to 10 characters.
        e->SetMaxLength(10);
        e->setEchoMode(QLineEdit::Password);
    }
    auto *form = new QFormLayout;
    form->addRow(lblPwd1, edtPwd1);
    form->addRow(lblPwd2, edtPwd2);
    auto *middle = new QVBoxLayout(pnlBaseMiddle);
    middle->setContentsMargins(24, 12, 24, 12);
    middle->addWidget(lblInfo);
    middle->addLayout(form);

    btnOk = new TNTilePushButton(pnlBaseBottom);
    btnOk->setObjectName(QStringLiteral("btnOk"));
    btnCancel = new TNTilePushButton(pnlBaseBottom);
    btnCancel->setObjectName(QStringLiteral("btnCancel"));
    // Leaving a field towards Cancel runs no check: Cancel never takes the focus.
    btnCancel->setFocusPolicy(Qt::NoFocus);
    auto *bottom = new QHBoxLayout(pnlBaseBottom);
    bottom->setContentsMargins(8, 6, 8, 6);
    bottom->addStretch(1);
    for (TNTilePushButton *b : {btnOk, btnCancel}) {
        b->setFixedSize(94, 30);
        SetTag(b, SchemeTag);
        bottom->addWidget(b);
    }

    FColorScheme = TTileColorScheme(3);
    FormCreate();
    SetColorScheme(TTileColorScheme(3));
    SetDialogIcon(QStringLiteral("DLG_PASSWORD"));
    setFixedSize(420, 240);

    // A failed check leaves OkClick by an exception; guarded stops it here, because Qt does not
    // support exceptions thrown through its signal handling.
    connect(btnOk, &QPushButton::clicked, this, [this] {
        Zemora::guarded([this] {
            OkClick();
            return true;
        });
    });
    connect(btnCancel, &QPushButton::clicked, this, [this] { SetModalResult(mrCancel); });
    edtPwd2->OnValidate = [this](QWidget *) { CheckConfirmation(); };

    // Every key is remembered; Esc cancels.
    SetKeyPreview(true);
    OnKeyDown = [this](int key, Qt::KeyboardModifiers) {
        FLastKey = key;
        if (key == Qt::Key_Escape)
            btnCancel->click();
    };
}

void TPwdDialog::LoadTexts()
{
    SetDialogHeader(Text("SCaption"));
    lblPwd1->setText(Text("SlblPwd1"));
    lblPwd2->setText(Text("SlblPwd2"));
    btnOk->setText(Text("SbtnOk"));
    btnCancel->setText(Text("SbtnCancel"));
}

QString TPwdDialog::Text(const char *key) const
{
    return Ti18n::Read(TABLE, QString::fromLatin1(key));
}

QString TPwdDialog::NewPassword() const
{
    return edtPwd1->Text();
}

bool TPwdDialog::Execute(const TUserInfo &info, bool forced)
{
    FUserInfo = info;
    FCurrentPassword = info.TSYS_SENHA;
    lblInfo->setText(Text(forced ? "SAdminChange" : "SUsersChange"));
    edtPwd1->setFocus();
    return ShowModal() == mrOk;
}

void TPwdDialog::Fail(TNMaskEdit *field, const QString &text)
{
    // Cleared first, because FailValidation does not come back.
    field->clear();
    FailValidation(field, text, Text("SAlertHeader"));
}

void TPwdDialog::CheckNewPassword()
{
    const QString pwd = edtPwd1->Text();
    // Five characters such as "abc12" stop here, so the comparison below sees a password of at
    // least 6.
    if (pwd.size() < 6)
        Fail(edtPwd1, Text("SCheckLength"));
    if (pwd == FCurrentPassword)
        Fail(edtPwd1, Text("SCheckUnused"));
}

void TPwdDialog::CheckConfirmation()
{
    if (FLastKey == Qt::Key_Up)
        return;
    if (edtPwd1->Text() != edtPwd2->Text())
        Fail(edtPwd2, Text("SCheckConfirm"));
}

void TPwdDialog::OkClick()
{
    // The empty test comes first, so a blank first field gets the required-field message and not
    // the one about length.
    CheckEmpty(edtPwd1);
    CheckEmpty(edtPwd2);
    CheckNewPassword();
    CheckConfirmation();
    SetModalResult(mrOk);
}

bool ShowPasswordDialog(TUserInfo &info, bool forced)
{
    bool ok = false;
    try {
        // Created without an owner and destroyed at the end of the try block, before the events
        // below are handled.
        TPwdDialog dialog;
        ok = dialog.Execute(info, forced);
        if (ok)
            info.TSYS_SENHA = dialog.NewPassword();
    } catch (...) {
        // ok can already be true if copying the password throws, so it is reset.
        ok = false;
    }
    // Lets queued events, such as repaints of the window underneath, run before the caller goes
    // on.
    QCoreApplication::processEvents();
    return ok;
}
