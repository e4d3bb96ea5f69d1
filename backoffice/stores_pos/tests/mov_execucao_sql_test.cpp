/*
 * Checks the SQL command tool from end to end: its text functions first, then the form itself,
 * driven by key presses and clicks against a real server. The fixture seeds a few rows, opens the
 * form and offers run(), which loads a command, presses F8 and returns the status text. Dialogs
 * open inside that key press or click, so the handler that answers one has to be pushed to the
 * presenter beforehand. Outcomes are then read from the form's FExecute query, from the messages
 * in texts() and, where writes matter, straight from the database. Some tests use TReadOnlyRunner
 * without the form, to reach its time-out and its row and byte bounds. Database changes outlive a
 * test, so whatever is altered there is reseeded or undone.
 */
#include "core/db/ndataset.h"
#include "core/db/nsession.h"
#include "shell/modules/dm_system.h"
#include "shell/modules/tests/shellfixture.h"
#include "stores_pos/mov_execucao_sql.h"
#include "stores_pos/mov_execucao_sql_params.h"
#include "stores_pos/mov_execucao_sql_selecao.h"
#include "stores_pos/readonly_runner.h"
#include "stores_pos/tests/storesposfixture.h"
#include "testsupport/centraldb.h"
#include "testsupport/filesizelimit.h"
#include "testsupport/readonlyfolder.h"
#include "testsupport/tcplisteners.h"
#include "testsupport/testenv.h"
#include "ui/edits/nctrls.h"
#include "ui/edits/ndbctrls.h"
#include "ui/forms/nwaitdialog.h"
#include "ui/graphics/nbuttons.h"
#include "ui/grids/ndbgrids.h"

#include <QCheckBox>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QHeaderView>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <algorithm>
#include <iterator>
#include <memory>
#include <ostream>

namespace {

// Kept here because several refusal cases expect this same text; in their tables it is written as
// nullptr.
const QString SUsuarios =
    QStringLiteral("Não é possível executar este comando na tabela de cadastro de usuários.");
const QString STotal = QStringLiteral("Total de registros recuperados: ");

using Values = QList<QPair<QString, QString>>;

// Gives each test a form of its own, a private working folder and known rows in t_probe and
// tund_unidade. The handlers that answer the variables dialog leave what they saw in dialogSeen
// and infoSeen, for the test to check once the dialog has closed.
class MovExecucaoSQLTest : public StoresPosFixture
{
protected:
    void SetUp() override
    {
        StoresPosFixture::SetUp();
        // The tool keeps ParamsUser.Ini in the working folder, so the process moves into a fresh
        // one; otherwise values remembered by one test would be proposed in the next.
        previousDir = QDir::currentPath();
        ASSERT_TRUE(QDir::setCurrent(folder.path()));
        // The login has to be written before openTool(): a form opened without it refuses to run
        // any command.
        WriteConsultaLogin(dir.path());
        // The deletes and the TRUNCATE come before the inserts so that rows left by an aborted run
        // do not add to these. f_probe() is a write hidden behind a SELECT: if it ever got
        // through, probeRows() would give "1,2,99" instead of "1,2".
        ShellSql(QStringLiteral(
            "CREATE TABLE IF NOT EXISTS t_probe (id integer);"
            "TRUNCATE t_probe; INSERT INTO t_probe VALUES (1), (2);"
            // The program's session locks it as a gate.
            "GRANT UPDATE ON t_probe TO zemora_app;"
            "CREATE OR REPLACE FUNCTION f_probe() RETURNS integer LANGUAGE sql AS "
            "$$ INSERT INTO t_probe VALUES (99) RETURNING id $$;"
            "DELETE FROM tund_unidade WHERE tund_unidade_pk IN (4747, 4748);"
            "INSERT INTO tund_unidade (tund_unidade_pk, tund_razao_social, tund_fantasia) "
            "VALUES (4747, 'SOCIAL', 'O''BRIEN'), (4748, 'SÃO JOSÉ LTDA', 'loja sul')"));
        form = openTool();
        // A fatal failure in SetUp makes the framework skip the test body, so the tests can use
        // form without checking it.
        ASSERT_NE(form, nullptr);
    }
    void TearDown() override
    {
        // The form goes first, while the working folder and the base fixture it was opened with
        // are still in place.
        form.reset();
        ShellSql(QStringLiteral("DELETE FROM tund_unidade WHERE tund_unidade_pk IN (4747, 4748)"));
        // The process leaves the folder before the QTemporaryDir member is destroyed, since some
        // platforms will not remove a directory that is still current.
        QDir::setCurrent(previousDir);
        StoresPosFixture::TearDown();
    }
    std::unique_ptr<TMovExecucaoSQL> openTool()
    {
        return openRegistered<TMovExecucaoSQL>(QStringLiteral("TMovExecucaoSQL"));
    }
    // Loads `sql` and runs it by F8 in the grid; the variables dialog gets `values` and is
    // confirmed (with values) or left by Esc (without). The status text.
    QString run(const QString &sql, const Values &values = {}, bool hasVariables = false,
                const QString &block = {})
    {
        form->LoadCommand(sql, QStringLiteral("Teste"), QStringLiteral("Obs"), block);
        // The handler is queued before F8 because the dialog runs inside that key press.
        // hasVariables is needed for the Esc case, where a dialog is expected but there is nothing
        // to type.
        if (!values.isEmpty() || hasVariables)
            presenter->push([this, values](QWidget &w) {
                auto *dialog = dynamic_cast<TMovExecucaoSQLParams *>(&w);
                // A failed ASSERT returns from the lambda alone: the failure is recorded, but
                // run() carries on.
                ASSERT_NE(dialog, nullptr);
                // The rows are noted before anything is typed, so dialogSeen holds the proposed
                // values, one "NAME=value" per row, such as "UND=1,2,3" or "X=".
                dialogSeen.clear();
                TNQuery *rows = dialog->FParams;
                for (rows->First(); !rows->Eof(); rows->Next())
                    dialogSeen << rows->FieldByName(QStringLiteral("NAME1"))->AsString() +
                                      QLatin1Char('=') +
                                      rows->FieldByName(QStringLiteral("VALUE1"))->AsString();
                rows->First();
                // Read after First(), so this is the description shown for the first variable.
                infoSeen = dialog->PNL_INFO->text();
                if (values.isEmpty()) {
                    QTest::keyClick(&w, Qt::Key_Escape);
                    return;
                }
                // Each value typed into its row's value cell; Enter in the grid confirms.
                TNDBGrid *grid = dialog->FGridParams;
                for (const auto &v : values) {
                    // Rows are found by name, so the order of `values` need not match the order of
                    // the variables in the command.
                    ASSERT_TRUE(rows->Locate(QStringLiteral("NAME1"), v.first))
                        << v.first.toStdString();
                    grid->setCurrentIndex(grid->model()->index(rows->CurrentRow(), 1));
                    QTest::keyClicks(grid, v.second);
                    QTest::keyClick(grid, Qt::Key_Down);
                }
                QTest::keyClick(grid, Qt::Key_Return);
            });
        showActive(*form);
        // F8 is sent to the result grid, which must have the focus in an active window, as it
        // would for a user.
        form->gridResult->setFocus();
        QTest::keyClick(form->gridResult, Qt::Key_F8);
        QCoreApplication::processEvents();
        // Blank after a refusal, a server error or a cancel, so the callers compare with an empty
        // string to say that nothing ran.
        return form->FStatusPanel->text();
    }
    // The values of column `field` of the result, in grid order, joined by ",".
    QString column(int field = 0) const
    {
        QStringList list;
        TNQuery *q = form->FExecute;
        // "-" stands for a closed query, which keeps it apart from an open one without rows, whose
        // join is the empty string. Rows are read by number, so the grid's current row does not
        // move.
        if (!q->Active())
            return QStringLiteral("-");
        for (int row = 0; row < q->RecordCount(); ++row)
            list << q->Fields(field)->TextOf(q->RowValue(row, field));
        return list.join(QLatin1Char(','));
    }
    // Clicks the title of result column `column` and then the popup's item `path` (a submenu's
    // caption first).
    void menuItem(int column, const QStringList &path)
    {
        // The offscreen platform may leave a submenu of the last choice shown.
        for (QMenu *sub : form->FColumnMenu->findChildren<QMenu *>())
            sub->hide();
        QHeaderView *header = form->gridResult->horizontalHeader();
        // Aims at the middle of the title, for instance x = 140 for a section at 100 that is 80
        // wide; near its edges a press would take hold of the resize handle instead.
        const int x = header->sectionViewportPosition(column) + header->sectionSize(column) / 2;
        QTest::mouseClick(header->viewport(), Qt::LeftButton, {}, QPoint(x, header->height() / 2));
        QCoreApplication::processEvents();
        QMenu *menu = form->FColumnMenu;
        ASSERT_TRUE(menu->isVisible());
        for (const QString &caption : path) {
            QAction *action = nullptr;
            for (QAction *a : menu->actions())
                if (a->text() == caption)
                    action = a;
            ASSERT_NE(action, nullptr) << caption.toStdString();
            QTest::mouseClick(menu, Qt::LeftButton, {}, menu->actionGeometry(action).center());
            QCoreApplication::processEvents();
            // An item with a submenu becomes the menu in which the next caption is looked up. The
            // submenu may open with a delay, hence the wait, which ends as soon as it is visible.
            if (action->menu()) {
                menu = action->menu();
                ASSERT_TRUE(QTest::qWaitFor([menu] { return menu->isVisible(); }, 30000));
            }
        }
    }
    // Exports the result by the text button into a folder of its own; the file's bytes.
    QByteArray exportText()
    {
        QTemporaryDir out;
        // The answer to the file dialog is a folder; the tool adds the name ExportTxt.txt itself.
        presenter->pushFileName(out.path());
        click(form->FExportTexto);
        // EXPECT rather than ASSERT, because the fatal form cannot be used in a function that
        // returns a value.
        EXPECT_EQ(texts().last(), QStringLiteral("Exportação executada com sucesso!"));
        QFile file(out.filePath(QStringLiteral("ExportTxt.txt")));
        // "<missing>" tells a file that was not written from one written empty. The bytes are read
        // here because the folder is deleted on return.
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
    }
    QString probeRows() const
    {
        // Goes through the shell helper and not the tool's connection, so it shows what was really
        // committed. The ORDER BY makes the text independent of the order in which rows are
        // stored.
        return ShellValue(
            QStringLiteral("SELECT string_agg(id::text, ',' ORDER BY id) FROM t_probe"));
    }

