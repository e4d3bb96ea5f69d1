/*
 * Drives the SQL command form and its access form with simulated clicks and keys, then compares
 * messages, status labels and database rows with expected text. SetUp seeds two commands, both
 * linked to user 701, and opens the form; the helpers search, type and condense a table into one
 * string. Replies to dialogs are queued on `presenter` before the click that raises the dialog,
 * and the results are checked as soon as that click returns. Queuing a reply after the click would
 * leave the dialog without an answer.
 */
#include "core/db/ndataset.h"
#include "stores_pos/man_comando_sql.h"
#include "stores_pos/man_comando_sql_acesso.h"
#include "stores_pos/tests/storesposfixture.h"
#include "ui/edits/ndbctrls.h"
#include "ui/edits/nkeyctrls.h"
#include "ui/graphics/nbuttons.h"

#include <QTest>

#include <functional>
#include <memory>

namespace {

const QString SCannotDelete =
    QStringLiteral("Este registro já está sendo usado pelo sistema e não pode ser excluído.");
const QString SUsuarioCadastrado = QStringLiteral("Usuário já cadastrado!");

class ManComandoSQLTest : public StoresPosFixture
{
protected:
    void SetUp() override
    {
        StoresPosFixture::SetUp();
        // Rows that refer to commands are cleared before the commands, because the foreign key of
        // `t_comando_ref` would block the delete. That table lets a test make one command
        // undeletable.
        ShellSql(QStringLiteral(
            "CREATE TABLE IF NOT EXISTS t_comando_ref (cmd integer REFERENCES tsys_comando_sql);"
            "TRUNCATE t_comando_ref; DELETE FROM tlnk_comando_usuario; "
            "DELETE FROM tsys_comando_sql;"
            "INSERT INTO tsys_comando_sql VALUES (1, 'Unidades', 'UND', 'Todas', "
            "'SELECT * FROM tund_unidade'), (2, 'Usuarios', 'USR', 'Nomes', 'SELECT 1');"
            "INSERT INTO tlnk_comando_usuario VALUES (1, 701), (2, 701)"));
        form = openRegistered<TManComandoSQL>(QStringLiteral("TManComandoSQL"));
        ASSERT_NE(form, nullptr);
    }
    void TearDown() override
    {
        // The form goes before the table and the base fixture it was opened on. Dropping the table
        // also drops its foreign key, which would otherwise go on restricting deletes from
        // `tsys_comando_sql` in later tests.
        form.reset();
        ShellSql(QStringLiteral("DROP TABLE IF EXISTS t_comando_ref"));
        StoresPosFixture::TearDown();
    }
    QString status() const { return form->FStatusValueLabel->text(); }
    // Any state other than 0 first needs the search button before a code can be typed. Return
    // submits the code, and pending events are then processed so that callers can check the status
    // at once.
    void search(int code)
    {
        if (form->GetState() != 0)
            click(form->FSearchButton);
        showActive(*form);
        typeInto(form->EDT_CONSULTA_COMANDO, QString::number(code));
        QTest::keyClick(form->EDT_CONSULTA_COMANDO, Qt::Key_Return);
        QCoreApplication::processEvents();
    }
    // Selecting everything first makes the typed keys replace the old text instead of adding to
    // it.
    void typeMemo(TNDBMemo *memo, const QString &text)
    {
        memo->setFocus();
        memo->selectAll();
        QTest::keyClicks(memo, text);
    }
    void fill(const QString &title, const QString &key, const QString &obs, const QString &cmd)
    {
        typeInto(form->EDT_TSYS_TITULO, title);
        typeMemo(form->EDT_TSYS_OBSERVACAO, obs);
        typeMemo(form->EDT_TSYS_COMANDO, cmd);
        typeInto(form->EDT_TSYS_CHAVE_UK, key);
    }
    // Opens the access form of the command on screen; `step` runs while it is shown.
    void access(const std::function<void(TManComandoSQLAcesso &)> &step)
    {
        // The callback is queued before the click, since it has to run while the access form is on
        // screen. It holds its own copy of `step`, but what `step` captures by reference must
        // outlive the click.
        presenter->push([this, step](QWidget &w) {
            showActive(w);
            step(*form->FAcesso);
        });
        click(form->BtnAcessos);
    }
    // Gives rows such as `2:USR:SELECT 1`, ordered by code so that the comparison is stable. A
    // null in any of the three columns makes the whole row drop out, as `||` yields null and
    // string_agg skips it.
    static QString commands()
    {
        return ShellValue(QStringLiteral(
            "SELECT string_agg(tsys_comando_pk || ':' || tsys_chave_uk || ':' || tsys_comando, ',' "
            "ORDER BY tsys_comando_pk) FROM tsys_comando_sql"));
    }
    // An empty table reads as `-`, which tells "no links" apart from an empty result.
    static QString links()
    {
        return ShellValue(QStringLiteral(
            "SELECT coalesce(string_agg(tlnk_comando_fk_pk || ':' || tlnk_usuario_fk_pk, ',' ORDER "
            "BY tlnk_comando_fk_pk, tlnk_usuario_fk_pk), '-') FROM tlnk_comando_usuario"));
    }
    std::unique_ptr<TManComandoSQL> form;
};

} // namespace

