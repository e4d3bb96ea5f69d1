/*
 * Drives edits from cached datasets into PostgreSQL tables and checks what the server and the
 * caches hold afterwards, along with the helpers that run statements and open queries. The fixture
 * creates its tables once, then for each test resets their rows and opens a master and a detail
 * query on one shared session. Edits go into the cache with Post, leave it through
 * ApplyUpdatesInTransaction, and are read back by stored() over a second connection, so
 * uncommitted work does not show. The expected strings rest on the starting rows: master 1 'Um'
 * with details 1 (10) and 2 (20).
 */
#include "core/db/ndataset.h"
#include "core/db/nsession.h"
#include "core/db/nsql.h"
#include "testsupport/dbtestutil.h"

#include <QSqlQuery>

#include <gtest/gtest.h>

namespace {
// A master row with its detail rows, edited through two cached datasets as a maintenance form
// with a detail form does.
class ApplyTest : public ::testing::Test
{
protected:
    // Runs once for the suite, so the tables and any later change to their columns are shared by
    // the tests; just the rows are reset in between.
    static void SetUpTestSuite()
    {
        // The constraints are what make the server refuse rows: the CHECK rejects a negative valor
        // and numeric(12,2) rejects 1e12. Having seq in the primary key lets a test edit a key
        // column. tdbt_log has no key, so the same text may be logged twice.
        CentralSql(QStringLiteral(
            "CREATE TABLE tdbt_master (id integer PRIMARY KEY, nome varchar(40) NOT NULL);"
            "CREATE TABLE tdbt_detail (master_id integer NOT NULL REFERENCES tdbt_master, "
            "  seq integer NOT NULL, valor numeric(12,2) CHECK (valor >= 0), "
            "  PRIMARY KEY (master_id, seq));"
            "CREATE TABLE tdbt_log (texto varchar(40));"));
    }

    // GoogleTest builds a new fixture object per test, so session, datasets and handlers start
    // fresh here and the server tables are what has to be put back.
    void SetUp() override
    {
        // Details are deleted before masters and inserted after them, because the foreign key
        // refuses the other order.
        CentralSql(
            QStringLiteral("DELETE FROM tdbt_detail; DELETE FROM tdbt_master; DELETE FROM tdbt_log;"
                           "INSERT INTO tdbt_master VALUES (1, 'Um');"
                           "INSERT INTO tdbt_detail VALUES (1, 1, 10), (1, 2, 20);"));
        session.Connect();
        master.SetSession(&session);
        master.SetSQL(QStringLiteral("SELECT id, nome FROM tdbt_master WHERE id = :ID"));
        master.SetCachedUpdates(true);
        // :OLD_ID is bound to the value the row had before the edit, :NOME to the edited one, so
        // the WHERE still matches when a key column was changed.
        masterSql.ModifySQL =
            QStringLiteral("UPDATE tdbt_master SET nome = :NOME WHERE id = :OLD_ID");
        masterSql.InsertSQL =
            QStringLiteral("INSERT INTO tdbt_master (id, nome) VALUES (:ID, :NOME)");
        master.SetUpdateObject(&masterSql);
        detail.SetSession(&session);
        detail.SetSQL(QStringLiteral("SELECT master_id, seq, valor FROM tdbt_detail "
                                     "WHERE master_id = :id ORDER BY seq"));
        detail.SetCachedUpdates(true);
        detailSql.InsertSQL = QStringLiteral(
            "INSERT INTO tdbt_detail (master_id, seq, valor) VALUES (:MASTER_ID, :SEQ, :VALOR)");
        // seq appears on both sides: :SEQ is the new key and :OLD_SEQ the one the server still
        // has. Changing 2 to 5 gives SET seq = 5 ... AND seq = 2.
        detailSql.ModifySQL = QStringLiteral("UPDATE tdbt_detail SET seq = :SEQ, valor = :VALOR "
                                             "WHERE master_id = :OLD_MASTER_ID AND seq = :OLD_SEQ");
        detailSql.DeleteSQL = QStringLiteral(
            "DELETE FROM tdbt_detail WHERE master_id = :OLD_MASTER_ID AND seq = :OLD_SEQ");
        detail.SetUpdateObject(&detailSql);
        // The value 1 fills the single parameter of each query by position. A failed assertion
        // here makes GoogleTest skip the test body, so no test runs on a closed dataset.
        ASSERT_TRUE(OpenQuery(master, 1));
        ASSERT_TRUE(OpenQuery(detail, 1));
    }

