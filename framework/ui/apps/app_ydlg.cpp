/*
 * Builds the administration dialog from two choice tiles and an information label, loads its texts
 * from APP_YDLG, and returns the result of a modal run to the caller.
 */
#include "ui/apps/app_ydlg.h"

#include "core/common/ni18n.h"
#include "ui/graphics/nbuttons.h"

#include <QLabel>

TAdminDialog::TAdminDialog(QWidget *owner) : TAppChoiceDialog(owner, yrCancel)
{
    setObjectName(QStringLiteral("TAdminDialog"));
    resize(560, 330);
    // Shares the base dialog's caption label, which LoadTexts then fills.
    lblCaption = FCaption;
    btnConfig = AddChoice("btnConfig", "COM_ICON_CONFIG64", yrConfig);
    btnUpdate = AddChoice("btnUpdate", "COM_ICON_UPDATE64", yrUpdate);
    lblInfo = AddInfoLabel("lblInfo");
    NFormCreate();
}

void TAdminDialog::LoadTexts()
{
    TAppChoiceDialog::LoadTexts();
    const Ti18n texts(QStringLiteral("APP_YDLG"));
    lblCaption->setText(texts.Get(QStringLiteral("SCaption")));
    SetChoiceTexts(btnConfig, texts.Get(QStringLiteral("SConfigHeader")),
                   texts.Get(QStringLiteral("SConfig")));
    SetChoiceTexts(btnUpdate, texts.Get(QStringLiteral("SUpdateHeader")),
                   texts.Get(QStringLiteral("SUpdate")));
    // This text is fixed, so it can be set here together with the captions and needs no showEvent.
    lblInfo->setText(texts.Get(QStringLiteral("SInfo")));
    btnCancel->setText(texts.Get(QStringLiteral("SCancel")));
}

int ShowAdminDialog()
{
    TAdminDialog form;
    form.ShowModal();
    // The form is local, so the result is taken before it goes out of scope.
    return form.Result();
}
