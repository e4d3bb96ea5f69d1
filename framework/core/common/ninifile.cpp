/*
 * Reads INI files into a flat list of entries kept in file order. ReadFile() fetches the bytes
 * under type and size checks, FromText() parses them line by line, and FromFile() joins the two.
 * Contains() and Value() both search through find(), a linear scan that stops at the first match.
 */
#include "core/common/ninifile.h"

#include <QFile>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

bool TNIniFile::ReadFile(const QString &fileName, QByteArray *content, QString *error)
{
    const auto fail = [error](const QString &why) {
        if (error)
            *error = why;
        return false;
    };
    // The name is first opened as a bare path, which reads nothing (a FIFO does not block, a
    // device is not opened), and only a regular file is then opened for reading, through that
    // descriptor.
    const int path = ::open(QFile::encodeName(fileName).constData(), O_PATH | O_CLOEXEC);
    if (path < 0)
        return fail(QString::fromLocal8Bit(std::strerror(errno)));
    struct stat info = {};
    // A failed fstat() counts as not regular, so the size is used only when it was really read.
    const bool regular = ::fstat(path, &info) == 0 && S_ISREG(info.st_mode);
    int fd = -1;
    if (regular && info.st_size <= MaxFileSize) {
        char reopen[40];
        // Opening through /proc reaches the same file that was just checked, even if the name has
        // been given to another file since.
        std::snprintf(reopen, sizeof reopen, "/proc/self/fd/%d", path);
        fd = ::open(reopen, O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    }
    // Saved before close(), which may change errno.
    const int openError = errno;
    ::close(path);
    const QString tooLarge =
        QStringLiteral("arquivo maior que %1 bytes, não é lido").arg(MaxFileSize);
    if (!regular)
        return fail(QStringLiteral("não é um arquivo comum"));
    if (info.st_size > MaxFileSize)
        return fail(tooLarge);
    if (fd < 0)
        return fail(QString::fromLocal8Bit(std::strerror(openError)));
    // Read up to the bound, whatever the file grew to since.
    QByteArray text;
    char buffer[65536];
    ssize_t n = 0;
    // An interrupted read is tried again. The loop ends at end of file, on an error, or once the
    // text passes the limit, by one buffer at most.
    while (text.size() <= MaxFileSize &&
           ((n = ::read(fd, buffer, sizeof buffer)) > 0 || (n < 0 && errno == EINTR)))
        if (n > 0)
            text.append(buffer, n);
    const int readError = errno;
    ::close(fd);
    if (n < 0)
        return fail(QString::fromLocal8Bit(std::strerror(readError)));
    if (text.size() > MaxFileSize)
        return fail(tooLarge);
    *content = text;
    return true;
}

TNIniFile TNIniFile::FromText(const QByteArray &text, Continuation continuation)
{
    TNIniFile ini;
    QByteArray body = text;
    if (body.startsWith("\xEF\xBB\xBF"))
        body.remove(0, 3);
    QString section;
    bool afterKey = false; // the previous line defined a key of this section
    for (const QByteArray &raw : body.split('\n')) {
        const QString untrimmed = QString::fromUtf8(raw);
        const QString line = untrimmed.trimmed();
        if (line.isEmpty() || line.startsWith(u';'))
            continue;
        if (line.startsWith(u'[')) {
            const qsizetype end = line.indexOf(u']');
            // For "[Geral]" the bracket is at 6, so mid(1, 5) gives "Geral". Without "]" the
            // length -1 takes the rest of the line.
            section = line.mid(1, end < 0 ? -1 : end - 1).trimmed();
            afterKey = false;
            continue;
        }
        const qsizetype eq = line.indexOf(u'=');
        if (eq < 0) {
            // The entry at the back exists because afterKey is set only after one is added. With
            // "Texto=abc" followed by "  def" the value becomes "abc def". Blank and comment lines
            // in between do not end the continuation, but an unindented line without "=" does.
            if (continuation == Continuation::IndentedLines && afterKey &&
                untrimmed.front().isSpace()) {
                QString &value = ini.m_entries.back().value;
                value += (value.isEmpty() ? QString() : QStringLiteral(" ")) + line;
            } else {
                afterKey = false;
            }
            continue;
        }
        // Only the first "=" splits, so "a=b=c" gives key "a" and value "b=c". Keys before the
        // first section header get an empty section name.
        ini.m_entries.push_back({section, line.left(eq).trimmed(), line.mid(eq + 1).trimmed()});
        afterKey = true;
    }
    return ini;
}

TNIniFile TNIniFile::FromFile(const QString &fileName, bool *ok, QString *error)
{
    QByteArray text;
    const bool read = ReadFile(fileName, &text, error);
    if (ok)
        *ok = read;
    // Parses without continuation lines; a file that needs them goes through ReadFile() and then
    // FromText() with IndentedLines.
    return read ? FromText(text) : TNIniFile();
}

const TNIniFile::Entry *TNIniFile::find(const QString &section, const QString &key) const
{
    for (const Entry &e : m_entries)
        if (e.section.compare(section, Qt::CaseInsensitive) == 0 &&
            e.key.compare(key, Qt::CaseInsensitive) == 0)
            return &e;
    return nullptr;
}

bool TNIniFile::Contains(const QString &section, const QString &key) const
{
    return find(section, key) != nullptr;
}

QString TNIniFile::Value(const QString &section, const QString &key,
                         const QString &defaultValue) const
{
    const Entry *e = find(section, key);
    return e ? e->value : defaultValue;
}