    // What another connection sees: "nome|seq:valor,seq:valor".
    QString stored()
    {
        // A new session per call reads committed data; asking through the fixture's session would
        // also show changes of a transaction still open there.
        TNSession other(CentralParams());
        // The LEFT JOIN keeps the master's row when it has no details, leaving nothing after the
        // bar. numeric(12,2) prints two decimals, so a valor of 3.5 appears as "3.50" in the
        // expected strings.
        TNQuery q(
            &other,
            QStringLiteral("SELECT m.nome, string_agg(d.seq || ':' || d.valor, ',' ORDER BY d.seq) "
                           "FROM tdbt_master m LEFT JOIN tdbt_detail d ON d.master_id = m.id "
                           "WHERE m.id = 1 GROUP BY m.nome"));
        q.Open();
        return q.Fields(0)->AsString() + QLatin1Char('|') + q.Fields(1)->AsString();
    }

    // With cached updates on, Post checks nothing against the server, so callers can pass values
    // it will refuse, such as -1 or 1e12. The new row stays current afterwards, which several
    // tests rely on.
    void appendDetail(int seq, double valor)
    {
        detail.Append();
        detail.FieldByName(QStringLiteral("MASTER_ID"))->SetValue(1);
        detail.FieldByName(QStringLiteral("SEQ"))->SetValue(seq);
        detail.FieldByName(QStringLiteral("VALOR"))->SetValue(valor);
        detail.Post();
    }

    // Declared before the queries that point to it, so it is constructed first and destroyed after
    // them.
    TNSession session{CentralParams()};
    TNQuery master, detail;
    TNUpdateSQL masterSql, detailSql;
};
} // namespace

// A changed master and a new detail row must reach the server together, with the extra statements
// run in the same call.
TEST_F(ApplyTest, MasterAndDetailInOneTransaction)
{
    master.Edit();
    master.FieldByName(QStringLiteral("NOME"))->SetValue(QStringLiteral("Um alterado"));
    master.Post();
    appendDetail(3, 30);
    ASSERT_EQ(stored(), QStringLiteral("Um|1:10.00,2:20.00")) << "posting touches only the cache";

    // The second entry is blank; it must neither make the apply fail nor add to the log.
    QStringList pre{QStringLiteral("INSERT INTO tdbt_log VALUES ('pre')"), QStringLiteral("  ")};
    QStringList post{QStringLiteral("INSERT INTO tdbt_log VALUES ('post')")};
    // The statement lists go in by pointer because the call empties them, as the checks below
    // show. A caller that wants to run them again has to fill them again.
    ApplyUpdatesInTransaction(session, {&master, &detail}, &pre, &post);

    EXPECT_EQ(stored(), QStringLiteral("Um alterado|1:10.00,2:20.00,3:30.00"));
    // An empty condition counts the whole table: one row from pre and one from post.
    EXPECT_EQ(SelectCount(session, QStringLiteral("tdbt_log"), QString()), 2);
    EXPECT_TRUE(pre.isEmpty());
    EXPECT_TRUE(post.isEmpty());
    EXPECT_FALSE(master.UpdatesPending());
    EXPECT_FALSE(detail.UpdatesPending());
    EXPECT_FALSE(session.InTransaction());
}

// The master's update is valid and the detail's insert is not. The valid half must be undone on
// the server too, while both caches keep their changes so that the user can try again.
TEST_F(ApplyTest, FailingDetailLeavesBothTablesAndCachesAsTheyWere)
{
    master.Edit();
    master.FieldByName(QStringLiteral("NOME"))->SetValue(QStringLiteral("Um alterado"));
    master.Post();
    appendDetail(3, -1); // violates the check constraint
    QStringList post{QStringLiteral("INSERT INTO tdbt_log VALUES ('post')")};
    int updateErrors = 0;
    // The handler is told which kind of change failed. It counts its calls to show that one bad
    // row is reported once, and the exception still reaches the caller.
    detail.OnUpdateError = [&](TNQuery &, const std::exception &, TNUpdateKind kind) {
        ++updateErrors;
        EXPECT_EQ(kind, TNUpdateKind::Insert);
    };

    EXPECT_THROW(ApplyUpdatesInTransaction(session, {&master, &detail}, nullptr, &post),
                 EDatabaseError);

    EXPECT_EQ(updateErrors, 1);
    EXPECT_EQ(stored(), QStringLiteral("Um|1:10.00,2:20.00"));
    // The master stays pending although its own statement was fine, because the rollback undid it.
    // If it were marked as applied, the second store below would lose the new name.
    EXPECT_TRUE(master.UpdatesPending());
    EXPECT_TRUE(detail.UpdatesPending());
    EXPECT_FALSE(session.InTransaction());
    EXPECT_TRUE(post.isEmpty()) << "the lists are cleared also on failure";

    // The user corrects the row and stores again.
    detail.Locate(QStringLiteral("SEQ"), 3);
    // Editing a row that is still a pending insert must keep it an insert: the server has no row
    // with seq 3, so ModifySQL would find nothing to change.
    detail.Edit();
    detail.FieldByName(QStringLiteral("VALOR"))->SetValue(3.5);
    detail.Post();
    ApplyUpdatesInTransaction(session, {&master, &detail});
    EXPECT_EQ(stored(), QStringLiteral("Um alterado|1:10.00,2:20.00,3:3.50"));
}

