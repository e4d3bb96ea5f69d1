#pragma once

#include <QString>
#include <QStringList>

// A message-table text with its "%s" and "%d" replaced by `args` in order ("%%" is "%").
QString FormatMessage(const QString &text, const QStringList &args);
// The text of `key` in the message table `table`, formatted.
QString FormatMessage(const char *table, const char *key, const QStringList &args);
