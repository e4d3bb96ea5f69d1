/*
 * Fills the callback members of TNApplication with the widget library's windows, so that the
 * application component can open them without knowing their classes. The lambdas capture nothing
 * and work only on their arguments, so they stay valid for as long as the application keeps them.
 * They have to be installed before the application first needs a window.
 */
#include "ui/config/napplicationdialogs.h"

#include "ui/apps/app_calc.h"
#include "ui/apps/app_cale.h"
#include "ui/apps/app_errh.h"
#include "ui/apps/app_eviw.h"
#include "ui/apps/app_note.h"
#include "ui/apps/app_xdlg.h"
#include "ui/apps/app_ydlg.h"
#include "ui/config/app_conf.h"
#include "ui/login/app_sdlg.h"

#include "core/startup/napplication.h"
#include "ui/forms/ndialog.h"
#include "ui/forms/nstartdialog.h"
#include "ui/forms/nsystemdialog.h"

void InstallApplicationDialogs(TNApplication &application)
{
    application.ConfigDialog = [](TNApplication &app) { return ShowConnectionConfig(app); };
    application.StartDialog = [](const QString &caption) { ShowStartDialog(caption); };
    application.HideStartDialog = [] { HideStartDialog(); };
    application.AskYesNo = [](const QString &text, const QString &header) {
        // Only drYes counts as agreement; any other result of the dialog becomes false.
        return ShowSystemDialog(text, header, doYesNo, dbDefault) == drYes;
    };
    application.MessageBox = [](const QString &text, const QString &header, bool stop) {
        // The flag changes the icon alone; the box has a single OK button either way.
        ShowDialog(text, header, doOk, stop ? diStop : diWarning, dbDefault, dsDefault);
    };
    TNApplication::TApplets &applets = application.Applets;
    applets.Calculator = [] { ExecuteCalculator(); };
    applets.Calendar = [](TNSysConnection &connection) { ExecuteCalendar(connection); };
    applets.Notepad = [] { ExecuteNotepad(); };
    applets.Views = [](QMenu *menu) { ShowViewsDialog(menu); };
    applets.ErrorReport = [](const QStringList &texts) { ShowErrorDialog(texts); };
    // This dialog and the next one hand their result back for the application to act on; the other
    // applets return nothing.
    applets.ExitDialog = [](int runningTasks) { return ShowExitDialog(runningTasks); };
    applets.AdminDialog = [] { return ShowAdminDialog(); };
    applets.SessionEnded = [](const QString &productName) { ShowSessionEndedDialog(productName); };
}