// An inserted row the server refused (too large for its column) becomes the row being inserted
// again, its values kept, no longer pending; corrected and posted, it is stored.
TEST_F(ApplyTest, RefusedInsertResumedAsAnInsert)
{
    appendDetail(3, 1e12); // numeric(12,2) holds ten integer digits
    // The cache accepts the amount as it is; the range is checked by the server when the row is
    // applied.
    ASSERT_EQ(detail.UpdateStatus(), TNUpdateStatus::Inserted);
    // Caught by hand instead of with EXPECT_THROW, since the server's error code is checked as
    // well.
    try {
        ApplyUpdatesInTransaction(session, {&detail});
        ADD_FAILURE() << "stored";
    } catch (const EDatabaseError &e) {
        EXPECT_EQ(e.nativeCode(), QStringLiteral("22003"));
    }
    // Hooked up after the append, so it counts just the events that ResumeInsert itself would
    // raise.
    int inserts = 0;
    detail.AfterInsert = [&inserts](TNQuery &) { ++inserts; };

    // Works on the current row, which is still the refused one. The row leaves the posted records,
    // so the count falls from three to two, and nothing is pending until it is posted again.
    detail.ResumeInsert();
    EXPECT_EQ(detail.State(), TNDataSetState::Insert);
    EXPECT_EQ(inserts, 0) << "no insert events: the row was inserted already";
    EXPECT_EQ(detail.RecordCount(), 2);
    EXPECT_FALSE(detail.UpdatesPending());
    EXPECT_EQ(detail.FieldByName(QStringLiteral("SEQ"))->AsInteger(), 3);

    // 30 fits the column. Post turns the row back into a pending insert and the apply sends it as
    // a new row.
    detail.FieldByName(QStringLiteral("VALOR"))->SetValue(30);
    detail.Post();
    ApplyUpdatesInTransaction(session, {&detail});
    EXPECT_EQ(stored(), QStringLiteral("Um|1:10.00,2:20.00,3:30.00"));

    // A row that is no pending insert is edited instead.
    detail.ResumeInsert();
    // After the commit the same row is an ordinary stored one, so resuming it now opens an edit.
    EXPECT_EQ(detail.State(), TNDataSetState::Edit);
    detail.Cancel();
}

// An edited row the server refused becomes the row being edited again, its typed values kept;
// cancelled, it shows its stored values and nothing is pending.
TEST_F(ApplyTest, RefusedEditResumedAsAnEditThatCancelDrops)
{
    // Row 2 holds 20 on the server, the value that Cancel has to bring back below.
    ASSERT_TRUE(detail.Locate(QStringLiteral("SEQ"), 2));
    detail.Edit();
    detail.FieldByName(QStringLiteral("VALOR"))->SetValue(1e12);
    detail.Post();
    EXPECT_THROW(ApplyUpdatesInTransaction(session, {&detail}), EDatabaseError);
    int edits = 0;
    detail.AfterEdit = [&edits](TNQuery &) { ++edits; };

    detail.ResumeInsert();
    // The row was fetched, not inserted, so the same ResumeInsert call yields an edit here.
    EXPECT_EQ(detail.State(), TNDataSetState::Edit);
    EXPECT_EQ(edits, 0);
    // An exact comparison is fine, as a double holds 1e12 without rounding.
    EXPECT_EQ(detail.FieldByName(QStringLiteral("VALOR"))->AsFloat(), 1e12);
    // Cancel discards more than the current typing: the 1e12 posted earlier goes as well, and the
    // row returns to the stored 20.
    detail.Cancel();
    EXPECT_FALSE(detail.UpdatesPending());
    EXPECT_EQ(detail.FieldByName(QStringLiteral("VALOR"))->AsFloat(), 20.0);

    // Resumed again and corrected, it is stored.
    detail.Edit();
    detail.FieldByName(QStringLiteral("VALOR"))->SetValue(1e12);
    detail.Post();
    EXPECT_THROW(ApplyUpdatesInTransaction(session, {&detail}), EDatabaseError);
    // No Locate is needed after the failure, because the refused row is still the current one.
    detail.ResumeInsert();
    detail.FieldByName(QStringLiteral("VALOR"))->SetValue(25);
    detail.Post();
    ApplyUpdatesInTransaction(session, {&detail});
    EXPECT_EQ(stored(), QStringLiteral("Um|1:10.00,2:25.00"));
}

