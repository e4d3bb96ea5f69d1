/*
 * Turns the reports' messages into ShowDialog calls, passing the text before the header as that
 * function expects.
 */
#include "ui/report/reportmessages.h"

#include "ui/forms/ndialog.h"

namespace {
TDialogImage image(ReportMessages::Icon icon)
{
    return icon == ReportMessages::Icon::Warning ? diWarning : diInformation;
}
} // namespace

namespace ReportMessages {
void inform(const QString &header, const QString &text, Icon icon)
{
    ShowDialog(text, header, doOk, image(icon), dbOk);
}

bool ask(const QString &header, const QString &text, Icon icon)
{
    // Any answer other than drYes counts as No.
    return ShowDialog(text, header, doYesNo, image(icon), dbNo) == drYes;
}
} // namespace ReportMessages