TEST_F(ManComandoSQLTest, InsertChecksTheKeyAndEditLeavesItToTheDatabase)
{
    EXPECT_EQ(form->windowTitle(), QStringLiteral("Manutenção de Comando SQL"));
    EXPECT_FALSE(form->BtnAcessos->isEnabled());
    click(form->FNewButton);
    ASSERT_EQ(status(), QStringLiteral("Incluindo"));
    EXPECT_FALSE(form->FPrintButton->isEnabled());
    fill(QStringLiteral("Novo"), QStringLiteral("UND"), QStringLiteral("Obs"),
         QStringLiteral("SELECT 2"));
    // The refused insert uses up this answer, so the second attempt below has to queue its own.
    // The form keeps the other inputs, and only the key is typed again.
    presenter->answer(QStringLiteral("Sim"));
    click(form->FApplyButton);
    EXPECT_EQ(texts().last(), QStringLiteral("Chave única já cadastrada em outra consulta."));
    typeInto(form->EDT_TSYS_CHAVE_UK, QStringLiteral("NOVO"));
    presenter->answer(QStringLiteral("Sim"));
    click(form->FApplyButton);
    EXPECT_EQ(status(), QStringLiteral("Consultando"));
    EXPECT_TRUE(form->BtnAcessos->isEnabled());
    EXPECT_EQ(commands(), QStringLiteral("1:UND:SELECT * FROM tund_unidade,2:USR:SELECT 1,"
                                         "3:NOVO:SELECT 2"))
        << "a generated code; the command written as typed";

    // An edit to another command's key passes the form and fails on the unique index.
    search(2);
    ASSERT_EQ(status(), QStringLiteral("Consultando"));
    click(form->FEditButton);
    typeInto(form->EDT_TSYS_CHAVE_UK, QStringLiteral("UND"));
    // The confirmation question accounts for one new record, so a count above `shown + 1` proves
    // that a further message came. With 4 records before, the question makes 5 and the refusal at
    // least 6.
    const int shown = presenter->records().size();
    presenter->answer(QStringLiteral("Sim"));
    click(form->FApplyButton);
    EXPECT_GT(presenter->records().size(), shown + 1) << "the database's refusal is shown";
    // After the refusal the form stays in edit mode, and the stored rows are the same as before
    // the attempt.
    EXPECT_EQ(status(), QStringLiteral("Editando"));
    EXPECT_EQ(commands(), QStringLiteral("1:UND:SELECT * FROM tund_unidade,2:USR:SELECT 1,"
                                         "3:NOVO:SELECT 2"));
}

TEST_F(ManComandoSQLTest, UsersAreLinkedOnceAndRowsSavedUnchangedAreRefused)
{
    MakeShellUser(702, QStringLiteral("senha"), {2});
    search(2);
    ASSERT_EQ(status(), QStringLiteral("Consultando"));
    // Filled in the order of the steps: 0 to 2 hold the labels, 3 to 5 the last text after each
    // user, 6 the status after the inserts and 7 the refusal of the unchanged row.
    QStringList seen;
    access([&](TManComandoSQLAcesso &f) {
        seen << f.LBL_CODIGO->text() << f.LBL_TITULO->text() << f.FStatusValueLabel->text();
        click(f.FNewButton);
        EXPECT_EQ(f.EDT_TLNK_COMANDO_FK_PK->Text(), QStringLiteral("2"));
        EXPECT_FALSE(f.EDT_TLNK_COMANDO_FK_PK->isEnabled());
        // 701 is linked already; 702 is not a user of unit 1; 700 is.
        for (const char *user : {"701", "702", "700"}) {
            typeInto(f.EDT_TLNK_USUARIO_FK_PK, QLatin1String(user));
            presenter->answer(QStringLiteral("Sim"));
            click(f.FApplyButton);
            seen << texts().last();
        }
        seen << f.FStatusValueLabel->text();
        click(f.FCancelButton);
        // Saved with its user unchanged: refused too.
        f.FQD_->First();
        click(f.FEditButton);
        presenter->answer(QStringLiteral("Sim"));
        click(f.FApplyButton);
        seen << texts().last();
        click(f.FCancelButton);
    });
    EXPECT_EQ(seen.mid(0, 3), (QStringList{QStringLiteral("2"), QStringLiteral("Usuarios"),
                                           QStringLiteral("Consultando")}));
    EXPECT_EQ(seen.value(3), SUsuarioCadastrado);
    EXPECT_EQ(seen.value(4), QStringLiteral("O código informado não foi cadastrado."));
    EXPECT_EQ(seen.value(6), QStringLiteral("Incluindo")) << "continuous insert";
    EXPECT_EQ(seen.value(7), SUsuarioCadastrado);
    // Of the three users tried, 700 alone adds a row; the seeded links stay as they were.
    EXPECT_EQ(links(), QStringLiteral("1:701,2:700,2:701"));
}

TEST_F(ManComandoSQLTest, DeleteRemovesTheLinksWithTheCommandOrNothing)
{
    // This reference makes the database refuse to delete command 1, while command 2 stays free to
    // go.
    ShellSql(QStringLiteral("INSERT INTO t_comando_ref VALUES (1)"));
    search(1);
    presenter->answer(QStringLiteral("Sim"));
    click(form->FDeleteButton);
    EXPECT_EQ(texts().last(), SCannotDelete);
    EXPECT_EQ(links(), QStringLiteral("1:701,2:701")) << "a failed delete keeps the links";
    // An edit after the failed delete runs no leftover link removal.
    search(1);
    click(form->FEditButton);
    typeInto(form->EDT_TSYS_TITULO, QStringLiteral("Outro"));
    presenter->answer(QStringLiteral("Sim"));
    click(form->FApplyButton);
    EXPECT_EQ(status(), QStringLiteral("Consultando"));
    EXPECT_EQ(links(), QStringLiteral("1:701,2:701"));

    search(2);
    presenter->answer(QStringLiteral("Sim"));
    click(form->FDeleteButton);
    // Command 2 has no row in `t_comando_ref`, so it goes together with its link `2:701`, and the
    // link of command 1 is untouched.
    EXPECT_EQ(commands(), QStringLiteral("1:UND:SELECT * FROM tund_unidade"));
    EXPECT_EQ(links(), QStringLiteral("1:701"));
}
