#include "core/kernel/systemupdate.h"

#include "core/common/ni18n.h"
#include "core/common/nsys.h"
#include "core/db/ndataset.h"
#include "core/db/nfield.h"
#include "core/db/nsession.h"
#include "core/kernel/nmessages.h"
#include "core/kernel/nsecurity.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QProcess>

#include <stdexcept>

namespace {

const char *const kCountApp =
    "SELECT COUNT(*) FROM TSYS_UPDATE WHERE UPPER(TSYS_UPDATE_PK) = UPPER(:TSYS_UPDATE_PK) ";
// The version only: the row also holds the package.
const char *const kSelectVersion =
    "SELECT TSYS_VERSAO FROM TSYS_UPDATE WHERE UPPER(TSYS_UPDATE_PK) = UPPER(:TSYS_UPDATE_PK) ";
const char *const kCountUpdate =
    "SELECT COUNT(*) FROM TSYS_UPDATE WHERE UPPER(TSYS_UPDATE_PK) = UPPER(:TSYS_UPDATE_PK) AND "
    "(TSYS_VERSAO > :TSYS_VERSAO) AND (TSYS_LIBERADO = 'S')";

int toInt(const QString &text)
{
    bool ok = false;
    const int value = text.trimmed().toInt(&ok);
    return ok ? value : 0;
}

[[noreturn]] void raise(const QString &message)
{
    throw std::runtime_error(message.toStdString());
}

// Disconnects the session whatever happens.
struct Disconnecting
{
    TNSession &session;
    ~Disconnecting() { session.Disconnect(); }
};

} // namespace

QString EncodeSystemUpdateInfo(const TSystemUpdateInfo &info)
{
    const QStringList items = {info.uiHost,
                               info.uiSid,
                               info.uiPort,
                               info.uiUser,
                               NSecurity::EncryptString(info.uiPassword),
                               info.uiAppName,
                               info.uiVersion,
                               info.uiExeName};
    return QLatin1Char('"') + items.join(QLatin1Char('|')) + QLatin1Char('"');
}

TNConnectParams UpdateConnectParams(const TSystemUpdateInfo &info)
{
    TNConnectParams p;
    p.driver = TNDriver::PostgreSQL;
    p.host = info.uiHost;
    p.port = toInt(info.uiPort);
    p.database = info.uiSid;
    p.user = info.uiUser.toLower();
    p.password = info.uiPassword;
    return p;
}

TSystemUpdate::TSystemUpdate() : ProgramFolder(ExePath())
{
    const Ti18n table(QStringLiteral("NSYSTEMUPDATE"));
    m_deployError = table.Get(QStringLiteral("SDeployError"));
    m_appError = table.Get(QStringLiteral("SAPPError"));
    m_versionError = table.Get(QStringLiteral("SVersionError"));
    TerminateApplication = [] {
        if (QCoreApplication *app = QCoreApplication::instance())
            QMetaObject::invokeMethod(app, &QCoreApplication::quit, Qt::QueuedConnection);
    };
}

TSystemUpdate::~TSystemUpdate() = default;

std::unique_ptr<TNSession> TSystemUpdate::connect(const TSystemUpdateInfo &info)
{
    auto session = std::make_unique<TNSession>(UpdateConnectParams(info));
    session->Connect();
    return session;
}

bool TSystemUpdate::IsUpdateAvailable(const TSystemUpdateInfo &info)
{
    const auto session = connect(info);
    Disconnecting guard{*session};
    return updateAvailable(*session, info);
}

void TSystemUpdate::Validate(const TSystemUpdateInfo &info)
{
    const auto session = connect(info);
    Disconnecting guard{*session};
    validateApp(*session, info);
    validateVersion(*session, info);
    ValidateManager();
}

bool TSystemUpdate::CheckInstallation(const TSystemUpdateInfo &info)
{
    const auto session = connect(info);
    Disconnecting guard{*session};
    return CheckInstallation(*session, info);
}

bool TSystemUpdate::CheckInstallation(TNSession &session, const TSystemUpdateInfo &info)
{
    validateApp(session, info);
    validateVersion(session, info);
    ValidateManager();
    return updateAvailable(session, info);
}

void TSystemUpdate::ValidateAPP(const TSystemUpdateInfo &info)
{
    const auto session = connect(info);
    Disconnecting guard{*session};
    validateApp(*session, info);
}

void TSystemUpdate::ValidateVersion(const TSystemUpdateInfo &info)
{
    const auto session = connect(info);
    Disconnecting guard{*session};
    validateVersion(*session, info);
}

bool TSystemUpdate::updateAvailable(TNSession &session, const TSystemUpdateInfo &info)
{
    TNQuery q(&session, QString::fromLatin1(kCountUpdate));
    q.SetParam(QStringLiteral("TSYS_UPDATE_PK"), info.uiAppName);
    q.SetParam(QStringLiteral("TSYS_VERSAO"), toInt(info.uiVersion));
    q.Open();
    return q.Fields(0)->AsInteger() > 0;
}

void TSystemUpdate::validateApp(TNSession &session, const TSystemUpdateInfo &info)
{
    TNQuery q(&session, QString::fromLatin1(kCountApp));
    q.SetParam(QStringLiteral("TSYS_UPDATE_PK"), info.uiAppName);
    q.Open();
    if (q.Fields(0)->AsInteger() == 0)
        raise(FormatMessage(m_appError, {info.uiAppName}));
}

void TSystemUpdate::validateVersion(TNSession &session, const TSystemUpdateInfo &info)
{
    TNQuery q(&session, QString::fromLatin1(kSelectVersion));
    q.SetParam(QStringLiteral("TSYS_UPDATE_PK"), info.uiAppName);
    q.Open();
    if (q.IsEmpty())
        return; // validateApp reports a missing application
    const int registered = q.FieldByName(QStringLiteral("TSYS_VERSAO"))->AsInteger();
    const int running = toInt(info.uiVersion);
    if (registered < running)
        raise(
            FormatMessage(m_versionError, {QString::number(running), QString::number(registered)}));
}

void TSystemUpdate::ValidateManager()
{
    if (!QFileInfo(QDir(ProgramFolder).filePath(DeployManager)).isFile())
        raise(FormatMessage(m_deployError, {DeployManager}));
}

void TSystemUpdate::BeginUpdate(const TSystemUpdateInfo &info)
{
    const QString request = EncodeSystemUpdateInfo(info);
    const QString program = QDir(ProgramFolder).filePath(DeployManager);
    QProcess process;
    process.setProgram(program);
    process.setArguments({request});
    process.setWorkingDirectory(ProgramFolder);
    if (!process.startDetached())
        raise(
            QStringLiteral("%1: %2").arg(QDir::toNativeSeparators(program), process.errorString()));
    if (TerminateApplication)
        TerminateApplication();
}
