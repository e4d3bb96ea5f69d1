/*
 * Checks how datasets behave when their rows come from a server: PostgreSQL through
 * CentralParams() and Firebird through a StoreDb. Tests create what tables or routines they need,
 * open a TNSession and a TNQuery on it, and compare field metadata, values, searches and cached
 * edits with the data they put in. The later tests dwell on fetched rows whose values are not read
 * yet, and expect sorting, snapshots, deletes, cancels and closing to give the same answers for
 * read and unread rows. Stored routines and currency amounts, the latter in a dataset without a
 * session, are covered as well.
 */
#include "core/db/ndataset.h"
#include "core/db/ndatasetmodel.h"
#include "core/db/nsession.h"
#include "core/db/nsql.h"
#include "core/db/nstoredproc.h"
#include "core/db/tests/locatecase.h"
#include "testsupport/dbtestutil.h"
#include "testsupport/storedb.h"

#include <QAbstractItemModelTester>
#include <QTemporaryDir>

#include <gtest/gtest.h>

// Follows the description of each result column from the server into its field: origin, name,
// size, type and digits, then parameters and the binding of queries to a session.
TEST(Fields, OriginsNamesAndTypesOfAJoinedQuery)
{
    // The date is written day first. It reads back below as "05/04/1990" and matches QDate(1990,
    // 4, 5), so both directions have to agree on that order.
    CentralSql(QStringLiteral(
        "CREATE TABLE tdbt_usuario (tsys_usuario_pk integer PRIMARY KEY, tsys_nome varchar(30), "
        "  tsys_nascimento date, tsys_saldo numeric(12,2));"
        "CREATE TABLE tdbt_unidade (tund_pk integer PRIMARY KEY, tund_usuario_fk integer);"
        "INSERT INTO tdbt_usuario VALUES (7, 'José', '05/04/1990', 12.5);"
        "INSERT INTO tdbt_unidade VALUES (1, 7);"));
    TNSession session(CentralParams());
    TNQuery q(
        &session,
        QStringLiteral(
            "SELECT u.tsys_nome, u.tsys_nascimento, u.tsys_saldo, n.tund_pk, upper(u.tsys_nome) AS "
            "maiusc "
            "FROM tdbt_usuario u JOIN tdbt_unidade n ON n.tund_usuario_fk = u.tsys_usuario_pk"));
    q.Open();
    ASSERT_EQ(q.RecordCount(), 1);
    QStringList origins;
    // Five columns are selected but four origins are listed: upper(...) is an expression and has
    // no table column behind it.
    EXPECT_EQ(ListFieldOrigins(q, origins), 4);
    EXPECT_EQ(origins, (QStringList{QStringLiteral("TDBT_USUARIO.TSYS_NOME"),
                                    QStringLiteral("TDBT_USUARIO.TSYS_NASCIMENTO"),
                                    QStringLiteral("TDBT_USUARIO.TSYS_SALDO"),
                                    QStringLiteral("TDBT_UNIDADE.TUND_PK")}));
    // Both spellings return the same field object, not merely an equal one.
    EXPECT_EQ(q.FieldByName(QStringLiteral("tsys_nome")),
              q.FieldByName(QStringLiteral("TSYS_NOME")));
    // PostgreSQL reports unquoted names in lower case; the field carries the name in upper case.
    EXPECT_EQ(q.Fields(0)->FieldName(), QStringLiteral("TSYS_NOME"));
    EXPECT_EQ(q.FieldByName(QStringLiteral("tsys_nome"))->AsString(), QStringLiteral("José"));
    EXPECT_EQ(q.FieldByName(QStringLiteral("TSYS_NOME"))->Size(), 30);
    EXPECT_EQ(q.FieldByName(QStringLiteral("TSYS_NASCIMENTO"))->AsString(),
              QStringLiteral("05/04/1990"));
    // The column has two decimals, but AsString drops the trailing zero and uses a decimal comma:
    // 12.50 becomes "12,5".
    EXPECT_EQ(q.FieldByName(QStringLiteral("TSYS_SALDO"))->AsString(), QStringLiteral("12,5"));
    EXPECT_EQ(q.FieldByName(QStringLiteral("TUND_PK"))->DataType(), TNFieldType::Integer);
    // The digits a number column holds, in all and after the comma, as declared.
    const auto digits = [&q](const char *name) {
        const TNField *f = q.FieldByName(QLatin1String(name));
        return std::pair(f->Precision(), f->Scale());
    };
    // numeric(12,2) gives 12 digits with 2 after the comma, and an integer column reports 9 and 0.
    // Text columns, computed or not, report 0 and 0.
    EXPECT_EQ(digits("TSYS_SALDO"), std::pair(12, 2));
    EXPECT_EQ(digits("TUND_PK"), std::pair(9, 0));
    EXPECT_EQ(digits("TSYS_NOME"), std::pair(0, 0));
    EXPECT_EQ(digits("MAIUSC"), std::pair(0, 0));
    // The two lookups differ on an unknown name: FindField returns null, while FieldByName throws.
    EXPECT_EQ(q.FindField(QStringLiteral("ÿ")), nullptr);
    EXPECT_THROW(q.FieldByName(QStringLiteral("nada")), EDatabaseError);

    TNExportFieldList items;
    // A display label changes the caption handed to the export list, but the joined name list
    // still uses field names.
    q.FieldByName(QStringLiteral("MAIUSC"))->SetDisplayLabel(QStringLiteral("Nome em maiúsculas"));
    EXPECT_EQ(ListQueryFields(q, QLatin1Char(';'), items),
              QStringLiteral("TSYS_NOME;TSYS_NASCIMENTO;TSYS_SALDO;TUND_PK;MAIUSC"));
    EXPECT_EQ(items.last().label, QStringLiteral("Nome em maiúsculas"));

    // A renamed column keeps the origin of the table column behind it.
    TNQuery renamed(&session, QStringLiteral("SELECT n.tund_usuario_fk AS dono, n.tund_pk "
                                             "FROM tdbt_unidade n"));
    renamed.Open();
    // The alias names the field, while the origin still points to the table column that was
    // selected.
    EXPECT_EQ(renamed.FieldByName(QStringLiteral("DONO"))->Origin(),
              QStringLiteral("TDBT_UNIDADE.TUND_USUARIO_FK"));
    EXPECT_EQ(renamed.FieldByName(QStringLiteral("TUND_PK"))->Origin(),
              QStringLiteral("TDBT_UNIDADE.TUND_PK"));

    // Dates are bound as dates, a name used twice gets the same value.
    TNQuery byDate(&session, QStringLiteral("SELECT count(*) AS n FROM tdbt_usuario WHERE "
                                            "tsys_nascimento = :D AND :d < DATE '2000-01-01'"));
    // One SetParam call fills both :D and :d, whatever their case. 5 April 1990 equals the stored
    // date and lies before 2000, so one row is counted.
    byDate.SetParam(QStringLiteral("d"), QDate(1990, 4, 5));
    byDate.Open();
    EXPECT_EQ(byDate.Fields(0)->AsInteger(), 1);

    // Parent of both queries below and so their owner: they are deleted with it. It is declared
    // after the session, so they go before the session does.
    QObject form;
    auto *bound = new TNQuery(&form);
    // This origin has an owner name in front of the table. Binding the form removes it and leaves
    // "TX.X".
    bound->AddField(QStringLiteral("X"), TNFieldType::String)
        ->SetOrigin(QStringLiteral("dbappuser.TX.X"));
    bound->FieldByName(QStringLiteral("X"))->SetRequired(true);
    // Sits one level deeper, under a plain QObject. The count of 2 shows that the search for
    // queries goes through nested children.
    new TNQuery(new QObject(&form));
    // Besides setting the session, binding also clears the Required flag that was set above.
    EXPECT_EQ(BindSessionQueries(&form, session), 2);
    EXPECT_EQ(bound->Session(), &session);
    EXPECT_EQ(bound->FieldByName(QStringLiteral("X"))->Origin(), QStringLiteral("TX.X"));
    EXPECT_FALSE(bound->FieldByName(QStringLiteral("X"))->Required());
}

