/*
 * Replaces the files of an installed client with a package read from the database, then starts the
 * client again. EndUpdate runs the steps in a fixed order under a lock: find the client, download
 * and check the package, back up the installed files, delete them, extract the new ones, restart.
 * The manifest lines gathered by BackupFiles drive InstallFiles and DeleteFiles. The package and
 * manifest checks come before the first deletion, so a failure there leaves the client's files as
 * they were; a later one triggers a restore from the backup.
 */
#include "deploy/updatemanager.h"

#include "core/common/ni18n.h"
#include "core/common/nprocs.h"
#include "core/common/nsys.h"
#include "core/db/ndataset.h"
#include "core/db/nfield.h"
#include "core/db/nsession.h"
#include "core/kernel/nmessages.h"
#include "core/kernel/nsecurity.h"
#include "deploy/updatezip.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QSet>
#include <QThread>

#include <stdexcept>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

[[noreturn]] void raise(const QString &message)
{
    throw std::runtime_error(message.toStdString());
}

// A manifest line must name a file of the program folder itself: archive entries are
// extracted under their bare names, and nothing outside the folder may be touched.
bool isBareFileName(const QString &line)
{
    // "app.dll" and ".config" pass; "../app.dll" and ".." do not. An empty string would pass too,
    // so BackupFiles drops blank lines before asking.
    return line != QLatin1String(".") && line != QLatin1String("..") && !line.contains(u'/') &&
           !line.contains(u'\\') && !line.contains(QChar(u'\0'));
}

struct RemoveOnExit
{
    QString file;
    ~RemoveOnExit() { QFile::remove(file); }
};

} // namespace

bool TUpdateFileSystem::FileExists(const QString &path) const
{
    return QFileInfo(path).isFile();
}

bool TUpdateFileSystem::DeleteFile(const QString &path)
{
    return QFile::remove(path);
}

TSystemUpdateInfo DecodeSystemUpdateInfo(const QString &parameter)
{
    QString text = parameter;
    // Strips one enclosing pair of quotes. The size test keeps a lone quote, which is both first
    // and last character, from counting as a pair.
    if (text.size() > 1 && text.front() == u'"' && text.back() == u'"')
        text = text.mid(1, text.size() - 2);
    QStringList items;
    SplitText(text, QLatin1Char('|'), items);
    if (items.size() != 8)
        raise(FormatMessage(
            "NSYSTEMUPDATE", "SParamError",
            {QStringLiteral("8"), QString::number(items.size()), items.join(QLatin1Char('\n'))}));
    TSystemUpdateInfo info;
    info.uiHost = items[0];
    info.uiSid = items[1];
    info.uiPort = items[2];
    info.uiUser = items[3];
    info.uiPassword = NSecurity::DecryptString(items[4]);
    info.uiAppName = items[5];
    info.uiVersion = items[6];
    info.uiExeName = items[7];
    return info;
}

TUpdateManager::TUpdateManager() : FileSystem(&m_plainFileSystem)
{
    const Ti18n table(QStringLiteral("NSYSTEMUPDATE"));
    m_updateError = table.Get(QStringLiteral("SUpdateError"));
    m_targetError = table.Get(QStringLiteral("STargetError"));
}

TUpdateManager::~TUpdateManager() = default;

void TUpdateManager::EndUpdate(const TSystemUpdateInfo &info)
{
    // Taken before the guard below exists: when locking raises there is nothing to release, and
    // another run's lock file is left alone.
    LockInstallation();
    struct Unlock
    {
        TUpdateManager &updater;
        ~Unlock() { updater.UnlockInstallation(); }
    } unlock{*this};
    ValidateTarget(info.uiExeName);
    m_appName = info.uiAppName;
    {
        // The inner block removes the package before the client starts, or when a step raises. The
        // lock outlives the block and is released only after RestartTarget returns.
        const RemoveOnExit package{path(QLatin1String(PackageFile))};
        QStringList list;
        DownloadPackage(info);
        BackupFiles(list);
        InstallFiles(list);
    }
    RestartTarget(info.uiExeName);
}

