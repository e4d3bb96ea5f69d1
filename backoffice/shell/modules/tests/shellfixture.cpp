/*
 * Prepares what the shell tests stand on: users and rows in the central database, a program
 * folder, and the DM_ modules in their globals. Set-up SQL goes through psql, apart from the
 * modules' own session. ShellFixture connects DM_SYSTEM and logs in before it creates the modules
 * that take it by reference, and TearDown goes the other way. The noted form ID and the Clock
 * sources outlive a test object, so TearDown resets them.
 */
#include "shell/modules/tests/shellfixture.h"

#include "core/clock.h"
#include "core/kernel/nsecurity.h"
#include "core/kernel/stringproperties.h"
#include "shell/modules/dm_access.h"
#include "shell/modules/dm_params.h"
#include "shell/modules/dm_search.h"
#include "shell/modules/dm_system.h"
#include "shell/modules/dm_tag.h"
#include "shell/modules/dm_usrlog.h"
#include "ui/forms/nforms.h"

#include "testsupport/centraldb.h"
#include "testsupport/dbtestutil.h"
#include "testsupport/testenv.h"
#include "testsupport/testroles.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <stdexcept>

void ShellSql(const QString &sql)
{
    CentralDb::instance().psql(sql);
}

QString ShellValue(const QString &query)
{
    // Trimming drops the line end psql prints, and also any blanks at the edges of the value
    // itself.
    return QString::fromUtf8(CentralDb::instance().psql(query)).trimmed();
}

void WriteConsultaLogin(const QString &folder)
{
    TStringProperties consulta(folder);
    consulta.SetValue(QStringLiteral("DatabaseUser"), TestEnv::pgConsultaUser());
    consulta.SetValue(QStringLiteral("DatabasePassword"),
                      NSecurity::EncryptString(TestEnv::pgConsultaPassword()));
    consulta.Save(QStringLiteral("consulta"));
}

void WriteProgramFolder(const QString &folder)
{
    TNRemoteConfig c(folder);
    c.DatabaseHost = TestEnv::pgHost();
    c.SetDatabasePort(TestEnv::pgPort());
    c.DatabaseName = CentralDb::instance().name();
    c.DatabaseUser = QStringLiteral("PDVUSER");
    c.ServicesHost = QStringLiteral("localhost");
    c.SetResetPending(false);
    c.Save();
    WriteConsultaLogin(folder);
    QFile deploy(QDir(folder).filePath(QStringLiteral("com.zemora.deploy.manager")));
    // On failure ASSERT_TRUE returns from this function only: the test is marked as failed, but
    // the caller goes on.
    ASSERT_TRUE(deploy.open(QIODevice::WriteOnly));
    // Just the interpreter line: when started, the script does nothing and exits with 0.
    deploy.write("#!/bin/sh\n");
    deploy.close();
    deploy.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
}

ProgramFolderScope::ProgramFolderScope(const QString &folder) : m_previous(QDir::currentPath())
{
    m_entered = QDir::setCurrent(folder);
    // When the directory could not be changed, nothing is written and the destructor leaves the
    // working directory alone.
    if (m_entered)
        WriteProgramFolder(folder);
}

ProgramFolderScope::~ProgramFolderScope()
{
    if (m_entered)
        QDir::setCurrent(m_previous);
}

void MakeShellUser(int id, const QString &password, const QList<int> &units,
                   const QStringList &rights)
{
    // Doubles the quotes inside the text, so D'Avila becomes 'D''Avila'. The parameter is a copy
    // because replace() changes it in place.
    const auto quoted = [](QString text) -> QString {
        return QLatin1Char('\'') + text.replace(QLatin1Char('\''), QLatin1String("''")) +
               QLatin1Char('\'');
    };
    // The old sessions and the old user go first, so an id used by an earlier test can be inserted
    // again. arg(id) fills every %1 at once, and the password goes in last, so a %1 inside it
    // stays as typed.
    QString sql =
        QStringLiteral("DELETE FROM tsys_usuario_sessao WHERE tsys_usuario_fk = %1;"
                       "DELETE FROM tsys_usuario WHERE tsys_usuario_pk = %1;"
                       "INSERT INTO tsys_usuario (tsys_usuario_pk, tsys_setor_fk, tsys_nome, "
                       "tsys_senha) VALUES (%1, 1, 'USUARIO %1', %2);")
            .arg(id)
            .arg(quoted(password));
    for (int unit : units) {
        // Units are shared by users and tests: one that exists is kept as it is, name included.
        sql += QStringLiteral("INSERT INTO tund_unidade (tund_unidade_pk, tund_razao_social, "
                              "tund_fantasia) VALUES (%1, 'LOJA %1 LTDA', 'LOJA %1') "
                              "ON CONFLICT DO NOTHING;"
                              "INSERT INTO tlnk_usuario_unidade VALUES (%2, %1);")
                   .arg(unit)
                   .arg(id);
        // One row per right and unit, so two units with three rights give six rows.
        for (const QString &right : rights)
            sql += QStringLiteral("INSERT INTO tsys_usuario_acesso VALUES (%1, %2, "
                                  "'ZEMORARETAIL', %3);")
                       .arg(id)
                       .arg(unit)
                       .arg(quoted(right));
    }
    ShellSql(sql);
}