// Combines a changed key with a delete in one apply. Both statements have to find their rows by
// the values the server still holds.
TEST_F(ApplyTest, OldParametersFindARowWhoseKeyWasEdited)
{
    // The field name is in lower case here and in upper case elsewhere; both must find the column.
    ASSERT_TRUE(detail.Locate(QStringLiteral("seq"), 2));
    detail.Edit();
    detail.FieldByName(QStringLiteral("SEQ"))->SetValue(5);
    detail.Post();
    ASSERT_TRUE(detail.Locate(QStringLiteral("SEQ"), 1));
    // The deleted row leaves the dataset at once, while the server keeps it until the apply.
    detail.Delete();
    ApplyUpdatesInTransaction(session, {&detail});
    // Row 1 is gone and row 2 was found by its old key, then renumbered to 5 with its valor
    // untouched.
    EXPECT_EQ(stored(), QStringLiteral("Um|5:20.00"));
    EXPECT_EQ(detail.RecordCount(), 1);
    EXPECT_EQ(detail.FieldByName(QStringLiteral("SEQ"))->OldValue().toInt(), 5)
        << "committed cache: the stored values are the old values now";
}

// Covers a row that another connection deleted between the fetch and the apply.
TEST_F(ApplyTest, ModifyOfAVanishedRowFailsAndCancelRestoresTheCache)
{
    // The dataset has just been opened and is ordered by seq, so the current row is seq 1, the one
    // deleted below.
    detail.Edit();
    detail.FieldByName(QStringLiteral("VALOR"))->SetValue(99);
    detail.Post();
    CentralSql(QStringLiteral("DELETE FROM tdbt_detail WHERE seq = 1"));
    // In SQL an UPDATE that matches no row is not an error, so the exception shows that the apply
    // looks at the number of rows changed. Without that, the user's edit would be lost silently.
    EXPECT_THROW(ApplyUpdatesInTransaction(session, {&detail}), EDatabaseError);
    EXPECT_TRUE(detail.UpdatesPending());

    // The master has nothing pending and may still be in the list.
    EXPECT_TRUE(CancelCachedUpdates({&master, &detail}));
    EXPECT_FALSE(detail.UpdatesPending());
    detail.First();
    // The 10 comes from the cache as it was fetched; the server no longer has this row.
    EXPECT_DOUBLE_EQ(detail.FieldByName(QStringLiteral("VALOR"))->AsFloat(), 10.0);
}

