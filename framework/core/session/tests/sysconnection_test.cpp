/*
 * Exercises the session component against a real test database: property and account checks, login
 * and logout, unit lists and rights, the reading scopes, password changes and the session watch.
 * Each test builds its rows with helpers that go through CentralDb, then asks a Client, which
 * bundles a session, a kernel and a component wired as an application would. The login and
 * password dialogs are replaced by lambdas, so no window is shown and the test decides what the
 * user chose. Errors the component hands to its exception display collect in the Client's list, so
 * a test can tell a reported failure from a plain false. Two Clients on the same account stand for
 * two stations, which is how one login ending another session is provoked.
 */
#include "core/session/nsysconnection.h"

#include "core/clock.h"
#include "core/common/nsys.h"
#include "core/db/ndataset.h"
#include "core/db/nsession.h"
#include "core/kernel/backgroundworker.h"
#include "core/kernel/nkernel.h"

#include "testsupport/centraldb.h"
#include "testsupport/dbtestutil.h"
#include "testsupport/testenv.h"

#include <QCoreApplication>
#include <QTemporaryDir>
#include <QtCore/qtestsupport_core.h>

#include <gtest/gtest.h>

#include <optional>

namespace {

// Goes through CentralDb and not through a Client's TNSession, so to the component the change
// comes from another session. The scope tests depend on this to alter rows behind its back.
void sql(const QString &text)
{
    CentralDb::instance().psql(text);
}

// Gives the answer as text, so numbers need toInt. Trimming drops the line end, and with it any
// blanks at the edges of the value itself.
QString psqlValue(const QString &query)
{
    return QString::fromUtf8(CentralDb::instance().psql(query)).trimmed();
}

// A user of sector 1 linked to the given units (created when missing).
void makeUser(int id, const QString &password, const QList<int> &units = {},
              const QString &extraSet = {})
{
    // The user's session rows go before the user row they name, so the same id can be made again.
    // The id fills every %1 first and the password comes last, so a percent sign inside the
    // password is never taken for a marker. Quotes are doubled for the SQL literal: Ab c'1 is sent
    // as Ab c''1.
    QString text =
        QStringLiteral(
            "DELETE FROM tsys_usuario_sessao WHERE tsys_usuario_fk = %1;"
            "DELETE FROM tsys_usuario WHERE tsys_usuario_pk = %1;"
            "INSERT INTO tsys_usuario (tsys_usuario_pk, tsys_setor_fk, tsys_nome, tsys_senha) "
            "VALUES (%1, 1, 'Usuário %1', '%2');")
            .arg(id)
            .arg(QString(password).replace(QLatin1Char('\''), QLatin1String("''")));
    // An existing unit is left as it is: linking a user to unit 1 keeps its name MATRIZ and does
    // not turn it into LOJA 1. Only the link row is new.
    for (int unit : units)
        text += QStringLiteral("INSERT INTO tund_unidade (tund_unidade_pk, tund_fantasia) "
                               "VALUES (%1, 'LOJA %1') ON CONFLICT DO NOTHING;"
                               "INSERT INTO tlnk_usuario_unidade VALUES (%2, %1);")
                    .arg(unit)
                    .arg(id);
    // extraSet is pasted in as a ready list of SQL assignments, so the caller quotes its values.
    // It runs after the INSERT and so overrides both the column defaults and the values given
    // there.
    if (!extraSet.isEmpty())
        text += QStringLiteral("UPDATE tsys_usuario SET %1 WHERE tsys_usuario_pk = %2;")
                    .arg(extraSet)
                    .arg(id);
    sql(text);
}

// The session component on its own main session, with the server procedures assigned.
struct Client
{
    // The order of these members is their order of life: dir exists before kernel takes its path,
    // and connection is destroyed before the kernel and session it points to. Keep it when adding
    // members.
    QTemporaryDir dir;
    TNSession session{CentralParams()};
    TNKernel kernel{dir.path()};
    TNSysConnection connection;
    QStringList shown; // messages of the standard exception display

    Client()
    {
        kernel.SetDataBase(&session);
        connection.Kernel = &kernel;
        connection.LoginProcedure = QStringLiteral("PSYS_USER_LOGIN_EX");
        connection.LogoutProcedure = QStringLiteral("PSYS_USER_LOGOUT_EX");
        connection.PasswordProcedure = QStringLiteral("PSYS_USER_PAWRD");
        // An exception_ptr can't be read directly, so it is rethrown here to get at its text. Only
        // the message is kept, which lets tests count the reports and compare their wording.
        connection.ShowException = [this](std::exception_ptr e) {
            try {
                std::rethrow_exception(e);
            } catch (const std::exception &x) {
                shown << QString::fromUtf8(x.what());
            }
        };
    }

    // Logs in as if the dialog had recognised `user` and chosen `unit`.
    bool loginAs(int user, int unit)
    {
        // The lambda copies user and unit and stays installed after the call, so a later Login on
        // this Client picks the same pair until LoginDialog is set again. No password is asked
        // for: the stub starts where the real dialog would have recognised the user.
        connection.LoginDialog = [user, unit](TNSysConnection &, int &u, int &n) {
            u = user;
            n = unit;
            return true;
        };
        return connection.Login();
    }
};

// An empty result means that fn threw nothing, so tables of cases can use an empty error for
// success. An exception not derived from std::exception passes through and fails the test.
QString message(const std::function<void()> &fn)
{
    try {
        fn();
    } catch (const std::exception &e) {
        return QString::fromUtf8(e.what());
    }
    return {};
}

} // namespace