void ShellFixture::SetUp()
{
    // A form takes the menu item (form ID) its caller noted last; none is left from a form an
    // earlier test opened through a menu item or another form.
    TNForm::InitializeInternalFormID(QString());
    // In place before the modules exist, so a modal window opened during set-up already goes to
    // it.
    presenter = std::make_unique<Zemora::ScriptedPresenter>();
    MakeShellUser(700, QStringLiteral("teste1"), {1});
    DM_SYSTEM = new TDM_SYSTEM(dir.path());
    DM_SYSTEM->SetLogFolder(dir.filePath(QStringLiteral("LOG")));
    // The main session logs in as a workstation does: under the client's role.
    TNConnectParams params = CentralParams(true);
    params.user = TestRoles::appUser();
    params.password = TestRoles::appPassword();
    DM_SYSTEM->DBSession.SetParams(params);
    DM_SYSTEM->DBSession.Connect();
    ASSERT_TRUE(LoginAs(700, 1));
    // These four take DM_SYSTEM by reference, so it must exist before them and be deleted after
    // them.
    DM_SEARCH = new TDM_SEARCH(*DM_SYSTEM);
    DM_PARAMS = new TDM_PARAMS(*DM_SYSTEM);
    DM_TAG = new TDM_TAG(*DM_SYSTEM);
    DM_USRLOG = new TDM_USRLOG(*DM_SYSTEM);
    DM_ACCESS = new TDM_ACCESS();
}

void ShellFixture::TearDown()
{
    delete DM_ACCESS;
    delete DM_USRLOG;
    delete DM_TAG;
    delete DM_PARAMS;
    delete DM_SEARCH;
    // The logout needs DM_SYSTEM, so it comes before the delete; a test that has already logged
    // out skips it.
    if (DM_SYSTEM && DM_SYSTEM->Connection.Connected)
        DM_SYSTEM->Connection.Logout();
    delete DM_SYSTEM;
    presenter.reset();
    TNForm::InitializeInternalFormID(QString());
    // A source set by a test may capture that test's fixture, so it must not stay behind.
    Clock::setSource({});
    Clock::setRandomSource({});
}

bool ShellFixture::LoginAs(int user, int unit)
{
    TNSysConnection &connection = System().Connection;
    if (connection.Connected)
        connection.Logout();
    // Answers in place of the login dialog. The values are captured by copy because the handler
    // stays on the connection after this call returns.
    connection.LoginDialog = [user, unit](TNSysConnection &, int &u, int &n) {
        u = user;
        n = unit;
        return true;
    };
    return connection.Login();
}

TDM_SYSTEM &ShellFixture::System() const
{
    return *DM_SYSTEM;
}

void LoadCatalogo()
{
    static bool loaded = false;
    if (loaded)
        return;
    QString root = qEnvironmentVariable("ZEMORA_SOURCE_DIR");
    // Four levels up from backoffice/shell/modules/tests is the folder above backoffice, where
    // testsupport is looked for.
    if (root.isEmpty())
        root = QFileInfo(QStringLiteral(__FILE__)).absolutePath() + QStringLiteral("/../../../..");
    QByteArray output;
    // Without ON_ERROR_STOP psql carries on after a failed statement in the file and still exits
    // with 0, so a half-loaded catalogue would pass the check below.
    const int rc = CentralDb::runPsql(CentralDb::instance().name(),
                                      {QStringLiteral("-v"), QStringLiteral("ON_ERROR_STOP=1"),
                                       QStringLiteral("-q"), QStringLiteral("-f"),
                                       root + QStringLiteral("/testsupport/catalogo.sql")},
                                      &output);
    if (rc != 0)
        throw std::runtime_error("catalogo.sql: " + output.toStdString());
    // Set only after success, so a failed load is tried again by the next caller.
    loaded = true;
}
