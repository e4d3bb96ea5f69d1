/*
 * Declares the session dialog and the function that runs it; the function's return value is one of
 * the enum values below.
 */
#pragma once

#include "ui/apps/app_choicedialog.h"

// The session dialog: leave (0), log in again (1), continue (2) or restart (3).
class TExitDialog : public TAppChoiceDialog
{
public:
    enum { xrExit = 0, xrLogout = 1, xrContinue = 2, xrRestart = 3 };

    explicit TExitDialog(QWidget *owner = nullptr);

    void SetRunningTasks(int count);

    QLabel *lblCaption; // the header caption
    TNTileImagePushButton *btnExit;
    TNTileImagePushButton *btnLogout;
    TNTileImagePushButton *btnContinue;
    TNTileImagePushButton *btnRestart;
    QLabel *FInfolabel;

protected:
    void LoadTexts() override;
    void showEvent(QShowEvent *event) override;

private:
    // Zero until SetRunningTasks is called, so a form shown without that call displays the message
    // for no running tasks.
    int FRunningTasks = 0;
};

int ShowExitDialog(int runningTasks);