// The store databases: CHAR values come back unpadded, dialect-1 NUMERIC doubles rounded.
TEST(Fields, FirebirdCharTrimmedAndNumericRounded)
{
    // A Firebird database of this test's own, declared before the session that connects to it so
    // that it outlives that connection.
    StoreDb store;
    // The name ends in two blanks on purpose: they belong to a VARCHAR value and have to survive,
    // in contrast to the padding of a CHAR.
    store.isql(QStringLiteral(
        "CREATE TABLE T_FLAG (ID INTEGER NOT NULL PRIMARY KEY, FLAG CHAR(1), NOME VARCHAR(20), "
        "  VALOR NUMERIC(15,2));"
        "INSERT INTO T_FLAG VALUES (1, 'S', 'ação  ', 10.1);"));
    TNSession session(StoreParams(store));
    TNQuery q(&session,
              QStringLiteral("SELECT f.ID, f.FLAG, f.NOME, f.VALOR * 3 AS TRIPLO FROM T_FLAG f "
                             "WHERE f.FLAG = :FLAG"));
    // Set in lower case for a parameter written :FLAG in the statement, so names match without
    // regard to case here too.
    q.SetParam(QStringLiteral("flag"), QStringLiteral("S"));
    q.Open();
    ASSERT_EQ(q.RecordCount(), 1);
    EXPECT_EQ(q.FieldByName(QStringLiteral("flag"))->AsString(), QStringLiteral("S"));
    EXPECT_EQ(q.FieldByName(QStringLiteral("NOME"))->AsString(), QStringLiteral("ação  "))
        << "VARCHAR keeps its blanks";
    // The product of 10.1 and 3 is worked out in binary floating point, which has no exact 30.3.
    // The field has to show the rounded amount and not the nearest double's digits.
    EXPECT_EQ(q.FieldByName(QStringLiteral("TRIPLO"))->AsString(), QStringLiteral("30,3"));
    EXPECT_EQ(q.FieldByName(QStringLiteral("FLAG"))->Origin(), QStringLiteral("T_FLAG.FLAG"));

    session.StartTransaction();
    // A null QString is bound as SQL NULL. This first update is undone by the rollback, so it
    // leaves no trace in the count below.
    session.ExecSQL(QStringLiteral("UPDATE T_FLAG SET NOME = :NOME WHERE ID = 1"),
                    {{QStringLiteral("NOME"), QString()}});
    session.Rollback();
    // The same statement again, now without StartTransaction. The count of 1 depends on this
    // update alone taking effect.
    session.ExecSQL(QStringLiteral("UPDATE T_FLAG SET NOME = :NOME WHERE ID = 1"),
                    {{QStringLiteral("NOME"), QString()}});
    EXPECT_EQ(SelectCount(session, QStringLiteral("T_FLAG"), QStringLiteral("NOME IS NULL")), 1);
}