// Each step fills in just one more property and expects the complaint to move on to the next,
// which fixes the order: Kernel, its database, then the login, logout and password procedures.
TEST(SysConnection, PropertiesAndSystemAccountsAreCheckedInOrder)
{
    Client c;
    TNSysConnection &s = c.connection;

    TNSysConnection bare;
    EXPECT_EQ(message([&] { bare.CheckProperties(); }),
              QStringLiteral("Propriedade Kernel inválida."));
    TNKernel noDb{c.dir.path()};
    bare.Kernel = &noDb;
    EXPECT_EQ(message([&] { bare.CheckProperties(); }),
              QStringLiteral("Propriedade Database do kernel inválida."));
    bare.Kernel = &c.kernel;
    // Login is called here instead of CheckProperties to show that it runs the same checks itself,
    // before it needs a dialog.
    EXPECT_EQ(message([&] { bare.Login(); }),
              QStringLiteral("Propriedade LoginProcedure inválida."));
    bare.LoginProcedure = s.LoginProcedure;
    EXPECT_EQ(message([&] { bare.CheckProperties(); }),
              QStringLiteral("Propriedade LogoutProcedure inválida."));
    bare.LogoutProcedure = s.LogoutProcedure;
    EXPECT_EQ(message([&] { bare.CheckProperties(); }),
              QStringLiteral("Propriedade PasswordProcedure inválida."));

    EXPECT_EQ(message([&] { s.CheckSystemAccounts(); }), QString());

    bool dialogRan = false;
    // The assignment is also the returned value, so the stub both records that it ran and accepts.
    // The flag is tested once at the end and covers all the failing logins of this test.
    s.LoginDialog = [&](TNSysConnection &, int &, int &) { return dialogRan = true; };
    // 999 is also the SUPERVISOR's ID and that account exists, so both lookups would succeed and
    // only the comparison of the two IDs can fail.
    s.InternalUserInfo.ID = 999;
    EXPECT_EQ(message([&] { s.Login(); }),
              QStringLiteral("Os IDs dos usuários SUPERVISOR e INTERNAL não podem ser iguais."));
    s.InternalUserInfo.ID = 12344;
    EXPECT_EQ(message([&] { s.Login(); }),
              QStringLiteral("Conta do usuário INTERNAL (12344) não localizada."));
    s.InternalUserInfo.ID = 98765;
    s.SuperUserInfo.ID = 12345;
    EXPECT_EQ(message([&] { s.Login(); }),
              QStringLiteral("Conta do usuário SUPERVISOR (12345) não localizada."));
    s.SuperUserInfo.ID = 999;

    // No business unit at all: checked inside a transaction that is rolled back.
    TNTransaction tr(c.session);
    // The deletes run on c.session, the one the kernel hands to the component, so Login counts the
    // units with these uncommitted deletes in view while other sessions still see the rows. Rows
    // that refer to units go before the units themselves.
    c.session.ExecSQL(
        QStringLiteral("DELETE FROM tlnk_usuario_unidade; DELETE FROM tsys_usuario_acesso; "
                       "DELETE FROM tsys_global_flags; DELETE FROM tund_unidade"));
    EXPECT_EQ(message([&] { s.Login(); }),
              QStringLiteral("Nenhuma unidade de negócio localizada."));
    EXPECT_FALSE(dialogRan);
}

