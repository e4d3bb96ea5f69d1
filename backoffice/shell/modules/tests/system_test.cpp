/*
 * Checks DM_SYSTEM against the test database: error reports, the unit's lock flag, next keys,
 * folders from kernel.ini, logout, re-login and a session ended from outside. The fixtures build
 * on ShellFixture, so a test starts logged in as user 700 in unit 1. ErrorReport fixes the clock
 * and the random number to make file names predictable, and SystemSession adds the program folder
 * that a new start-up needs. Several tests run a table of cases on one fixture, so a case must put
 * back what it changes, such as a renamed table or procedure name, before the next one.
 */
#include "shell/modules/dm_system.h"

#include "core/clock.h"
#include "core/db/ndataset.h"
#include "core/kernel/backgroundworker.h"
#include "core/report/nreport.h"
#include "shell/modules/dm_params.h"
#include "shell/modules/dm_search.h"
#include "shell/modules/dm_tag.h"
#include "shell/modules/dm_usrlog.h"
#include "shell/modules/tests/shellfixture.h"
#include "ui/forms/exceptionboundary.h"
#include "ui/prefs/nlogcontrol.h"

#include <QDir>
#include <QFile>
#include <QTimer>

#include <gtest/gtest.h>

#include <stdexcept>

QApplication *createTestApplication(int &argc, char **argv)
{
    // Qt keeps the reference to argc, so it must stay valid as long as the application lives.
    return new ZemoraApplication(argc, argv);
}

namespace {

// Start of a report's file name: the station name without its blank, then the date and time of the
// fixture's clock. A two-digit number and .ERR follow, as in estacao1_121226_09301542.ERR.
const QString kStamp = QStringLiteral("estacao1_121226_093015");

// Error reports at 12/12/2026 09:30:15 from station "estacao 1", the dialog's texts recorded.
struct ErrorReport : ShellFixture
{
    QList<QStringList> shown;
    // What the random source returns. A test sets it before fail() to choose the first file number
    // tried.
    quint32 drawn = 42;

    void SetUp() override
    {
        // The base comes first because it creates the DM_SYSTEM that System() returns; its
        // TearDown also resets both Clock sources set here.
        ShellFixture::SetUp();
        Clock::setSource([] { return QDateTime(QDate(2026, 12, 12), QTime(9, 30, 15)); });
        Clock::setRandomSource([this](quint32 bound) {
            // The bound is exclusive, so file numbers run from 0 to 98.
            EXPECT_EQ(bound, 99u);
            return drawn;
        });
        System().SetStationName(QStringLiteral("estacao 1"));
        // Records the texts instead of opening a dialog, so a test can count the calls and compare
        // their contents.
        System().APP.Applets.ErrorReport = [this](const QStringList &texts) { shown << texts; };
    }