// Firebird rows fetched one by one into one block of values: each row read back, a calculated
// field filled on the fetch, rows changed in the cache and restored.
TEST(Fields, FirebirdRowsFetchedIntoOneBlock)
{
    StoreDb store;
    TNSession session(StoreParams(store));
    // The recursive query makes 300 numbered rows without a table, so the expected values can be
    // worked out from the row number.
    TNQuery q(&session, QStringLiteral("WITH RECURSIVE g (n) AS (SELECT 1 FROM RDB$DATABASE UNION "
                                       "ALL SELECT n + 1 FROM g WHERE n < 300) "
                                       "SELECT n AS ID, 'Nome ' || n AS NOME FROM g"));
    // Added before the open; the fetched columns still come first, so this field is column 2 when
    // read by position.
    q.AddField(QStringLiteral("DOBRO"), TNFieldType::Integer, 0, TNFieldKind::Calculated);
    q.OnCalcFields = [](TNQuery &ds) {
        ds.FieldByName(QStringLiteral("DOBRO"))
            ->SetValue(ds.FieldByName(QStringLiteral("ID"))->AsInteger() * 2);
    };
    // Needed for CancelUpdates further down: the original rows have to be kept beside the changed
    // ones.
    q.SetCachedUpdates(true);
    q.Open();
    ASSERT_EQ(q.RecordCount(), 300);
    // Returns the index of the first row with a wrong value, or -1 when all match. Index 0 has to
    // hold 1, "Nome 1" and 2. Checking this way reports one row number instead of hundreds of
    // failures.
    const auto firstWrongRow = [&q] {
        for (int r = 0; r < q.RecordCount(); ++r)
            if (q.RowValue(r, 0).toInt() != r + 1 ||
                q.RowValue(r, 1).toString() != QStringLiteral("Nome %1").arg(r + 1) ||
                q.RowValue(r, 2).toInt() != 2 * (r + 1))
                return r;
        return -1;
    };
    EXPECT_EQ(firstWrongRow(), -1);

    ASSERT_TRUE(q.Locate(QStringLiteral("ID"), 250));
    q.Edit();
    // Changing ID in the buffer has to refresh the calculated field: 7 times 2 gives 14, where the
    // fetched row had 500.
    q.FieldByName(QStringLiteral("ID"))->SetValue(7);
    q.Post();
    EXPECT_EQ(q.FieldByName(QStringLiteral("DOBRO"))->AsInteger(), 14);
    ASSERT_TRUE(q.Locate(QStringLiteral("ID"), 100));
    q.Delete();
    EXPECT_EQ(q.RecordCount(), 299);
    // Undoes the edit and the delete together. The full check afterwards also proves that the
    // deleted row returned to its old position and that the calculated values fit again.
    q.CancelUpdates();
    ASSERT_EQ(q.RecordCount(), 300);
    EXPECT_EQ(firstWrongRow(), -1);
}

TEST(Fields, StoredProceduresAndFunctions)
{
    // The procedure returns its results through INOUT parameters, the function through its return
    // value. The two kinds are read back differently below.
    CentralSql(QStringLiteral(
        "CREATE PROCEDURE pdbt_dobro(pi_valor integer, INOUT po_dobro integer, INOUT po_status "
        "varchar) "
        "LANGUAGE plpgsql AS $$ BEGIN po_dobro := pi_valor * 2; po_status := 'OK'; END $$;"
        "CREATE FUNCTION fdbt_saudacao(pi_nome varchar) RETURNS varchar "
        "LANGUAGE sql AS $$ SELECT 'Olá, ' || pi_nome $$;"));
    TNSession session(CentralParams());
    TNStoredProc proc(session, QStringLiteral("PDBT_DOBRO"));
    // The names come from the server's description, in declared order and upper case, before any
    // parameter is set.
    EXPECT_EQ(proc.ParamNames(),
              (QStringList{QStringLiteral("PI_VALOR"), QStringLiteral("PO_DOBRO"),
                           QStringLiteral("PO_STATUS")}));
    // Only the input gets a value; the two INOUT parameters are left unset and hold results after
    // ExecProc.
    proc.SetParam(QStringLiteral("pi_valor"), 21);
    proc.ExecProc();
    EXPECT_EQ(proc.ParamValue(QStringLiteral("PO_DOBRO")).toInt(), 42);
    EXPECT_EQ(proc.ParamValue(QStringLiteral("PO_STATUS")).toString(), QStringLiteral("OK"));
    // The name is checked when the parameter is set, without waiting for the call.
    EXPECT_THROW(proc.SetParam(QStringLiteral("PI_NADA"), 1), EDatabaseError);

    // A function's return value is stored under the key RESULT. The apostrophe in the name has to
    // arrive as part of the value, not end a text literal.
    const QVariantMap out = CallStoredProc(session, QStringLiteral("fdbt_saudacao"),
                                           {{QStringLiteral("PI_NOME"), QStringLiteral("O'Neil")}});
    EXPECT_EQ(out.value(QStringLiteral("RESULT")).toString(), QStringLiteral("Olá, O'Neil"));
    // A routine the server does not know raises an error instead of returning an empty map.
    EXPECT_THROW(CallStoredProc(session, QStringLiteral("pdbt_nada"), {}), EDatabaseError);
}

