#pragma once

#include <QByteArray>
#include <QString>

#include <vector>

// The INI files of the system, read as the platform read them: a line "key=value" gives the key
// everything after its first "=", blanks at both ends trimmed (";", "#" and "=" inside a value
// are kept); only a line whose first non-blank character is ";" is a comment; a line without
// "=" defines nothing. Sections and keys compare case-insensitively and the first line of a key
// in its section counts. Text is UTF-8 (a byte-order mark is skipped).
class TNIniFile
{
public:
    struct Entry
    {
        QString section;
        QString key;
        QString value;
    };

    // Files whose long texts go on over indented lines (BilheteSeguro.ini): an indented line
    // without "=" after a key adds itself to that key's value, after one blank.
    enum class Continuation { None, IndentedLines };

    TNIniFile() = default;
    static TNIniFile FromText(const QByteArray &text,
                              Continuation continuation = Continuation::None);
    // The largest INI file read: a larger one is refused unread.
    static constexpr qint64 MaxFileSize = 1024 * 1024;
    // The bytes of the INI file `fileName`, the one way every INI file is read: only a regular
    // file, opened without waiting (a FIFO, a device or a folder is refused unopened), and at most
    // MaxFileSize bytes. False with `error` saying why when it can't be.
    static bool ReadFile(const QString &fileName, QByteArray *content, QString *error = nullptr);
    // A file that can't be read gives an empty INI; `ok` says whether it was read, `error` why
    // not. Only a regular file is read: a FIFO, a device or a folder is refused unopened.
    static TNIniFile FromFile(const QString &fileName, bool *ok = nullptr,
                              QString *error = nullptr);

    bool Contains(const QString &section, const QString &key) const;
    QString Value(const QString &section, const QString &key,
                  const QString &defaultValue = QString()) const;
    // Every "key=value" line, in file order (repeated keys included).
    const std::vector<Entry> &Entries() const { return m_entries; }

private:
    const Entry *find(const QString &section, const QString &key) const;

    std::vector<Entry> m_entries;
};