    // The working folder during a test, where ParamsUser.Ini is looked for.
    QTemporaryDir folder;
    QString previousDir;
    std::unique_ptr<TMovExecucaoSQL> form;
    // Proposed variables of the last dialog that run() answered, as "NAME=value" in row order.
    QStringList dialogSeen;
    // Description shown beside the first variable of the last dialog answered.
    QString infoSeen;
};

} // namespace

// Pure text work, so it uses no fixture and no server. The leading block in braces is split off,
// each &NAME of the command becomes :NAME, and the final line break goes while the blank before it
// stays.
TEST(MovExecucaoSQLText, CommandTextSplitAndVariableLiterals)
{
    const TComandoEscolhido c = SplitCommandText(QStringLiteral(
        "{ [UND= Unidade]\n  [DT= Data]}\n SELECT * FROM t WHERE a=&UND AND b IN (&UND) AND "
        "c >= &DT AND d <>&X AND e &Y \n"));
    EXPECT_EQ(c.SQL, QStringLiteral("SELECT * FROM t WHERE a=:UND AND b IN (:UND) AND c >= :DT "
                                    "AND d <>:X AND e :Y "));
    EXPECT_EQ(c.Block, QStringLiteral("{ [UND= Unidade]\n  [DT= Data]}"));
    EXPECT_EQ(SplitCommandText(QStringLiteral("SELECT 1")).Block, QString());

    struct Case
    {
        const char *value, *literal;
    };
    // A value is cut at its commas and each part quoted alone, so 1,2,3 can fill an IN list. In
    // the third case the parts are a lone quote, which becomes '''' once doubled and enclosed, and
    // the rest, which becomes ') OR 1=1 --'. The closing blank keeps the literal apart from the
    // text after it.
    const Case cases[] = {
        {"1,2,3", "'1','2','3' "},
        {"O'Brien", "'O''Brien' "},
        {"',) OR 1=1 --", "'''',') OR 1=1 --' "},
        {"", "'' "},
    };
    for (const Case &c : cases)
        EXPECT_EQ(VariableLiteral(QString::fromUtf8(c.value)), QString::fromUtf8(c.literal))
            << c.value;
    // One pass over whole names outside the text's own literals and casts.
    EXPECT_EQ(BindVariables(QStringLiteral("a = :A AND b = :B AND c = ':A' AND d = :DATAFIM::date"),
                            {{QStringLiteral("A"), QStringLiteral(":B")},
                             {QStringLiteral("B"), QStringLiteral("x")},
                             {QStringLiteral("DATAFIM"), QStringLiteral("1")}}),
              QStringLiteral("a = ':B'  AND b = 'x'  AND c = ':A' AND d = '1' ::date"));
}

// The word screen matches pieces of words, comments included: dt_update, "-- delete" and created
// are all refused. The table nao_existe is not there, so had a command reached the server the
// message would be about the missing table instead.
TEST_F(MovExecucaoSQLTest, ScreenRefusesBeforeTheServer)
{
    struct Case
    {
        const char *sql, *message;
    };
    // Texts the server would refuse with its own message: the screen's comes first.
    const Case cases[] = {
        {"SELECT 1 AS dt_update FROM nao_existe", "Não é possível executar o comando UPDATE."},
        {"SELECT 1 FROM nao_existe -- delete", "Não é possível executar o comando DELETE."},
        {"select created FROM nao_existe", "Não é possível executar o comando CREATE."},
        {"SELECT * FROM TSYS_USUARIO_X", nullptr},
        {"SELECT a*b FROM tsys_usuario_x", nullptr},
        {"SELECT tsys_senha FROM nao_existe", nullptr},
    };
    for (const Case &c : cases) {
        const int shown = presenter->records().size();
        EXPECT_EQ(run(QString::fromUtf8(c.sql)), QString()) << c.sql;
        // Exactly one new message, so a refused command is not followed by a second error from the
        // server.
        ASSERT_EQ(presenter->records().size(), shown + 1) << c.sql;
        EXPECT_EQ(texts().last(), c.message ? QString::fromUtf8(c.message) : SUsuarios) << c.sql;
        EXPECT_FALSE(form->FExecute->Active()) << c.sql;
    }
    // A refused run after a good one leaves the grid empty and the status blank.
    EXPECT_EQ(run(QStringLiteral("SELECT * FROM tund_unidade WHERE tund_unidade_pk IN (1, 2, 3)")),
              STotal + QStringLiteral("3"));
    EXPECT_EQ(run(QStringLiteral("SELECT * FROM tsys_usuario")), QString());
    EXPECT_EQ(texts().last(), SUsuarios);
    EXPECT_FALSE(form->FExecute->Active());
}

