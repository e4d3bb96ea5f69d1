/*
 * Checks an installation against the TSYS_UPDATE table of the central database and hands the
 * update over to the deploy program. The public checks each connect a session, guard it with
 * Disconnecting and pass it to the private methods that do the work. Whether a newer version is
 * ready and whether the running one is too new are both read from the one row openRow selects.
 * BeginUpdate uses no database: it encodes the request, starts the program and ends the client.
 */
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

// Rows not yet released count too: this asks whether the application is registered, not whether an
// update is ready.
const char *const kCountApp =
    "SELECT COUNT(*) FROM TSYS_UPDATE WHERE UPPER(TSYS_UPDATE_PK) = UPPER(:TSYS_UPDATE_PK) ";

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

bool SystemUpdateVersion(const TSystemUpdateInfo &info, int &version)
{
    // toInt leaves 0 in version on failure, so callers must go by the result. "1320" is accepted,
    // "1.3" is not.
    bool ok = false;
    version = info.uiVersion.trimmed().toInt(&ok);
    return ok;
}

// Position 1 in ORDER BY is PRONTO, and true sorts before false under DESC. Running 1320 as
// "ZEMORA", with released rows "ZEMORA" 1310 and "zemora" 1330, the second is taken because it
// alone is ready; were neither ready, the exact key would win. Extra columns go after the fixed
// three, so position 1 keeps its meaning.
QString SystemUpdateRowSQL(const QString &columns)
{
    return QStringLiteral(
               "SELECT TSYS_LIBERADO = 'S' AND TSYS_VERSAO > :TSYS_VERSAO AS PRONTO, "
               "TSYS_LIBERADO, TSYS_VERSAO%1 FROM TSYS_UPDATE "
               "WHERE UPPER(TSYS_UPDATE_PK) = UPPER(:TSYS_UPDATE_PK) "
               "ORDER BY 1 DESC, TSYS_UPDATE_PK = :TSYS_UPDATE_PK DESC, TSYS_VERSAO DESC, "
               "TSYS_UPDATE_PK LIMIT 1")
        .arg(columns.isEmpty() ? QString() : QStringLiteral(", ") + columns);
}

QString EncodeSystemUpdateInfo(const TSystemUpdateInfo &info)
{
    // A value is known by its position alone, so the order is part of the format; an empty value
    // still keeps its place between two bars.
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
    // The server does not fold a login name given as a connection parameter, so PDVUSER has to
    // become pdvuser here.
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
    // Queued, so the quit waits for the event loop and BeginUpdate returns to its caller first.
    // Without an application object nothing happens.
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
    // Declared after the session and so destroyed before it: the disconnect acts on a live object,
    // also when the query raises.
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
    // The application comes first because validateVersion passes silently when there is no row.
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

// The row the request means opened on `q` (of SystemUpdateRowSQL); false when there is none.
// A version that is not a number is refused.
bool TSystemUpdate::openRow(TNQuery &q, const TSystemUpdateInfo &info, int &running)
{
    // Refused before the query is opened, so no comparison is made with the 0 a failed conversion
    // leaves.
    if (!SystemUpdateVersion(info, running))
        raise(QStringLiteral("A versão do sistema (%1) não é um número.").arg(info.uiVersion));
    q.SetParam(QStringLiteral("TSYS_UPDATE_PK"), info.uiAppName);
    q.SetParam(QStringLiteral("TSYS_VERSAO"), running);
    q.Open();
    return !q.IsEmpty();
}

bool TSystemUpdate::updateAvailable(TNSession &session, const TSystemUpdateInfo &info)
{
    TNQuery q(&session, SystemUpdateRowSQL());
    int running = 0;
    // The field is read only when a row was found; an unregistered application gives false here,
    // not an error.
    return openRow(q, info, running) && q.FieldByName(QStringLiteral("PRONTO"))->AsBoolean();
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
    TNQuery q(&session, SystemUpdateRowSQL());
    int running = 0;
    if (!openRow(q, info, running))
        return; // validateApp reports a missing application
    const int registered = q.FieldByName(QStringLiteral("TSYS_VERSAO"))->AsInteger();
    // Running 1320 against a registered 1310 raises; an equal or higher registered version passes,
    // even one not released yet.
    if (registered < running)
        raise(
            FormatMessage(m_versionError, {QString::number(running), QString::number(registered)}));
}

void TSystemUpdate::ValidateManager()
{
    // isFile also turns down a folder of that name.
    if (!QFileInfo(QDir(ProgramFolder).filePath(DeployManager)).isFile())
        raise(FormatMessage(m_deployError, {DeployManager}));
}

void TSystemUpdate::BeginUpdate(const TSystemUpdateInfo &info)
{
    const QString request = EncodeSystemUpdateInfo(info);
    const QString program = QDir(ProgramFolder).filePath(DeployManager);
    QProcess process;
    process.setProgram(program);
    // The whole request is one argument and no shell parses it, so the double quotes around it are
    // part of the text.
    process.setArguments({request});
    process.setWorkingDirectory(ProgramFolder);
    // Detached, the program outlives both this object and the client. A failed start raises before
    // the termination below, so the client goes on running.
    if (!process.startDetached())
        raise(
            QStringLiteral("%1: %2").arg(QDir::toNativeSeparators(program), process.errorString()));
    if (TerminateApplication)
        TerminateApplication();
}
