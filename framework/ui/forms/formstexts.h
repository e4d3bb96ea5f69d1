#pragma once

#include <QString>

// Message tables of the forms units (NDIALOG, NEXTDIALOG, ...), stored as resources
// ":/res/<TABLE>" of "key=text" lines: keys compare case-insensitively, a missing key gives an
// empty text, a line without "=" defines nothing, and "\n" becomes a line feed.
QString FormsText(const QString &table, const QString &key);
