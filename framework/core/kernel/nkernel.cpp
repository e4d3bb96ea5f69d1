/*
 * Holds the product's identity, reads its paths from an ini file and opens the main PostgreSQL
 * session by trying the stored passwords of the configured user. On the kernel's own thread
 * Connect() opens the main session directly. On another thread it tries the passwords on a
 * separate connection and leaves the one that worked in m_foundPassword, which
 * PrepareMainSession() then uses up once, before the main session connects or takes over that
 * connection. The update methods hand the current connection and product data to m_systemUpdate.
 */
#include "core/kernel/nkernel.h"

#include "core/common/ni18n.h"
#include "core/common/ninifile.h"
#include "core/common/nprocs.h"
#include "core/common/nsys.h"
#include "core/db/nsession.h"
#include "core/kernel/nmessages.h"
#include "core/kernel/nsecurity.h"
#include "core/kernel/passwordlist.h"

#include <QDir>
#include <QThread>

#include <libpq-fe.h>

namespace {

[[noreturn]] void raise(const char *message)
{
    throw std::runtime_error(message);
}

} // namespace

// A name of blanks alone is refused, but outer blanks of any other name are kept. As in the other
// setters, the check comes before the assignment, so a refused value leaves the old one in place.
void TProductInfo::SetSystemName(const QString &name)
{
    if (name.trimmed().isEmpty())
        raise("System name cannot be empty or null");
    m_systemName = name.toUpper();
}

void TProductInfo::SetProductName(const QString &name)
{
    if (name.trimmed().isEmpty())
        raise("Product name cannot be empty or null");
    m_productName = name.toUpper();
}

void TProductInfo::SetSystemVersion(int version)
{
    // Both limits are themselves valid.
    if (version < 1000 || version > 999999)
        raise("System version must be between [1000] and [999999]");
    m_systemVersion = version;
}

void TProductInfo::SetProductVersion(int version)
{
    if (version < 10 || version > 99)
        raise("Product version must be between [10] and [99]");
    m_productVersion = version;
}

QString TProductInfo::GetProductVersionText() const
{
    return VersionText(m_productVersion);
}

QString TProductInfo::GetSystemVersionText() const
{
    return VersionText(m_systemVersion);
}

QString TProductInfo::GetTitle() const
{
    return m_productName + QLatin1Char(' ') + GetProductVersionText();
}

QString TProductInfo::GetVersionInfo() const
{
    // In the date format MM is the month and mm the minutes, so the letter case matters.
    return GetProductVersionText() + QLatin1Char(' ') + GetSystemVersionText() + QLatin1Char(' ') +
           ReleaseDate.toString(QStringLiteral("dd/MM/yyyy HH:mm"));
}

// The creating thread is remembered because tryPassword() picks its way of connecting by it.
// Without a folder, m_systemUpdate keeps its own ProgramFolder. The two message templates are read
// once here and filled with the user name later.
TNKernel::TNKernel(const QString &folder)
    : m_thread(QThread::currentThread()), m_remoteConfig(folder),
      m_systemUpdate(std::make_unique<TSystemUpdate>())
{
    if (!folder.isEmpty())
        m_systemUpdate->ProgramFolder = QDir(folder).absolutePath() + QLatin1Char('/');
    const Ti18n table(QStringLiteral("NKERNEL"));
    m_userXmlError = table.Get(QStringLiteral("SUserXMLError"));
    m_userNameError = table.Get(QStringLiteral("SUserNameError"));
}

TNKernel::~TNKernel() = default;

QString TNKernel::KernelVersion()
{
    const int version = PQlibVersion(); // major * 10000 + minor since release 10
    // For example, 150004 gives 15.4.
    return QStringLiteral("2015 M10 libpq %1.%2").arg(version / 10000).arg(version % 100);
}

// Guard for the methods that cannot work without a main session; GetUpdateInfo() tests the pointer
// itself and goes on without one.
void TNKernel::CheckDataBase() const
{
    if (!m_dataBase)
        throw EKernel(QStringLiteral("Database property missing."));
}