// These texts pass the word screen, which is why the message must not start with "Não é possível":
// the refusal has to come from the server. After each one t_probe is read again, since an error
// message alone would not prove that nothing was written.
TEST_F(MovExecucaoSQLTest, WritesFailWithTheServersText)
{
    // A second statement after a semicolon, a write inside a function, a row lock, a COPY and an
    // anonymous block: different ways to do more than read.
    const QStringList texts_ = {
        QStringLiteral("SELECT 1; DROP TABLE t_probe"), QStringLiteral("SELECT f_probe()"),
        QStringLiteral("SELECT 1 FROM t_probe FOR SHARE"), QStringLiteral("COPY t_probe TO STDOUT"),
        QStringLiteral("DO $$ BEGIN PERFORM f_probe(); END $$")};
    for (const QString &sql : texts_) {
        const int shown = presenter->records().size();
        EXPECT_EQ(run(sql), QString()) << sql.toStdString();
        ASSERT_EQ(presenter->records().size(), shown + 1) << sql.toStdString();
        const QString message = texts().last();
        EXPECT_FALSE(message.isEmpty());
        EXPECT_FALSE(message.startsWith(QStringLiteral("Não é possível"))) << message.toStdString();
        EXPECT_FALSE(form->FExecute->Active());
        EXPECT_EQ(probeRows(), QStringLiteral("1,2")) << sql.toStdString();
    }
    EXPECT_FALSE(DM_SYSTEM->DBSession.InTransaction()) << "the program's session is untouched";
    // The same connection runs the next command normally.
    EXPECT_EQ(run(QStringLiteral("SELECT id FROM t_probe ORDER BY id")),
              STotal + QStringLiteral("2"));
    EXPECT_EQ(column(), QStringLiteral("1,2"));
}

TEST_F(MovExecucaoSQLTest, RunnerTimesOut)
{
    // The time-out under test: the server cancels the statement after the runner's second. The
    // sleep only has to outlast it, and a server's sleep never ends early, however slow the
    // machine; it is long so that a missing time-out fails plainly.
    // A statement that switches the server's time-out off in its first row stays bound all the
    // same: the last row (after the first fetch of RowLimit rows) sleeps past it.
    TReadOnlyRunner runner(TConsultaConfig::Params(DM_SYSTEM->DBSession.Params(), dir.path()), 1);
    TNQuery target;
    // One row past the first fetch, so the third statement delivers a full batch quickly and
    // sleeps only when the rest is asked for.
    const QString lastRow = QString::number(TReadOnlyRunner::RowLimit + 1);
    const QString statements[] = {
        QStringLiteral("SELECT pg_sleep(30)"),
        QStringLiteral("SELECT set_config('statement_timeout', '0', false), pg_sleep(30)"),
        QStringLiteral("SELECT set_config('statement_timeout', '0', false) AS s, "
                       "pg_sleep(CASE WHEN g = %1 THEN 30 ELSE 0 END) AS p "
                       "FROM generate_series(1, %1) g")
            .arg(lastRow),
    };
    for (const QString &sql : statements) {
        SCOPED_TRACE(sql.toStdString());
        try {
            runner.Open(sql, {}, target);
            ADD_FAILURE() << "not bound";
        } catch (const EDatabaseError &e) {
            // 57014 is the SQLSTATE for a cancelled query, which tells the time-out from any other
            // failure of the statement.
            EXPECT_EQ(e.nativeCode(), QStringLiteral("57014")) << e.message().toStdString();
        }
        EXPECT_FALSE(target.Active());
    }
    // The same runner must work again after three cancelled statements. Fields are found whatever
    // the case of the name, and their types come from the server's column types.
    ASSERT_TRUE(runner.Open(QStringLiteral("SELECT 7 AS n, 'x'::text AS t, DATE '2026-01-31' AS d"),
                            {}, target));
    ASSERT_TRUE(target.Active());
    EXPECT_EQ(target.FieldByName(QStringLiteral("N"))->DataType(), TNFieldType::Integer);
    EXPECT_EQ(target.FieldByName(QStringLiteral("D"))->DataType(), TNFieldType::Date);
}

TEST_F(MovExecucaoSQLTest, VariablesAreBoundAndRemembered)
{
    // UND is described twice; the dialog is expected to show the later line.
    const QString block = QStringLiteral("{ [UND= Unidades da consulta]\n  [UND= Unidades]\n}");
    EXPECT_EQ(run(QStringLiteral("SELECT tund_unidade_pk FROM tund_unidade WHERE "
                                 "tund_unidade_pk IN (:UND) ORDER BY 1"),
                  {{QStringLiteral("UND"), QStringLiteral("1,2,3")}}, false, block),
              STotal + QStringLiteral("3"));
    EXPECT_EQ(column(), QStringLiteral("1,2,3"));
    EXPECT_EQ(infoSeen, QStringLiteral("Unidades")) << "the last matching block line";

    struct Case
    {
        QString sql;
        Values values;
        QString rows;
    };
    // An empty `rows` means the command ran and found nothing, which the check on Active()
    // separates from a refusal. In the second case the value splits at its comma into two texts,
    // neither of them a name in the table; in the third, A stays the text ":B". The dates are
    // typed day first: 28/02/2026 would be no date if read month first.
    const Case cases[] = {
        {QStringLiteral("SELECT tund_unidade_pk FROM tund_unidade WHERE tund_fantasia = :NOME"),
         {{QStringLiteral("NOME"), QStringLiteral("O'BRIEN")}},
         QStringLiteral("4747")},
        {QStringLiteral("SELECT tund_unidade_pk FROM tund_unidade WHERE tund_fantasia IN (:NOME)"),
         {{QStringLiteral("NOME"), QStringLiteral("',) OR 1=1 --")}},
         QString()},
        {QStringLiteral("SELECT tund_unidade_pk FROM tund_unidade WHERE tund_fantasia = :A AND "
                        "tund_razao_social = :B"),
         {{QStringLiteral("A"), QStringLiteral(":B")},
          {QStringLiteral("B"), QStringLiteral(" OR 1=1 --")}},
         QString()},
        {QStringLiteral("SELECT CAST(:DATA AS date) AS inicio, :DATAFIM::date AS fim, "
                        "'2026-03-01'::date AS fixo"),
         {{QStringLiteral("DATA"), QStringLiteral("01/02/2026")},
          {QStringLiteral("DATAFIM"), QStringLiteral("28/02/2026")}},
         QStringLiteral("01/02/2026")},
    };
    for (const Case &c : cases) {
        run(c.sql, c.values);
        ASSERT_TRUE(form->FExecute->Active())
            << c.sql.toStdString() << texts().join('|').toStdString();
        EXPECT_EQ(column(), c.rows) << c.sql.toStdString();
    }
    // These read the result that the loop's last case left open, so the case with the dates has to
    // stay last.
    EXPECT_EQ(column(1), QStringLiteral("28/02/2026"));
    EXPECT_EQ(column(2), QStringLiteral("01/03/2026"));

    // Looked up in the fixture's folder, which is the process's working folder during the test.
    QFile ini(folder.filePath(QStringLiteral("ParamsUser.Ini")));
    ASSERT_TRUE(ini.open(QIODevice::ReadOnly));
    const QStringList lines = QString::fromUtf8(ini.readAll()).split(QLatin1Char('\n'));
    EXPECT_TRUE(lines.contains(QStringLiteral("UND=1,2,3"))) << lines.join('|').toStdString();
    // NOME was given twice in the cases above; the later value replaces O'BRIEN. It is stored as
    // typed, not in its quoted form.
    EXPECT_TRUE(lines.contains(QStringLiteral("NOME=',) OR 1=1 --")));

    // Another command with UND, in a tool made anew: the value is proposed; Esc runs nothing.
    form = openTool();
    EXPECT_EQ(run(QStringLiteral("SELECT 1 FROM tund_unidade WHERE tund_unidade_pk IN (:und, :X)"),
                  {}, true),
              QString());
    // The command says :und in lower case and still gets the value remembered as UND. X was never
    // given, so it is proposed empty.
    EXPECT_EQ(dialogSeen, (QStringList{QStringLiteral("UND=1,2,3"), QStringLiteral("X=")}));
    EXPECT_FALSE(form->FExecute->Active());
}