// Statement helpers and their transaction rules.
TEST_F(ApplyTest, StatementHelpersCommitAndRollBack)
{
    // Inside the caller's transaction ExecuteSQL commits nothing: the caller decides.
    session.StartTransaction();
    session.ExecSQL(QStringLiteral("INSERT INTO tdbt_log VALUES ('caller')"));
    // Both inserts vanish with the rollback below, giving a count of 0. Had ExecuteSQL committed,
    // the count would be 2.
    EXPECT_TRUE(ExecuteSQL(session, QStringLiteral("INSERT INTO tdbt_log VALUES ('own')")));
    EXPECT_TRUE(session.InTransaction());
    session.Rollback();
    EXPECT_EQ(SelectCount(session, QStringLiteral("tdbt_log"), QString()), 0);
    session.StartTransaction();
    // ExecuteSQL reports a failure by returning false. PostgreSQL then refuses further statements
    // in the transaction until it is rolled back, and that is left to the caller.
    EXPECT_FALSE(ExecuteSQL(session, QStringLiteral("INSERT INTO tdbt_nowhere VALUES (1)")));
    EXPECT_TRUE(session.InTransaction()) << "the caller's transaction is the caller's to end";
    session.Rollback();
    // With no transaction open, ExecuteSQL commits by itself, so both rows stay and the session
    // ends up outside a transaction.
    EXPECT_TRUE(ExecuteSQL(session, QStringLiteral("INSERT INTO tdbt_log VALUES ('caller')")));
    EXPECT_TRUE(ExecuteSQL(session, QStringLiteral("INSERT INTO tdbt_log VALUES ('own')")));
    EXPECT_FALSE(session.InTransaction());
    EXPECT_EQ(SelectCount(session, QStringLiteral("tdbt_log"), QString()), 2);

    // A failure of its own statement must not leave a transaction open behind it.
    EXPECT_FALSE(ExecuteSQL(session, QStringLiteral("INSERT INTO tdbt_nowhere VALUES (1)")));
    EXPECT_FALSE(session.InTransaction());
    // Quotes and a whole DROP statement inside the value: spliced into the SQL text it would break
    // the insert, bound as a parameter it is plain text. It fits the 40 characters of texto.
    const QString quoted = QStringLiteral("d'água'); DROP TABLE tdbt_log; --");
    EXPECT_TRUE(ExecuteSQL(session, QStringLiteral("INSERT INTO tdbt_log VALUES (:TEXTO)"),
                           {{QStringLiteral("TEXTO"), quoted}}));
    // The condition is SQL text, unlike the bound value, so the quote has to be doubled in it.
    EXPECT_EQ(SelectValue(session, QStringLiteral("tdbt_log"), QStringLiteral("texto"),
                          QStringLiteral("texto LIKE 'd''%'")),
              quoted)
        << "bound values arrive whole";
    // Removed so that the final count of 4 at the end of this test comes out right.
    session.ExecSQL(QStringLiteral("DELETE FROM tdbt_log WHERE texto LIKE 'd''%'"));

    // Two values for a table with one column make the statement fail. This variant raises instead
    // of returning false, and with true as its last argument it leaves no transaction open.
    EXPECT_THROW(
        ExecuteSQLRaise(session, QStringLiteral("INSERT INTO tdbt_log VALUES (1, 2)"), true),
        EDatabaseError);
    EXPECT_FALSE(session.InTransaction());
    // With false the insert stays uncommitted in an open transaction that the caller has to end;
    // here RollbackIfActive discards it.
    ExecuteSQLRaise(session, QStringLiteral("INSERT INTO tdbt_log VALUES ('pending')"), false);
    EXPECT_TRUE(session.InTransaction());
    RollbackIfActive(session);
    EXPECT_EQ(SelectCount(session, QStringLiteral("tdbt_log"), QStringLiteral("texto = 'pending'")),
              0);

    {
        // Leaving the block without commit() rolls back, so an exception or an early return inside
        // such a scope undoes its work.
        TNTransaction tx(session);
        session.ExecSQL(QStringLiteral("INSERT INTO tdbt_log VALUES ('scoped')"));
    }
    EXPECT_FALSE(session.InTransaction());
    EXPECT_EQ(SelectCount(session, QStringLiteral("tdbt_log"), QStringLiteral("texto = 'scoped'")),
              0);
    {
        TNTransaction tx(session);
        session.ExecSQL(QStringLiteral("INSERT INTO tdbt_log VALUES ('scoped')"));
        // The same block with commit() keeps the row.
        tx.commit();
    }
    EXPECT_EQ(SelectCount(session, QStringLiteral("tdbt_log"), QStringLiteral("texto = 'scoped'")),
              1);

    // An empty apply list with statements runs them and commits.
    QStringList pre{QStringLiteral("INSERT INTO tdbt_log VALUES ('only')")};
    ApplyUpdatesInTransaction(session, {}, &pre, nullptr);
    // SelectValue hands back text, so even a count arrives as "1".
    EXPECT_EQ(SelectValue(session, QStringLiteral("tdbt_log"), QStringLiteral("count(*)"),
                          QStringLiteral("texto = 'only'")),
              QStringLiteral("1"));
    // No matching row gives an empty text. QString compares null and empty as equal, so this does
    // not tell them apart.
    EXPECT_EQ(SelectValue(session, QStringLiteral("tdbt_log"), QStringLiteral("texto"),
                          QStringLiteral("texto = 'none'")),
              QString());
    // The four rows are 'caller', 'own', 'scoped' and 'only'. Used as a condition, x would be an
    // unknown column and an error.
    EXPECT_EQ(SelectCount(session, QStringLiteral("tdbt_log"), QStringLiteral("x")), 4)
        << "a one-character condition is ignored";
}