    static void fail()
    {
        // The exception is thrown inside guarded(), which passes it to the error report; the test
        // itself carries on after the call.
        Zemora::guarded([]() -> bool { throw std::runtime_error("Falha de teste"); });
    }
    QString logFile(const QString &name) const
    {
        return dir.filePath(QStringLiteral("LOG/") + name);
    }
    static QByteArray read(const QString &path)
    {
        QFile f(path);
        // A missing file reads as empty too, so a check for some text also proves that the file
        // exists.
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }
};

TEST_F(ErrorReport, UnhandledExceptionWritesTheReportAndShowsItsFourTexts)
{
    fail();
    const QString name = kStamp + QStringLiteral("42.ERR");
    const QByteArray file = read(logFile(name));
    ASSERT_FALSE(file.isEmpty());
    EXPECT_TRUE(file.endsWith('\n'));
    EXPECT_FALSE(file.contains('\r'));
    const QStringList lines = QString::fromUtf8(file).split(QLatin1Char('\n'));
    // An ASSERT, because the indexes below would run past the end of a shorter list.
    ASSERT_EQ(lines.size(), 22); // 21 lines and the end of the last
    EXPECT_EQ(lines[0], QString());
    EXPECT_EQ(lines[1], QStringLiteral("Falha de teste"));
    EXPECT_EQ(lines[3],
              QStringLiteral("Cliente / Unidade.........: ZEMORA COMERCIO DE VAREJO LTDA"));
    EXPECT_EQ(lines[5], QStringLiteral("Data / Hora Log...........: 12/12/2026 09:30:15"));
    EXPECT_EQ(lines[7], QStringLiteral("Estação de Trabalho.......: estacao 1"));
    EXPECT_EQ(lines[9], QStringLiteral("Nome do Produto...........: ZEMORA RETAIL"));
    EXPECT_EQ(lines[11], QStringLiteral("Data Versão...............: 19/10/2021"));
    EXPECT_EQ(lines[14], QStringLiteral("Usuário Local.............: USUARIO 700"));
    EXPECT_EQ(lines[15], QStringLiteral("Conectado.................: SIM"));
    EXPECT_EQ(lines[19], QString());
    EXPECT_EQ(lines[20], QStringLiteral("(Fim do Relatório)"));
    for (int i : {3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18})
        EXPECT_EQ(lines[i].indexOf(QStringLiteral(": ")), 26) << i;

    ASSERT_EQ(shown.size(), 1);
    EXPECT_EQ(shown[0].size(), 4);
    EXPECT_EQ(shown[0][0], System().SNewLog);
    EXPECT_TRUE(System().SNewLog.endsWith(QStringLiteral("Lamentamos o inconveniente. ")));
    EXPECT_EQ(shown[0][1], name);
    // The text for the dialog lacks the line end that closes the file; with it added, both must be
    // equal.
    EXPECT_EQ(shown[0][2] + QLatin1Char('\n'), QString::fromUtf8(file));
    EXPECT_EQ(shown[0][3], QStringLiteral("ZEMORA COMERCIO DE VAREJO LTDA"));
}

TEST_F(ErrorReport, TakenNamesMoveOnToTheNextNumberAndLeaveOlderReportsUntouched)
{
    struct Case
    {
        quint32 drawn;
        QList<int> taken;
        int expected; // -1: no new file
    };
    // With 42 taken the report gets 43, and with 42 to 44 taken it gets 45. With 98 taken the
    // search wraps round to 0, as 98 is the highest number. With nothing taken the drawn 5 is used
    // as it is.
    const QList<Case> cases = {{42, {42}, 43}, {42, {42, 43, 44}, 45}, {98, {98}, 0}, {5, {}, 5}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.drawn);
        // Starts from an empty folder, as the reports of the case before would count as taken
        // names.
        QDir(dir.filePath(QStringLiteral("LOG"))).removeRecursively();
        QDir().mkpath(dir.filePath(QStringLiteral("LOG")));
        for (int n : c.taken) {
            // The number has two digits with a leading zero, so 0 gives 00. The file is closed at
            // the end of the pass, which puts its text on disk before fail() runs.
            QFile f(logFile(kStamp + QStringLiteral("%1.ERR").arg(n, 2, 10, QLatin1Char('0'))));
            ASSERT_TRUE(f.open(QIODevice::WriteOnly));
            f.write("older report");
        }
        drawn = c.drawn;
        shown.clear();
        fail();
        const QString name =
            kStamp + QStringLiteral("%1.ERR").arg(c.expected, 2, 10, QLatin1Char('0'));
        EXPECT_TRUE(read(logFile(name)).contains("Falha de teste"));
        for (int n : c.taken)
            EXPECT_EQ(
                read(logFile(kStamp + QStringLiteral("%1.ERR").arg(n, 2, 10, QLatin1Char('0')))),
                QByteArray("older report"));
        ASSERT_EQ(shown.size(), 1);
        EXPECT_EQ(shown[0][1], name);
    }
}