// The lock is a file of the installation, never a link, held with flock(): the kernel drops it
// when the process ends, however it ends, so a crashed update leaves no stale lock. It is removed
// before it is released; a lock won on a file removed meanwhile is taken again on the current
// one. The descriptor is not passed on to the client it starts.
void TUpdateManager::LockInstallation()
{
    const QString file = path(QLatin1String(LockFile));
    const QByteArray name = QFile::encodeName(file);
    const auto fail = [&file](int error) {
        raise(QStringLiteral("Não foi possível reservar a instalação para a atualização (arquivo "
                             "\"%1\"): %2. Nenhum arquivo foi alterado.")
                  .arg(file, qt_error_string(error)));
    };
    for (;;) {
        // O_NONBLOCK keeps the open from waiting on a special file, which the fstat test then
        // refuses.
        const int fd =
            ::open(name.constData(), O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK, 0600);
        if (fd < 0)
            fail(errno);
        struct stat held, current;
        if (::fstat(fd, &held) != 0 || !S_ISREG(held.st_mode)) {
            ::close(fd);
            fail(EINVAL);
        }
        if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
            const int error = errno;
            ::close(fd);
            if (error == EWOULDBLOCK)
                raise(QStringLiteral("Outra atualização do sistema já está em andamento nesta "
                                     "instalação. Aguarde o seu término. Nenhum arquivo foi "
                                     "alterado."));
            fail(error);
        }
        // Run B may open the file while run A holds it, and get the lock just after A has unlinked
        // and closed it. B then holds a nameless file while run C could create and lock a new one.
        // Comparing device and inode with the current name exposes this, and B tries again.
        if (::lstat(name.constData(), &current) == 0 && current.st_dev == held.st_dev &&
            current.st_ino == held.st_ino) {
            m_lock = fd;
            return;
        }
        ::close(fd);
    }
}

void TUpdateManager::UnlockInstallation()
{
    if (m_lock < 0)
        return;
    ::unlink(QFile::encodeName(path(QLatin1String(LockFile))).constData());
    ::close(m_lock);
    m_lock = -1;
}

// The client's name arrives upper-cased: the file is matched case-insensitively.
void TUpdateManager::ValidateTarget(const QString &exeName)
{
    const QDir dir(ProgramFolder);
    const QStringList files = dir.entryList(QDir::Files);
    // A request for "CLIENT" finds "client" and keeps the spelling on disk, which a case-sensitive
    // file system needs at restart. The first match wins.
    for (const QString &file : files) {
        if (file.compare(exeName, Qt::CaseInsensitive) == 0) {
            m_target = file;
            return;
        }
    }
    raise(FormatMessage(m_targetError, {exeName}));
}

