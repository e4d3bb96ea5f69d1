#include "core/common/nfiles.h"

#include <QSaveFile>

bool WriteWholeFile(const QString &fileName, const QByteArray &bytes, QString *error)
{
    // Unbuffered, so that a short write (a full disk) is seen here: writing on after it gives
    // the cause, and the file is then not put in place.
    QSaveFile file(fileName);
    bool ok = file.open(QIODevice::WriteOnly | QIODevice::Unbuffered);
    for (qint64 done = 0; ok && done < bytes.size();) {
        const qint64 n = file.write(bytes.constData() + done, bytes.size() - done);
        ok = n > 0;
        done += qMax<qint64>(n, 0);
    }
    if (ok && file.commit())
        return true;
    if (error)
        *error = FileWriteError(fileName, file.errorString());
    return false;
}

QString FileWriteError(const QString &fileName, const QString &cause)
{
    return QStringLiteral("Não foi possível gravar o arquivo %1: %2").arg(fileName, cause);
}

QString DelimitedValue(QString value, QChar separator)
{
    const bool plain = !value.contains(separator) && !value.contains(QLatin1Char('"')) &&
                       !value.contains(QLatin1Char('\r')) && !value.contains(QLatin1Char('\n'));
    if (plain)
        return value;
    return QLatin1Char('"') + value.replace(QLatin1Char('"'), QLatin1String("\"\"")) +
           QLatin1Char('"');
}

QString OneLineValue(QString value)
{
    value.replace(QLatin1String("\r\n"), QLatin1String(" "));
    value.replace(QLatin1Char('\r'), QLatin1Char(' ')).replace(QLatin1Char('\n'), QLatin1Char(' '));
    return value;
}
