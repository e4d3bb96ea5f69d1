/*
 * Sets up the program's session, kernel, connection and application objects, wires them to each
 * other, and turns unhandled exceptions into error reports. The constructor links the parts by
 * address and installs HandleException, and the destructor hands the former handler back. An
 * exception runs through HandleException to BuildErrorReport, which gathers the text and lets
 * writeReport find a free file name, after which the application shows the result. Logging out,
 * logging in again and the end of a session all go through Logout. NextKey builds on CallMaxId to
 * number new rows.
 */
#include "shell/modules/dm_system.h"

#include "core/clock.h"
#include "core/common/nfiles.h"
#include "core/common/ni18n.h"
#include "core/common/nprocs.h"
#include "core/common/nsys.h"
#include "core/db/nsql.h"
#include "core/db/nstoredproc.h"
#include "core/kernel/passwordlist.h"
#include "core/report/nreport.h"
#include "shell/modules/dm_usrlog.h"
#include "shell/utils/checkdigit.h"
#include "ui/config/napplicationdialogs.h"
#include "ui/forms/ndialog.h"
#include "ui/login/nsysconnectiondialog.h"
#include "ui/prefs/nlogcontrol.h"

#include <QDir>
#include <QFile>

#include <functional>
#include <limits>

// The log folder source installed by the constructor reads this pointer at each call instead of
// capturing the module, so after the module is gone it yields an empty folder.
TDM_SYSTEM *DM_SYSTEM = nullptr;

namespace {

constexpr int kReportNumbers = 99; // a report file name ends in 00..98

// Fills the caption with dots to 26 characters so that the report's values line up. Decoding from
// UTF-8 comes first, so that an accented letter counts as one character.
QString label(const char *text)
{
    return PadWithChar(QString::fromUtf8(text), QLatin1Char('.'), 26, true) + QStringLiteral(": ");
}

// `folder` with its closing "/"; `fallback` when the kernel names no folder (its "/" alone would
// be the file-system root).
QString withSlash(const QString &folder, const QString &fallback)
{
    if (folder.isEmpty())
        return fallback;
    // "/srv/rep" becomes "/srv/rep/", while "/srv/rep/" stays as it is.
    return folder.endsWith(QLatin1Char('/')) ? folder : folder + QLatin1Char('/');
}

} // namespace

// The parts hold plain pointers to one another: Kernel to DBSession, Connection to Kernel, APP to
// Connection. The header declares them in that order, so each is destroyed before the one it
// points to.
TDM_SYSTEM::TDM_SYSTEM(const QString &programFolder, QObject *owner)
    : QObject(owner), Kernel(programFolder), m_logFolder(LogPath()), m_stationName(GetStationName())
{
    setObjectName(QStringLiteral("DM_SYSTEM"));
    // The client's log goes where the error reports go.
    SetClientLogFolderSource([] { return DM_SYSTEM ? DM_SYSTEM->LogFolder() : QString(); });

    Kernel.SetDataBase(&DBSession);
    Kernel.InstanceInfo.MainFormFeatures.DateType = TMainFormDateType::mfBilling;
    Kernel.ProductInfo.SetSystemName(QStringLiteral("ZEMORARETAIL"));
    Kernel.ProductInfo.SetProductName(QStringLiteral("ZEMORA RETAIL"));
    Kernel.ProductInfo.SetSystemVersion(1320);
    Kernel.ProductInfo.SetProductVersion(13);
    Kernel.ProductInfo.ReleaseDate = QDateTime(QDate(2021, 10, 19), QTime(20, 45));
    Kernel.ProductInfo.PasswordXML = TPasswordList::Shipped();

    Connection.Kernel = &Kernel;
    Connection.LoginProcedure = QStringLiteral("PSYS_USER_LOGIN_EX");
    Connection.LogoutProcedure = QStringLiteral("PSYS_USER_LOGOUT_EX");
    Connection.PasswordProcedure = QStringLiteral("PSYS_USER_PAWRD");
    Connection.MaxPasswordErrors = 4;
    Connection.OnSessionFinished = [this](TNSysConnection &) { ConnectionSessionFinished(); };
    InstallSessionDialogs(Connection);

    APP.Connection = &Connection;
    InstallApplicationDialogs(APP);

    // DataModuleCreate
    m_previousHandler =
        Zemora::setExceptionHandler([this](std::exception_ptr e) { HandleException(e); });
    // These texts are used by HandleException and CheckGlobalLock; until they are loaded both
    // would show empty ones.
    const Ti18n texts(QStringLiteral("SYS_DM_SYSTEM"));
    SSystemAlert = texts.Get(QStringLiteral("SSystemAlert"));
    SAdminLock = texts.Get(QStringLiteral("SAdminLock"));
    SAuditLock = texts.Get(QStringLiteral("SAuditLock"));
    SErrLog = texts.Get(QStringLiteral("SErrLog"));
    SNewLog = texts.Get(QStringLiteral("SNewLog"));
    Kernel.LoadKernelIni();
}