TEST_F(ErrorReport, WithoutAFileTheDialogIsStillShown)
{
    // Every name taken.
    QDir().mkpath(dir.filePath(QStringLiteral("LOG")));
    // Names 00 to 98 fill the whole range, so the search for a free number must come to an end
    // without finding one.
    for (int n = 0; n < 99; ++n) {
        QFile f(logFile(kStamp + QStringLiteral("%1.ERR").arg(n, 2, 10, QLatin1Char('0'))));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    }
    fail();
    // Still 99 files, and the loop below finds them empty: none was added and none was written
    // over.
    EXPECT_EQ(QDir(dir.filePath(QStringLiteral("LOG"))).entryList(QDir::Files).size(), 99);
    for (const QString &name : QDir(dir.filePath(QStringLiteral("LOG"))).entryList(QDir::Files))
        EXPECT_TRUE(read(logFile(name)).isEmpty()) << name.toStdString();
    ASSERT_EQ(shown.size(), 1);

    // A plain file where the log folder should be.
    QDir(dir.filePath(QStringLiteral("LOG"))).removeRecursively();
    // A file with the folder's name keeps the LOG folder from being created, so no report can be
    // written.
    QFile blocker(dir.filePath(QStringLiteral("LOG")));
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    fail();
    ASSERT_EQ(shown.size(), 2);
    // The dialog still gets a file name, built from the drawn 42, and the full text of the error.
    EXPECT_EQ(shown[1][1], kStamp + QStringLiteral("42.ERR"));
    EXPECT_TRUE(shown[1][2].contains(QStringLiteral("Falha de teste")));
    // The file in the way was neither removed nor replaced by a folder.
    EXPECT_TRUE(QFileInfo(dir.filePath(QStringLiteral("LOG"))).isFile());
}

TEST_F(ErrorReport, ValuesThatCannotBeReadLeaveTheErrorInTheReport)
{
    struct Case
    {
        const char *table;
        QString unitLine, userLine;
    };
    const QString unit = QStringLiteral("Cliente / Unidade.........: ");
    const QString user = QStringLiteral("Usuário Local.............: ");
    // The first case loses the unit's name and the second the user's. The other line keeps its
    // value, which shows that one failed read does not spoil the next.
    const QList<Case> cases = {
        {"tund_unidade", unit, user + QStringLiteral("USUARIO 700")},
        {"tsys_usuario", unit + QStringLiteral("ZEMORA COMERCIO DE VAREJO LTDA"), user},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.table);
        shown.clear();
        // The folder is left missing, and the report is read from it below, so writing a report
        // must create it again.
        QDir(dir.filePath(QStringLiteral("LOG"))).removeRecursively();
        // Renamed and not dropped, so the rows come back afterwards.
        ShellSql(QStringLiteral("ALTER TABLE %1 RENAME TO %1_fora").arg(QLatin1String(c.table)));
        fail();
        // Put back before the first ASSERT, which would leave the test at once and the table
        // missing for the tests that follow.
        ShellSql(QStringLiteral("ALTER TABLE %1_fora RENAME TO %1").arg(QLatin1String(c.table)));
        ASSERT_EQ(shown.size(), 1) << "the report dialog, not the stop message";
        // A stop message would have gone through the presenter as a modal window and left a record
        // there.
        EXPECT_TRUE(presenter->records().isEmpty());
        const QStringList lines =
            QString::fromUtf8(read(logFile(kStamp + QStringLiteral("42.ERR"))))
                .split(QLatin1Char('\n'));
        ASSERT_EQ(lines.size(), 22);
        EXPECT_EQ(lines[1], QStringLiteral("Falha de teste"));
        EXPECT_EQ(lines[3], c.unitLine);
        EXPECT_EQ(lines[14], c.userLine);
        EXPECT_EQ(lines[20], QStringLiteral("(Fim do Relatório)"));
        EXPECT_EQ(shown[0][2] + QLatin1Char('\n'), lines.join(QLatin1Char('\n')));
    }
}

