#include "core/db/nsession.h"
#include "core/kernel/nkernel.h"
#include "core/kernel/passwordlist.h"
#include "core/session/nsysconnection.h"
#include "core/startup/napplication.h"
#include "shell/mainwindow.h"
#include "ui/config/napplicationdialogs.h"
#include "ui/forms/exceptionboundary.h"
#include "ui/login/nsysconnectiondialog.h"
#include "ui/zemoraui.h"

int main(int argc, char **argv)
{
    ZemoraApplication qapp(argc, argv);
    ZemoraUi::applyApplicationDefaults(qapp);

    TNSession session;
    TNKernel kernel;
    kernel.SetDataBase(&session);
    kernel.InstanceInfo.MainFormFeatures.DateType = TMainFormDateType::mfBilling;
    kernel.ProductInfo.SetSystemName(QStringLiteral("ZEMORARETAIL"));
    kernel.ProductInfo.SetProductName(QStringLiteral("ZEMORA RETAIL"));
    kernel.ProductInfo.SetSystemVersion(1320);
    kernel.ProductInfo.SetProductVersion(13);
    kernel.ProductInfo.ReleaseDate = QDateTime(QDate(2021, 10, 19), QTime(20, 45));
    kernel.ProductInfo.PasswordXML = TPasswordList::Shipped();

    TNSysConnection connection;
    connection.Kernel = &kernel;
    connection.LoginProcedure = QStringLiteral("PSYS_USER_LOGIN_EX");
    connection.LogoutProcedure = QStringLiteral("PSYS_USER_LOGOUT_EX");
    connection.PasswordProcedure = QStringLiteral("PSYS_USER_PAWRD");
    connection.MaxPasswordErrors = 4;
    InstallSessionDialogs(connection);

    TNApplication app;
    app.Connection = &connection;
    InstallApplicationDialogs(app);
    if (!app.Start())
        return 0;

    MainWindow window;
    window.show();
    return qapp.exec();
}
