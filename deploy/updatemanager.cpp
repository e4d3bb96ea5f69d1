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

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QSet>
#include <QThread>

#include <stdexcept>

namespace {

const char *const kSelectPackage =
    "SELECT TSYS_BINARIOS FROM TSYS_UPDATE WHERE UPPER(TSYS_UPDATE_PK) = UPPER(:TSYS_UPDATE_PK)";

[[noreturn]] void raise(const QString &message)
{
    throw std::runtime_error(message.toStdString());
}

// A manifest line must name a file of the program folder itself: archive entries are
// extracted under their bare names, and nothing outside the folder may be touched.
bool isBareFileName(const QString &line)
{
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
    ValidateTarget(info.uiExeName);
    m_appName = info.uiAppName;
    {
        const RemoveOnExit package{path(QLatin1String(PackageFile))};
        QStringList list;
        DownloadPackage(info);
        BackupFiles(list);
        InstallFiles(list);
    }
    RestartTarget(info.uiExeName);
}

// The client's name arrives upper-cased: the file is matched case-insensitively.
void TUpdateManager::ValidateTarget(const QString &exeName)
{
    const QDir dir(ProgramFolder);
    const QStringList files = dir.entryList(QDir::Files);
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
    TNSession session(UpdateConnectParams(info));
    struct Disconnect
    {
        TNSession &session;
        ~Disconnect() { session.Disconnect(); }
    } disconnect{session};
    TNQuery query(&session, QString::fromLatin1(kSelectPackage));
    query.SetParam(QStringLiteral("TSYS_UPDATE_PK"), info.uiAppName);
    try {
        session.Connect();
        query.Open();
    } catch (const std::exception &e) {
        raise(
            QStringLiteral("Não foi possível ler o pacote de atualização do sistema (%1) do banco "
                           "de dados. %2")
                .arg(info.uiAppName, QString::fromStdString(e.what())));
    }
    if (query.IsEmpty() || query.Fields(0)->IsNull())
        raise(QStringLiteral("Nenhum pacote de atualização do sistema (%1) foi encontrado no "
                             "banco de dados.")
                  .arg(info.uiAppName));
    const QByteArray bytes = query.Fields(0)->Value().toByteArray();
    if (bytes.isEmpty())
        raise(QStringLiteral("O pacote de atualização do sistema (%1) está vazio.")
                  .arg(info.uiAppName));
    QFile file(package);
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() || !file.flush())
        raise(QStringLiteral("Não foi possível gravar o arquivo \"%1\": %2")
                  .arg(package, file.errorString()));
    file.close();

    QString error;
    const QStringList entries = UpdateZip::EntryNames(package, error);
    if (!error.isEmpty())
        raise(QStringLiteral("O pacote de atualização do sistema (%1) está danificado. %2")
                  .arg(info.uiAppName, error));
    if (!entries.contains(QLatin1String(ManifestFile)))
        raise(QStringLiteral("O pacote de atualização do sistema (%1) está danificado: não contém "
                             "a lista de arquivos \"%2\".")
                  .arg(info.uiAppName, QLatin1String(ManifestFile)));
}

void TUpdateManager::BackupFiles(QStringList &list)
{
    const QString manifest = path(QLatin1String(ManifestFile));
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
        list.append(line);
    }
    QStringList installed;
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
    const QStringList deleted = DeleteFiles(list);
    QString error;
    QStringList written;
    if (UpdateZip::Extract(path(QLatin1String(PackageFile)), list, ProgramFolder, true, error,
                           &written))
        return;

    // Puts the installation back as it was: files that were not installed go, the deleted ones
    // come back from the backup, replacing what the package already wrote.
    const QSet<QString> restored(deleted.cbegin(), deleted.cend());
    for (const QString &file : std::as_const(written)) {
        if (!restored.contains(QFileInfo(file).fileName()))
            QFile::remove(file);
    }
    QString restoreError;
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
        if (!deleted.isEmpty() && !UpdateZip::Extract(path(QLatin1String(BackupFile)), deleted,
                                                      ProgramFolder, true, error))
            message += QLatin1Char(' ') + error;
        raise(message);
    }
    return deleted;
}

void TUpdateManager::RestartTarget(const QString &exeName)
{
    QThread::msleep(RestartDelayMs);
    QProcess::startDetached(path(m_target.isEmpty() ? exeName : m_target), {}, ProgramFolder);
}