// A routine's description outlives its call: a routine dropped and created again with its
// parameters reordered, with one more, with one fewer, or dropped, is called by what the server
// holds now, on the session that called it before and on a new one.
TEST(Fields, StoredProcedureRecreatedWithOtherParameters)
{
    CentralSql(QStringLiteral("DROP PROCEDURE IF EXISTS pdbt_troca"));
    // Goes through CentralSql and not through the session under test, so that session gets no hint
    // that the routine has changed.
    const auto recreate = [](const char *params, const char *body) {
        CentralSql(QStringLiteral("DROP PROCEDURE IF EXISTS pdbt_troca;"
                                  "CREATE PROCEDURE pdbt_troca(%1) LANGUAGE plpgsql AS "
                                  "$$ BEGIN %2; END $$;")
                       .arg(QLatin1String(params), QLatin1String(body)));
    };
    // Passes the inputs by name and picks out PO_R. A description with the old parameter order or
    // count would therefore send values to the wrong places or fail.
    const auto call = [](TNSession &session, const QVariantMap &inputs) {
        return CallStoredProc(session, QStringLiteral("PDBT_TROCA"), inputs)
            .value(QStringLiteral("PO_R"));
    };
    const QVariantMap a21{{QStringLiteral("PI_A"), 21}};
    const QVariantMap a6b7{{QStringLiteral("PI_A"), 6}, {QStringLiteral("PI_B"), 7}};
    TNSession session(CentralParams());

    // The first call lets the session learn this parameter list; the changes below then make that
    // knowledge out of date.
    recreate("pi_a integer, INOUT po_r integer", "po_r := pi_a * 2");
    EXPECT_EQ(call(session, a21).toInt(), 42);
    // The expected numbers tell the versions apart: reordered 21 + 1 = 22, one more parameter 6 *
    // 7 = 42, one fewer 21 - 1 = 20. A call that still reached an earlier body would give another
    // result.
    const struct
    {
        const char *params, *body;
        QVariantMap inputs;
        int expected;
    } changes[] = {
        {"INOUT po_r integer, pi_a integer", "po_r := pi_a + 1", a21, 22},
        {"pi_a integer, pi_b integer, INOUT po_r integer", "po_r := pi_a * pi_b", a6b7, 42},
        {"pi_a integer, INOUT po_r integer", "po_r := pi_a - 1", a21, 20},
    };
    for (const auto &c : changes) {
        recreate(c.params, c.body);
        EXPECT_EQ(call(session, c.inputs).toInt(), c.expected) << c.params;
        // A session opened after the change has no calls of its own behind it, yet must see the
        // new parameters as well.
        TNSession other(CentralParams());
        EXPECT_EQ(call(other, c.inputs).toInt(), c.expected) << c.params;
    }

    CentralSql(QStringLiteral("DROP PROCEDURE pdbt_troca"));
    // The session has called this routine successfully before, but what it remembers must not hide
    // that the routine is gone.
    EXPECT_THROW(call(session, a21), EDatabaseError);
    // Created again after the failed call: the error must not stick, and the same session gets 21
    // * 2 = 42.
    recreate("pi_a integer, INOUT po_r integer", "po_r := pi_a * 2");
    EXPECT_EQ(call(session, a21).toInt(), 42);
}

// A grid over a fetched query follows edits of the current row and rows added and removed.
TEST(Fields, ModelOverAFetchedQuery)
{
    TNSession session(CentralParams());
    TNQuery q(&session, QStringLiteral("SELECT g AS id, 'Item ' || g AS nome, g * 1.5 AS valor "
                                       "FROM generate_series(1, 5) g ORDER BY g"));
    // Attached while the query is still closed, so the model starts empty and has to announce the
    // columns and rows when the query opens.
    TNDataSetModel model(&q);
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::Fatal);
    EXPECT_EQ(model.rowCount(), 0);
    q.Open();
    // Set after the open, and the model uses it for its display text: row index 1 holds 2 * 1.5,
    // shown as "3,00".
    q.FieldByName(QStringLiteral("VALOR"))->SetDisplayFormat(QStringLiteral("0.00"));
    ASSERT_EQ(model.rowCount(), 5);
    EXPECT_EQ(model.index(1, 2).data().toString(), QStringLiteral("3,00"));
    // A number column is aligned to the right. The flag is masked out, so a vertical alignment may
    // be set beside it.
    EXPECT_EQ(model.index(1, 2).data(Qt::TextAlignmentRole).value<Qt::Alignment>() & Qt::AlignRight,
              Qt::AlignRight);

    // RecNo counts from 1 and model rows from 0, so record 2 is the model's row 1.
    q.SetRecNo(2);
    q.Edit();
    q.FieldByName(QStringLiteral("NOME"))->SetValue(QStringLiteral("Editado"));
    EXPECT_EQ(model.index(1, 1).data().toString(), QStringLiteral("Editado"))
        << "the edit buffer shows";
    // The model drops the buffer's text and shows the fetched value again, though nothing was
    // posted.
    q.Cancel();
    EXPECT_EQ(model.index(1, 1).data().toString(), QStringLiteral("Item 2"));
    q.Delete();
    EXPECT_EQ(model.rowCount(), 4);
    // After the delete four rows are left, so the appended one becomes model row 4, the last.
    q.Append();
    q.FieldByName(QStringLiteral("ID"))->SetValue(9);
    q.Post();
    EXPECT_EQ(model.rowCount(), 5);
    EXPECT_EQ(model.index(4, 0).data().toString(), QStringLiteral("9"));
    q.Close();
    EXPECT_EQ(model.rowCount(), 0);
}

