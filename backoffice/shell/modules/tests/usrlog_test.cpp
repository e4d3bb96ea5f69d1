/*
 * Checks how DM_USRLOG stores a user's current task, gives it back and writes audit entries. A
 * task is written to the user's row through a database procedure, and the module also remembers
 * the last one it wrote or read, so that it can answer without a query. Between BeginTaskSwitch
 * and EndTaskSwitch a task may be held back, and the tests then compare what the module answers
 * with what the row contains. Failures are provoked by renaming a procedure or table, or by a
 * trigger, and each of these changes has to be undone before the next test.
 */
#include "shell/modules/dm_usrlog.h"

#include "core/db/ndataset.h"
#include "shell/modules/dm_system.h"
#include "shell/modules/tests/shellfixture.h"

#include <gtest/gtest.h>

#include <functional>

namespace {

using UserLog = ShellFixture;

// Follows one user's row through a write, a clear and a read, then tries a user that does not
// exist.
TEST_F(UserLog, CurrentTaskIsTrimmedCutAndReadBack)
{
    // Without its outer spaces the task has 69 characters: 60 T's and the 9 of "ÇÃO 12345". It is
    // cut to 64, which leaves "ÇÃO " with a space at its end, so trimming comes before the cut.
    // The accented letters count as one character each, not as two bytes.
    const QString task =
        QStringLiteral("  ") + QString(60, QLatin1Char('T')) + QStringLiteral("ÇÃO 12345  ");
    // Trimmed, this has 19 characters, and the first 16 are kept.
    const QString instance = QStringLiteral(" MAN_CLIENTES_VAREJO ");
    ASSERT_TRUE(DM_USRLOG->RecordCurrentTask(700, task, instance));

    TUserLogInfo info;
    DM_USRLOG->ReadUserTask(700, info);
    EXPECT_TRUE(info.Found);
    EXPECT_EQ(info.Task, QString(60, QLatin1Char('T')) + QStringLiteral("ÇÃO "));
    EXPECT_EQ(info.Instance, QStringLiteral("MAN_CLIENTES_VAR"));
    EXPECT_TRUE(info.Date.isValid());
    EXPECT_TRUE(QTime::fromString(info.Time, QStringLiteral("HH:mm:ss")).isValid())
        << info.Time.toStdString();

    // Mode false clears task and instance.
    EXPECT_TRUE(DM_USRLOG->SetUserTask(700, QStringLiteral("x"), false, QStringLiteral("y")));
    // The same info object is used again, so the empty texts below also show that a read
    // overwrites what an earlier one left in it.
    DM_USRLOG->ReadUserTask(700, info);
    EXPECT_TRUE(info.Found);
    EXPECT_EQ(info.Task, QString());
    EXPECT_EQ(info.Instance, QString());

    // An unknown user.
    EXPECT_FALSE(DM_USRLOG->RecordCurrentTask(123456, QStringLiteral("t"), QStringLiteral("i")));
    // Found was true from the previous read and has to be set back to false; an unknown user is a
    // normal answer here, not an error.
    DM_USRLOG->ReadUserTask(123456, info);
    EXPECT_FALSE(info.Found);
}

TEST_F(UserLog, TaskErrorsPassToTheCaller)
{
    // With the procedure gone the write must fail with an exception, unlike the unknown user, who
    // only gives false.
    ShellSql(QStringLiteral("ALTER PROCEDURE psys_usuario_tarefa RENAME TO psys_tarefa_fora"));
    EXPECT_ANY_THROW(DM_USRLOG->RecordCurrentTask(700, QStringLiteral("t"), QStringLiteral("i")));
    // The other tests need the procedure under its own name. The check above is a non-fatal one,
    // so this line is reached even when it fails.
    ShellSql(QStringLiteral("ALTER PROCEDURE psys_tarefa_fora RENAME TO psys_usuario_tarefa"));
}

// The task this login wrote or read last is given without a read and is what a read gives;
// another user's, one after a new login or after a failed write is read.
TEST_F(UserLog, CurrentTaskIsKnownFromThisLoginsOwnWriteOrRead)
{
    MakeShellUser(701, QStringLiteral("teste1"), {1});
    const auto record = [](int user, const char *task, const char *instance) {
        DM_USRLOG->RecordCurrentTask(user, QString::fromUtf8(task), QString::fromUtf8(instance));
    };
    // Each case runs its preparation, then asks for the task of the given user; reads is how many
    // times the query may be opened for that answer. An unknown user costs no read either, so the
    // fact that nothing was found is remembered too.
    const struct
    {
        const char *name;
        std::function<void()> before;
        int user;
        int reads;
    } cases[] = {
        {"recorded", [&] { record(700, "  Cadastro de Cidades ", " ManCidadesCep "); }, 700, 0},
        {"recorded empty", [&] { record(700, " ", ""); }, 700, 0},
        {"cleared", [] { DM_USRLOG->SetUserTask(700, QStringLiteral("x"), false, {}); }, 700, 0},
        {"unknown user", [&] { record(123456, "t", "i"); }, 123456, 0},
        {"read",
         [] {
             TUserLogInfo info;
             DM_USRLOG->ReadUserTask(700, info);
         },
         700, 0},
        {"another user", [&] { record(700, "t", "i"); }, 701, 1},
        {"a new login",
         [&] {
             record(700, "t", "i");
             // A fatal check inside a lambda leaves only the lambda, so after a failed login the
             // loop still goes on with this case.
             ASSERT_TRUE(LoginAs(700, 1));
         },
         700, 1},
        {"a failed write",
         [&] {
             // The good write comes first so that there is a remembered task to drop. After the
             // failed one the module can't rely on it, and the next question has to go to the
             // database.
             record(700, "t", "i");
             ShellSql(QStringLiteral("ALTER PROCEDURE psys_usuario_tarefa RENAME TO psys_fora"));
             EXPECT_ANY_THROW(record(700, "u", "j"));
             ShellSql(QStringLiteral("ALTER PROCEDURE psys_fora RENAME TO psys_usuario_tarefa"));
         },
         700, 1},
    };
    TNQuery &query = *DM_USRLOG->QRY_USUARIO_TAREFA_;
    int reads = 0;
    // Counts real openings of the query, which is the only visible difference between a remembered
    // answer and a read one.
    query.BeforeOpen = [&reads](TNQuery &) { ++reads; };
    for (const auto &c : cases) {
        c.before();
        // Reset after the preparation, which may itself open the query, as the "read" case does.
        reads = 0;
        TUserLogInfo current;
        DM_USRLOG->CurrentUserTask(c.user, current);
        EXPECT_EQ(reads, c.reads) << c.name;
        // The forced read comes last, after the count was checked, and serves as the reference: a
        // remembered answer has to match the row in all three values.
        TUserLogInfo read;
        DM_USRLOG->ReadUserTask(c.user, read);
        EXPECT_EQ(current.Found, read.Found) << c.name;
        EXPECT_EQ(current.Task, read.Task) << c.name;
        EXPECT_EQ(current.Instance, read.Instance) << c.name;
    }
    // The callback refers to a local counter, so it must be removed before the test returns.
    query.BeforeOpen = nullptr;
}

// Inside a task switch a held task is not written until the next write replaces it (the same
// user's task) or goes after it (another user's, a clear), a read of the task, or the switch's end.
TEST_F(UserLog, AHeldTaskIsReplacedByTheNextWriteOrWrittenBeforeAnythingElse)
{
    MakeShellUser(701, QStringLiteral("teste1"), {1});
    // Reads the table directly, because asking the module with ReadUserTask would write the held
    // task first. concat_ws skips NULLs, so a row whose task and instance are both NULL gives an
    // empty string without the bar.
    const auto row = [](int user) {
        return ShellValue(QStringLiteral("SELECT concat_ws('|', tsys_desc_tarefa, "
                                         "tsys_inst_tarefa) FROM tsys_usuario "
                                         "WHERE tsys_usuario_pk = %1")
                              .arg(user));
    };
    // Every case starts with P for user 700 and P1 for user 701 and holds X for 700. The expected
    // rows show whether X was replaced, written, or written and then cleared.
    const struct
    {
        const char *name;
        std::function<void()> next; // what follows the hold inside the switch
        const char *row700;         // user 700's task after the switch ended
        // Stays P1|P1I except where the case itself writes for user 701.
        const char *row701;
    } cases[] = {
        {"the same user's write replaces it",
         [] { DM_USRLOG->RecordCurrentTask(700, QStringLiteral("Y"), QStringLiteral("YI")); },
         "Y|YI", "P1|P1I"},
        {"another user's write goes after it",
         [] { DM_USRLOG->RecordCurrentTask(701, QStringLiteral("Z"), QStringLiteral("ZI")); },
         "X|XI", "Z|ZI"},
        {"a clear goes after it",
         [] { DM_USRLOG->SetUserTask(700, QStringLiteral("c"), false, QStringLiteral("c")); }, "",
         "P1|P1I"},
        {"a read reads it",
         [] {
             TUserLogInfo info;
             DM_USRLOG->ReadUserTask(700, info);
             EXPECT_EQ(info.Task, QStringLiteral("X"));
         },
         "X|XI", "P1|P1I"},
        {"the switch's end writes it", [] {}, "X|XI", "P1|P1I"},
    };
    for (const auto &c : cases) {
        // Written before the switch begins, so both go straight to the rows and wipe out what the
        // previous case left.
        DM_USRLOG->RecordCurrentTask(700, QStringLiteral("P"), QStringLiteral("PI"));
        DM_USRLOG->RecordCurrentTask(701, QStringLiteral("P1"), QStringLiteral("P1I"));
        DM_USRLOG->BeginTaskSwitch();
        EXPECT_TRUE(DM_USRLOG->HoldCurrentTask(700, QStringLiteral(" X "), QStringLiteral("XI")));
        // The hold reported success, but the row still has the old task.
        EXPECT_EQ(row(700), QStringLiteral("P|PI")) << c.name;
        TUserLogInfo info;
        // The module already answers with the held task, trimmed from " X " to "X", although the
        // row has not changed.
        DM_USRLOG->CurrentUserTask(700, info);
        EXPECT_EQ(info.Task, QStringLiteral("X")) << c.name;
        EXPECT_EQ(info.Instance, QStringLiteral("XI")) << c.name;
        EXPECT_TRUE(info.Found) << c.name;
        c.next();
        // The rows are compared only after this call, since a task still held is written here at
        // the latest.
        DM_USRLOG->EndTaskSwitch();
        EXPECT_EQ(row(700), QString::fromUtf8(c.row700)) << c.name;
        EXPECT_EQ(row(701), QString::fromUtf8(c.row701)) << c.name;
    }
    // Outside a switch a hold is a write.
    DM_USRLOG->HoldCurrentTask(700, QStringLiteral("W"), QStringLiteral("WI"));
    EXPECT_EQ(row(700), QStringLiteral("W|WI"));
}

// A write that replaces a held task and fails leaves the held task in the row and passes its
// failure on; a held task that cannot be written fails the switch's end.
TEST_F(UserLog, AFailedWriteAfterAHeldTaskLeavesTheHeldOne)
{
    DM_USRLOG->RecordCurrentTask(700, QStringLiteral("P"), QStringLiteral("PI"));
    // The trigger refuses only the task text 'Y', so writing X to the same row succeeds while
    // writing Y fails.
    ShellSql(QStringLiteral(
        "CREATE FUNCTION test_refuse_y() RETURNS trigger LANGUAGE plpgsql AS $$ BEGIN "
        "IF NEW.tsys_desc_tarefa = 'Y' THEN RAISE EXCEPTION 'Y recusado'; END IF; "
        "RETURN NEW; END $$;"
        "CREATE TRIGGER test_refuse_y BEFORE UPDATE ON tsys_usuario FOR EACH ROW "
        "EXECUTE FUNCTION test_refuse_y()"));
    // The destructor removes the trigger however the test is left. The trigger goes first because
    // it depends on the function.
    struct Drop
    {
        ~Drop()
        {
            ShellSql(QStringLiteral("DROP TRIGGER test_refuse_y ON tsys_usuario;"
                                    "DROP FUNCTION test_refuse_y()"));
        }
    } drop;
    DM_USRLOG->BeginTaskSwitch();
    DM_USRLOG->HoldCurrentTask(700, QStringLiteral("X"), QStringLiteral("XI"));
    // Y was meant to take the place of X. When it is refused, X still has to be written, so the
    // row moves from P to X and does not stay at P.
    EXPECT_ANY_THROW(DM_USRLOG->RecordCurrentTask(700, QStringLiteral("Y"), QStringLiteral("YI")));
    DM_USRLOG->EndTaskSwitch();
    EXPECT_EQ(ShellValue(QStringLiteral("SELECT concat_ws('|', tsys_desc_tarefa, "
                                        "tsys_inst_tarefa) FROM tsys_usuario "
                                        "WHERE tsys_usuario_pk = 700")),
              QStringLiteral("X|XI"));

    DM_USRLOG->BeginTaskSwitch();
    // This time the refused text is the held one. Holding it raises nothing, as no write has been
    // tried yet; the error appears when the switch ends.
    DM_USRLOG->HoldCurrentTask(700, QStringLiteral("Y"), QStringLiteral("YI"));
    EXPECT_ANY_THROW(DM_USRLOG->EndTaskSwitch());
    EXPECT_NO_THROW(DM_USRLOG->EndTaskSwitch()) << "nothing is held any more";
}

// TArchLogInfo is filled without a user or unit, so the 701 and 4 in the expected rows can only
// come from the login.
TEST_F(UserLog, AuditEntryByKindWithTheConnectionsUserAndUnit)
{
    // The user gets two units and logs in to the second, which shows that the entry takes the unit
    // of the login and not simply the first one.
    MakeShellUser(701, QStringLiteral("teste1"), {1, 4});
    ASSERT_TRUE(LoginAs(701, 4));
    // Old entries would otherwise appear in the aggregated text below.
    ShellSql(QStringLiteral("DELETE FROM tsys_usuario_audit"));
    // Kinds 0, 1 and 2 are stored as I, A and E. Kind 3 has no letter: the entry is still written,
    // with a NULL type.
    for (int kind = 0; kind <= 3; ++kind) {
        TArchLogInfo info;
        info.Kind = quint8(kind);
        info.ObjectText = QStringLiteral(" Cliente ");
        // The code repeats the kind, so that the rows can be sorted by it; the spaces around each
        // text have to be gone in the table.
        info.Code = QStringLiteral(" %1 ").arg(kind);
        info.Instance = QStringLiteral(" Cadastro de Clientes ");
        info.Module = QStringLiteral(" CADASTROS ");
        info.OldValue = QStringLiteral(" antes ");
        info.NewValue = QStringLiteral(" depois ");
        EXPECT_TRUE(DM_USRLOG->WriteAudit(info)) << kind;
    }
    // The coalesce keeps the NULL type visible as '-'. Without it concat_ws would drop the column
    // and the row would have one field fewer.
    EXPECT_EQ(ShellValue(QStringLiteral(
                  "SELECT string_agg(concat_ws('|', tsys_codigo, coalesce(tsys_tipo, '-'), "
                  "tsys_usuario_fk, tsys_unidade_fk, tsys_objeto, tsys_instancia, tsys_modulo, "
                  "tsys_valor_anterior, tsys_valor_atual), ';' ORDER BY tsys_codigo) "
                  "FROM tsys_usuario_audit")),
              QStringLiteral("0|I|701|4|Cliente|Cadastro de Clientes|CADASTROS|antes|depois;"
                             "1|A|701|4|Cliente|Cadastro de Clientes|CADASTROS|antes|depois;"
                             "2|E|701|4|Cliente|Cadastro de Clientes|CADASTROS|antes|depois;"
                             "3|-|701|4|Cliente|Cadastro de Clientes|CADASTROS|antes|depois"));
}

// Unlike a task write, a failed audit must neither throw nor show a message; the caller learns of
// it only from the result.
TEST_F(UserLog, AFailedAuditIsFalseAndShowsNothing)
{
    ShellSql(QStringLiteral("ALTER TABLE tsys_usuario_audit RENAME TO tsys_audit_fora"));
    EXPECT_FALSE(DM_USRLOG->WriteAudit(TArchLogInfo()));
    // Puts the table's name back for the tests that follow.
    ShellSql(QStringLiteral("ALTER TABLE tsys_audit_fora RENAME TO tsys_usuario_audit"));
    EXPECT_TRUE(presenter->records().isEmpty());
}

} // namespace