// Covers how OpenQuery takes its parameters, what its result means, and when the busy and error
// callbacks are called.
TEST_F(ApplyTest, OpenQueryParametersAndErrors)
{
    QStringList busy;
    // Writes each call down as "on" or "off", followed by the data when there is some, so 42 gives
    // "on:42".
    const BusyHandler onBusy = [&](bool b, const QVariant &data) {
        busy << (b ? QStringLiteral("on") : QStringLiteral("off"));
        if (data.isValid())
            busy.last() += QLatin1Char(':') + data.toString();
    };
    // No master has id 2. The result is false because no row came back, yet the query is open, so
    // false alone does not mean that opening failed.
    EXPECT_FALSE(OpenQuery(master, 2, {}, onBusy));
    EXPECT_EQ(busy, (QStringList{QStringLiteral("on"), QStringLiteral("off")}))
        << "no busy data given: the callback receives an invalid value";
    EXPECT_TRUE(master.Active());
    EXPECT_TRUE(IsQueryEmpty(master));
    EXPECT_TRUE(OpenQuery(master, QVariantList{1}));
    EXPECT_FALSE(IsQueryEmpty(master));
    // Starts a new record although the query has a row.
    master.Insert();
    EXPECT_TRUE(IsQueryEmpty(master)) << "insert state counts as empty";
    master.Cancel();
    // The ID of 1 from the earlier open is still set, so the row is found again.
    EXPECT_TRUE(OpenQuery(master)) << "a null parameter value keeps the parameters";
    busy.clear();
    EXPECT_TRUE(OpenQuery(master, 1, {}, onBusy, QStringLiteral("grade")));
    EXPECT_EQ(busy, (QStringList{QStringLiteral("on:grade"), QStringLiteral("off:grade")}));

    // :A and :a are one parameter, and the :: casts are not parameters at all. The list fills the
    // distinct names in order, A = 1 and b = 10, so the sum is 1 + 10 + 1 = 12.
    TNQuery two(&session, QStringLiteral("SELECT :A::int + :b::int + :a::int AS soma"));
    ASSERT_TRUE(OpenQuery(two, QVariantList{1, 10}));
    EXPECT_EQ(two.FieldByName(QStringLiteral("SOMA"))->AsInteger(), 12);

    TNQuery bad(&session, QStringLiteral("SELECT * FROM tdbt_nowhere"));
    busy.clear();
    QString error;
    // The failure goes to the error callback and the result is false; no exception leaves the
    // call.
    EXPECT_FALSE(OpenQuery(
        bad, {}, [&](const QString &m) { error = m; }, onBusy, 42));
    EXPECT_TRUE(error.contains(QStringLiteral("tdbt_nowhere"))) << error.toStdString();
    EXPECT_EQ(busy, (QStringList{QStringLiteral("on:42"), QStringLiteral("off:42"),
                                 QStringLiteral("off:42")}))
        << "after a failure the busy data reaches both off calls";
    // RaiseOpenError, given as the error callback, turns the same failure into an exception for
    // callers that want one.
    EXPECT_THROW(OpenQuery(bad, {}, RaiseOpenError), std::runtime_error);
    // The failing query sits in the middle, so the one after it shows whether the run goes on. One
    // failure makes the overall result false.
    EXPECT_FALSE(OpenQueries({&master, &bad, &detail}, 1));
    EXPECT_TRUE(detail.Active()) << "every query is still opened";
}

TEST_F(ApplyTest, CountRecordsAndSelectOnAConnectionOfItsOwn)
{
    // Moves off the first row, since otherwise a lost position would go unnoticed.
    ASSERT_TRUE(detail.Locate(QStringLiteral("SEQ"), 2));
    int scrolls = 0, calcs = 0;
    detail.AfterScroll = [&](TNQuery &) { ++scrolls; };
    detail.OnCalcFields = [&](TNQuery &) { ++calcs; };
    EXPECT_EQ(CountRecords(detail), 2);
    EXPECT_EQ(detail.FieldByName(QStringLiteral("SEQ"))->AsInteger(), 2) << "position restored";
    EXPECT_EQ(scrolls + calcs, 0);
    // The handlers must still be in place after a count that did not trigger them.
    EXPECT_TRUE(detail.AfterScroll && detail.OnCalcFields);
    detail.Edit();
    // While a row is being edited the result is 0 even though there are rows, so 0 does not prove
    // that a dataset is empty.
    EXPECT_EQ(CountRecords(detail), 0) << "only in browse state";
    detail.Cancel();

    const TNConnectParams p = CentralParams();
    // This form of arg() replaces the markers in a single pass, so a percent sign inside one of
    // the values is not taken for another marker.
    const QString connect =
        QStringLiteral("%1/%2@%3:%4:%5")
            .arg(p.user, p.password, p.host, QString::number(p.port), p.database);
    const TNConnectParams parsed = ParseConnectString(connect);
    EXPECT_EQ(parsed.database, p.database);
    EXPECT_EQ(parsed.port, p.port);
    // Reads through a connection made from the text alone, so it depends on the rows that SetUp
    // committed.
    EXPECT_EQ(SelectValueConnect(connect, QStringLiteral("tdbt_master"), QStringLiteral("nome"),
                                 QStringLiteral("id = 1")),
              QStringLiteral("Um"));
    // A failing statement raises here and is not turned into an empty value.
    EXPECT_THROW(
        SelectValueConnect(connect, QStringLiteral("tdbt_nowhere"), QStringLiteral("1"), {}),
        EDatabaseError);
}

