#include "napplicationdialogs.h"

#include "app_conf.h"

#include "napplication.h"
#include "ndialog.h"
#include "nstartdialog.h"
#include "nsystemdialog.h"

void InstallApplicationDialogs(TNApplication &application)
{
    application.ConfigDialog = [](TNApplication &app) { return ShowConnectionConfig(app); };
    application.StartDialog = [](const QString &caption) { ShowStartDialog(caption); };
    application.HideStartDialog = [] { HideStartDialog(); };
    application.AskYesNo = [](const QString &text, const QString &header) {
        return ShowSystemDialog(text, header, doYesNo, dbDefault) == drYes;
    };
    application.MessageBox = [](const QString &text, const QString &header, bool stop) {
        ShowDialog(text, header, doOk, stop ? diStop : diWarning, dbDefault, dsDefault);
    };
}