void TUpdateManager::DownloadPackage(const TSystemUpdateInfo &info)
{
    const QString package = path(QLatin1String(PackageFile));
    QFile::remove(package);
    // Locals are destroyed in reverse order: the query goes first, then the guard disconnects,
    // then the session ends. Moving the query above the guard would disconnect while the query
    // still exists.
    TNSession session(UpdateConnectParams(info));
    struct Disconnect
    {
        TNSession &session;
        ~Disconnect() { session.Disconnect(); }
    } disconnect{session};
    // The package the client was told of (SystemUpdateRowSQL), else the row that tells what it
    // lacks.
    TNQuery query(&session, SystemUpdateRowSQL(QStringLiteral("TSYS_BINARIOS")));
    query.SetParam(QStringLiteral("TSYS_UPDATE_PK"), info.uiAppName);
    int running = 0;
    if (!SystemUpdateVersion(info, running))
        raise(QStringLiteral("A versão do sistema (%1) na chamada ao gerenciador de atualizações "
                             "não é um número.")
                  .arg(info.uiVersion));
    query.SetParam(QStringLiteral("TSYS_VERSAO"), running);
    try {
        session.Connect();
        query.Open();
    } catch (const std::exception &e) {
        raise(
            QStringLiteral("Não foi possível ler o pacote de atualização do sistema (%1) do banco "
                           "de dados. %2")
                .arg(info.uiAppName, QString::fromStdString(e.what())));
    }
    if (query.IsEmpty())
        raise(QStringLiteral("Nenhum pacote de atualização do sistema (%1) foi encontrado no "
                             "banco de dados.")
                  .arg(info.uiAppName));
    if (!query.FieldByName(QStringLiteral("PRONTO"))->AsBoolean())
        raise(QStringLiteral("O pacote de atualização do sistema (%1) não está liberado para uma "
                             "versão maior que a %2 (versão %3, liberado: %4). Nenhum arquivo foi "
                             "alterado.")
                  .arg(info.uiAppName)
                  .arg(running)
                  .arg(query.FieldByName(QStringLiteral("TSYS_VERSAO"))->AsString(),
                       query.FieldByName(QStringLiteral("TSYS_LIBERADO"))->AsString()));
    const TNField *binaries = query.FieldByName(QStringLiteral("TSYS_BINARIOS"));
    if (binaries->IsNull())
        raise(QStringLiteral("Nenhum pacote de atualização do sistema (%1) foi encontrado no "
                             "banco de dados.")
                  .arg(info.uiAppName));
    const QByteArray bytes = binaries->Value().toByteArray();
    if (bytes.isEmpty())
        raise(QStringLiteral("O pacote de atualização do sistema (%1) está vazio.")
                  .arg(info.uiAppName));
    QString error;
    if (!UpdateZip::WriteFile(package, bytes, error))
        raise(error);

    // EntryNames signals failure through error alone, since an archive without entries also gives
    // an empty list. error is still empty here because WriteFile sets it only on failure.
    const QStringList entries = UpdateZip::EntryNames(package, error);
    if (!error.isEmpty())
        raise(QStringLiteral("O pacote de atualização do sistema (%1) está danificado. %2")
                  .arg(info.uiAppName, error));
    if (!entries.contains(QLatin1String(ManifestFile)))
        raise(QStringLiteral("O pacote de atualização do sistema (%1) está danificado: não contém "
                             "a lista de arquivos \"%2\".")
                  .arg(info.uiAppName, QLatin1String(ManifestFile)));
}

// Fills list with the checked manifest lines in their order, including files not installed yet.
// Only the installed ones go into the backup.
void TUpdateManager::BackupFiles(QStringList &list)
{
    const QString manifest = path(QLatin1String(ManifestFile));
    // Extract runs with updateOnly, which keeps an existing file as new as the entry; a leftover
    // manifest could then be read in place of the package's own.
    QFile::remove(manifest);
    const RemoveOnExit cleanup{manifest};
    QString error;
    if (!UpdateZip::Extract(path(QLatin1String(PackageFile)), {QLatin1String(ManifestFile)},
                            ProgramFolder, true, error))
        raise(error);

    QFile file(manifest);
    if (!file.open(QIODevice::ReadOnly))
        raise(QStringLiteral("Não foi possível abrir o arquivo \"%1\": %2")
                  .arg(manifest, file.errorString()));
    const QStringList lines = QString::fromUtf8(file.readAll()).split(QLatin1Char('\n'));
    for (QString line : lines) {
        // "a.dll\r\nb.dll\r\n" splits into "a.dll\r", "b.dll\r" and an empty piece, which leaves
        // two names. Spaces around a name are kept, as trimmed() serves only the blank test.
        if (line.endsWith(u'\r'))
            line.chop(1);
        if (line.trimmed().isEmpty())
            continue;
        // The whole manifest is checked before anything is backed up or deleted.
        if (!isBareFileName(line)) // a NUL would cut the message short: it is shown as "\0"
            raise(QStringLiteral("O pacote de atualização do sistema (%1) está danificado: a linha "
                                 "\"%2\" da sua lista de arquivos não é um nome de arquivo. "
                                 "Nenhum arquivo foi alterado.")
                      .arg(m_appName, QString(line).replace(QChar(u'\0'), QStringLiteral("\\0"))));
        if (IsOwnFile(line))
            raise(QStringLiteral("O pacote de atualização do sistema (%1) está danificado: a linha "
                                 "\"%2\" da sua lista de arquivos nomeia um arquivo do próprio "
                                 "atualizador. Nenhum arquivo foi alterado.")
                      .arg(m_appName, line));
        list.append(line);
    }
    QStringList installed;
    // A file the package brings for the first time has nothing to back up. If none is installed,
    // no archive is written and one from an earlier run stays.
    for (const QString &line : std::as_const(list)) {
        if (FileSystem->FileExists(path(line)))
            installed.append(path(line));
    }
    if (installed.isEmpty())
        return;
    // The archive replaces an earlier backup only once it is written completely; nothing has
    // been deleted yet when it fails.
    if (!UpdateZip::AddFiles(path(QLatin1String(BackupFile)), installed, error))
        raise(QStringLiteral("Não foi possível criar a cópia de segurança dos arquivos a "
                             "atualizar. Nenhum arquivo foi alterado. %1")
                  .arg(error));
}