// Without cached updates each post or delete is written at once; RefreshSQL brings back values
// the server computed.
TEST_F(ApplyTest, ImmediateWritesAndRefreshedValues)
{
    // The column stays for the tests that run later. It comes last and has a default, so the
    // three-value inserts in SetUp still work, and IF NOT EXISTS lets this test run again.
    CentralSql(QStringLiteral(
        "ALTER TABLE tdbt_detail ADD COLUMN IF NOT EXISTS criado varchar(10) DEFAULT 'servidor'"));
    TNQuery q(&session, QStringLiteral("SELECT master_id, seq, valor, criado FROM tdbt_detail "
                                       "WHERE master_id = 1 ORDER BY seq"));
    // Works on a copy, so the fixture's own update statements stay without a refresh.
    TNUpdateSQL sql = detailSql;
    // Finds the row by its new values, not the OLD_ ones, because it is read after the write.
    sql.RefreshSQL = QStringLiteral(
        "SELECT criado FROM tdbt_detail WHERE master_id = :MASTER_ID AND seq = :SEQ");
    q.SetUpdateObject(&sql);
    q.Open();
    q.Append();
    q.FieldByName(QStringLiteral("MASTER_ID"))->SetValue(1);
    q.FieldByName(QStringLiteral("SEQ"))->SetValue(7);
    q.FieldByName(QStringLiteral("VALOR"))->SetValue(-5);
    // Cached updates were not switched on for q, so Post itself meets the CHECK and raises.
    EXPECT_THROW(q.Post(), EDatabaseError);
    EXPECT_EQ(q.State(), TNDataSetState::Insert) << "a refused write keeps the row in insert";
    // Just the wrong value is typed again; MASTER_ID and SEQ are still in the row.
    q.FieldByName(QStringLiteral("VALOR"))->SetValue(7);
    q.Post();
    // criado is not in InsertSQL, so the server fills in its default and RefreshSQL brings it into
    // the row.
    EXPECT_EQ(q.FieldByName(QStringLiteral("CRIADO"))->AsString(), QStringLiteral("servidor"));
    EXPECT_FALSE(q.UpdatesPending());
    EXPECT_EQ(stored(), QStringLiteral("Um|1:10.00,2:20.00,7:7.00"));
    ASSERT_TRUE(q.Locate(QStringLiteral("SEQ"), 1));
    q.Delete();
    EXPECT_EQ(stored(), QStringLiteral("Um|2:20.00,7:7.00"));

    // The cached variant takes refreshed values over only when the apply committed.
    detail.Close();
    // The text taken from q has master_id = 1 written into it, so Open needs no parameter. Cached
    // updates are still on for detail.
    detail.SetSQL(q.SQL());
    detail.SetUpdateObject(&sql);
    detail.Open();
    appendDetail(8, 8);
    // The row has not been to the server yet, so the default is not known here.
    EXPECT_TRUE(detail.FieldByName(QStringLiteral("CRIADO"))->IsNull());
    ApplyUpdatesInTransaction(session, {&detail});
    EXPECT_EQ(detail.FieldByName(QStringLiteral("CRIADO"))->AsString(), QStringLiteral("servidor"));
}