// The login's reads taken ahead in one statement answer as the separate reads do, Login fails
// with the same message either way, and a ticket is taken only when the accounts pass.
TEST(SysConnection, LoginReadsAheadAnswerAsTheSeparateReads)
{
    Client c;
    TNSysConnection &s = c.connection;
    // Cancelling the dialog lets the good case run Login through all its reads without logging
    // anyone in, so every case leaves the session rows alone.
    s.LoginDialog = [](TNSysConnection &, int &, int &) { return false; };
    // Reading last_value does not advance the sequence, so two readings show whether a ticket was
    // taken between them. A rollback does not give a ticket back either, so the comparison also
    // holds in the case that runs inside a transaction.
    const auto lastTicket = [] {
        return psqlValue(QStringLiteral("SELECT last_value FROM seq_tsys_usuario_sessao")).toInt();
    };
    // An empty error marks the case that must pass. The other cases each break one check, so the
    // message tells which check stopped the login.
    const struct
    {
        const char *name;
        int superUser, internalUser;
        bool noUnit;
        QString error;
    } cases[] = {
        {"accounts and units", 999, 98765, false, {}},
        {"no SUPERVISOR", 12345, 98765, false,
         QStringLiteral("Conta do usuário SUPERVISOR (12345) não localizada.")},
        {"no INTERNAL", 999, 12344, false,
         QStringLiteral("Conta do usuário INTERNAL (12344) não localizada.")},
        {"same IDs", 999, 999, false,
         QStringLiteral("Os IDs dos usuários SUPERVISOR e INTERNAL não podem ser iguais.")},
        {"no unit", 999, 98765, true, QStringLiteral("Nenhuma unidade de negócio localizada.")},
    };
    for (const auto &k : cases) {
        SCOPED_TRACE(k.name);
        s.SuperUserInfo.ID = k.superUser;
        s.InternalUserInfo.ID = k.internalUser;
        // No business unit: inside a transaction that is rolled back.
        std::optional<TNTransaction> tr;
        if (k.noUnit) {
            // The transaction lives in the optional, so it ends with this turn of the loop and the
            // units are back for whatever follows.
            tr.emplace(c.session);
            c.session.ExecSQL(
                QStringLiteral("DELETE FROM tlnk_usuario_unidade; DELETE FROM tsys_usuario_acesso; "
                               "DELETE FROM tsys_global_flags; DELETE FROM tund_unidade"));
        }
        EXPECT_EQ(message([&] { s.Login(); }), k.error); // reading one by one

        // Taken after the first Login, because in the good case that one draws a ticket of its
        // own, which must not be counted below.
        const int before = lastTicket();
        const std::optional<TNSysConnection::TLoginReads> ahead = s.ReadLoginAhead(c.session);
        ASSERT_TRUE(ahead);
        EXPECT_EQ(ahead->superUser, s.UserExists(k.superUser));
        EXPECT_EQ(ahead->internalUser, s.UserExists(k.internalUser));
        EXPECT_EQ(ahead->units, s.CountUnits());
        s.SetLoginReads(ahead);
        // The first Login may have left its ticket here. Clearing it means that a match below can
        // only come from the reads handed over.
        s.Ticket = 0;
        EXPECT_EQ(message([&] { s.Login(); }), k.error);
        if (k.error.isEmpty()) {
            // With last_value at 40, the read ahead draws 41, Login adopts 41, and the sequence
            // still stands at 41 afterwards. A value of 42 would mean that Login had ignored the
            // reads and drawn again.
            EXPECT_EQ(ahead->ticket, before + 1);
            EXPECT_EQ(s.Ticket, ahead->ticket);
        } else {
            EXPECT_EQ(ahead->ticket, 0);
        }
        EXPECT_EQ(lastTicket(), k.error.isEmpty() ? before + 1 : before); // not read again
    }

    // Reads taken for other accounts are not used: Login reads again.
    s.SuperUserInfo.ID = 999;
    s.InternalUserInfo.ID = 98765;
    // These reads were taken for 999 and 98765 and say that both accounts exist. The ID is changed
    // afterwards, so if Login used them without comparing IDs it would raise no message at all.
    s.SetLoginReads(s.ReadLoginAhead(c.session));
    s.InternalUserInfo.ID = 12344;
    EXPECT_EQ(message([&] { s.Login(); }),
              QStringLiteral("Conta do usuário INTERNAL (12344) não localizada."));

    // A statement that fails gives no reads.
    TNConnectParams unreachable = CentralParams();
    // The session is built on a database that does not exist, so the failure comes up when the
    // statement is run. ReadLoginAhead must turn it into nullopt and not let the exception out,
    // since the caller falls back to the separate reads.
    unreachable.database = QStringLiteral("zemora_no_such_database");
    TNSession broken(unreachable);
    EXPECT_FALSE(s.ReadLoginAhead(broken));
}

TEST(SysConnection, LoginRecordsTheTicketAndLogoutEndsOnlyThatSession)
{
    makeUser(501, QStringLiteral("senha01"), {1});
    Client a;
    // A fixed clock makes LoginDate and LoginTime exact values to compare. The clock source is
    // shared by the whole process, so it is cleared again right after the login.
    Clock::setSource([] { return QDateTime(QDate(2026, 3, 4), QTime(9, 5, 7)); });
    ASSERT_TRUE(a.loginAs(501, 1));
    Clock::setSource({});
    EXPECT_TRUE(a.connection.Connected);
    EXPECT_EQ(a.connection.UserName, QStringLiteral("Usuário 501"));
    EXPECT_EQ(a.connection.UnitName, QStringLiteral("MATRIZ"));
    EXPECT_EQ(a.connection.LoginDate, QDateTime(QDate(2026, 3, 4), QTime(9, 5, 7)));
    EXPECT_EQ(a.connection.LoginTime, QTime(9, 5, 7));
    const int first = a.connection.Ticket;
    // The three columns are joined in one value, so a single comparison covers them. In SQL a NULL
    // in any part makes the whole result NULL, which would show here as an empty text. The ticket
    // in the filter ties the row to this very login.
    EXPECT_EQ(
        psqlValue(QStringLiteral("SELECT tsys_ativo || '/' || tsys_unidade_fk || '/' || tsys_host "
                                 "FROM tsys_usuario_sessao WHERE tsys_usuario_fk = 501 AND "
                                 "tsys_ticket_sessao = %1")
                      .arg(first)),
        QStringLiteral("S/1/") + GetStationName());
    EXPECT_TRUE(a.connection.IsSessionActive());
    EXPECT_TRUE(a.connection.IsUserConnected(501));
    // Other tests may have left active sessions of other users, so the expected figure is counted
    // from the table and is not a constant.
    EXPECT_EQ(
        a.connection.CountActiveSessions(),
        psqlValue(QStringLiteral("SELECT count(*) FROM tsys_usuario_sessao WHERE tsys_ativo = 'S'"))
            .toInt());

    // A second login of the same account (another client) ends the first session.
    Client b;
    // Client b has its own session and component, so a learns nothing directly: its state still
    // says Connected, and only the row in the database tells that its session has ended.
    ASSERT_TRUE(b.loginAs(501, 1));
    EXPECT_NE(b.connection.Ticket, first);
    EXPECT_FALSE(a.connection.IsSessionActive());
    EXPECT_TRUE(b.connection.IsSessionActive());

    // Logging out the ended session touches nobody else's row.
    ASSERT_TRUE(a.connection.Logout());
    EXPECT_EQ(a.connection.UserID, -1);
    EXPECT_FALSE(a.connection.Connected);
    EXPECT_TRUE(b.connection.IsSessionActive());
    EXPECT_TRUE(b.connection.IsUserConnected(501));
    ASSERT_TRUE(b.connection.Logout());
    EXPECT_FALSE(b.connection.IsUserConnected(501));
    // False returns are also used for errors, so this makes sure that no step above succeeded
    // while reporting one.
    EXPECT_TRUE(a.shown.isEmpty() && b.shown.isEmpty());

    // A cancelled dialog logs nobody in.
    Client c;
    c.connection.LoginDialog = [](TNSysConnection &, int &, int &) { return false; };
    EXPECT_FALSE(c.connection.Login());
    EXPECT_FALSE(c.connection.Connected);
}