TDM_SYSTEM::~TDM_SYSTEM()
{
    // DataModuleDestroy
    Zemora::setExceptionHandler(std::move(m_previousHandler));
    // Stops the watch while the members still exist, because OnSessionFinished captures `this`.
    Connection.SetSessionWatch(false);
    if (DM_SYSTEM == this)
        DM_SYSTEM = nullptr;
}

bool TDM_SYSTEM::StartApplication()
{
    return APP.Start();
}

// Disconnects only after a successful logout, so a refused one leaves the database connection in
// place.
bool TDM_SYSTEM::Logout(bool disconnect)
{
    const bool result = Connection.Logout();
    if (result && disconnect)
        Kernel.Disconnect();
    return result;
}

// Keeps the database connection and only ends the login; if the logout is refused, the application
// is not started again.
bool TDM_SYSTEM::Relogin()
{
    if (!Logout(false))
        return false;
    return StartApplication();
}

// The program ends whatever fails here. An error in the logout is swallowed so that the message
// still appears, and an error in the message is passed on only after termination has been
// requested.
void TDM_SYSTEM::ConnectionSessionFinished()
{
    try {
        Logout(true);
    } catch (...) {
    }
    try {
        APP.ShowSessionEnded(Kernel.ProductInfo.ProductName());
    } catch (...) {
        TerminateApplication();
        throw;
    }
    TerminateApplication();
}

// True means not locked: the flag is empty or "N". Any other value locks, but `lockText` is set
// only for "F" and "A", so for others it keeps what the caller put in.
bool TDM_SYSTEM::CheckGlobalLock(QString &lockText)
{
    TGlobalFlagsInfo flags;
    if (!Connection.GetGlobalFlags(Connection.UnitID, flags))
        flags = TGlobalFlagsInfo();
    const QString flag = flags.TSYS_TIPO_BLOQUEIO.trimmed();
    if (flag == QLatin1String("F"))
        lockText = SAuditLock;
    else if (flag == QLatin1String("A"))
        lockText = SAdminLock;
    return flag.isEmpty() || flag == QLatin1String("N");
}

// Failures of the procedure come back as false instead of an exception. The result text is split
// at ";" into `list`.
bool TDM_SYSTEM::CallMaxId(const QString &table, const QString &fields, const QString &filter,
                           QStringList &list)
{
    try {
        const QVariantMap out = CallStoredProc(DBSession, QStringLiteral("PSYS_MAX_ID"),
                                               {{QStringLiteral("PI_TABLE"), table},
                                                {QStringLiteral("PI_FIELDS"), fields},
                                                {QStringLiteral("PI_FILTER"), filter}});
        SplitText(out.value(QStringLiteral("PO_RESULT")).toString(), QLatin1Char(';'), list);
        return true;
    } catch (...) {
        return false;
    }
}

// Takes the highest stored key and adds one. With a check digit, a stored "1235" loses its 5, 123
// becomes key "124", and the digit for "124" is returned apart. An empty or non-numeric result
// gives false and leaves `key` and `checkDigit` untouched.
bool TDM_SYSTEM::NextKey(const QString &table, const QString &keyField, const QString &filter,
                         bool withCheckDigit, QString &key, QString &checkDigit)
{
    QStringList list;
    if (!CallMaxId(table, keyField, filter, list))
        return false;
    QString current = list.value(0).trimmed();
    // A single character is kept, so a result of "0" still parses and gives key "1"; chopping it
    // would leave nothing to parse.
    if (withCheckDigit && current.size() > 1)
        current.chop(1); // the stored check digit
    bool ok = false;
    const qint64 value = current.toLongLong(&ok);
    // Adding one to the largest 64-bit value would overflow, so that value is refused.
    if (!ok || value == std::numeric_limits<qint64>::max())
        return false;
    key = QString::number(value + 1);
    if (withCheckDigit)
        checkDigit = CheckDigitText(key);
    return true;
}

void TDM_SYSTEM::SetReportPath(TNTextReport &report) const
{
    report.DefaultPath = withSlash(Kernel.PrinterPath(), report.DefaultPath);
}

void TDM_SYSTEM::SetLogControlPath(TNLogControl &control) const
{
    control.DefaultPath = withSlash(Kernel.DefaultsPath(), control.DefaultPath);
}

// Works from the exception's message alone; when no report can be built, a plain alert is shown in
// its place.
void TDM_SYSTEM::HandleException(std::exception_ptr e)
{
    QString fileName, legalName;
    QStringList lines;
    if (BuildErrorReport(Zemora::exceptionMessage(e), fileName, legalName, lines))
        APP.ShowErrorReport({SNewLog, fileName, lines.join(QLatin1Char('\n')), legalName});
    else
        ShowDialog(SErrLog, SSystemAlert, doOk, diStop, dbDefault);
}

QString TDM_SYSTEM::userValue(const QString &column)
{
    return SelectValue(DBSession, QStringLiteral("TSYS_USUARIO"), column,
                       QStringLiteral("TSYS_USUARIO_PK = %1").arg(Connection.UserID));
}

