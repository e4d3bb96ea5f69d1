/*
 * Replaces files whole: the bytes go to a hidden temporary file beside the target, which is synced
 * and then renamed over it, so a reader finds either the old content or the complete new one. The
 * calls run Open, Write as often as needed, then Commit; a failed step removes the temporary file
 * and its message is kept for the calls after it. Appending works in place instead, and the client
 * log builds on it, with its folder settings shared under a mutex.
 */
#include "core/common/nfiles.h"

#include "core/clock.h"
#include "core/common/nsys.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMutex>
#include <QRandomGenerator>

#include <utility>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

QString causeOf(int error)
{
    return QString::fromLocal8Bit(std::strerror(error));
}

// The new file's name beside `fileName`: hidden, after the name (cut so that the whole stays
// within a name's 255 bytes), with a random tail.
QByteArray temporaryName(const QString &fileName)
{
    const QFileInfo info(fileName);
    QString base = info.fileName();
    // Measured in encoded bytes, as one character can take several. 200 bytes, two dots and at
    // most 13 base-36 digits stay below 255.
    while (QFile::encodeName(base).size() > 200)
        base.chop(1);
    // The same folder means the same file system in the ordinary case, which rename() needs.
    const QByteArray folder = QFile::encodeName(info.path());
    return folder + '/' + '.' + QFile::encodeName(base) + '.' +
           QByteArray::number(QRandomGenerator::system()->generate64(), 36);
}

} // namespace

TNReplacedFile::TNReplacedFile(QString fileName) : m_fileName(std::move(fileName)) {}

// Destroying the object without a successful Commit leaves the target as it was.
TNReplacedFile::~TNReplacedFile()
{
    Cancel();
}

// The caller passes errno by value, before the close and unlink in Cancel can change it. The false
// result lets a failing step return this call directly.
bool TNReplacedFile::fail(int error)
{
    m_error = FileWriteError(m_fileName, causeOf(error));
    Cancel();
    return false;
}