TEST(SysConnection, IsUserConnectedLooksAtEveryRowOfTheUser)
{
    makeUser(502, QStringLiteral("senha02"), {1});
    // An ended session stored before the active one.
    sql(QStringLiteral(
        "INSERT INTO tsys_usuario_sessao (tsys_usuario_fk, tsys_ticket_sessao, tsys_ativo) "
        "VALUES (502, 1, 'N'), (502, 2, 'S')"));
    Client c;
    // Row 1 is ended and row 2 is active, so an answer taken from the first row alone would be
    // false here.
    EXPECT_TRUE(c.connection.IsUserConnected(502));
    sql(QStringLiteral(
        "UPDATE tsys_usuario_sessao SET tsys_ativo = 'N' WHERE tsys_usuario_fk = 502"));
    EXPECT_FALSE(c.connection.IsUserConnected(502));
}

TEST(SysConnection, UnitListsAndUnitAccess)
{
    // The units are given as 7 and 3 on purpose: the lists and the first unit below must come out
    // in ascending order, not in the order of linking.
    makeUser(503, QStringLiteral("senha03"), {7, 3});
    makeUser(504, QStringLiteral("senha04"));
    // The quote in the name would break a statement that pasted it in. It is doubled in the SQL
    // text below but passed plain to the component, which binds it.
    const QString menu = QStringLiteral("MG_O'BRIEN_");
    sql(QStringLiteral(
        "INSERT INTO tsys_usuario_acesso VALUES (503, 7, 'ZEMORARETAIL', 'MG_O''BRIEN_')"));
    Client c;
    TNSysConnection &s = c.connection;

    // User 503 is linked to 3 and 7 but has the menu right only for 7, so naming the menu item
    // narrows the list to 7. An empty list gives an empty text even when parentheses are asked
    // for, never "()", so callers must test for it before building an IN clause.
    const struct
    {
        int user;
        QString menu;
        bool quote, paren;
        const char *expected;
    } lists[] = {
        {503, {}, true, true, "('3','7')"},
        {503, {}, false, false, "3,7"},
        {503, {}, false, true, "(3,7)"},
        {503, menu, false, false, "7"},
        {503, QStringLiteral("MG_OUTRO_"), true, true, ""},
        {504, {}, true, true, ""},
    };
    for (const auto &l : lists)
        EXPECT_EQ(s.GetUserUnitList(l.user, l.menu, l.quote, l.paren), QLatin1String(l.expected))
            << l.user << " " << l.menu.toStdString();

    // Access without a menu item depends on the link alone; with one, the right for that unit is
    // needed as well. User 503 shows both sides: unit 3 passes without the menu item and fails
    // with it.
    const struct
    {
        int user, unit;
        QString menu;
        bool expected;
    } access[] = {
        {503, 3, {}, true},
        {503, 5, {}, false},
        {503, 7, menu, true},
        {503, 3, menu, false},                   // no right for that unit
        {999, 1, QStringLiteral("MG_X_"), true}, // the super user ignores the rights
        {504, 1, {}, false},
    };
    for (const auto &a : access)
        EXPECT_EQ(s.HasUnitAccess(a.user, a.unit, a.menu), a.expected) << a.user << "/" << a.unit;

    int first = 0;
    EXPECT_TRUE(s.GetFirstUserUnit(503, first));
    EXPECT_EQ(first, 3);
    EXPECT_FALSE(s.GetFirstUserUnit(504, first));
    EXPECT_EQ(s.CountUserUnits(503), 2);
    EXPECT_EQ(s.GetUserUnitCount(504), 0);
    TNSysConnection bare;
    // Without a kernel nothing can be read and the count is -1, which keeps an error apart from
    // the 0 of a user who has no units.
    EXPECT_EQ(bare.GetUserUnitCount(503), -1);
    EXPECT_EQ(bare.CountUserUnits(503), -1);
}