// The path is relative to the current directory, not to the program's. A missing, unreadable or
// empty file returns false and leaves the former paths alone; after a successful read all five are
// replaced, and a key that is absent clears its path.
bool TNKernel::LoadKernelIni()
{
    QByteArray text;
    if (!TNIniFile::ReadFile(
            QDir::current().filePath(QStringLiteral("../INI/") + InstanceInfo.InstanceConf()),
            &text) ||
        text.isEmpty())
        return false;

    struct Values
    {
        QString deploy, local, errorLog, printer, defaults;
    } values;
    const TNIniFile ini = TNIniFile::FromText(text);
    for (const TNIniFile::Entry &e : ini.Entries()) {
        const auto is = [&e](const char *k) {
            return e.key.compare(QLatin1String(k), Qt::CaseInsensitive) == 0;
        };
        QString *target = is("kDeploy")     ? &values.deploy
                          : is("kLocal")    ? &values.local
                          : is("kErrorLog") ? &values.errorLog
                          : is("kPrinter")  ? &values.printer
                          : is("kDefaults") ? &values.defaults
                                            : nullptr;
        // Null means not set yet, so with kLocal=A followed by KLOCAL=B the path is A.
        if (target && target->isNull()) // the first line of a name counts
            *target = e.value;
    }
    m_deployPath = values.deploy;
    m_localPath = values.local;
    m_errorLogPath = values.errorLog;
    m_printerPath = values.printer;
    m_defaultsPath = values.defaults;
    return true;
}

// Two conditions, each with its own message: the name starts with APP or PDV in any letter case,
// and the password list has at least one row for it.
void TNKernel::ValidateDatabaseUser(const QString &userName) const
{
    const QString upper = userName.toUpper();
    if (!upper.startsWith(QLatin1String("APP")) && !upper.startsWith(QLatin1String("PDV")))
        throw EKernel(FormatMessage(m_userNameError, {userName}));
    if (TPasswordList::Parse(ProductInfo.PasswordXML).ForUser(userName).isEmpty())
        throw EKernel(FormatMessage(m_userXmlError, {userName}));
}

// The remote configuration is read at each call, so a changed host or user takes effect with the
// next attempt.
TNConnectParams TNKernel::BuildConnectString(const QString &password) const
{
    TNConnectParams p;
    p.driver = TNDriver::PostgreSQL;
    p.host = m_remoteConfig.DatabaseHost;
    p.port = m_remoteConfig.GetDatabasePort();
    p.database = m_remoteConfig.DatabaseName;
    p.user = m_remoteConfig.DatabaseUser.toLower(); // roles are lower case
    p.password = password;
    p.createWorkTables = true;
    return p;
}

void TNKernel::OpenSession(const TNConnectParams &params)
{
    CheckDataBase();
    // Closed first, so the new parameters apply to a fresh connection.
    m_dataBase->Disconnect();
    m_dataBase->SetParams(params);
    m_dataBase->Connect();
}

// Decrypts and tries one password: on the kernel's thread by opening the main session, on
// another thread on a connection of that thread's own.
bool TNKernel::tryPassword(const QString &cipher, QString &errorText,
                           std::unique_ptr<TNSession> *keepProbe)
{
    QString plain;
    if (!NSecurity::SafeDecryptString(cipher, errorText, plain))
        return false;
    const TNConnectParams params = BuildConnectString(plain);
    try {
        // The main session is used only on the kernel's thread; any other thread must leave it
        // alone and work on its own connection.
        if (QThread::currentThread() == m_thread) {
            OpenSession(params);
            if (!m_dataBase->Connected())
                return false;
        } else {
            CheckDataBase();
            TNConnectParams probeParams = params;
            // The probe only tests the password; the main session asks for its work tables through
            // its own parameters.
            probeParams.createWorkTables = false;
            auto probe = std::make_unique<TNSession>(probeParams);
            probe->Connect();
            // A caller that passed keepProbe receives the connection still open and can hand it to
            // TakeOverMainSession().
            if (keepProbe)
                *keepProbe = std::move(probe);
            else
                probe->Disconnect();
            // Set only after a successful connection, and only on this path: on the kernel's
            // thread the main session is already open.
            m_foundPassword = plain;
        }
    } catch (const std::exception &e) {
        errorText = QString::fromUtf8(e.what());
        return false;
    }
    // Drops the message of a row that failed before this one.
    errorText.clear();
    return true;
}