// Values that cannot be remembered (the working folder read-only) are said so with the cause;
// the run goes on with them and the values remembered before stay as they were.
TEST_F(MovExecucaoSQLTest, ValuesThatCannotBeRememberedAreSaidSo)
{
    const QString name = folder.filePath(QStringLiteral("ParamsUser.Ini"));
    {
        // The inner block closes the file before the folder becomes read-only and the tool reads
        // it.
        QFile ini(name);
        ASSERT_TRUE(ini.open(QIODevice::WriteOnly));
        ini.write("UND=7\n");
    }
    {
        const ReadOnlyFolder readOnly(folder.path());
        // LOJA is not in the file yet, so remembering it would have to change the content compared
        // at the end.
        EXPECT_EQ(run(QStringLiteral("SELECT tund_unidade_pk FROM tund_unidade WHERE "
                                     "tund_unidade_pk IN (:LOJA)"),
                      {{QStringLiteral("LOJA"), QStringLiteral("4747")}}),
                  STotal + QStringLiteral("1"));
    }
    const QString prefix =
        QStringLiteral("Não foi possível gravar o arquivo ") + name + QStringLiteral(": ");
    const QStringList shown = texts();
    // The notice may not be the last message, so all of them are searched. It must be longer than
    // the prefix, because the cause has to follow the colon.
    EXPECT_TRUE(std::any_of(shown.cbegin(), shown.cend(), [&prefix](const QString &t) {
        return t.startsWith(prefix) && t.size() > prefix.size();
    })) << shown.join('|').toStdString();
    QFile ini(name);
    ASSERT_TRUE(ini.open(QIODevice::ReadOnly));
    EXPECT_EQ(ini.readAll(), QByteArray("UND=7\n"));
}

// Follows one result through sorting, formatting, aligning and export. The steps build on each
// other: every click on "Ordenar" turns the order left by the one before.
TEST_F(MovExecucaoSQLTest, SortFormatAndTextExport)
{
    ASSERT_EQ(run(QStringLiteral("SELECT tund_fantasia, tund_unidade_pk, tund_razao_social FROM "
                                 "tund_unidade WHERE tund_unidade_pk IN (1, 2, 3, 4747, 4748) "
                                 "ORDER BY tund_unidade_pk")),
              STotal + QStringLiteral("5"));
    const QString ascending =
        QStringLiteral("LOJA CENTRO,LOJA NORTE,loja sul,MATRIZ,O'BRIEN"); // case ignored
    // Not the ascending list reversed: here "loja sul" comes first, because lower case letters
    // rank after capitals, while the ascending order ignores case.
    const QString descending = QStringLiteral("loja sul,O'BRIEN,MATRIZ,LOJA NORTE,LOJA CENTRO");
    QStringList orders;
    for (int i = 0; i < 3; ++i) {
        menuItem(0, {QStringLiteral("Ordenar")});
        orders << column();
    }
    EXPECT_EQ(orders, (QStringList{ascending, descending, ascending}));
    EXPECT_EQ(form->FSortIndexes.size(), 6);

    // The first column is text, so a number format is refused with a message; the same choice on
    // the code column works and shows 4747 as 4.747,00.
    menuItem(0, {QStringLiteral("Formatar"), QStringLiteral("Número (,0.00)")});
    EXPECT_EQ(texts().last(), QStringLiteral("Não foi possível formatar."));
    menuItem(1, {QStringLiteral("Formatar"), QStringLiteral("Número (,0.00)")});
    TNField *code = form->FExecute->Fields(1);
    EXPECT_EQ(code->DisplayTextOf(4747), QStringLiteral("4.747,00"));
    menuItem(1, {QStringLiteral("Alinhar"), QStringLiteral("Centro")});
    EXPECT_EQ(code->Alignment(), TNAlignment::Center);

    // The text file after a descending sort: the rows in the grid's order, Windows-1252, CR LF.
    menuItem(0, {QStringLiteral("Ordenar")});
    ASSERT_EQ(column(), descending);
    // This test does not set the name of unit 1, so it is read from the database; coalesce turns a
    // NULL into the empty text that the export writes.
    const QString razao1 = ShellValue(QStringLiteral(
        "SELECT coalesce(tund_razao_social, '') FROM tund_unidade WHERE tund_unidade_pk = 1"));
    // The codes appear as 4748 and 4747 although the column is formatted as 4.748,00: the file
    // takes the values, not the display text. \xc3 and \xc9 are à and É in one byte each. In such
    // a C++ literal the escape runs on over hex digits, so a letter from A to F right after it
    // would be swallowed.
    EXPECT_EQ(exportText(), QByteArray("loja sul;4748;S\xc3O JOS\xc9 LTDA\r\n"
                                       "O'BRIEN;4747;SOCIAL\r\n"
                                       "MATRIZ;1;") +
                                razao1.toLatin1() +
                                QByteArray("\r\nLOJA NORTE;3;ZEMORA COMERCIO DE VAREJO LTDA\r\n"
                                           "LOJA CENTRO;2;ZEMORA COMERCIO DE VAREJO LTDA\r\n"));
    EXPECT_EQ(presenter->fileRequests().last().caption, QStringLiteral("Selecione o destino:"));
    QTemporaryDir out;
    // The chosen folder does not exist, so the write fails and the message must carry the full
    // path and a cause.
    presenter->pushFileName(out.filePath(QStringLiteral("nao/existe")));
    click(form->FExportTexto);
    EXPECT_TRUE(texts().last().startsWith(
        QStringLiteral("Erro na exportação de texto\nNão foi possível gravar o arquivo ") +
        out.filePath(QStringLiteral("nao/existe/ExportTxt.txt: "))))
        << texts().last().toStdString();

    // A new run builds the fields anew: no format left.
    run(QStringLiteral("SELECT tund_unidade_pk FROM tund_unidade WHERE tund_unidade_pk = 4747"));
    // The same field position showed 4.747,00 style numbers before; a plain 4747 shows that a
    // format belongs to one run's fields.
    EXPECT_EQ(form->FExecute->Fields(0)->DisplayTextOf(4747), QStringLiteral("4747"));
    EXPECT_TRUE(form->FSortIndexes.isEmpty());
}