using SystemModule = ShellFixture;

TEST_F(SystemModule, GlobalLockByTheUnitsFlag)
{
    struct Case
    {
        const char *sql;
        bool free;
        QString text;
    };
    // A marker that no lock text equals, so a text left alone can be told from one that was set.
    const QString untouched = QStringLiteral("(antes)");
    // F and A lock with a text of their own, and X locks without setting one. N, NULL and a
    // missing row leave the unit free. The DELETE must stay last, because an UPDATE would find no
    // row after it.
    const QList<Case> cases = {
        {"UPDATE tsys_global_flags SET tsys_tipo_bloqueio = 'F' WHERE tsys_unidade_fk_pk = 1",
         false, System().SAuditLock},
        {"UPDATE tsys_global_flags SET tsys_tipo_bloqueio = 'A' WHERE tsys_unidade_fk_pk = 1",
         false, System().SAdminLock},
        {"UPDATE tsys_global_flags SET tsys_tipo_bloqueio = 'X' WHERE tsys_unidade_fk_pk = 1",
         false, untouched},
        {"UPDATE tsys_global_flags SET tsys_tipo_bloqueio = 'N' WHERE tsys_unidade_fk_pk = 1", true,
         untouched},
        {"UPDATE tsys_global_flags SET tsys_tipo_bloqueio = NULL WHERE tsys_unidade_fk_pk = 1",
         true, untouched},
        {"DELETE FROM tsys_global_flags WHERE tsys_unidade_fk_pk = 1", true, untouched},
    };
    // The expected texts come from the module itself, so these two checks tie them to their
    // wording.
    EXPECT_TRUE(System().SAuditLock.startsWith(QStringLiteral("O sistema está temporariamente")));
    EXPECT_TRUE(System().SAdminLock.startsWith(QStringLiteral("Esta sessão foi bloqueada")));
    for (const Case &c : cases) {
        SCOPED_TRACE(c.sql);
        ShellSql(QString::fromLatin1(c.sql));
        QString text = untouched;
        EXPECT_EQ(System().CheckGlobalLock(text), c.free);
        EXPECT_EQ(text, c.text);
    }
    // The last case deleted the unit's row; it is put back for later tests on the same database.
    ShellSql(QStringLiteral("INSERT INTO tsys_global_flags (tsys_unidade_fk_pk, "
                            "tsys_servico_ativo, tsys_tipo_bloqueio) VALUES (1, 'N', 'N')"));
}

