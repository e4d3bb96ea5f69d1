#include "app_sdlg.h"

#include "ni18n.h"
#include "nsystemdialog.h"

void ShowSessionEndedDialog(const QString &productName)
{
    const Ti18n table(QStringLiteral("APP_SDLG"));
    QString text = table.Get(QStringLiteral("SMsg1"));
    text.replace(QLatin1String("%s"), productName);
    ShowSystemDialog(text, table.Get(QStringLiteral("SHeader")), doOk, dbDefault);
}
