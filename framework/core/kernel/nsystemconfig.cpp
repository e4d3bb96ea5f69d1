/*
 * Reads the mail settings of the error report through TStringProperties for a caller whose id
 * matches AccessId. They are gathered in a local result and checked before being handed over, so a
 * call that raises leaves the caller's structure unchanged.
 */
#include "core/kernel/nsystemconfig.h"

#include "core/kernel/stringproperties.h"

#include <QDir>

#include <stdexcept>

const QString TSystemConfig::AccessId = QStringLiteral("HfK7390b68%21");

void TSystemConfig::GetSmtpInfo(const QString &accessId, TSmtpInfo &info, const QString &folder)
{
    if (accessId != AccessId)
        throw std::runtime_error("[SYSTEM_CONFIG_001] Invalid argument (id) to a system function.");

    const QString id = QStringLiteral("smtp");
    TStringProperties props(folder);
    const bool read = props.Load(id);
    TSmtpInfo result;
    result.Host = props.GetValue(QStringLiteral("Host")).trimmed();
    result.Account = props.GetValue(QStringLiteral("Account")).trimmed();
    // Not trimmed, as blanks can be part of a password; an empty one is not refused below.
    result.Password = props.GetValue(QStringLiteral("Password"));
    result.Recipients = props.GetValue(QStringLiteral("Recipients")).trimmed();
    bool ok = false;
    const int port = props.GetValue(QStringLiteral("Port")).trimmed().toInt(&ok);
    // A port that is missing, not a number or below 1 leaves the default 587 in place.
    if (ok && port > 0)
        result.Port = port;
    if (!read || result.Host.isEmpty() || result.Account.isEmpty() || result.Recipients.isEmpty())
        throw std::runtime_error(
            QStringLiteral("[SYSTEM_CONFIG_002] Mail settings missing in <%1>.")
                .arg(QDir::toNativeSeparators(props.FileName(id)))
                .toStdString());
    info = result;
}