TEST_F(SystemModule, NextKeyFromTheLargestKeyTheFilterSelects)
{
    ShellSql(QStringLiteral("DROP TABLE IF EXISTS tst_chave;"
                            "CREATE TABLE tst_chave (tst_codigo varchar(20), tst_grupo integer);"
                            "INSERT INTO tst_chave VALUES ('1234', 1), ('0', 2), ('12a', 3), "
                            "('77', 5), ('21474836475', 6), ('9223372036854775807', 7)"));
    struct Case
    {
        const char *table;
        const char *filter;
        // Whether the last character of the stored code is a check digit and not part of the
        // number.
        bool withDigit;
        bool ok;
        const char *key;
        const char *digit; // "-": not touched
    };
    // With a digit, 1234 is read as 123 and 4: the base counts up to 124, and its new digit 1
    // comes back apart. Without one, 1234 simply becomes 1235. For 12a the letter falls away as
    // the digit and 12 becomes 13, but read whole it is no number and the call fails. Group 4 has
    // no rows, so its keys start at 1. A table name that is not a plain identifier is refused.
    const QList<Case> cases = {
        {"tst_chave", "tst_grupo = 1", true, true, "124", "1"},
        {"tst_chave", "tst_grupo = 2", true, true, "1", "9"},
        {"tst_chave", "tst_grupo = 1", false, true, "1235", "-"},
        {"tst_chave", "tst_grupo = 3", false, false, "-", "-"},
        {"tst_chave", "tst_grupo = 3", true, true, "13", "5"},
        {"tst_chave", "tst_grupo = 4", false, true, "1", "-"},
        {"tst_chave", "tst_grupo = 6", true, true, "2147483648", "4"}, // base beyond 32 bits
        {"tst_chave", "tst_grupo = 7", false, false, "-", "-"},        // no next 64-bit key
        {"x; DROP", "", false, false, "-", "-"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(c.filter) + (c.withDigit ? " with digit" : ""));
        // The dashes show whether an output was written: a failed call must leave both alone, and
        // a call without digit must leave the digit alone.
        QString key = QStringLiteral("-"), digit = QStringLiteral("-");
        EXPECT_EQ(System().NextKey(QString::fromLatin1(c.table), QStringLiteral("TST_CODIGO"),
                                   QString::fromLatin1(c.filter), c.withDigit, key, digit),
                  c.ok);
        EXPECT_EQ(key, QString::fromLatin1(c.key));
        EXPECT_EQ(digit, QString::fromLatin1(c.digit));
    }
    // The key is only worked out, not stored, so the six rows inserted above are still the only
    // ones.
    EXPECT_EQ(ShellValue(QStringLiteral("SELECT count(*) FROM tst_chave")), QStringLiteral("6"));
    QStringList list;
    // A column name with a blank in it is refused as well.
    EXPECT_FALSE(System().CallMaxId(QStringLiteral("tst_chave"), QStringLiteral("a b"), {}, list));
}

TEST_F(SystemModule, ReportAndRememberedValueFoldersFromKernelIni)
{
    // kernel.ini is read from "../INI/" beside the current directory.
    const QString previousDir = QDir::currentPath();
    // bin and INI lie side by side, so "../INI/" seen from bin leads to this test's own file.
    ASSERT_TRUE(QDir().mkpath(dir.filePath(QStringLiteral("bin"))));
    ASSERT_TRUE(QDir().mkpath(dir.filePath(QStringLiteral("INI"))));
    ASSERT_TRUE(QDir::setCurrent(dir.filePath(QStringLiteral("bin"))));
    struct Case
    {
        const char *ini; // nullptr: no kernel.ini
        QString report, control;
    };
    // No case's ini holds this value, so finding it afterwards shows that the component's path was
    // left alone.
    const QString keep = QStringLiteral("(padrão do componente)/");
    // The case without a file comes first because nothing removes kernel.ini once it is written. A
    // closing slash is added where it is missing and not doubled, and a relative folder stays
    // relative. The last case drops kDefaults, so loading must also forget the value read in the
    // case before.
    const QList<Case> cases = {
        {nullptr, keep, keep},
        {"kPrinter=/srv/impressao\nkDefaults=/srv/padroes\n", QStringLiteral("/srv/impressao/"),
         QStringLiteral("/srv/padroes/")},
        {"kPrinter=/srv/impressao/\nkDefaults=padroes\n", QStringLiteral("/srv/impressao/"),
         QStringLiteral("padroes/")},
        {"kPrinter=/srv/impressao\n", QStringLiteral("/srv/impressao/"), keep},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.ini ? c.ini : "no kernel.ini");
        // The file is closed at the end of this block, so its text is on disk before LoadKernelIni
        // reads it.
        if (c.ini) {
            QFile ini(dir.filePath(QStringLiteral("INI/kernel.ini")));
            ASSERT_TRUE(ini.open(QIODevice::WriteOnly | QIODevice::Truncate));
            ini.write(c.ini);
        }
        System().Kernel.LoadKernelIni();
        TNTextReport report;
        TNLogControl control;
        report.DefaultPath = keep;
        control.DefaultPath = keep;
        System().SetReportPath(report);
        System().SetLogControlPath(control);
        EXPECT_EQ(report.DefaultPath, c.report);
        EXPECT_EQ(control.DefaultPath, c.control);
    }
    QDir::setCurrent(previousDir);
}