bool TNReplacedFile::Open()
{
    Cancel();
    m_error.clear();
    QByteArray name;
    for (int attempt = 0; m_fd < 0 && attempt < 100; ++attempt) {
        name = temporaryName(m_fileName);
        // Created with the mode a new file gets (the umask applies), which is kept for the end;
        // owner-only meanwhile.
        m_fd = ::open(name.constData(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
        // O_EXCL refuses a name already taken, and another random one is tried; any other error
        // would only repeat, so it ends the loop.
        if (m_fd < 0 && errno != EEXIST)
            break;
    }
    if (m_fd < 0)
        return fail(errno);
    // Set only once the file is ours, so that Cancel cannot delete one that somebody else created.
    m_temporary = QFile::decodeName(name);
    struct stat info = {};
    // The mode must be read before it is narrowed: with a umask of 022 it is 0644 here.
    if (::fstat(m_fd, &info) != 0 || ::fchmod(m_fd, 0600) != 0)
        return fail(errno);
    m_newMode = int(info.st_mode & 07777);
    return true;
}

bool TNReplacedFile::Write(const QByteArray &bytes)
{
    if (m_fd < 0) {
        // After a failed step its message stays, being the real cause; EBADF serves when no error
        // was recorded, as when Open was not called.
        if (m_error.isEmpty())
            m_error = FileWriteError(m_fileName, causeOf(EBADF));
        return false;
    }
    for (qsizetype done = 0; done < bytes.size();) {
        // write() may take only part of the bytes, so the loop goes on from `done`. An interrupted
        // call is repeated, and a zero result counts as an error so that the loop cannot run
        // forever.
        const ssize_t n = ::write(m_fd, bytes.constData() + done, size_t(bytes.size() - done));
        if (n > 0)
            done += n;
        else if (n == 0)
            return fail(EIO);
        else if (errno != EINTR)
            return fail(errno);
    }
    return true;
}

bool TNReplacedFile::Commit()
{
    if (m_fd < 0) {
        if (m_error.isEmpty())
            m_error = FileWriteError(m_fileName, causeOf(EBADF));
        return false;
    }
    const QByteArray target = QFile::encodeName(m_fileName);
    int mode = m_mode;
    // A negative m_mode means no fixed mode: an existing regular file passes its mode on, anything
    // else gets that of a new file. lstat looks at a link itself, which the rename then replaces.
    if (mode < 0) {
        struct stat earlier = {};
        mode = ::lstat(target.constData(), &earlier) == 0 && S_ISREG(earlier.st_mode)
                   ? int(earlier.st_mode & 07777)
                   : m_newMode;
    }
    // The data must reach the disk before the rename, or a crash could leave the final name on
    // incomplete content.
    if (::fchmod(m_fd, mode_t(mode)) != 0 || ::fsync(m_fd) != 0)
        return fail(errno);
    // Given up before closing, so that Cancel does not close the same descriptor again if close()
    // fails.
    const int fd = std::exchange(m_fd, -1);
    if (::close(fd) != 0)
        return fail(errno);
    if (::rename(QFile::encodeName(m_temporary).constData(), target.constData()) != 0)
        return fail(errno);
    // The temporary name no longer exists, and the destructor must have nothing left to delete.
    m_temporary.clear();
    return true;
}

void TNReplacedFile::Cancel()
{
    // Both members are reset as they are used, so repeated calls do nothing.
    if (m_fd >= 0)
        ::close(std::exchange(m_fd, -1));
    if (!m_temporary.isEmpty())
        ::unlink(QFile::encodeName(std::exchange(m_temporary, QString())).constData());
}

bool WriteWholeFile(const QString &fileName, const QByteArray &bytes, QString *error)
{
    TNReplacedFile file(fileName);
    if (file.Open() && file.Write(bytes) && file.Commit())
        return true;
    if (error)
        *error = file.ErrorString();
    return false;
}

bool AppendToFile(const QString &fileName, const QByteArray &bytes, QString *error)
{
    const auto fail = [&](const QString &cause) {
        if (error)
            *error = FileWriteError(fileName, cause);
        return false;
    };
    const QString notRegular = QStringLiteral("não é um arquivo comum");
    // Not through a link, and without waiting for a reader of a FIFO.
    const int fd =
        ::open(QFile::encodeName(fileName).constData(),
               O_WRONLY | O_APPEND | O_CREAT | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC, 0644);
    // ELOOP comes from O_NOFOLLOW meeting a link, ENXIO from a FIFO that has no reader.
    if (fd < 0)
        return fail(errno == ELOOP || errno == ENXIO ? notRegular : causeOf(errno));
    struct stat info = {};
    // Checked on the open descriptor, so it is the file written to; this also stops a FIFO that
    // does have a reader.
    QString cause = ::fstat(fd, &info) != 0 ? causeOf(errno)
                    : S_ISREG(info.st_mode) ? QString()
                                            : notRegular;
    // Bytes appended before a failure stay in the file.
    for (qsizetype done = 0; cause.isEmpty() && done < bytes.size();) {
        const ssize_t n = ::write(fd, bytes.constData() + done, size_t(bytes.size() - done));
        if (n > 0)
            done += n;
        else if (n == 0 || errno != EINTR)
            cause = causeOf(n == 0 ? EIO : errno);
    }
    // An earlier cause takes precedence over an error in closing.
    if (::close(fd) != 0 && cause.isEmpty())
        cause = causeOf(errno);
    return cause.isEmpty() || fail(cause);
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
    // Inner quotes are doubled: with ";" as separator, a"b;c becomes "a""b;c".
    return QLatin1Char('"') + value.replace(QLatin1Char('"'), QLatin1String("\"\"")) +
           QLatin1Char('"');
}

QString OneLineValue(QString value)
{
    // The pair goes first, so that it leaves one space and not two.
    value.replace(QLatin1String("\r\n"), QLatin1String(" "));
    value.replace(QLatin1Char('\r'), QLatin1Char(' ')).replace(QLatin1Char('\n'), QLatin1Char(' '));
    return value;
}

namespace {
QMutex clientLogMutex;
// Created on first use, so it does not depend on the order of static initialisation. Callers hold
// clientLogMutex.
QString &clientLogFolder()
{
    static QString folder;
    return folder;
}
std::function<QString()> &clientLogFolderSource()
{
    static std::function<QString()> source;
    return source;
}
} // namespace

QString ClientLogFolder()
{
    QString folder;
    std::function<QString()> source;
    {
        const QMutexLocker lock(&clientLogMutex);
        folder = clientLogFolder();
        source = clientLogFolderSource();
    }
    // Called on a copy after the lock is released, so the source may itself use the functions that
    // take the mutex. A folder set explicitly comes first, then the source, then LogPath().
    if (folder.isEmpty() && source)
        folder = source();
    return folder.isEmpty() ? LogPath() : folder;
}

void SetClientLogFolderSource(std::function<QString()> source)
{
    const QMutexLocker lock(&clientLogMutex);
    clientLogFolderSource() = std::move(source);
}

void SetClientLogFolder(const QString &folder)
{
    const QMutexLocker lock(&clientLogMutex);
    clientLogFolder() = folder;
}

QString ClientLogFile()
{
    return QDir(ClientLogFolder())
        .filePath(QFileInfo(QCoreApplication::applicationFilePath()).completeBaseName() +
                  QStringLiteral(".log"));
}

bool AppendClientLog(const QStringList &lines, QString *error)
{
    if (lines.isEmpty())
        return true;
    const QString log = ClientLogFile();
    // A failure here is not checked; it surfaces when the file is opened for appending.
    QDir().mkpath(QFileInfo(log).absolutePath());
    // Taken once, so all lines of a call carry the same time.
    const QString now =
        Clock::now().toString(QStringLiteral("dd/MM/yyyy HH:mm:ss")) + QStringLiteral(" : ");
    QByteArray text;
    for (const QString &line : lines)
        text += (now + line + QLatin1Char('\n')).toUtf8();
    return AppendToFile(log, text, error);
}

QString LineBreakNote(const QString &export_, const QString &file, qsizetype line,
                      const QStringList &values)
{
    // The arguments are filled in by one call, so a "%1" inside a file name is not taken for a
    // placeholder.
    return QStringLiteral("%1: %2, linha %3: quebra de linha trocada por espaço em %4")
        .arg(export_, file, QString::number(line), values.join(QStringLiteral(", ")));
}