// Currency fields show, hand to the grid and export the amount's own digits: the double next to
// 1,005 is below it, and the largest amounts have no double of their own.
TEST(Fields, CurrencyFieldsDisplayAndExportExactly)
{
    TNQuery ds;
    ds.AddField(QStringLiteral("ID"), TNFieldType::Integer);
    TNField *valor = ds.AddField(QStringLiteral("VALOR"), TNFieldType::Currency);
    ds.CreateDataSet();
    // The halves round away from zero, 1.005 to 1,01 and -1.005 to -1,01, and -0.0049 shows as
    // 0,00 without a minus sign. 9999999999.9999 carries over into a new digit. The last amount is
    // the largest signed 64-bit integer divided by 10000.
    const struct
    {
        const char *sql;
        const char *display; // "#,##0.00"
        const char *text;    // AsString
    } cases[] = {
        {"1.005", "1,01", "1,005"},
        {"-1.005", "-1,01", "-1,005"},
        {"-0.0049", "0,00", "-0,0049"},
        {"0.1", "0,10", "0,1"},
        {"9999999999.9999", "10.000.000.000,00", "9999999999,9999"},
        {"922337203685477.5807", "922.337.203.685.477,58", "922337203685477,5807"},
    };
    int id = 0;
    for (const auto &c : cases) {
        ds.Append();
        ds.FieldByName(QStringLiteral("ID"))->SetValue(++id);
        // The amount is built straight from its text; passing it as a double would lose digits
        // before the field saw them.
        valor->SetAsCurrency(TCurrency::FromSqlText(QString::fromLatin1(c.sql)));
        ds.Post();
    }
    valor->SetDisplayFormat(QStringLiteral("#,##0.00"));
    TNDataSetModel model(&ds);
    ds.First();
    // Moves the cursor and the model row in step, so the field and the model cell describe the
    // same amount on each pass.
    for (int row = 0; row < id; ++row, ds.Next()) {
        const auto &c = cases[row];
        SCOPED_TRACE(c.sql);
        EXPECT_EQ(valor->AsCurrency(), TCurrency::FromSqlText(QString::fromLatin1(c.sql)));
        EXPECT_EQ(valor->DisplayText(), QString::fromLatin1(c.display));
        EXPECT_EQ(model.index(row, 1).data().toString(), QString::fromLatin1(c.display));
        EXPECT_EQ(valor->AsString(), QString::fromLatin1(c.text));
    }
    // The last Next found no further row, so the cursor is still on the largest amount. This
    // format has no grouping and pads the four decimals to six.
    valor->SetDisplayFormat(QStringLiteral("R$ 0.000000"));
    EXPECT_EQ(valor->DisplayText(), QStringLiteral("R$ 922337203685477,580700"));

    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("valores.txt"));
    TNExportFieldList fields;
    // Fills the field list that the export on the next line works from.
    ListQueryFields(ds, QLatin1Char(';'), fields);
    ExportQueryToFile(file, ds, fields, QLatin1Char(';'), true, false, 0, {}, false, 1, true);
    QFile in(file);
    ASSERT_TRUE(in.open(QIODevice::ReadOnly));
    // The file holds the amounts with a decimal point and their own digits; neither the "R$"
    // display format nor its padding reaches the export.
    EXPECT_EQ(in.readAll(), QByteArray("1;1.005\n2;-1.005\n3;-0.0049\n4;0.1\n5;9999999999.9999\n"
                                       "6;922337203685477.5807\n"));

    // Sorted and filtered as amounts, not as their text.
    const auto ids = [&ds] {
        // Collects the IDs by moving the cursor, so it leaves the dataset at the end.
        QList<int> out;
        for (ds.First(); !ds.Eof(); ds.Next())
            out << ds.FieldByName(QStringLiteral("ID"))->AsInteger();
        return out;
    };
    // As amounts, -1.005 comes before -0.0049, giving 2, 3 first. Compared as text the two would
    // change places, because '0' sorts before '1'.
    ds.SetIndexFieldNames(QStringLiteral("VALOR"));
    EXPECT_EQ(ids(), (QList<int>{2, 3, 4, 1, 5, 6}));
    // Keeps 1.005 and the two large amounts. The sort stays in force under the filter.
    ds.SetFilter(QStringLiteral("VALOR >= 1"));
    ds.SetFiltered(true);
    EXPECT_EQ(ids(), (QList<int>{1, 5, 6}));
}