// Collects the text first and writes it afterwards, so the lines are returned for display even
// when no file could be written. The output parameters are set at the end, and a false return
// leaves them unchanged.
bool TDM_SYSTEM::BuildErrorReport(const QString &message, QString &fileName, QString &legalName,
                                  QStringList &lines)
{
    try {
        // A value that cannot be read (the database gone, say) stays empty: the report keeps
        // the error's message whatever else fails.
        const auto read = [](const std::function<QString()> &value) {
            try {
                return value();
            } catch (...) {
                return QString();
            }
        };
        // Taken once, so the time in the report and the time in the file name agree.
        const QDateTime now = Clock::now();
        const QString unitName = read([this] {
            return SelectValue(DBSession, QStringLiteral("TUND_UNIDADE"),
                               QStringLiteral("TUND_RAZAO_SOCIAL"),
                               QStringLiteral("TUND_UNIDADE_PK = %1").arg(Connection.UnitID));
        });
        const TProductInfo &product = Kernel.ProductInfo;
        QStringList text;
        text << QString() << message << QString();
        text << label("Cliente / Unidade") + unitName;
        text << label("Sessões Abertas") +
                    read([this] { return QString::number(Connection.CountActiveSessions()); });
        text << label("Data / Hora Log") + now.toString(QStringLiteral("dd/MM/yyyy HH:mm:ss"));
        text << label("Usuário OS") + GetWindowsUserName();
        text << label("Estação de Trabalho") + m_stationName;
        text << label("Nome do Executável") + ExeFileName();
        text << label("Nome do Produto") + product.ProductName();
        text << label("Versão Interna") + product.GetVersionInfo();
        text << label("Data Versão") + product.ReleaseDate.toString(QStringLiteral("dd/MM/yyyy"));
        text << label("IP / DNS Servidor Banco") + Kernel.RemoteConfig().DatabaseHost;
        text << label("Instância") + read([this] { return Connection.GetDatabaseName(); });
        text << label("Usuário Local") +
                    read([this] { return userValue(QStringLiteral("TSYS_NOME")); });
        text << label("Conectado") + read([this] {
                    return Connection.IsSessionActive() ? QStringLiteral("SIM")
                                                        : QStringLiteral("NÃO");
                });
        text << label("Versão do Framework") + TNKernel::KernelVersion();
        text << label("Processo Ativo") + read([this] {
                    // A task held back by a form switch is the user's task.
                    if (DM_USRLOG)
                        DM_USRLOG->WriteHeldTask();
                    return userValue(QStringLiteral("TSYS_DESC_TAREFA"));
                });
        text << label("Formulário Ativo") +
                    read([this] { return userValue(QStringLiteral("TSYS_INST_TAREFA")); });
        text << QString() << QStringLiteral("(Fim do Relatório)");

        // Station "CAIXA 01" on 5 March 2024 at 14:07:09 gives "CAIXA01_050324_140709"; with
        // number 7 the file is "CAIXA01_050324_14070907.ERR".
        const QString baseName = RemoveSpaces(m_stationName) + QLatin1Char('_') +
                                 now.toString(QStringLiteral("ddMMyy")) + QLatin1Char('_') +
                                 now.toString(QStringLiteral("HHmmss"));
        const int drawn = int(Clock::random(kReportNumbers));
        QString name = baseName + QStringLiteral("%1.ERR").arg(drawn, 2, 10, QLatin1Char('0'));
        if (QDir().mkpath(m_logFolder)) {
            // A name already taken moves on to the next number, so no report overwrites another.
            for (int i = 0; i < kReportNumbers; ++i) {
                QString written;
                // The modulo wraps the search: from 97 it tries 97, 98, 0, 1 and so on, each
                // number once.
                if (writeReport(baseName, (drawn + i) % kReportNumbers, text, written)) {
                    name = written;
                    break;
                }
            }
        }
        fileName = name;
        legalName = unitName;
        lines = text;
        return true;
    } catch (...) {
        return false;
    }
}

bool TDM_SYSTEM::writeReport(const QString &baseName, int number, const QStringList &lines,
                             QString &fileName) const
{
    const QString name = baseName + QStringLiteral("%1.ERR").arg(number, 2, 10, QLatin1Char('0'));
    // A report of its own (never an earlier one's), whole: one cut short is taken away again.
    QFile file(QDir(m_logFolder).filePath(name));
    // NewOnly makes opening fail if the file exists, which leaves no gap between a check and the
    // creation. Unbuffered lets a full disk show in the result of write() and not only at closing.
    if (!file.open(QIODevice::WriteOnly | QIODevice::NewOnly | QIODevice::Unbuffered))
        return false;
    const QByteArray bytes = (lines.join(QLatin1Char('\n')) + QLatin1Char('\n')).toUtf8();
    if (file.write(bytes) != bytes.size()) {
        file.remove();
        return false;
    }
    file.close();
    fileName = name;
    return true;
}
