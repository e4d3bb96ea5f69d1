#include "napplicationdialogs.h"

#include "app_calc.h"
#include "app_cale.h"
#include "app_conf.h"
#include "app_errh.h"
#include "app_eviw.h"
#include "app_note.h"
#include "app_sdlg.h"
#include "app_xdlg.h"
#include "app_ydlg.h"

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
    TNApplication::TApplets &applets = application.Applets;
    applets.Calculator = [] { ExecuteCalculator(); };
    applets.Calendar = [](TNSysConnection &connection) { ExecuteCalendar(connection); };
    applets.Notepad = [] { ExecuteNotepad(); };
    applets.Views = [](QMenu *menu) { ShowViewsDialog(menu); };
    applets.ErrorReport = [](const QStringList &texts) { ShowErrorDialog(texts); };
    applets.ExitDialog = [](int runningTasks) { return ShowExitDialog(runningTasks); };
    applets.AdminDialog = [] { return ShowAdminDialog(); };
    applets.SessionEnded = [](const QString &productName) { ShowSessionEndedDialog(productName); };
}