// The session row of `user` with `ticket`: its TSYS_ATIVO, empty when there is none.
QString sessionActive(int user, int ticket)
{
    // Read through psql, so it also answers after a test has disconnected DBSession.
    return ShellValue(QStringLiteral("SELECT tsys_ativo FROM tsys_usuario_sessao WHERE "
                                     "tsys_usuario_fk = %1 AND tsys_ticket_sessao = %2")
                          .arg(user)
                          .arg(ticket));
}

TEST_F(SystemModule, LogoutEndsTheSessionRowAndDisconnectsOnlyWhenAsked)
{
    struct Case
    {
        bool disconnect;
        const char *logoutProcedure;
        bool ok;
    };
    // A plain logout keeps the database session, and one with disconnect closes it. When the
    // logout procedure does not exist the logout fails, and both the login and the session stay,
    // even though disconnecting was asked for.
    const QList<Case> cases = {
        {false, "PSYS_USER_LOGOUT_EX", true},
        {true, "PSYS_USER_LOGOUT_EX", true},
        {true, "PSYS_NAO_EXISTE", false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(c.logoutProcedure) + (c.disconnect ? " disconnect" : ""));
        // The case before may have closed the session, and the login below needs it.
        System().DBSession.Connect();
        ASSERT_TRUE(LoginAs(700, 1));
        // Taken before the logout, so that the same session row can be looked up afterwards.
        const int ticket = System().Connection.Ticket;
        ASSERT_EQ(sessionActive(700, ticket), QStringLiteral("S"));
        System().Connection.LogoutProcedure = QString::fromLatin1(c.logoutProcedure);
        EXPECT_EQ(System().Logout(c.disconnect), c.ok);
        // Put back right away: after the failed case the user is still logged in, and the logout
        // in TearDown goes through this procedure.
        System().Connection.LogoutProcedure = QStringLiteral("PSYS_USER_LOGOUT_EX");
        EXPECT_EQ(sessionActive(700, ticket), c.ok ? QStringLiteral("N") : QStringLiteral("S"));
        EXPECT_EQ(System().Connection.Connected, !c.ok);
        EXPECT_EQ(System().Connection.UserID, c.ok ? -1 : 700);
        // Closed only when the logout worked and disconnecting was asked for, so the three cases
        // expect true, false and true.
        EXPECT_EQ(System().DBSession.Connected(), !(c.ok && c.disconnect));
    }
}

// Relogin and the end of a session found by the watch run the start-up again or end the program:
// the program folder is one the start-up accepts and the current directory.
struct SystemSession : ShellFixture
{
    QString previousDir;
    // Counts the login dialogs answered through answerLogin, cancelled ones included.
    int loginDialogs = 0;

    void SetUp() override
    {
        ShellFixture::SetUp();
        previousDir = QDir::currentPath();
        ASSERT_TRUE(QDir::setCurrent(dir.path()));
        WriteProgramFolder(dir.path());
        MakeShellUser(701, QStringLiteral("teste701"), {1, 2});
        // Runs after MakeShellUser, which creates unit 2 when it is missing. The row is what the
        // re-login test reads for the new unit.
        ShellSql(QStringLiteral("INSERT INTO tpar_geral_empresa (tpar_unidade_fk_pk, "
                                "tpar_usa_codigo_sec) VALUES (2, 'N') ON CONFLICT DO NOTHING"));
    }
    void TearDown() override
    {
        // Leaves the temporary folder before it is removed together with the fixture.
        QDir::setCurrent(previousDir);
        ShellFixture::TearDown();
    }
    // The login dialog answers `user` in `unit`, or is cancelled when `user` is 0.
    void answerLogin(int user, int unit)
    {
        // LoginAs sets this same handler, so answerLogin must be called after it to take effect.
        System().Connection.LoginDialog = [this, user, unit](TNSysConnection &, int &u, int &n) {
            ++loginDialogs;
            u = user;
            n = unit;
            return user != 0;
        };
    }
};