// Fetched rows never read, changed through the cache: a delete, an edit and an insert in the
// middle applied and committed, a second round cancelled, an immediate delete, and a new open.
TEST_F(ApplyTest, UnreadRowsChangedThroughTheCacheAndReopened)
{
    // Adds seq 3 to 200 with valor equal to seq. With the two rows from SetUp that makes 200, and
    // seq n sits at row n - 1.
    CentralSql(
        QStringLiteral("INSERT INTO tdbt_detail SELECT 1, g, g FROM generate_series(3, 200) g"));
    detail.Close();
    // Opened again because SetUp fetched two rows, before the others existed.
    ASSERT_TRUE(OpenQuery(detail, 1));
    ASSERT_EQ(detail.RecordCount(), 200);
    // Reads by zero-based row and column, where column 1 is seq and column 2 is valor.
    const auto seqAt = [this](int row) { return detail.RowValue(row, 1).toInt(); };
    const auto locate = [this](int seq) { return detail.Locate(QStringLiteral("SEQ"), seq); };
    ASSERT_TRUE(locate(150));
    // Taken before rows ahead of it are removed and added; it must still lead to seq 150 after the
    // commit.
    const TNBookmark far = detail.GetBookmark();

    ASSERT_TRUE(locate(10));
    detail.Delete();
    ASSERT_TRUE(locate(20));
    detail.Edit();
    detail.FieldByName(QStringLiteral("VALOR"))->SetValue(99);
    detail.Post();
    ASSERT_TRUE(locate(30));
    // Insert puts the new row ahead of the current one, seq 30, where Append would put it at the
    // end.
    detail.Insert();
    detail.FieldByName(QStringLiteral("MASTER_ID"))->SetValue(1);
    detail.FieldByName(QStringLiteral("SEQ"))->SetValue(1000);
    detail.FieldByName(QStringLiteral("VALOR"))->SetValue(1);
    detail.Post();
    ApplyUpdatesInTransaction(session, {&detail});
    EXPECT_FALSE(detail.UpdatesPending());
    ASSERT_EQ(detail.RecordCount(), 200);
    // With 10 gone, 11 moves to row 9 and 20 to row 18. The new 1000 lands at row 28 between 29
    // and 30, which pushes 30 back to row 29 and leaves 200 at row 199.
    const QList<int> seqs = {seqAt(8), seqAt(9), seqAt(18), seqAt(28), seqAt(29), seqAt(199)};
    EXPECT_EQ(seqs, (QList<int>{9, 11, 20, 1000, 30, 200}));
    EXPECT_EQ(detail.RowValue(18, 2).toInt(), 99);
    EXPECT_EQ(detail.RowValue(199, 2).toInt(), 200);
    TNSession other(CentralParams());
    // Lists the rows of interest as the server has them, followed by how many there are. 10 and
    // 2000 are asked for in order to show that they are missing.
    const auto storedSeqs = [&other]() -> QString {
        TNQuery q(&other, QStringLiteral("SELECT string_agg(seq || ':' || valor::int, ',' ORDER BY "
                                         "seq), count(*) FROM tdbt_detail WHERE seq IN (9, 10, "
                                         "20, 40, 50, 60, 1000, 2000)"));
        q.Open();
        return q.Fields(0)->AsString() + QLatin1Char('/') + q.Fields(1)->AsString();
    };
    EXPECT_EQ(storedSeqs(), QStringLiteral("9:9,20:99,40:40,50:50,60:60,1000:1/6"));
    detail.GotoBookmark(far);
    EXPECT_EQ(detail.FieldByName(QStringLiteral("SEQ"))->AsInteger(), 150);

    // Cancelled: the deleted and the edited rows come back as fetched, the appended one goes.
    ASSERT_TRUE(locate(40));
    detail.Delete();
    ASSERT_TRUE(locate(50));
    detail.Edit();
    detail.FieldByName(QStringLiteral("VALOR"))->SetValue(0);
    detail.Post();
    appendDetail(2000, 2);
    detail.CancelUpdates();
    EXPECT_FALSE(detail.UpdatesPending());
    // The count was 200 before the cancel too, as one row was deleted and one appended, so the
    // lookups below are what prove the right rows came back.
    ASSERT_EQ(detail.RecordCount(), 200);
    ASSERT_TRUE(locate(40));
    EXPECT_EQ(detail.FieldByName(QStringLiteral("VALOR"))->AsInteger(), 40);
    ASSERT_TRUE(locate(50));
    EXPECT_EQ(detail.FieldByName(QStringLiteral("VALOR"))->AsInteger(), 50);
    EXPECT_FALSE(locate(2000));

    // Written at once: the delete of a row never read finds it by its fetched values.
    detail.SetCachedUpdates(false);
    ASSERT_TRUE(locate(60));
    detail.Delete();
    // Row 60 is gone with no apply call, which leaves five of the rows asked for.
    EXPECT_EQ(storedSeqs(), QStringLiteral("9:9,20:99,40:40,50:50,1000:1/5"));

    // A new open: the rows of the table, the bookmarks of the former rows gone.
    detail.Close();
    ASSERT_TRUE(OpenQuery(detail, 1));
    EXPECT_FALSE(detail.BookmarkValid(far));
    ASSERT_EQ(detail.RecordCount(), 199);
    // The rows now come in the order of the query, so 1000 is last and no longer sits where it was
    // inserted.
    EXPECT_EQ(seqAt(198), 1000);
    EXPECT_EQ(detail.RowValue(18, 2).toInt(), 99);
}
