/*
 * Answers questions about the user, the machine and the program's folders, and starts other
 * programs. Folder results pass through withSlash() or get their slash directly, so callers append
 * a file name as is. LogPath() builds on ProgramDataPath(), which asks WritableFolder() again at
 * each call, so the answer can change if the program folder's permissions do.
 */
#include "core/common/nsys.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QSysInfo>

#include <pwd.h>
#include <unistd.h>

namespace {
QString withSlash(const QString &path)
{
    // An empty path stays empty; with a slash added, an unknown location would turn into the root
    // folder.
    if (path.isEmpty() || path.endsWith(QLatin1Char('/')))
        return path;
    return path + QLatin1Char('/');
}
QString standard(QStandardPaths::StandardLocation location)
{
    return withSlash(QStandardPaths::writableLocation(location));
}
} // namespace

QString GetWindowsUserName()
{
    // The account database comes first, by effective user id; the environment variable is only the
    // fallback.
    if (const passwd *pw = ::getpwuid(::geteuid()); pw && pw->pw_name && *pw->pw_name)
        return QString::fromLocal8Bit(pw->pw_name);
    const QString env = qEnvironmentVariable("USER");
    return env.isEmpty() ? QStringLiteral("Unkmown User") : env;
}

QString GetStationName()
{
    const QString host = QSysInfo::machineHostName();
    return host.isEmpty() ? QStringLiteral("Unknown Host") : host.left(15);
}

QString ExeFileName()
{
    return QFileInfo(QCoreApplication::applicationFilePath()).fileName().toUpper();
}

QString ExePath()
{
    return withSlash(QCoreApplication::applicationDirPath());
}

QString CurrentDirPath()
{
    return QDir::currentPath() + QLatin1Char('/');
}

QString WritableFolder(const QString &preferred)
{
    const QFileInfo folder(preferred);
    if (folder.isDir() && folder.isWritable())
        return withSlash(preferred);
    // Reached when `preferred` is missing, is not a folder or cannot be written. The result of
    // mkpath() is not reported, so the returned folder may still be absent.
    const QString data = standard(QStandardPaths::AppDataLocation);
    QDir().mkpath(data);
    return data;
}

QString ProgramDataPath()
{
    return WritableFolder(ExePath());
}

bool IsBareFileName(const QString &name)
{
    // Backslash and colon are legal in Linux file names but refused here as well, which keeps out
    // names such as "C:x" and "a\b".
    return !name.isEmpty() && name != QLatin1String(".") && name != QLatin1String("..") &&
           !name.contains(u'/') && !name.contains(u'\\') && !name.contains(u':') &&
           !name.contains(QChar(u'\0'));
}

QString LogPath()
{
    return ProgramDataPath() + QStringLiteral("LOG/");
}

QString FindFileIgnoringCase(const QString &folder, const QString &name)
{
    const QDir dir(folder);
    // Hidden files are not listed, so they are never found. When several names differ only in
    // case, the first one listed is returned.
    for (const QString &entry : dir.entryList(QDir::Files))
        if (entry.compare(name, Qt::CaseInsensitive) == 0)
            return dir.filePath(entry);
    return {};
}

bool ForceLogPath()
{
    // mkpath() also succeeds when the folder already exists, so repeated calls do no harm.
    return QDir().mkpath(LogPath());
}

QString GetTempFolder()
{
    return withSlash(QDir::tempPath());
}

QString GetSpecialFolder(int kind)
{
    switch (kind) {
    case 0:
        return standard(QStandardPaths::DesktopLocation);
    case 1:
    case 2:
        return standard(QStandardPaths::ApplicationsLocation);
    case 3:
        // Built by hand from the home folder, as QStandardPaths has no autostart location.
        return withSlash(QDir::homePath() + QStringLiteral("/.config/autostart"));
    case 4:
        return standard(QStandardPaths::DocumentsLocation);
    case 5:
        return standard(QStandardPaths::GenericConfigLocation);
    case 6:
        return standard(QStandardPaths::FontsLocation);
    case 7:
        return standard(QStandardPaths::GenericDataLocation);
    case 8:
        return QStringLiteral("/");
    case 9:
        return QStringLiteral("/usr/bin/");
    case 10:
        return GetTempFolder();
    case 11:
        return QStringLiteral("/");
    case 12:
        return QStringLiteral("/usr/share/");
    default:
        return QString();
    }
}

void ProcessMessages()
{
    // Handlers of pending events run inside this call, so the caller's state may have changed when
    // it returns.
    QCoreApplication::processEvents();
}

void TerminateApplication()
{
    // Every event loop ends without asking the windows whether they may close: quit() would
    // let a window's close query refuse (the main window asks how to leave).
    QCoreApplication::exit(0);
}

bool RunProgram(const QString &fileName, const QString &params)
{
    // The parameters are split on blanks, with double quotes keeping a part together, and no shell
    // interprets them.
    return QProcess::startDetached(fileName, QProcess::splitCommand(params), QDir::currentPath());
}

bool OpenDocument(const QString &fileName)
{
    // The name is passed as one argument, blanks included. True means that xdg-open started, not
    // that the document opened.
    return QProcess::startDetached(QStringLiteral("xdg-open"), {fileName});
}