// A value holding the separator, a quote or a line break keeps its line's columns, quoted as the
// export wizard quotes it.
TEST_F(MovExecucaoSQLTest, TextExportKeepsEveryValueInItsColumn)
{
    struct Case
    {
        const char *value; // SQL
        QByteArray written;
    };
    // A quote inside a value is doubled and the whole is enclosed, so diz "oi" becomes "diz
    // ""oi""". A plain value gets no quotes and NULL leaves the column empty. The line break
    // inside a value is written as it is, within the quotes.
    const Case cases[] = {
        {"'30;LOJA;LESTE'", "\"30;LOJA;LESTE\""},
        {"'diz \"oi\"'", "\"diz \"\"oi\"\"\""},
        {"'linha 1' || chr(13) || chr(10) || 'linha 2'", "\"linha 1\r\nlinha 2\""},
        {"'LOJA LESTE'", "LOJA LESTE"},
        {"NULL", ""},
    };
    QStringList selects;
    QByteArray expected;
    for (int i = 0; i < int(std::size(cases)); ++i) {
        // Each case sits between its number and a closing x, so a value that spilled over would
        // push the x out of the third column. The first line reads 1;"30;LOJA;LESTE";x.
        selects << QStringLiteral("SELECT %1 AS n, %2 AS valor, 'x' AS fim")
                       .arg(i + 1)
                       .arg(QLatin1String(cases[i].value));
        expected += QByteArray::number(i + 1) + ';' + cases[i].written + ";x\r\n";
    }
    // UNION ALL promises no order, so the rows are sorted by the case number to match the order in
    // which `expected` was built.
    ASSERT_EQ(run(selects.join(QStringLiteral(" UNION ALL ")) + QStringLiteral(" ORDER BY n")),
              STotal + QString::number(std::size(cases)));
    EXPECT_EQ(exportText(), expected);
}

// A text file that cannot be written whole is refused with its cause; the earlier file stays as
// it was and nothing is left beside it.
TEST_F(MovExecucaoSQLTest, TextExportOnAFullDiskOrAReadOnlyFolderKeepsTheEarlierFile)
{
    // Each line is 100 characters plus CR LF, about 5100 bytes in all, so a limit of 1024 bytes
    // stops the export part way.
    ASSERT_EQ(run(QStringLiteral("SELECT repeat('x', 100) AS texto FROM generate_series(1, 50)")),
              STotal + QStringLiteral("50"));
    QTemporaryDir out;
    const QString name = out.filePath(QStringLiteral("ExportTxt.txt"));
    const QByteArray earlier("earlier export\r\n");
    for (const bool full : {true, false}) {
        SCOPED_TRACE(full ? "full disk" : "read-only folder");
        // Written again in each round, so that the second failure is also judged against a known
        // earlier file.
        QFile old(name);
        ASSERT_TRUE(old.open(QIODevice::WriteOnly));
        old.write(earlier);
        old.close();
        presenter->pushFileName(out.path());
        const qsizetype shown = texts().size();
        if (full) {
            // The limit and the read-only state last just for the click; the checks below need to
            // open and list files normally.
            const FileSizeLimit limit(1024); // less than the 50 lines
            click(form->FExportTexto);
        } else {
            const ReadOnlyFolder readOnly(out.path());
            click(form->FExportTexto);
        }
        ASSERT_EQ(texts().size(), shown + 1);
        const QString prefix =
            QStringLiteral("Erro na exportação de texto\nNão foi possível gravar o arquivo ") +
            name + QStringLiteral(": ");
        EXPECT_TRUE(texts().last().startsWith(prefix) && texts().last().size() > prefix.size())
            << texts().last().toStdString();
        ASSERT_TRUE(old.open(QIODevice::ReadOnly));
        EXPECT_EQ(old.readAll(), earlier);
        old.close();
        // Hidden files are listed too, so a leftover partial file with a dot name would be
        // noticed.
        EXPECT_EQ(QDir(out.path()).entryList(QDir::Files | QDir::Hidden),
                  QStringList{QStringLiteral("ExportTxt.txt")});
    }
}

// ExportTxt.txt in a shared folder, planted as a link to a file of its own: the export replaces
// the name and the file linked to stays as it was.
TEST_F(MovExecucaoSQLTest, TextExportReplacesALinkAtItsName)
{
    ASSERT_EQ(run(QStringLiteral("SELECT 1 AS n, 'LOJA' AS t")), STotal + QStringLiteral("1"));
    QTemporaryDir out, elsewhere;
    const QString target = elsewhere.filePath(QStringLiteral("privado"));
    {
        QFile f(target);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("private\n");
        f.setPermissions(QFile::ReadOwner | QFile::WriteOwner);
    }
    const QString name = out.filePath(QStringLiteral("ExportTxt.txt"));
    ASSERT_TRUE(QFile::link(target, name));
    presenter->pushFileName(out.path());
    click(form->FExportTexto);
    EXPECT_EQ(texts().last(), QStringLiteral("Exportação executada com sucesso!"));
    QFile linked(target);
    ASSERT_TRUE(linked.open(QIODevice::ReadOnly));
    EXPECT_EQ(linked.readAll(), QByteArray("private\n"));
    // Writing through the link would have changed the private file and kept the link; the name
    // must now be an ordinary file with the export in it.
    EXPECT_FALSE(QFileInfo(name).isSymLink());
    QFile written(name);
    ASSERT_TRUE(written.open(QIODevice::ReadOnly));
    EXPECT_EQ(written.readAll(), QByteArray("1;LOJA\r\n"));
}

