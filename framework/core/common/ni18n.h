#pragma once

#include <QString>
#include <QStringList>

// A unit's message table: the Qt resource ":/i18n/<UNIT>.txt" (unit name upper-case), UTF-8,
// one message per line "Key=Text" (LF or CR LF); the text is everything after the first "=",
// blanks included; a line without "=" defines nothing; "\n" in a text marks a line break.
//
// Adding a table for a unit is one line in the CMakeLists.txt of the unit's folder, with the
// file in that folder's i18n/ sub-folder:
//     zemora_add_message_tables(zemora_core i18n/NKERNEL.txt)
// (any library or program target; the table is then ":/i18n/NKERNEL.txt").
class Ti18n
{
public:
    explicit Ti18n(const QString &resName);

    bool IsLoaded() const { return m_loaded; }
    // The text of the key (trimmed, case-insensitive); empty when absent. With handleReturns,
    // backslash + n (either case) becomes a line feed.
    QString Get(const QString &key, bool handleReturns = true) const;
    // One key of a table, read with line breaks handled.
    static QString Read(const QString &resName, const QString &key);
    // The key's text (no line-break handling) split at `token`, blank items skipped.
    QStringList LoadStrings(const QString &key, QChar token = QLatin1Char('|')) const;
    void LoadStrings(const QString &key, QChar token, QStringList *dest) const;

private:
    QStringList m_lines;
    bool m_loaded = false;
};
