/*
 * Builds and runs the session dialog. The constructor adds four choice tiles and an information
 * label to the base dialog, and LoadTexts fills in the captions from the APP_XDLG texts. The
 * information label is the exception: its text depends on the running task count, so showEvent
 * writes it. ShowExitDialog ties these together by passing the count first, then showing the form
 * modally and returning its result.
 */
#include "ui/apps/app_xdlg.h"

#include "core/common/ni18n.h"
#include "core/kernel/nmessages.h"
#include "ui/graphics/nbuttons.h"
#include "ui/graphics/nextctrls.h"
#include "ui/graphics/nimage.h"

#include <QLabel>

TExitDialog::TExitDialog(QWidget *owner) : TAppChoiceDialog(owner, xrContinue)
{
    setObjectName(QStringLiteral("TExitDialog"));
    resize(560, 480);
    // An alias of the base dialog's caption label, so LoadTexts changes the header through it
    // without creating another label.
    lblCaption = FCaption;
    FIconImage->hide();
    FLeftBorder->hide();
    FRightBorder->hide();
    btnExit = AddChoice("btnExit", "COM_ICON_POWER64", xrExit);
    btnLogout = AddChoice("btnLogout", "COM_ICON_LOGOUT64", xrLogout);
    btnContinue = AddChoice("btnContinue", "COM_ICON_CONTINUE64", xrContinue);
    btnRestart = AddChoice("btnRestart", "COM_ICON_RESTART64", xrRestart);
    FInfolabel = AddInfoLabel("FInfolabel");
    NFormCreate();
}

void TExitDialog::LoadTexts()
{
    TAppChoiceDialog::LoadTexts();
    const Ti18n texts(QStringLiteral("APP_XDLG"));
    lblCaption->setText(texts.Get(QStringLiteral("SCaption")));
    SetChoiceTexts(btnExit, texts.Get(QStringLiteral("SExitHeader")),
                   texts.Get(QStringLiteral("SExit")));
    SetChoiceTexts(btnLogout, texts.Get(QStringLiteral("SLogoutHeader")),
                   texts.Get(QStringLiteral("SLogout")));
    SetChoiceTexts(btnContinue, texts.Get(QStringLiteral("SContinueHeader")),
                   texts.Get(QStringLiteral("SContinue")));
    SetChoiceTexts(btnRestart, texts.Get(QStringLiteral("SRestartHeader")),
                   texts.Get(QStringLiteral("SRestart")));
    btnCancel->setText(texts.Get(QStringLiteral("SCancel")));
}

void TExitDialog::SetRunningTasks(int count)
{
    // Only stores the count. The message is built in showEvent, so a call made while the dialog is
    // visible changes nothing until the next show.
    FRunningTasks = count;
}

void TExitDialog::showEvent(QShowEvent *event)
{
    TAppChoiceDialog::showEvent(event);
    const Ti18n texts(QStringLiteral("APP_XDLG"));
    // A count of 3 gives SMsg1 with "3" filled in; zero or a negative count gives SMsg2, which
    // takes no number.
    FInfolabel->setText(FRunningTasks > 0 ? FormatMessage(texts.Get(QStringLiteral("SMsg1")),
                                                          {QString::number(FRunningTasks)})
                                          : texts.Get(QStringLiteral("SMsg2")));
    // The layout ran before the text was known: place the wrapped lines now.
    FClient->layout()->activate();
}

int ShowExitDialog(int runningTasks)
{
    TExitDialog form;
    form.SetRunningTasks(runningTasks);
    form.ShowModal();
    // Read while the form still exists, since it is a local object destroyed on return.
    return form.Result();
}