TEST_F(MovExecucaoSQLTest, PickerListsGrantedCommandsAndBindsTheSearch)
{
    // Commands 10 and 11 are linked to user 701 and 12 to user 700; the picker is expected to list
    // the first two. Command 10 carries a description block and an &UND, so loading it goes
    // through the same splitting as SplitCommandText.
    ShellSql(QStringLiteral(
        "DELETE FROM tlnk_comando_usuario; DELETE FROM tsys_comando_sql;"
        "INSERT INTO tsys_comando_sql VALUES "
        "(10, 'Vendas', 'VND', 'Por unidade', '{ [UND= Unidade da venda]\n}\n SELECT "
        "tund_fantasia FROM tund_unidade WHERE tund_unidade_pk =&UND'),"
        "(11, 'Outros', 'OUT', 'Outra', 'SELECT 1'), (12, 'Alheio', 'ALH', 'Nao', 'SELECT 2');"
        "INSERT INTO tlnk_comando_usuario VALUES (10, 701), (11, 701), (12, 700)"));
    QStringList seen;
    // The whole visit to the picker happens inside the click on FLoad below. What it shows is
    // collected in `seen` and compared afterwards in one go.
    presenter->push([&](QWidget &w) {
        auto *picker = dynamic_cast<TMovExecucaoSQLSelecao *>(&w);
        ASSERT_NE(picker, nullptr);
        showActive(w);
        auto codes = [picker] {
            QStringList list;
            TNQuery *q = picker->QRY_COMANDOS;
            for (int row = 0; row < q->RecordCount(); ++row)
                list << q->RowValue(row, 0).toString();
            return list.join(QLatin1Char(','));
        };
        seen << codes();
        click(picker->CHK_TITULO);
        // The quotes and the percent sign have to be searched for as text. Joined into the SQL
        // they would match everything; the expected list is empty.
        typeInto(picker->EDT_PESQUISA, QStringLiteral("%' OR '1'='1"));
        QTest::keyClick(picker->EDT_PESQUISA, Qt::Key_Return);
        seen << codes();
        // "tro" stands in the middle of "Outros", so the search also matches inside a title.
        typeInto(picker->EDT_PESQUISA, QStringLiteral("tro"));
        QTest::keyClick(picker->EDT_PESQUISA, Qt::Key_Return);
        seen << codes();
        click(picker->CHK_CODIGO);
        seen << QString::number(picker->CHK_TITULO->isChecked()) << picker->EDT_PESQUISA->Text()
             << picker->EDT_PESQUISA->EditMask();
        click(picker->CHK_COMANDO);
        seen << QString::number(picker->CHK_COMANDO->isChecked())
             << picker->EDT_PESQUISA->EditMask();
        typeInto(picker->EDT_PESQUISA, QStringLiteral("10"));
        QTest::keyClick(picker->EDT_PESQUISA, Qt::Key_Return);
        seen << codes();
        picker->gridSQL->setFocus();
        QTest::keyClick(picker->gridSQL, Qt::Key_Return);
    });
    click(form->FLoad);
    // In order: the list on opening, after the quoted text and after "tro"; then the title's tick,
    // the search text and the mask once CHK_CODIGO is clicked; then the tick and the mask after
    // CHK_COMANDO; last, the list for 10.
    EXPECT_EQ(seen, (QStringList{QStringLiteral("10,11"), QString(), QStringLiteral("11"),
                                 QStringLiteral("0"), QString(), QStringLiteral("0000000000;0; "),
                                 QStringLiteral("0"), QString(), QStringLiteral("10")}));
    // The block is gone from the SQL, &UND has become :UND and a blank stands at the end, as the
    // split leaves it.
    EXPECT_EQ(
        form->MemoSQL->Text(),
        QStringLiteral("SELECT tund_fantasia FROM tund_unidade WHERE tund_unidade_pk =:UND "));
    EXPECT_EQ(form->FTitle->text(), QStringLiteral("<< Vendas >>"));
    EXPECT_EQ(form->EDT_OBSERVACAO->Text(), QStringLiteral("Por unidade"));
    EXPECT_TRUE(form->FConfirm->isEnabled());

    form->gridResult->setFocus();
    presenter->push([this](QWidget &w) {
        auto *dialog = dynamic_cast<TMovExecucaoSQLParams *>(&w);
        ASSERT_NE(dialog, nullptr);
        infoSeen = dialog->PNL_INFO->text();
        // There is one variable, so the dialog's grid can be typed into without locating a row
        // first.
        QTest::keyClicks(dialog->FGridParams, QStringLiteral("2"));
        QTest::keyClick(dialog->FGridParams, Qt::Key_Return);
    });
    QTest::keyClick(form->gridResult, Qt::Key_F8);
    EXPECT_EQ(infoSeen, QStringLiteral("Unidade da venda"));
    EXPECT_EQ(column(), QStringLiteral("LOJA CENTRO")) << texts().join('|').toStdString();
}

// Starts from a form with nothing loaded, so it also pins the disabled confirm button and the
// placeholder title.
TEST_F(MovExecucaoSQLTest, ButtonsWizardExportAndClearedValues)
{
    EXPECT_FALSE(form->FConfirm->isEnabled()) << "no SQL loaded";
    EXPECT_EQ(form->FTitle->text(), QStringLiteral("<<Título>>"));
    click(form->FSQL);
    EXPECT_TRUE(form->MemoSQL->isVisible());
    EXPECT_EQ(form->FSQL->text(), QStringLiteral("Inibir &SQL"));
    click(form->FSQL);
    EXPECT_FALSE(form->MemoSQL->isVisible());
    EXPECT_EQ(form->FSQL->text(), QStringLiteral("Exibir &SQL"));

    // The wizard gets the same text run again on the read-only connection.
    ASSERT_EQ(run(QStringLiteral("SELECT tund_unidade_pk FROM tund_unidade WHERE "
                                 "tund_unidade_pk IN (:UND)"),
                  {{QStringLiteral("UND"), QStringLiteral("1,2")}}),
              STotal + QStringLiteral("2"));
    // Starts at -1 so that a wizard that never opened cannot pass for one with rows.
    int wizardRows = -1;
    presenter->push([&](QWidget &) { wizardRows = form->FExecuteSQL->RecordCount(); });
    click(form->FExportExcel);
    EXPECT_EQ(wizardRows, 2);

    // "Limpa&r" empties the proposed values: the run gets empty texts.
    form->LoadCommand(QStringLiteral("SELECT count(*) AS n FROM tund_unidade WHERE "
                                     "tund_fantasia = :NOME OR :UND = ''"),
                      QStringLiteral("T"), QString(), QString());
    // UND is still remembered as 1,2 from the run above and would be proposed again. Once cleared,
    // :UND = '' is true for each row, so the count must equal the whole table.
    presenter->push([](QWidget &w) {
        auto *dialog = dynamic_cast<TMovExecucaoSQLParams *>(&w);
        ASSERT_NE(dialog, nullptr);
        click(dialog->FClear);
        click(dialog->FConfirm);
    });
    form->gridResult->setFocus();
    QTest::keyClick(form->gridResult, Qt::Key_F8);
    EXPECT_EQ(column(), ShellValue(QStringLiteral("SELECT count(*) FROM tund_unidade")));
}