void TUpdateManager::InstallFiles(const QStringList &list)
{
    // From here until Extract ends the installation is incomplete. DeleteFiles does its own
    // restoring before it raises, so only a failed extraction is handled below.
    const QStringList deleted = DeleteFiles(list);
    QString error;
    QStringList written;
    if (UpdateZip::Extract(path(QLatin1String(PackageFile)), list, ProgramFolder, true, error,
                           &written))
        return;

    // Puts the installation back as it was: files that were not installed go, the deleted ones
    // come back from the backup, replacing what the package already wrote.
    const QSet<QString> restored(deleted.cbegin(), deleted.cend());
    // Say a and c were installed, b is new, and extraction fails on c after writing a and b. b is
    // removed here, then a and c come back from the backup. written holds full paths and deleted
    // bare names, hence fileName().
    for (const QString &file : std::as_const(written)) {
        if (!restored.contains(QFileInfo(file).fileName()))
            QFile::remove(file);
    }
    QString restoreError;
    // updateOnly is false because new files already written could otherwise look up to date and
    // stay. With nothing deleted the backup is not read, as it may stem from an earlier run.
    if (!deleted.isEmpty() && !UpdateZip::Extract(path(QLatin1String(BackupFile)), deleted,
                                                  ProgramFolder, false, restoreError))
        raise(
            QStringLiteral("Não foi possível extrair os arquivos da atualização: %1 A restauração "
                           "dos arquivos anteriores também falhou: %2")
                .arg(error, restoreError));
    raise(QStringLiteral("Não foi possível extrair os arquivos da atualização: %1 Os arquivos "
                         "anteriores foram restaurados.")
              .arg(error));
}

QStringList TUpdateManager::DeleteFiles(const QStringList &list)
{
    QStringList deleted;
    // Lines whose file is missing are left out of the result, which is how InstallFiles tells new
    // files from replaced ones. A repeated line finds its file gone the second time.
    for (const QString &line : list) {
        const QString file = path(line);
        if (!FileSystem->FileExists(file))
            continue;
        if (FileSystem->DeleteFile(file)) {
            deleted.append(line);
            continue;
        }
        QString message = FormatMessage(m_updateError, {line});
        QString error;
        // The file that resisted deletion is still in place, so only those before it come back:
        // with a and b deleted and c failing, a and b are extracted. A restore error is added to
        // the message.
        if (!deleted.isEmpty() && !UpdateZip::Extract(path(QLatin1String(BackupFile)), deleted,
                                                      ProgramFolder, true, error))
            message += QLatin1Char(' ') + error;
        raise(message);
    }
    return deleted;
}

// The package, manifest, backup and lock, and the updater's program: names compared as a
// case-insensitive file system would.
bool TUpdateManager::IsOwnFile(const QString &line) const
{
    QStringList own{QLatin1String(PackageFile), QLatin1String(ManifestFile),
                    QLatin1String(BackupFile), QLatin1String(LockFile), DeployManager};
    // applicationFilePath needs an application object. With one, the running program's actual file
    // name is refused too, even where it differs from DeployManager.
    if (QCoreApplication::instance())
        own.append(QFileInfo(QCoreApplication::applicationFilePath()).fileName());
    return own.contains(line, Qt::CaseInsensitive);
}

void TUpdateManager::RestartTarget(const QString &exeName)
{
    // The lock is still held during this wait, so another update stays shut out until the start
    // has been attempted.
    QThread::msleep(RestartDelayMs);
    QProcess::startDetached(path(m_target.isEmpty() ? exeName : m_target), {}, ProgramFolder);
}