// Within a scope each list is read once and kept, whatever its format: a link added meanwhile
// shows only once the last scope has ended. Lists of other menu items stay apart.
TEST(SysConnection, UnitListScopeReadsEachListOnce)
{
    makeUser(505, QStringLiteral("senha05"), {4, 2});
    makeUser(506, QStringLiteral("senha06"), {8});
    sql(QStringLiteral(
        "INSERT INTO tsys_usuario_acesso VALUES (505, 4, 'ZEMORARETAIL', 'MG_ESCOPO_')"));
    Client c;
    TNSysConnection &s = c.connection;
    const QString menu = QStringLiteral("MG_ESCOPO_");
    // Adds both the link and the menu right for unit 9, so a repeated read of either list would
    // show it. This is what makes a list kept by the scope distinguishable from a fresh one.
    const auto addUnit9 = [] {
        sql(QStringLiteral(
            "INSERT INTO tund_unidade (tund_unidade_pk, tund_fantasia) VALUES (9, 'LOJA 9') ON "
            "CONFLICT DO NOTHING; INSERT INTO tlnk_usuario_unidade VALUES (505, 9); INSERT INTO "
            "tsys_usuario_acesso VALUES (505, 9, 'ZEMORARETAIL', 'MG_ESCOPO_')"));
    };
    {
        const TNSysConnection::TUnitListScope outer(&s);
        EXPECT_EQ(s.GetUserUnitList(505, {}, false, false), QStringLiteral("2,4"));
        EXPECT_EQ(s.GetUserUnitList(505, menu, false, true), QStringLiteral("(4)"));
        // Both lists of user 505 have been read by now. From here on the scope must keep giving
        // the old ones.
        addUnit9();
        {
            const TNSysConnection::TUnitListScope inner(&s);
            // The quoted form was not asked before, yet it must come from the kept list: what is
            // stored is the units, not one finished text. Unit 9 would appear here if each format
            // had its own read.
            EXPECT_EQ(s.GetUserUnitList(505, {}, true, true), QStringLiteral("('2','4')"));
            EXPECT_EQ(s.GetUserUnitList(505, menu, true, false), QStringLiteral("'4'"));
            // A list first asked for inside the inner scope is read normally. User and menu item
            // together form the key, so this cannot return the list of 505.
            EXPECT_EQ(s.GetUserUnitList(506, {}, false, false), QStringLiteral("8"));
        }
        // The inner scope has ended but the outer one still counts, so nothing is forgotten yet.
        // Unit 9 appears only after the outer scope closes, in the next two checks.
        EXPECT_EQ(s.GetUserUnitList(505, {}, false, false), QStringLiteral("2,4"));
    }
    EXPECT_EQ(s.GetUserUnitList(505, {}, false, false), QStringLiteral("2,4,9"));
    EXPECT_EQ(s.GetUserUnitList(505, menu, false, false), QStringLiteral("4,9"));

    // Without a scope every call reads.
    sql(QStringLiteral("DELETE FROM tlnk_usuario_unidade WHERE tlnk_usuario_fk = 505 AND "
                       "tlnk_unidade_fk = 2"));
    EXPECT_EQ(s.GetUserUnitList(505, {}, false, false), QStringLiteral("4,9"));
}