// A fetched row's values are read from the result when first used; a search passes the rows
// without keeping their values, and finds what it found when every value was read at the open.
TEST(Fields, FetchedRowsSearchedSortedAndEdited)
{
    TNSession session(CentralParams());
    TNQuery q(&session, QStringLiteral(
                            "SELECT id, codigo, nome, valor FROM (VALUES (1, 'A-1', 'Ação', 1.5), "
                            "(2, 'a-1', 'ação', 2), (3, NULL, 'Pão', NULL), (4, 'Z-9', NULL, 4), "
                            "(5, 'Z-9', 'Último', 5)) AS t (id, codigo, nome, valor) ORDER BY id"));
    q.Open();
    ASSERT_EQ(q.RecordCount(), 5);
    // Expected NOME by ID, with ID 1 at index 0. The null QString stands for the row whose NOME is
    // NULL.
    const QStringList names = {QStringLiteral("Ação"), QStringLiteral("ação"),
                               QStringLiteral("Pão"), QString(), QStringLiteral("Último")};
    // "Z-9" is in rows 4 and 5, and the first one counts. An empty QVariant looks for NULL. Case
    // folding makes "AÇÃO" match row 1, but "acao" finds nothing because accents are not folded.
    // "Últimos" is longer than the stored text, so it is no beginning of it. In the last case both
    // values exist, but in different rows.
    const LocateCase cases[] = {
        {"NOME", QStringLiteral("Último"), 0, 5},
        {"CODIGO", QStringLiteral("Z-9"), 0, 4},
        {"CODIGO", QVariant(), 0, 3},
        {"NOME", QVariant(), 0, 4},
        {"NOME", QStringLiteral("ação"), 0, 2},
        {"NOME", QStringLiteral("AÇÃO"), loCaseInsensitive, 1},
        {"NOME", QStringLiteral("acao"), loCaseInsensitive, 0},
        {"NOME", QStringLiteral("úl"), loCaseInsensitive | loPartialKey, 5},
        {"NOME", QStringLiteral("Últimos"), loPartialKey, 0},
        {"ID", 5, 0, 5},
        {"ID", QStringLiteral("3"), 0, 3},
        {"VALOR", 2, 0, 2},
        {"CODIGO;NOME", QVariantList{QStringLiteral("Z-9"), QStringLiteral("Último")}, 0, 5},
        {"CODIGO;NOME", QVariantList{QStringLiteral("A-1"), QStringLiteral("ação")}, 0, 0},
    };
    for (const LocateCase &c : cases) {
        SCOPED_TRACE(std::string(c.fields) + " " + c.values.toString().toStdString());
        // An ID comes back for the failed searches too, since the next line uses it to look up the
        // name expected on the current row; it has to lie between 1 and 5.
        const int id = ExpectLocatedFromFirst(q, c);
        // A NULL field yields an invalid QVariant, which is not equal to a QVariant holding a null
        // QString, hence the explicit choice.
        EXPECT_EQ(q.FieldByName(QStringLiteral("NOME"))->Value(),
                  names.at(id - 1).isNull() ? QVariant() : QVariant(names.at(id - 1)));
    }

    // Edited in the buffer: searched by its new value only.
    ASSERT_TRUE(q.Locate(QStringLiteral("ID"), 2));
    q.Edit();
    q.FieldByName(QStringLiteral("NOME"))->SetValue(QStringLiteral("Editado"));
    q.Post();
    // Back to the first row, so that the result does not depend on the search starting at the
    // edited row.
    q.First();
    EXPECT_FALSE(q.Locate(QStringLiteral("NOME"), QStringLiteral("ação")));
    EXPECT_TRUE(q.Locate(QStringLiteral("NOME"), QStringLiteral("Editado")));
    EXPECT_EQ(q.FieldByName(QStringLiteral("ID"))->AsInteger(), 2);

    q.SetIndexFieldNames(QStringLiteral("NOME"), true);
    // The snapshot takes over the sorted order and the posted edit. NULL sorts first, and
    // "Editado" stands where its new text belongs, not where "ação" would.
    std::unique_ptr<TNQuery> copy = q.CloneSnapshot();
    QStringList sorted;
    for (copy->First(); !copy->Eof(); copy->Next())
        sorted << copy->FieldByName(QStringLiteral("NOME"))->AsString();
    EXPECT_EQ(sorted, (QStringList{QString(), QStringLiteral("Ação"), QStringLiteral("Editado"),
                                   QStringLiteral("Pão"), QStringLiteral("Último")}));

    // An amount out of range fails the open, whatever row holds it.
    q.SetSQL(QStringLiteral("SELECT g::numeric(30,4) * CASE WHEN g = 3 THEN 1e20 ELSE 1 END AS "
                            "valor FROM generate_series(1, 3) g ORDER BY g"));
    // The third row holds 3e20, too large for an amount, while the first two rows would fit. The
    // open has to fail at once and leave the query inactive, not fail later when that row is read.
    EXPECT_THROW(q.Open(), EDatabaseError);
    EXPECT_FALSE(q.Active());
}

