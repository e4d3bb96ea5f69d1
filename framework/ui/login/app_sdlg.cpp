/*
 * Puts the product name in place of "%s" in the session-ended text and shows it with an Ok button.
 */
#include "ui/login/app_sdlg.h"

#include "core/common/ni18n.h"
#include "ui/forms/nsystemdialog.h"

void ShowSessionEndedDialog(const QString &productName)
{
    const Ti18n table(QStringLiteral("APP_SDLG"));
    QString text = table.Get(QStringLiteral("SMsg1"));
    text.replace(QLatin1String("%s"), productName);
    ShowSystemDialog(text, table.Get(QStringLiteral("SHeader")), doOk, dbDefault);
}