// The result, not errorText, tells success: when only saving the hint fails, it returns true with
// a message. keepProbe is filled only when called from another thread than the kernel's.
bool TNKernel::Connect(QString &errorText, std::unique_ptr<TNSession> *keepProbe)
{
    errorText.clear();
    // Otherwise a password found earlier could still open the main session after this attempt has
    // failed.
    m_foundPassword.reset();
    const QString user = m_remoteConfig.DatabaseUser;
    try {
        ValidateDatabaseUser(user);
    } catch (const std::exception &e) {
        errorText = QString::fromUtf8(e.what());
        return false;
    }
    try {
        if (QThread::currentThread() == m_thread)
            Disconnect();
        const TPasswordList list = TPasswordList::Parse(ProductInfo.PasswordXML);

        // The remembered row first; it stays remembered.
        const std::optional<TPasswordRow> hinted = list.ById(m_remoteConfig.GetPasswordHint());
        if (tryPassword(hinted ? hinted->Password : QString(), errorText, keepProbe))
            return true;

        // Then every row of the user, in order.
        for (const TPasswordRow &row : list.ForUser(user)) {
            if (tryPassword(row.Password, errorText, keepProbe)) {
                // The id is saved so that the next Connect() tries this row first.
                m_remoteConfig.SetPasswordHint(row.Id);
                try {
                    m_remoteConfig.Save();
                } catch (const std::exception &e) { // connected all the same
                    errorText = QString::fromUtf8(e.what());
                }
                return true;
            }
        }
    } catch (const std::exception &e) {
        errorText = QString::fromUtf8(e.what());
    }
    return false;
}

// For use after a successful Connect() on another thread; without a found password it raises
// EKernel.
void TNKernel::OpenMainSession()
{
    PrepareMainSession();
    ConnectMainSession();
}

void TNKernel::PrepareMainSession()
{
    if (!m_foundPassword)
        throw EKernel(QStringLiteral("Nenhuma conexão foi estabelecida."));
    // Checked before the password is taken, so a missing session does not use it up. After the
    // reset a second call raises until Connect() finds a password again.
    CheckDataBase();
    const QString password = *m_foundPassword;
    m_foundPassword.reset();
    m_dataBase->SetParams(BuildConnectString(password));
}

void TNKernel::ConnectMainSession()
{
    CheckDataBase();
    m_dataBase->Connect();
}

// Parameters come first, then the open connection is taken over in place of a new Connect().
void TNKernel::TakeOverMainSession(TNSession &connection)
{
    PrepareMainSession();
    m_dataBase->TakeOver(connection);
}

void TNKernel::Disconnect()
{
    CheckDataBase();
    m_dataBase->Disconnect();
}

TSystemUpdateInfo TNKernel::GetUpdateInfo() const
{
    TSystemUpdateInfo info;
    info.uiHost = m_remoteConfig.DatabaseHost;
    info.uiSid = m_remoteConfig.DatabaseName;
    info.uiPort = QString::number(m_remoteConfig.GetDatabasePort());
    info.uiUser = m_remoteConfig.DatabaseUser;
    // The password comes from the main session's parameters, so it is missing until a session is
    // assigned and those are set. The user name goes out as configured, not lower-cased as for the
    // connection.
    if (m_dataBase)
        info.uiPassword = m_dataBase->Params().password;
    info.uiAppName = ProductInfo.SystemName();
    info.uiVersion = QString::number(ProductInfo.SystemVersion());
    info.uiExeName = ExeFileName();
    return info;
}

void TNKernel::ValidateUpdate()
{
    m_systemUpdate->Validate(GetUpdateInfo());
}

bool TNKernel::IsUpdateAvailable()
{
    return m_systemUpdate->IsUpdateAvailable(GetUpdateInfo());
}

// Unlike the other update calls, this one works on the caller's data, not on GetUpdateInfo().
bool TNKernel::CheckInstallation(const TSystemUpdateInfo &info)
{
    return m_systemUpdate->CheckInstallation(info);
}

void TNKernel::BeginUpdate()
{
    m_systemUpdate->BeginUpdate(GetUpdateInfo());
}