TEST_F(SystemSession, ReloginLogsTheNewUserInAndKeepsTheModulesWorking)
{
    // Kept to prove that the re-login goes on with the same module objects and does not create new
    // ones.
    TDM_SEARCH *search = DM_SEARCH;
    TDM_PARAMS *params = DM_PARAMS;
    TDM_USRLOG *usrlog = DM_USRLOG;
    const int oldTicket = System().Connection.Ticket;
    // A query of a module open across the re-login.
    params->QRY_GERAL_EMPRESA_->SetParam(QStringLiteral("TPAR_UNIDADE_FK_PK"), 1);
    params->QRY_GERAL_EMPRESA_->Open();

    answerLogin(701, 2);
    ASSERT_TRUE(System().Relogin());
    EXPECT_EQ(loginDialogs, 1);
    EXPECT_TRUE(System().Connection.Connected);
    EXPECT_EQ(System().Connection.UserID, 701);
    EXPECT_EQ(System().Connection.UnitID, 2);
    // The old user's row is ended and the new user's is active, so the re-login is a full logout
    // and login in the database too.
    EXPECT_EQ(sessionActive(700, oldTicket), QStringLiteral("N"));
    EXPECT_EQ(sessionActive(701, System().Connection.Ticket), QStringLiteral("S"));
    EXPECT_TRUE(System().DBSession.Connected());
    EXPECT_EQ(DM_SYSTEM, &System());
    EXPECT_TRUE(DM_SEARCH == search && DM_PARAMS == params && DM_USRLOG == usrlog);

    // The modules work on the session for the new user and unit.
    params->QRY_GERAL_EMPRESA_->Close();
    params->QRY_GERAL_EMPRESA_->SetParam(QStringLiteral("TPAR_UNIDADE_FK_PK"), 2);
    params->QRY_GERAL_EMPRESA_->Open();
    // Finds the row that SetUp inserted for unit 2.
    EXPECT_FALSE(params->QRY_GERAL_EMPRESA_->IsEmpty());
    EXPECT_TRUE(
        usrlog->RecordCurrentTask(701, QStringLiteral("Tarefa nova"), QStringLiteral("FORM_NOVO")));
    TUserLogInfo info;
    usrlog->ReadUserTask(701, info);
    EXPECT_TRUE(info.Found);
    EXPECT_EQ(info.Task, QStringLiteral("Tarefa nova"));
    QString key, digit;
    // NextKey reads through DM_SYSTEM itself, so this covers the system module after the re-login
    // as well.
    EXPECT_TRUE(System().NextKey(QStringLiteral("tsys_usuario"), QStringLiteral("tsys_usuario_pk"),
                                 {}, false, key, digit));
    EXPECT_FALSE(key.isEmpty());
}