// Inside a scope the logged-in user's row, his unit's row and flags and his unit list are read
// together on the first question: the same answers as the statements of their own, changes made
// by another session after that first question showing only in the next scope. Other users and
// units are still read on their own.
TEST(SysConnection, ScopeReadsUserUnitFlagsAndListTogether)
{
    makeUser(507, QStringLiteral("senha07"), {4, 2},
             QStringLiteral("tsys_admin = 'S', tsys_data_senha_expira = DATE '2031-05-06'"));
    makeUser(508, QStringLiteral("senha08"), {});
    sql(QStringLiteral("UPDATE tund_unidade SET tund_razao_social = 'RAZAO 4', tund_cnpj = "
                       "'12345678000199' WHERE tund_unidade_pk = 4;"
                       "DELETE FROM tsys_global_flags WHERE tsys_unidade_fk_pk IN (2, 4);"
                       "INSERT INTO tsys_global_flags VALUES (4, 'S', 'F', 'host4', 3050)"));
    Client c;
    TNSysConnection &s = c.connection;
    // Set directly, with no login: the joint reading is chosen by comparing the asked ids with
    // these two fields, so they are all it needs.
    s.UserID = 507;
    s.UnitID = 4;
    struct Answers
    {
        bool userFound, unitFound, flagsFound;
        TUserInfo user;
        TUnitInfo unit;
        TGlobalFlagsInfo flags;
        QString plain, quoted;
    };
    // Asks everything the joint reading covers, by way of the public methods, so the same lambda
    // gives comparable answers inside and outside a scope. The list is asked in two formats
    // because both are made from the same reading.
    const auto ask = [&s] {
        Answers a;
        a.flagsFound = s.GetGlobalFlags(s.UnitID, a.flags);
        a.userFound = s.GetUserInfo(s.UserID, a.user);
        a.unitFound = s.GetUnitInfo(s.UnitID, a.unit);
        a.plain = s.GetUserUnitList(s.UserID, {}, false, true);
        a.quoted = s.GetUserUnitList(s.UserID, {}, true, false);
        return a;
    };
    // The structs have no comparison of their own, so the fields are compared one by one. A field
    // added to them is not checked until it is added here.
    const auto expectSame = [](const Answers &a, const Answers &b) {
        EXPECT_EQ(a.userFound, b.userFound);
        EXPECT_EQ(a.unitFound, b.unitFound);
        EXPECT_EQ(a.flagsFound, b.flagsFound);
        const std::pair<QString, QString> texts[] = {
            {a.user.TBAS_NOME, b.user.TBAS_NOME},
            {a.user.TSYS_NOME, b.user.TSYS_NOME},
            {a.user.TSYS_SENHA, b.user.TSYS_SENHA},
            {a.user.TSYS_ADMIN, b.user.TSYS_ADMIN},
            {a.user.TSYS_TIPO_BLOQUEIO, b.user.TSYS_TIPO_BLOQUEIO},
            {a.user.TSYS_ACESSA_WEB, b.user.TSYS_ACESSA_WEB},
            {a.unit.TUND_RAZAO_SOCIAL, b.unit.TUND_RAZAO_SOCIAL},
            {a.unit.TUND_FANTASIA, b.unit.TUND_FANTASIA},
            {a.unit.TUND_CNPJ, b.unit.TUND_CNPJ},
            {a.flags.TSYS_SERVICO_ATIVO, b.flags.TSYS_SERVICO_ATIVO},
            {a.flags.TSYS_TIPO_BLOQUEIO, b.flags.TSYS_TIPO_BLOQUEIO},
            {a.flags.TSYS_HOST_SERVICO, b.flags.TSYS_HOST_SERVICO},
            {a.plain, b.plain},
            {a.quoted, b.quoted}};
        for (const auto &[x, y] : texts)
            EXPECT_EQ(x, y);
        EXPECT_EQ(a.user.TSYS_USUARIO_PK, b.user.TSYS_USUARIO_PK);
        EXPECT_EQ(a.user.TSYS_SETOR_FK, b.user.TSYS_SETOR_FK);
        EXPECT_EQ(a.user.TSYS_DATA_SENHA_EXPIRA, b.user.TSYS_DATA_SENHA_EXPIRA);
        EXPECT_EQ(a.user.TSYS_DATA_CAD, b.user.TSYS_DATA_CAD);
        EXPECT_EQ(a.unit.TUND_UNIDADE_PK, b.unit.TUND_UNIDADE_PK);
        EXPECT_EQ(a.flags.TSYS_UNIDADE_FK_PK, b.flags.TSYS_UNIDADE_FK_PK);
        EXPECT_EQ(a.flags.TSYS_PORT_SERVICO, b.flags.TSYS_PORT_SERVICO);
    };

    // Taken outside any scope, so each answer comes from its own statement. It is the yardstick
    // for the joint reading, and the fixed values checked next make sure that it is not just two
    // equal failures.
    const Answers apart = ask();
    ASSERT_TRUE(apart.userFound && apart.unitFound && apart.flagsFound);
    EXPECT_EQ(apart.user.TSYS_DATA_SENHA_EXPIRA.date(), QDate(2031, 5, 6));
    EXPECT_EQ(apart.unit.TUND_CNPJ, QStringLiteral("12345678000199"));
    EXPECT_EQ(apart.flags.TSYS_HOST_SERVICO, QStringLiteral("host4"));
    EXPECT_EQ(apart.plain, QStringLiteral("(2,4)"));
    EXPECT_EQ(apart.quoted, QStringLiteral("'2','4'"));
    {
        const TNSysConnection::TUnitListScope scope(&s);
        TGlobalFlagsInfo flags;
        // Only the flags are asked, yet this must read the user, the unit and the list too. The
        // update that follows touches all four, so any part left for later would show the new
        // value in the comparison.
        ASSERT_TRUE(s.GetGlobalFlags(s.UnitID, flags));
        // Changed by another session after the scope's first question.
        sql(QStringLiteral("UPDATE tsys_usuario SET tsys_nome = 'Outro nome' WHERE "
                           "tsys_usuario_pk = 507; UPDATE tund_unidade SET tund_fantasia = "
                           "'LOJA QUATRO' WHERE tund_unidade_pk = 4; UPDATE tsys_global_flags "
                           "SET tsys_tipo_bloqueio = 'A' WHERE tsys_unidade_fk_pk = 4; "
                           "INSERT INTO tlnk_usuario_unidade VALUES (507, 1)"));
        expectSame(ask(), apart);
        // Another user is read on his own, now.
        TUserInfo other;
        // User 508 is not the logged-in user, so the joint reading does not apply and his row and
        // list are read on their own, even with the scope open.
        ASSERT_TRUE(s.GetUserInfo(508, other));
        EXPECT_EQ(other.TSYS_NOME, QStringLiteral("Usuário 508"));
        EXPECT_EQ(s.GetUserUnitList(508, {}, false, false), QString());
    }
    // Starts from the old answers and replaces only what the update touched, so the comparison
    // also proves that the other fields stayed the same. The new link to unit 1 puts it first in
    // both lists.
    Answers changed = apart;
    changed.user.TSYS_NOME = QStringLiteral("Outro nome");
    changed.unit.TUND_FANTASIA = QStringLiteral("LOJA QUATRO");
    changed.flags.TSYS_TIPO_BLOQUEIO = QStringLiteral("A");
    changed.plain = QStringLiteral("(1,2,4)");
    changed.quoted = QStringLiteral("'1','2','4'");
    expectSame(ask(), changed);
    {
        const TNSysConnection::TUnitListScope scope(&s);
        expectSame(ask(), changed);
    }

    // Rows that are missing answer as missing inside a scope too: no unit, no flags, no units.
    makeUser(509, QStringLiteral("senha09"), {});
    // User 509 exists but has no units, and unit 4321 does not exist. The joint statement must
    // still return the user and mark the other parts as absent, not lose everything because one
    // row is missing.
    s.UserID = 509;
    s.UnitID = 4321;
    const Answers missing = ask();
    EXPECT_TRUE(missing.userFound);
    EXPECT_FALSE(missing.unitFound || missing.flagsFound);
    EXPECT_EQ(missing.plain, QString());
    {
        const TNSysConnection::TUnitListScope scope(&s);
        expectSame(ask(), missing);
    }
}

