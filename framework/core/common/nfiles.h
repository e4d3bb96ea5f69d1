#pragma once

#include <QByteArray>
#include <QChar>
#include <QString>

// Files written for the user or for another program.

// Writes `bytes` as the file `fileName`, whole or not at all: written beside it, each write
// checked, then put in place (an earlier file of that name stays as it was until then). False
// when it cannot, `error` (when given) reading "Não foi possível gravar o arquivo <name>: <cause>".
bool WriteWholeFile(const QString &fileName, const QByteArray &bytes, QString *error = nullptr);
// "Não foi possível gravar o arquivo <fileName>: <cause>".
QString FileWriteError(const QString &fileName, const QString &cause);

// A value of a delimited file as it keeps its line's shape: when it holds `separator`, a double
// quote or a line break, wrapped in double quotes with its own double quotes doubled, as
// spreadsheets read it; otherwise unchanged.
QString DelimitedValue(QString value, QChar separator);
// A value of a line-per-row file whose layout cannot quote: each line break (CR LF, CR or LF)
// becomes one blank, so that the value stays on its row.
QString OneLineValue(QString value);