// Rows left unread in the result: shown by a model, kept by a snapshot that outlives the query,
// restored by a cancelled delete, and gone with the result on a close or a new open.
TEST(Fields, FetchedRowsAcrossCloseReopenSnapshotAndCancel)
{
    TNSession session(CentralParams());
    // Held by pointer so that the test can destroy the query while the model and the snapshot
    // still exist.
    auto q = std::make_unique<TNQuery>(
        &session, QStringLiteral("SELECT g AS id, 'Nome ' || g AS nome FROM generate_series(1, "
                                 "50) g ORDER BY g"));
    q->Open();
    TNDataSetModel model(q.get());
    QAbstractItemModelTester tester(&model);
    ASSERT_EQ(model.rowCount(), 50);
    // Reads a single cell in the middle of the result; index 41 is the 42nd row.
    EXPECT_EQ(model.data(model.index(41, 1), Qt::EditRole), QVariant(QStringLiteral("Nome 42")));

    // A cancelled delete of a row never read brings its values back.
    q->SetCachedUpdates(true);
    // Searching by ID finds the row without a read of its name, the value that has to come back
    // after the cancel.
    ASSERT_TRUE(q->Locate(QStringLiteral("ID"), 30));
    q->Delete();
    EXPECT_EQ(q->RecordCount(), 49);
    q->CancelUpdates();
    ASSERT_EQ(q->RecordCount(), 50);
    EXPECT_EQ(q->RowValue(29, 1), QVariant(QStringLiteral("Nome 30")));

    // A snapshot of unread rows, read after its query is gone.
    std::unique_ptr<TNQuery> copy = q->CloneSnapshot();

    // Closed: no row is left to read; reopened narrower and shorter: the new rows only.
    q->Close();
    // The result went with the close, so a read by position gives an invalid value and not a
    // leftover one.
    EXPECT_EQ(q->RowValue(0, 0), QVariant());
    EXPECT_EQ(model.rowCount(), 0);
    // One column and two rows replace the two columns and fifty rows of before.
    q->SetSQL(QStringLiteral("SELECT 'só' AS nome UNION ALL SELECT NULL"));
    q->Open();
    ASSERT_EQ(model.rowCount(), 2);
    EXPECT_EQ(q->RowValue(0, 0), QVariant(QStringLiteral("só")));
    EXPECT_EQ(q->RowValue(1, 0), QVariant());
    // Row 2 and, on the next line, column 1 existed in the former result but lie outside this one.
    // Both give an invalid value instead of old data.
    EXPECT_EQ(q->RowValue(2, 0), QVariant());
    EXPECT_EQ(q->RowValue(0, 1), QVariant());

    // Destroyed with unread rows while the model still shows them.
    q.reset();
    // The model was not told to let go of the query; it has to notice the destruction itself and
    // report no rows.
    EXPECT_EQ(model.rowCount(), 0);
    // The snapshot was taken before the close, so it still has the fifty rows of the first
    // statement, although its source has been reopened and then destroyed.
    ASSERT_EQ(copy->RecordCount(), 50);
    copy->Last();
    EXPECT_EQ(copy->FieldByName(QStringLiteral("NOME"))->AsString(), QStringLiteral("Nome 50"));
    EXPECT_EQ(copy->RowValue(9, 0), QVariant(10));
}

// A text column searched case-sensitively is compared in the result's bytes while a row is
// unread: the answers of the converted texts, a byte order mark (dropped by the conversion)
// and rows already read included.
TEST(Fields, FetchedTextsLocatedAsTheirConvertedValues)
{
    TNSession session(CentralParams());
    TNQuery q(&session,
              QStringLiteral("SELECT id, codigo, nome FROM (VALUES (1, 'b', E'\\uFEFFabc'), "
                             "(2, '', ''), (3, '42', 'Pão'), (4, '42', 'Pãozinho'), "
                             "(5, NULL, NULL), (6, 'ç', 'Último')) AS t (id, codigo, nome) "
                             "ORDER BY id"));
    q.Open();
    ASSERT_EQ(q.RecordCount(), 6);
    // Converts this one value ahead of the searches, so they meet a mix of rows already read and
    // rows still unread.
    EXPECT_EQ(q.RowValue(5, 2), QVariant(QStringLiteral("Último"))); // read before the search
    // Row 1 is found by "abc" but not by a text that starts with the mark, because its converted
    // value has none. "Pão" as a beginning fits rows 3 and 4 and gives the first, while "Pãoz"
    // fits only row 4. The number 42 matches the text '42'. The last case pairs values from
    // different rows and finds nothing.
    const LocateCase cases[] = {
        {"NOME", QStringLiteral("abc"), 0, 1},
        {"NOME", QStringLiteral("ab"), loPartialKey, 1},
        {"NOME", QString(QString(QChar(0xFEFF)) + QStringLiteral("abc")), 0, 0},
        {"NOME", QStringLiteral(""), 0, 2},
        {"CODIGO", QStringLiteral(""), 0, 2},
        {"NOME", QStringLiteral("Pão"), 0, 3},
        {"NOME", QStringLiteral("Pão"), loPartialKey, 3},
        {"NOME", QStringLiteral("Pãoz"), loPartialKey, 4},
        {"NOME", QStringLiteral("Pãozinho"), 0, 4},
        {"NOME", QStringLiteral("Pãozinhos"), loPartialKey, 0},
        {"NOME", QStringLiteral("PÃOZINHO"), 0, 0},
        {"NOME", QStringLiteral("PÃOZINHO"), loCaseInsensitive, 4},
        {"NOME", QVariant(), 0, 5},
        {"NOME", QStringLiteral("Último"), 0, 6},
        {"CODIGO", 42, 0, 3},
        {"CODIGO", QStringLiteral("ç"), 0, 6},
        {"CODIGO;NOME", QVariantList{QStringLiteral("42"), QStringLiteral("Pãozinho")}, 0, 4},
        {"CODIGO;NOME", QVariantList{QStringLiteral("42"), QStringLiteral("Último")}, 0, 0},
    };
    for (const LocateCase &c : cases) {
        SCOPED_TRACE(std::string(c.fields) + " " + c.values.toString().toStdString());
        ExpectLocatedFromFirst(q, c);
    }
    // Read after the searches: the mark is missing from the converted value too, so reading and
    // searching agree.
    EXPECT_EQ(q.RowValue(0, 2), QVariant(QStringLiteral("abc")));
}