// Here the database role is under test and not the word screen. The role's attributes come first,
// then commands that the screen lets pass and the server must refuse, and last a permitted read of
// the users' table.
TEST_F(MovExecucaoSQLTest, ToolRoleRefusesSecretsAndServerFunctions)
{
    // The role logs in, holds no other role of ours and no attribute beyond LOGIN.
    EXPECT_EQ(ShellValue(QStringLiteral("SELECT rolsuper OR rolcreaterole OR rolcreatedb OR "
                                        "rolbypassrls OR NOT rolcanlogin FROM pg_roles WHERE "
                                        "rolname = '%1'")
                             .arg(TestEnv::pgConsultaUser())),
              QStringLiteral("f"));
    EXPECT_EQ(ShellValue(QStringLiteral("SELECT count(*) FROM pg_auth_members WHERE member = "
                                        "'%1'::regrole")
                             .arg(TestEnv::pgConsultaUser())),
              QStringLiteral("0"));

    // Another session, to be left alive: the program's own connection.
    TNQuery own(&DM_SYSTEM->DBSession, QStringLiteral("SELECT pg_backend_pid() AS p"));
    own.Open();
    const int ownPid = own.FieldByName(QStringLiteral("P"))->AsInteger();
    own.Close();
    // And another workstation's tool session: the same role, which may not end it either.
    TReadOnlyRunner other(TConsultaConfig::Params(DM_SYSTEM->DBSession.Params(), dir.path()));
    TNQuery otherRows;
    // Asked once before the attempts and once after, on the runner's own connection.
    const auto otherPid = [&] {
        other.Open(QStringLiteral("SELECT pg_backend_pid() AS p"), {}, otherRows);
        return otherRows.FieldByName(QStringLiteral("P"))->AsInteger();
    };
    const int toolPid = otherPid();

    // Each passes the word screen; the role's privileges refuse it.
    const char *const attempts[] = {
        "TABLE tsys_usuario",
        "SELECT u FROM tsys_usuario u",
        "SELECT row_to_json(u) FROM tsys_usuario u",
        "SELECT query_to_xml('select * from tsys_'||'usuario', true, false, '')",
        "SELECT senha FROM tcadastro_usuario",
        "SELECT tpar_password FROM tpar_edi_pos_controle",
        "SELECT query_to_xml('select tsys_binarios from tsys_upd'||'ate', true, false, '')",
        "SELECT pg_terminate_backend(pid) FROM pg_stat_activity WHERE pid <> pg_backend_pid()",
        "SELECT pg_terminate_backend(pid) FROM pg_stat_activity WHERE usename = current_user "
        "AND pid <> pg_backend_pid()",
        "SELECT pg_cancel_backend(pid) FROM pg_stat_activity WHERE usename = current_user "
        "AND pid <> pg_backend_pid()",
        "SELECT pg_stat_reset()",
        "SELECT pg_reload_conf()",
        "SELECT pg_read_file('postgresql.conf')",
        "SELECT pg_ls_dir('.')",
    };
    for (const char *sql : attempts) {
        const int shown = presenter->records().size();
        EXPECT_EQ(run(QString::fromUtf8(sql)), QString()) << sql;
        ASSERT_EQ(presenter->records().size(), shown + 1) << sql;
        // The server words its refusals in these two ways, depending on the function; any other
        // text would mean that the command failed for some other reason.
        EXPECT_TRUE(texts().last().contains(QLatin1String("permission denied")) ||
                    texts().last().contains(QLatin1String("must be")))
            << sql << ": " << texts().last().toStdString();
        EXPECT_FALSE(form->FExecute->Active()) << sql;
    }
    own.Open();
    EXPECT_EQ(own.FieldByName(QStringLiteral("P"))->AsInteger(), ownPid)
        << "the program's connection was cut";
    EXPECT_EQ(otherPid(), toolPid) << "the other tool session was cut";

    // The users' names are business data; their passwords are not.
    EXPECT_EQ(run(QStringLiteral("SELECT tsys_nome FROM tsys_usuario WHERE tsys_usuario_pk = 700")),
              STotal + QStringLiteral("1"));
    EXPECT_EQ(column(), QStringLiteral("USUARIO 700"));
}

TEST_F(MovExecucaoSQLTest, TypedValuesStayValuesWithTheServersQuotingOff)
{
    // New connections to this database start with backslashes escaping quotes.
    const QString db = CentralDb::instance().name();
    // The setting applies to connections made from now on; those already open keep the old one.
    ShellSql(QStringLiteral("ALTER DATABASE %1 SET standard_conforming_strings = off").arg(db));
    // Undone in a destructor, so the database gets its normal setting back even when an ASSERT
    // leaves the test early.
    struct Reset
    {
        QString db;
        ~Reset()
        {
            ShellSql(QStringLiteral("ALTER DATABASE %1 RESET standard_conforming_strings").arg(db));
        }
    } reset{db};
    ASSERT_EQ(ShellValue(QStringLiteral("SHOW standard_conforming_strings")),
              QStringLiteral("off"));

    // Bound as a parameter, and pasted as a literal where no parameter can stand (TEXT :X):
    // either way one text, never SQL.
    const QString attack =
        QStringLiteral("\\' UNION SELECT tund_razao_social FROM tund_unidade --");
    // In the second form TEXT must be followed by a literal, so a bound parameter is a syntax
    // error there and the value has to be written into the command.
    const QString attacks[] = {
        QStringLiteral("SELECT tund_fantasia FROM tund_unidade WHERE tund_fantasia = :NOME"),
        QStringLiteral("SELECT tund_fantasia FROM tund_unidade WHERE tund_fantasia = TEXT :NOME"),
    };
    form = openTool(); // a connection made after the change
    for (const QString &sql : attacks) {
        EXPECT_EQ(run(sql, {{QStringLiteral("NOME"), attack}}), STotal + QStringLiteral("0"))
            << sql.toStdString() << texts().join('|').toStdString();
    }
    // The same two forms find a value with a backslash and a quote as it was typed.
    ShellSql(QStringLiteral("UPDATE tund_unidade SET tund_fantasia = E'A\\\\''B' "
                            "WHERE tund_unidade_pk = 4748"));
    // The stored value is A\'B: the C++ text gives E'A\\''B', where the E string reads the two
    // backslashes as one and the doubled quote as one. The typed value below is the same four
    // characters.
    for (const QString &sql : attacks) {
        EXPECT_EQ(run(sql, {{QStringLiteral("NOME"), QStringLiteral("A\\'B")}}),
                  STotal + QStringLiteral("1"))
            << sql.toStdString() << texts().join('|').toStdString();
    }
}

TEST_F(MovExecucaoSQLTest, RowLimitAndNotConfigured)
{
    const int limit = TReadOnlyRunner::RowLimit;
    struct Case
    {
        int rows;
        QString status;
    };
    // A result that just fills the limit gets no notice; the notice means that at least one
    // further row exists. Either way the grid holds `limit` rows.
    const Case cases[] = {
        {limit, STotal + QString::number(limit)},
        {limit + 5,
         STotal + QString::number(limit) +
             QStringLiteral(" (limite de %1 registros atingido: há mais registros)").arg(limit)},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(run(QStringLiteral("SELECT generate_series(1, %1) AS n").arg(c.rows)), c.status);
        EXPECT_EQ(form->FExecute->RecordCount(), limit);
    }

    // Without the tool's login the tool runs nothing and says why.
    ASSERT_TRUE(
        QFile::remove(QDir(dir.path()).filePath(QStringLiteral("com.zemora.consulta.properties"))));
    // A form opened after the login file was removed.
    form = openTool();
    EXPECT_EQ(run(QStringLiteral("SELECT 1")), QString());
    EXPECT_TRUE(texts().last().startsWith(
        QStringLiteral("A execução de comandos em SQL não está configurada")))
        << texts().last().toStdString();
    EXPECT_FALSE(form->FExecute->Active());
}

