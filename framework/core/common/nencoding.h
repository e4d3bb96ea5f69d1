#pragma once

#include <QByteArray>
#include <QString>

// Windows-1252 (the Windows ANSI code page of the exchanged text files). Characters the code
// page lacks become '?'.
QByteArray ToWindows1252(QStringView text);
QString FromWindows1252(QByteArrayView bytes);