TEST_F(SystemSession, AFailedReloginLeavesTheSessionConnected)
{
    struct Case
    {
        const char *logoutProcedure;
        int user; // 0: the login dialog is cancelled
        int loginDialogs;
        bool stillLoggedIn;
    };
    const QList<Case> cases = {
        {"PSYS_USER_LOGOUT_EX", 0, 1, false}, // logged out, start-up cancelled at the login
        {"PSYS_NAO_EXISTE", 701, 0, true},    // logout failed: no start-up
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.logoutProcedure);
        // The first case leaves nobody logged in, so the second needs a fresh login. It also
        // replaces the LoginDialog, which is why answerLogin follows it.
        ASSERT_TRUE(LoginAs(700, 1));
        const int ticket = System().Connection.Ticket;
        loginDialogs = 0;
        answerLogin(c.user, 2);
        System().Connection.LogoutProcedure = QString::fromLatin1(c.logoutProcedure);
        EXPECT_FALSE(System().Relogin());
        // Put back at once, since the logout in TearDown uses it and the second case leaves the
        // user logged in.
        System().Connection.LogoutProcedure = QStringLiteral("PSYS_USER_LOGOUT_EX");
        EXPECT_EQ(loginDialogs, c.loginDialogs);
        EXPECT_EQ(System().Connection.Connected, c.stillLoggedIn);
        EXPECT_EQ(sessionActive(700, ticket),
                  c.stillLoggedIn ? QStringLiteral("S") : QStringLiteral("N"));
        // The database session stays up in both cases, even in the first, where the logout itself
        // went through.
        EXPECT_TRUE(System().DBSession.Connected());
    }
}

TEST_F(SystemSession, ASessionEndedElsewhereLogsOutTellsTheUserAndEndsTheProgram)
{
    struct Case
    {
        const char *logoutProcedure;
        bool endedDialogThrows;
        bool loggedOut;
        bool sessionConnected;
    };
    // The logout is tried first, then the user is told, then the session is disconnected. In the
    // third case the exception comes after the logout, so the user is logged out while the
    // database session is still connected.
    const QList<Case> cases = {
        {"PSYS_USER_LOGOUT_EX", false, true, false},
        {"PSYS_NAO_EXISTE", false, false, true}, // a failed logout does not stop the rest
        // The dialog's exception reaches the error report, which reads through the session.
        {"PSYS_USER_LOGOUT_EX", true, true, true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(c.logoutProcedure) + (c.endedDialogThrows ? " throws" : ""));
        // The first case ends with the session disconnected, so the next one has to connect again
        // before its login.
        System().DBSession.Connect();
        ASSERT_TRUE(LoginAs(700, 1));
        QStringList ended, reports;
        System().APP.Applets.SessionEnded = [&](const QString &product) {
            ended << product;
            if (c.endedDialogThrows)
                throw std::runtime_error("diálogo falhou");
        };
        // The third text is the full report, where the dialog's own error message is looked for
        // below.
        System().APP.Applets.ErrorReport = [&](const QStringList &texts) { reports << texts[2]; };
        System().Connection.LogoutProcedure = QString::fromLatin1(c.logoutProcedure);
        System().Connection.SessionWatch().SetInterval(200);
        System().Connection.SetSessionWatch(true);
        // Another login of the same account ends this session.
        ShellSql(QStringLiteral("UPDATE tsys_usuario_sessao SET tsys_ativo = 'N' "
                                "WHERE tsys_usuario_fk = 700"));
        // If the program does not end by itself, this timer leaves the event loop with code 1
        // after 15 seconds, so the test fails and does not hang.
        QTimer watchdog;
        QObject::connect(&watchdog, &QTimer::timeout, [] { QCoreApplication::exit(1); });
        watchdog.start(15000);
        EXPECT_EQ(QCoreApplication::exec(), 0) << "the program was not ended";
        // Put back before the next login and TearDown, because the failed case is still logged in
        // and has to log out through it.
        System().Connection.LogoutProcedure = QStringLiteral("PSYS_USER_LOGOUT_EX");
        EXPECT_EQ(ended, QStringList{QStringLiteral("ZEMORA RETAIL")});
        EXPECT_FALSE(System().Connection.SessionWatchActive());
        EXPECT_EQ(System().Connection.Connected, !c.loggedOut);
        EXPECT_EQ(System().DBSession.Connected(), c.sessionConnected);
        // Both sides are compared as truth values: exactly one report with the dialog's error when
        // it throws, and no such report in the other cases.
        EXPECT_EQ(reports.size() == 1 && reports[0].contains(QStringLiteral("diálogo falhou")),
                  c.endedDialogThrows);
    }
}

} // namespace