TEST(SysConnection, UserQuestionsAndPasswordExpiry)
{
    Client c;
    TNSysConnection &s = c.connection;
    const QDate today = s.GetServerDate();
    ASSERT_EQ(today, QDate::currentDate());
    // A password counts as expired only when the flag is 'S' and the date is either absent or not
    // later than today. The date itself is already too late: CURRENT_DATE is expired, CURRENT_DATE
    // + 1 is not. With 'N' the date has no effect, even three days past.
    const struct
    {
        int id;
        QString set;
        bool expired;
    } users[] = {
        {510, QStringLiteral("tsys_senha_expira = 'N', tsys_data_senha_expira = NULL"), false},
        {511, QStringLiteral("tsys_senha_expira = 'S', tsys_data_senha_expira = NULL"), true},
        {512, QStringLiteral("tsys_senha_expira = 'S', tsys_data_senha_expira = CURRENT_DATE"),
         true},
        {513, QStringLiteral("tsys_senha_expira = 'S', tsys_data_senha_expira = CURRENT_DATE - 3"),
         true},
        {514, QStringLiteral("tsys_senha_expira = 'S', tsys_data_senha_expira = CURRENT_DATE + 1"),
         false},
        {515, QStringLiteral("tsys_senha_expira = 'N', tsys_data_senha_expira = CURRENT_DATE - 3"),
         false},
    };
    for (const auto &u : users) {
        makeUser(u.id, QStringLiteral("senha"), {}, u.set);
        EXPECT_EQ(s.IsPasswordExpired(u.id), u.expired) << u.id;
    }
    EXPECT_FALSE(s.IsPasswordExpired(4321)); // no such user

    // Owned by user 510, whom the loop above has just made. CountOwnedUsers(510) below is 1
    // because of this row, so the loop must run first.
    makeUser(
        516, QStringLiteral("Ab c'1"), {},
        QStringLiteral("tsys_admin = 'S', tsys_libera_setor = 'N', tsys_proprietario_fk = 510"));
    TUserInfo info;
    ASSERT_TRUE(s.GetUserInfo(516, info));
    EXPECT_EQ(info.TSYS_SENHA, QStringLiteral("Ab c'1"));
    EXPECT_EQ(info.TBAS_NOME, QStringLiteral("ADMINISTRAÇÃO"));
    EXPECT_EQ(info.TSYS_PROPRIETARIO_FK, 510);
    EXPECT_TRUE(s.IsAdmin(516));
    EXPECT_FALSE(s.IsSectorFree(516));
    EXPECT_TRUE(s.IsSectorFree(999));
    EXPECT_FALSE(s.UserExists(4321));
    EXPECT_EQ(s.CountOwnedUsers(510), 1);
    EXPECT_TRUE(s.IsSuperUser(999) && s.IsInternalUser(98765) && !s.IsSuperUser(98765));

    TUnitInfo unit;
    ASSERT_TRUE(s.GetUnitInfo(1, unit));
    EXPECT_EQ(unit.TUND_FANTASIA, QStringLiteral("MATRIZ"));
    EXPECT_FALSE(s.GetUnitInfo(4321, unit));
    TGlobalFlagsInfo flags;
    ASSERT_TRUE(s.GetGlobalFlags(1, flags));
    EXPECT_EQ(flags.TSYS_TIPO_BLOQUEIO, QStringLiteral("N"));
    EXPECT_EQ(s.GetDatabaseName(), CentralDb::instance().name().toUpper());
    // With no kernel these two report failure through their return value instead of throwing: a
    // fixed name and a null date.
    TNSysConnection bare;
    EXPECT_EQ(bare.GetDatabaseName(), QStringLiteral("(DESCONHECIDO)"));
    EXPECT_FALSE(bare.GetServerDate().isValid());
}

TEST(SysConnection, ChangePasswordStoresItAndClearsTheForcedFlag)
{
    makeUser(520, QStringLiteral("antiga1"), {1}, QStringLiteral("tsys_alterar_senha = 'S'"));
    Client c;
    TNSysConnection &s = c.connection;
    bool sawForced = false;
    // The stub checks that the dialog receives the stored password and answers through the same
    // struct. The quote in the new one would break a statement that pasted it in unescaped.
    s.PasswordDialog = [&](TUserInfo &info, bool forced) {
        sawForced = forced;
        EXPECT_EQ(info.TSYS_SENHA, QStringLiteral("antiga1"));
        info.TSYS_SENHA = QStringLiteral("nova'22");
        return true;
    };
    ASSERT_TRUE(s.ChangePassword(520, true));
    EXPECT_TRUE(sawForced);
    EXPECT_EQ(
        psqlValue(QStringLiteral("SELECT tsys_senha || '|' || tsys_alterar_senha FROM tsys_usuario "
                                 "WHERE tsys_usuario_pk = 520")),
        QStringLiteral("nova'22|N"));

    // Cancelled dialog: nothing written.
    s.PasswordDialog = [](TUserInfo &info, bool) {
        // The struct is changed and the dialog then refuses, so only the return value can keep the
        // new password from being written.
        info.TSYS_SENHA = QStringLiteral("outra33");
        return false;
    };
    EXPECT_FALSE(s.ChangePassword(520, false));
    EXPECT_FALSE(s.ChangePassword(4321, false));
    EXPECT_EQ(psqlValue(QStringLiteral(
                  "SELECT tsys_senha FROM tsys_usuario WHERE tsys_usuario_pk = 520")),
              QStringLiteral("nova'22"));

    // The server refuses (the user went away meanwhile): reported, not taken for a change.
    s.PasswordDialog = [](TUserInfo &info, bool) {
        // Deletes the user while the dialog is open, after ChangePassword has read the row and
        // before it writes. This is the only way to reach the server's refusal, since an unknown
        // user is turned down earlier.
        sql(QStringLiteral("DELETE FROM tsys_usuario WHERE tsys_usuario_pk = 520"));
        info.TSYS_SENHA = QStringLiteral("outra33");
        return true;
    };
    EXPECT_FALSE(s.ChangePassword(520, false));
    // The count of one also covers the two failed calls before: neither a cancelled dialog nor an
    // unknown user is reported as an error.
    ASSERT_EQ(c.shown.size(), 1);
    EXPECT_EQ(c.shown.at(0), QStringLiteral("Usuário <520> não localizado."));
}