// Fetched rows over several chunks: a row edited while the rows are in their fetched order keeps
// its old value through a sort, a delete, an append and a filter; bookmarks hold across them;
// cancelling brings the fetched rows back.
TEST(Fields, FetchedRowsEditedThenSortedDeletedAppendedAndFiltered)
{
    TNSession session(CentralParams());
    TNQuery q(&session, QStringLiteral("SELECT g AS id, 'Nome ' || g AS nome FROM "
                                       "generate_series(1, 1000) g ORDER BY g"));
    q.SetCachedUpdates(true);
    q.Open();
    ASSERT_EQ(q.RecordCount(), 1000);
    // Both field pointers are kept for the whole test and used after sorts, a delete, filters and
    // a cancel.
    TNField *id = q.FieldByName(QStringLiteral("ID"));
    TNField *nome = q.FieldByName(QStringLiteral("NOME"));
    // Looks at both sides of index 256, at the last row, and at one past the end, which gives an
    // invalid value.
    const QList<QVariant> edges = {q.RowValue(255, 0), q.RowValue(256, 0), q.RowValue(999, 1),
                                   q.RowValue(1000, 0)};
    EXPECT_EQ(edges, (QList<QVariant>{256, 257, QStringLiteral("Nome 1000"), QVariant()}));

    ASSERT_TRUE(q.Locate(QStringLiteral("ID"), 900));
    // The bookmarks belong to rows and not to positions; the sorts and the filter below change the
    // positions.
    const TNBookmark at900 = q.GetBookmark();
    ASSERT_TRUE(q.Locate(QStringLiteral("NOME"), QStringLiteral("Nome 700")));
    const TNBookmark at700 = q.GetBookmark();
    q.Edit();
    nome->SetValue(QStringLiteral("Editado"));
    q.Post();
    // Under cached updates the posted row is marked as changed and stays pending, and the fetched
    // name remains available as its old value.
    EXPECT_EQ(q.UpdateStatus(), TNUpdateStatus::Modified);
    EXPECT_TRUE(q.UpdatesPending());
    EXPECT_EQ(nome->OldValue(), QVariant(QStringLiteral("Nome 700")));
    // The snapshot shows the edit in place at index 699 beside rows that have not been edited.
    std::unique_ptr<TNQuery> copy = q.CloneSnapshot();
    ASSERT_EQ(copy->RecordCount(), 1000);
    EXPECT_EQ(copy->RowValue(699, 1), QVariant(QStringLiteral("Editado")));
    EXPECT_EQ(copy->RowValue(998, 1), QVariant(QStringLiteral("Nome 999")));

    // The cursor stays on the same row while its position changes: in descending order ID 700 is
    // record 1000 - 700 + 1 = 301, and ID 900 is record 101.
    q.SetIndexFieldNames(QStringLiteral("ID DESC"));
    EXPECT_EQ(q.GetBookmark(), at700);
    EXPECT_EQ(q.RecNo(), 301);
    EXPECT_EQ(nome->AsString(), QStringLiteral("Editado"));
    EXPECT_EQ(nome->OldValue(), QVariant(QStringLiteral("Nome 700")));
    q.GotoBookmark(at900);
    EXPECT_EQ(id->AsInteger(), 900);
    EXPECT_EQ(q.RecNo(), 101);
    // Removes the bookmarked row 900, so its bookmark stops being valid until the cancel further
    // down.
    q.Delete();
    EXPECT_EQ(q.RecordCount(), 999);
    EXPECT_FALSE(q.BookmarkValid(at900));
    // ID 2000 is the highest, so after the post the new row comes first in the descending order
    // and the cursor follows it to record 1.
    q.Append();
    id->SetValue(2000);
    nome->SetValue(QStringLiteral("Novo"));
    q.Post();
    EXPECT_EQ(q.RecNo(), 1);

    // Without a sort the fetched order returns, with the appended row at the end. The gap left by
    // ID 900 moves the later rows up, so index 899 holds 901.
    q.SetIndexFieldNames(QString());
    ASSERT_EQ(q.RecordCount(), 1000);
    EXPECT_EQ(q.RowValue(699, 1), QVariant(QStringLiteral("Editado")));
    EXPECT_EQ(q.RowValue(899, 0), QVariant(901));
    EXPECT_EQ(q.RowValue(999, 0), QVariant(2000));
    // Leaves IDs 996 to 1000 and the new 2000, six rows in all, with the appended one last.
    q.SetFilter(QStringLiteral("ID > 995"));
    q.SetFiltered(true);
    EXPECT_EQ(q.RecordCount(), 6);
    EXPECT_EQ(q.RowValue(5, 1), QVariant(QStringLiteral("Novo")));
    q.SetFiltered(false);
    // The old value is asked for once more, after the sort, the delete, the append and the filter
    // have rearranged the rows around it.
    q.GotoBookmark(at700);
    EXPECT_EQ(nome->OldValue(), QVariant(QStringLiteral("Nome 700")));

    // Takes back the edit, the delete and the append in one step. Row 900 is in its place again
    // and its old bookmark is valid once more, while ID 2000 can no longer be found.
    q.CancelUpdates();
    EXPECT_FALSE(q.UpdatesPending());
    ASSERT_EQ(q.RecordCount(), 1000);
    EXPECT_EQ(q.RowValue(699, 1), QVariant(QStringLiteral("Nome 700")));
    EXPECT_EQ(q.RowValue(899, 0), QVariant(900));
    EXPECT_EQ(q.RowValue(999, 0), QVariant(1000));
    EXPECT_TRUE(q.BookmarkValid(at900));
    EXPECT_FALSE(q.Locate(QStringLiteral("ID"), 2000));

    // Reopening fetches the rows anew. A bookmark from the earlier open is refused even though a
    // row with ID 700 sits at the same position.
    q.Close();
    q.Open();
    EXPECT_FALSE(q.BookmarkValid(at700));
    EXPECT_EQ(q.RowValue(699, 1), QVariant(QStringLiteral("Nome 700")));
}