TEST_F(MovExecucaoSQLTest, BigRowsStopAtTheBytesBoundWithTheLimitNotice)
{
    // Rows of 64 KiB less a little for what a row takes beside its values: 1024 of them fit the
    // bound, the 1025th is left out; a run of 20000 stops there too instead of taking 1.2 GB.
    const qint64 row = 64 * 1024, text = row - 100;
    // The counts below depend on this product, so a changed bound fails here with a clear reason.
    ASSERT_EQ(TReadOnlyRunner::ByteLimit, 1024 * row);
    const QString notice =
        QStringLiteral(" (limite de 1024 registros atingido: há mais registros)");
    struct Case
    {
        int rows;
        QString status;
    };
    const Case cases[] = {
        {1024, STotal + QStringLiteral("1024")},
        {1025, STotal + QStringLiteral("1024") + notice},
        {20000, STotal + QStringLiteral("1024") + notice},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.rows);
        // The number is padded to five digits, so the last row kept reads 01024. That shows the
        // first 1024 rows were kept, in order, and none skipped.
        EXPECT_EQ(run(QStringLiteral("SELECT lpad(n::text, 5, '0') AS n, repeat('x', %1) AS texto "
                                     "FROM generate_series(1, %2) AS n")
                          .arg(text)
                          .arg(c.rows)),
                  c.status)
            << texts().join('|').toStdString();
        ASSERT_EQ(form->FExecute->RecordCount(), 1024);
        form->FExecute->Last();
        EXPECT_EQ(form->FExecute->FieldByName(QStringLiteral("N"))->AsString(),
                  QStringLiteral("01024"));
        // The last row's text has its full length: the bound drops whole rows and does not shorten
        // a value.
        EXPECT_EQ(form->FExecute->FieldByName(QStringLiteral("TEXTO"))->AsString().size(), text);
    }
    // The stopped run leaves the tool ready for the next one.
    EXPECT_EQ(run(QStringLiteral("SELECT generate_series(1, 3) AS n")),
              STotal + QStringLiteral("3"));
}

// The bytes bound counts what every row takes in memory, each NULL's slot too, and reaching it
// ends the transfer: what came over the wire stays near the bound, for wide rows of NULLs and
// for rows of 1 MB alike (unbounded, 1.2 GB each). Near: what the client had read ahead when it
// closed grows with the machine's load (25 MB past the bound seen at load 20), so the margin is
// ten times that, still far below the whole answer.
TEST_F(MovExecucaoSQLTest, BytesBoundCountsEveryValueAndEndsTheTransfer)
{
    QStringList nulls;
    // Names c0 to c999, so the columns do not clash. A NULL has no bytes of its own, which makes
    // these rows the test of what the slots cost.
    for (int i = 0; i < 1000; ++i)
        nulls << QStringLiteral("NULL::text AS c%1").arg(i);
    struct Case
    {
        const char *name;
        QString sql;
        qint64 perRow; // the least a row takes in memory: its values' bytes, or their slots
    };
    const Case cases[] = {
        {"1000 NULL columns",
         QStringLiteral("SELECT ") + nulls.join(QStringLiteral(", ")) +
             QStringLiteral(" FROM generate_series(1, 300000)"),
         1000 * 16}, // a slot of a length and a pointer each
        {"rows of 1 MB",
         QStringLiteral("SELECT n, repeat('x', 1000000) AS texto FROM generate_series(1, 1200) "
                        "AS n"),
         1000000},
    };
    TNConnectParams params = TConsultaConfig::Params(DM_SYSTEM->DBSession.Params(), dir.path());
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // The runner connects through this relay, which counts the bytes that come back from the
        // server. It is declared before the runner and so outlives the runner's connection.
        const RepasseContado relay(TestEnv::pgPort());
        params.host = QStringLiteral("127.0.0.1");
        params.port = relay.port();
        TReadOnlyRunner runner(params);
        TNQuery target;
        ASSERT_TRUE(runner.Open(c.sql, {}, target));
        EXPECT_TRUE(runner.Truncated());
        const qint64 rows = target.RecordCount();
        EXPECT_GT(rows, 0);
        // Upper and lower limits on the rows kept, allowing up to 1024 bytes of extra cost per
        // row. With a bound of 67108864 the 1 MB rows must number exactly 67, and the rows of
        // NULLs between 3942 and 4194.
        EXPECT_LE(rows * c.perRow, TReadOnlyRunner::ByteLimit);
        EXPECT_GT((rows + 1) * (c.perRow + 1024), TReadOnlyRunner::ByteLimit)
            << rows << " rows: one more would fit";
        // The row count alone would not show a transfer that ran on after the bound, with the rest
        // thrown away; the relay's count does.
        EXPECT_LT(relay.recebidos(), TReadOnlyRunner::ByteLimit + 256 * 1024 * 1024)
            << rows << " rows";
        // The runner is ready for the next run.
        ASSERT_TRUE(runner.Open(QStringLiteral("SELECT 1 AS n"), {}, target));
        EXPECT_EQ(target.RecordCount(), 1);
    }
}

TEST_F(MovExecucaoSQLTest, WaitKeepsEventsFlowingAndCancelStopsTheServer)
{
    // The gate: t_probe locked by the program's session, so the tool's statement waits on it.
    TNSession &session = DM_SYSTEM->DBSession;
    // Even a plain SELECT conflicts with an ACCESS EXCLUSIVE lock, so the tool's statement cannot
    // finish until this transaction ends.
    session.StartTransaction();
    session.ExecSQL(QStringLiteral("LOCK TABLE t_probe IN ACCESS EXCLUSIVE MODE"));
    // Counts lock requests not yet granted, limited to the tool's role and this database so that
    // other activity on the server does not count.
    const QString waiting =
        QStringLiteral(
            "SELECT count(*) AS n FROM pg_locks l JOIN pg_stat_activity a ON a.pid = l.pid "
            "WHERE NOT l.granted AND a.usename = '%1' AND a.datname = current_database()")
            .arg(TestEnv::pgConsultaUser());
    // Runs on the session that holds the lock, which therefore does not wait for itself.
    const auto waiters = [&session, &waiting] {
        TNQuery q(&session, waiting);
        q.Open();
        return q.FieldByName(QStringLiteral("N"))->AsInteger();
    };

    // Events are handled while the tool waits: this timer sees the statement blocked, with the
    // wait window up, and presses its Cancel.
    bool seenWaiting = false, windowShown = false;
    QElapsedTimer bound;
    bound.start();
    QTimer poll;
    poll.setInterval(20);
    QObject::connect(&poll, &QTimer::timeout, [&] {
        const bool blocked = waiters() > 0;
        // Keeps polling until the statement is blocked. After 60 seconds it goes on regardless and
        // presses Cancel, so that run() returns and the test fails on seenWaiting instead of
        // hanging.
        if (!blocked && bound.elapsed() < 60000)
            return;
        poll.stop();
        seenWaiting = blocked;
        TWaitDialog *window = Wait.Window();
        windowShown = window && window->isVisible() && window->btnCancel->isVisible();
        if (window)
            QTest::mouseClick(window->btnCancel, Qt::LeftButton);
    });
    poll.start();
    const int shown = presenter->records().size();
    // Does not return until the wait is over, so the timer's handler above runs during this call.
    EXPECT_EQ(run(QStringLiteral("SELECT id FROM t_probe")), QString());
    EXPECT_TRUE(seenWaiting);
    EXPECT_TRUE(windowShown);
    EXPECT_FALSE(form->FExecute->Active());
    EXPECT_EQ(presenter->records().size(), shown) << "a cancel is no error";
    // Asked before the rollback on purpose: releasing the lock would end the wait anyway and prove
    // nothing about the cancel.
    EXPECT_EQ(waiters(), 0) << "the server still runs the cancelled statement";
    // Opens the gate; the run below reads t_probe and would block on the lock otherwise.
    session.Rollback();

    // The next run works on the same connection.
    EXPECT_EQ(run(QStringLiteral("SELECT id FROM t_probe ORDER BY id")),
              STotal + QStringLiteral("2"));
}