// The new password reaches the server as a value: the text of every statement that writes it
// (recorded by a trigger while the change runs) holds placeholders only.
TEST(SysConnection, ChangedPasswordIsNeverInAStatementText)
{
    makeUser(521, QStringLiteral("antiga1"), {1});
    // current_query() gives the text the client sent, so the trigger stores the statement as it
    // reached the server. Parameters stay as $1, $2 in that text, while a pasted value would be
    // readable in it.
    sql(QStringLiteral(
        "CREATE TABLE tst_comandos (texto text);"
        "CREATE FUNCTION tst_registra() RETURNS trigger LANGUAGE plpgsql AS $$ BEGIN "
        "  INSERT INTO tst_comandos VALUES (current_query()); RETURN NEW; END $$;"
        "CREATE TRIGGER tst_registra AFTER UPDATE ON tsys_usuario FOR EACH ROW "
        "  EXECUTE FUNCTION tst_registra();"));
    Client c;
    TNSysConnection &s = c.connection;
    const QString secret = QStringLiteral("Segr3d0'x");
    s.PasswordDialog = [&](TUserInfo &info, bool) {
        info.TSYS_SENHA = secret;
        return true;
    };
    // The result is kept and asserted only after the trigger is dropped. A failing ASSERT leaves
    // the test at once, and the trigger would then go on recording the updates of later tests.
    const bool changed = s.ChangePassword(521, false);
    sql(QStringLiteral("DROP TRIGGER tst_registra ON tsys_usuario"));
    ASSERT_TRUE(changed);
    EXPECT_EQ(psqlValue(QStringLiteral(
                  "SELECT tsys_senha FROM tsys_usuario WHERE tsys_usuario_pk = 521")),
              secret);
    const QString texts = psqlValue(QStringLiteral("SELECT string_agg(texto, ' | ') FROM "
                                                   "tst_comandos"));
    EXPECT_FALSE(texts.isEmpty()) << "the change ran no UPDATE";
    EXPECT_TRUE(texts.contains(QStringLiteral("$2"))) << texts.toStdString();
    // Searches for the part before the quote. A pasted literal would hold Segr3d0''x with the
    // quote doubled, so a search for the whole secret would miss it.
    EXPECT_FALSE(texts.contains(QStringLiteral("Segr3d0"))) << texts.toStdString();
}

TEST(SysConnectionWatch, AnotherLoginEndsTheWatchedSession)
{
    makeUser(530, QStringLiteral("senha30"), {1});
    Client a;
    ASSERT_TRUE(a.loginAs(530, 1));
    int finishedCalls = 0;
    a.connection.OnSessionFinished = [&](TNSysConnection &) { ++finishedCalls; };
    a.connection.SetSessionWatch(true);
    EXPECT_EQ(a.connection.SessionWatch().Interval(), 10000u);

    int checks = 0;
    TNEventManager &watch = a.connection.SessionWatch();
    // The handler already in place is kept and called from the new one, because it acts on the
    // result of each check. Replacing it outright would count the checks but leave the component
    // without its verdicts.
    const auto finish = watch.OnFinish;
    watch.OnFinish = [&](TNEventManager &m) {
        ++checks;
        finish(m);
    };

    // The first check finds the session active and the watch goes on.
    ASSERT_TRUE(QTest::qWaitFor([&] { return checks > 0; }, 30000));
    EXPECT_TRUE(a.connection.SessionWatchActive());
    EXPECT_EQ(finishedCalls, 0);

    // The first check that starts after b's login ends a's session (one under way meanwhile
    // may have read the row before it): counted in checks, not timed.
    const int checksBefore = checks;
    Client b;
    ASSERT_TRUE(b.loginAs(530, 1));
    EXPECT_TRUE(QTest::qWaitFor([&] { return finishedCalls > 0; }, 120000));
    // A check that read the row just before b's login still ends as active and counts as 1; the
    // next one finds the session ended and counts as 2. More than 2 would mean that a check had
    // missed the change.
    EXPECT_GE(checks - checksBefore, 1);
    EXPECT_LE(checks - checksBefore, 2);
    // The end is announced once and the watch stops itself. The empty LastError below shows that
    // it came from reading the row, not from a failed check.
    EXPECT_EQ(finishedCalls, 1);
    EXPECT_FALSE(a.connection.SessionWatchActive());
    EXPECT_TRUE(a.connection.SessionWatch().Worker().LastError().isEmpty());
}

TEST(SysConnectionWatch, UnreachableDatabaseGivesNoVerdict)
{
    Client a;
    TNConnectParams bad = CentralParams();
    bad.port = 1; // nothing listens there
    a.session.SetParams(bad);
    // The state of a logged-in user is set by hand, since the database that a login would need
    // can't be reached with these parameters.
    a.connection.UserID = 999;
    a.connection.Ticket = 1;
    a.connection.SessionWatchConnectTimeout = 2;
    a.connection.SessionWatch().SetInterval(1000); // the verdict, not the period, is under test
    int finishedCalls = 0;
    a.connection.OnSessionFinished = [&](TNSysConnection &) { ++finishedCalls; };
    a.connection.SetSessionWatch(true);
    TNBackgroundWorker &worker = a.connection.SessionWatch().Worker();
    // Both conditions matter: the error shows that a check has failed, and the worker at rest
    // shows that it is over. Only then does a count of zero mean that the failure was not taken
    // for an ended session.
    ASSERT_TRUE(
        QTest::qWaitFor([&] { return !worker.LastError().isEmpty() && !worker.Running(); }, 25000));
    EXPECT_EQ(finishedCalls, 0);
    EXPECT_TRUE(a.connection.SessionWatchActive());
    // Stopped before the test returns, because the handler refers to finishedCalls, which is
    // destroyed before the Client.
    a.connection.SetSessionWatch(false);
}
