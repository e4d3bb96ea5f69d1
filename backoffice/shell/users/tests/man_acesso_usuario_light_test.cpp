/*
 * Drives the user-rights form through real key presses, mouse clicks and focus changes, then
 * checks what reached the PostgreSQL tables, the query's cells and the messages recorded by the
 * presenter. The fixture creates the users and logs in; a test then opens the form, types a user
 * code and leaves the field, after which the rights query is expected to be active. The helpers
 * share that query's cursor with the form, so the row they leave current is the row the next key
 * acts on. The replication procedure is also called directly in SQL, apart from the form.
 */
#include "core/db/ndataset.h"
#include "shell/main/formregistry.h"
#include "shell/main/main_form.h"
#include "shell/main/menutable.h"
#include "shell/main/sys_framework.h"
#include "shell/modules/tests/mainwindowtask.h"
#include "shell/modules/tests/shellfixture.h"
#include "shell/users/man_acesso_usuario_light.h"
#include "shell/users/userforms.h"
#include "testsupport/centraldb.h"
#include "ui/edits/nctrls.h"
#include "ui/edits/nkeyctrls.h"
#include "ui/edits/ntagctrls.h"
#include "ui/forms/exceptionboundary.h"
#include "ui/forms/nforms.h"
#include "ui/graphics/nextctrls.h"
#include "ui/grids/ndbgrids.h"
#include "ui/grids/tests/rawtitles.h"
#include "ui/helpers/nprocsui.h"

#include <QAbstractButton>
#include <QApplication>
#include <QButtonGroup>
#include <QElapsedTimer>
#include <QHeaderView>
#include <QLabel>
#include <QPointer>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QTabWidget>
#include <QTest>
#include <QThread>

#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <future>
#include <memory>
#include <thread>

// Readable failures.
inline void PrintTo(const QString &text, std::ostream *os)
{
    *os << '"' << text.toStdString() << '"';
}

namespace {

// The tests depend on the focus, and Qt reports hasFocus() only inside the active window. The
// window is therefore made active explicitly, and the pending show and focus events are delivered
// before the caller goes on.
void showActive(QWidget &form)
{
    form.show();
    form.activateWindow();
    QApplication::setActiveWindow(&form);
    QCoreApplication::processEvents();
}

struct AccessGridTest : ShellFixture
{
    void SetUp() override
    {
        ShellFixture::SetUp();
        // The super user of unit 1; user 801 of units 1 and 2 is the one whose rights change.
        MakeShellUser(999, QStringLiteral("super1"), {1, 2});
        MakeShellUser(801, QStringLiteral("senha1"), {1, 2});
        // Spare units above 2 are dropped, but one that a user is still linked to stays, so no
        // link row is left pointing to a deleted unit. The tests' figures assume user 801 with
        // exactly two units.
        ShellSql(QStringLiteral("DELETE FROM tund_unidade WHERE tund_unidade_pk > 2 AND NOT "
                                "EXISTS (SELECT 1 FROM tlnk_usuario_unidade WHERE "
                                "tlnk_unidade_fk = tund_unidade_pk)"));
        // A fatal failure in SetUp makes googletest skip the test body, so no test runs without
        // the login.
        ASSERT_TRUE(LoginAs(999, 1));
    }
    std::unique_ptr<TManAcessoUsuarioLight> openForm()
    {
        // The form ID is static state. It is set just before the construction and emptied right
        // after it, so that a form created later in the test does not start with this one's ID.
        TNForm::InitializeInternalFormID(QStringLiteral("MG_MAN_ACESSO_USUARIOS_LIGHT_"));
        std::unique_ptr<TManAcessoUsuarioLight> form(NewForm<TManAcessoUsuarioLight>());
        TNForm::InitializeInternalFormID(QString());
        showActive(*form);
        return form;
    }
    // Types the user on the search panel and leaves it forward.
    void search(TManAcessoUsuarioLight &form, int user)
    {
        // The focus must be in the field before Tab is sent, as it is the act of leaving the field
        // that starts the search. SetText alone only fills it.
        form.EDT_USUARIO->setFocus();
        form.EDT_USUARIO->SetText(QString::number(user));
        Zemora::guarded([&] {
            QTest::keyClick(form.EDT_USUARIO, Qt::Key_Tab);
            return true;
        });
        // Delivers the events queued while the field was left, so that the caller sees the form
        // settled.
        QCoreApplication::processEvents();
    }
    // The descriptions of the rows shown, trimmed.
    static QStringList rows(TManAcessoUsuarioLight &form)
    {
        QStringList list;
        TNQuery &q = *form.FQV_;
        // The walk moves the form's own cursor to the end. The record number is kept and put back,
        // so a test may list the rows between a locate() and the key that is to act on the located
        // row.
        const int saved = q.RecNo();
        for (q.First(); !q.Eof(); q.Next())
            list << q.FieldByName(QStringLiteral("TSYS_DESCRICAO"))->AsString().trimmed();
        q.SetRecNo(saved);
        return list;
    }
    // Finds a column by its field name, since the position is not fixed: unit columns are named by
    // the unit's code, such as "2". A column without a field is skipped. The result is -1 if there
    // is no match, which would give an invalid model index, so tests check it where a missing
    // column is possible.
    static int column(TNCustomDBGrid &grid, const QString &field)
    {
        for (int c = 0; c < grid.model()->columnCount(); ++c)
            if (grid.ColumnField(c) && grid.ColumnField(c)->FieldName() == field)
                return c;
        return -1;
    }
    static void clickCell(TNCustomDBGrid &grid, int row, int col)
    {
        // visualRect() answers in viewport coordinates, so the click has to go to the viewport and
        // not to the grid itself.
        const QRect r = grid.visualRect(grid.model()->index(row, col));
        Zemora::guarded([&] {
            QTest::mouseClick(grid.viewport(), Qt::LeftButton, {}, r.center());
            return true;
        });
        QCoreApplication::processEvents();
    }
    // Leaves the form's cursor on the first row with this description. The comparison is on
    // trimmed text, as child rows carry leading spaces. When nothing matches the failure is
    // recorded but not fatal: the test goes on with the cursor at the end.
    static void locate(TManAcessoUsuarioLight &form, const QString &description)
    {
        TNQuery &q = *form.FQV_;
        for (q.First(); !q.Eof(); q.Next())
            if (q.FieldByName(QStringLiteral("TSYS_DESCRICAO"))->AsString().trimmed() ==
                description)
                return;
        ADD_FAILURE() << "no row " << description.toStdString();
    }
    static int optionOf(const QString &key) { return FindMenuEntry(key)->Tag; }
    // Counts the rights rows of a user. The condition is pasted as it stands after "AND", so one
    // containing OR would need its own parentheses; the default TRUE counts the rows of every unit
    // and item.
    int rights(int user, const QString &where = QStringLiteral("TRUE"))
    {
        return ShellValue(QStringLiteral("SELECT count(*) FROM tsys_usuario_acesso WHERE "
                                         "tsys_usuario_fk_pk = %1 AND %2")
                              .arg(user)
                              .arg(where))
            .toInt();
    }
    // The presenter's records pile up over the whole test. A caller compares either the full
    // history, joined with '|', or only the part after a count it took earlier.
    QStringList texts() const
    {
        QStringList list;
        for (const Zemora::ModalRecord &r : presenter->records())
            list << r.text;
        return list;
    }
};

} // namespace

TEST_F(AccessGridTest, TreeRebuiltInMenuOrderAndExpandedOrCollapsedByFilter)
{
    // The table is emptied first, so the row count checked below can come only from the rebuild
    // done while the form opens, not from rows left by an earlier test.
    ShellSql(QStringLiteral("DELETE FROM tsys_acesso_light"));
    auto form = openForm();
    EXPECT_EQ(ShellValue(QStringLiteral("SELECT count(*) FROM tsys_acesso_light")),
              QString::number(MainMenuTable().size()));
    // Two equal counts say that every row below the top level has no display order: with 40 such
    // rows and one of them numbered, the first count would be 39 and the test would fail.
    EXPECT_EQ(ShellValue(QStringLiteral("SELECT count(*) FROM tsys_acesso_light WHERE "
                                        "tsys_ordem_exib IS NULL AND tsys_raiz <> 0")),
              ShellValue(QStringLiteral("SELECT count(*) FROM tsys_acesso_light WHERE "
                                        "tsys_raiz <> 0")));
    search(*form, 801);
    ASSERT_TRUE(form->FQV_->Active()) << texts().join(QLatin1Char('|')).toStdString();
    EXPECT_EQ(form->LBL_DESC_USUARIO->text(), QStringLiteral("USUARIO 801"));

    // Top-level options only, in the menu's order (not by their option numbers).
    const QStringList top = rows(*form);
    // Asserted before the positions are compared: indexOf() gives -1 for a missing text, and -1
    // would pass the "less than" check below.
    ASSERT_TRUE(top.contains(QStringLiteral("EDI")));
    EXPECT_LT(top.indexOf(QStringLiteral("EDI")),
              top.indexOf(QStringLiteral("Controle do Sistema")));
    EXPECT_FALSE(top.contains(QStringLiteral("Relatório")));

    // "+" expands below the option, children indented and in menu order.
    locate(*form, QStringLiteral("Gerência de Vendas"));
    form->GridUnidades->setFocus();
    QTest::keyClick(form->GridUnidades, Qt::Key_Plus);
    QStringList shown = rows(*form);
    const int parent = shown.indexOf(QStringLiteral("Gerência de Vendas"));
    EXPECT_EQ(shown.indexOf(QStringLiteral("Relatório")), parent + 1);
    EXPECT_LT(shown.indexOf(QStringLiteral("Relatório")),
              shown.indexOf(QStringLiteral("Cadastro Geral")));
    locate(*form, QStringLiteral("Relatório"));
    // Read without trimming, to check the indent of five spaces that marks a first-level child.
    EXPECT_EQ(form->FQV_->FieldByName(QStringLiteral("TSYS_DESCRICAO"))->AsString(),
              QStringLiteral("     Relatório"));
    EXPECT_EQ(form->FQV_->FieldByName(QStringLiteral("SINAL"))->AsString(), QStringLiteral("+"));

    // A click on the sign expands the child; its entries follow it.
    clickCell(*form->GridUnidades, form->FQV_->CurrentRow(),
              column(*form->GridUnidades, QStringLiteral("SINAL")));
    shown = rows(*form);
    EXPECT_EQ(shown.indexOf(QStringLiteral("Vendas com Desconto")),
              shown.indexOf(QStringLiteral("Relatório")) + 1);

    // Collapsing the top option hides the grandchildren too, and they stay collapsed.
    locate(*form, QStringLiteral("Gerência de Vendas"));
    QTest::keyClick(form->GridUnidades, Qt::Key_Minus);
    EXPECT_EQ(rows(*form), top);
    // Opening the top option again must bring back one level only. If the collapse had merely
    // hidden the rows and kept "Relatório" marked as open, its entries would reappear here.
    QTest::keyClick(form->GridUnidades, Qt::Key_Plus);
    shown = rows(*form);
    EXPECT_TRUE(shown.contains(QStringLiteral("Relatório")));
    EXPECT_FALSE(shown.contains(QStringLiteral("Vendas com Desconto")));
}

TEST_F(AccessGridTest, TwoRebuildsAtOnceLeaveOneTree)
{
    // Another session is rewriting the tree meanwhile (a row of its own, not yet committed): the
    // rebuild waits for it and then replaces its rows too. That session commits only once the
    // rebuild is seen waiting for its lock in pg_locks.
    std::promise<void> holding;
    // Written by the other thread, hence atomic. The main thread reads it only after join().
    std::atomic<bool> rebuildWaited = false;
    std::thread other([&] {
        // A Qt database connection may be used only by the thread that created it, so this thread
        // opens its own under a separate name.
        const QString name = QStringLiteral("other_rebuild");
        {
            QSqlDatabase db = CentralDb::instance().open(name);
            QSqlQuery q(db);
            // A failed statement is recorded without leaving the thread. It must still reach
            // set_value(), or the main thread would wait for ever.
            const auto exec = [&q](const QString &sql) {
                if (!q.exec(sql))
                    ADD_FAILURE() << q.lastError().text().toStdString();
            };
            exec(QStringLiteral("BEGIN"));
            exec(QStringLiteral("DELETE FROM tsys_acesso_light"));
            exec(QStringLiteral("INSERT INTO tsys_acesso_light (tsys_opcao_pk, tsys_descricao, "
                                "tsys_raiz) VALUES (99999, 'OUTRA', 0)"));
            // Signalled only once the delete and insert are done and still uncommitted, so the
            // transaction already holds its lock on the table when the main thread starts the
            // rebuild.
            holding.set_value();
            QElapsedTimer waited;
            waited.start();
            // Polls every 10 ms for at most 60 seconds. If the rebuild never asks for the lock,
            // the transaction still commits, the thread ends, and the check on rebuildWaited below
            // reports it.
            while (!rebuildWaited && waited.elapsed() < 60000) {
                // An entry for the table that is not granted is a session queued for a table lock.
                // pg_locks shows the current state even inside this open transaction, so the wait
                // becomes visible without committing.
                exec(QStringLiteral("SELECT count(*) FROM pg_locks WHERE relation = "
                                    "'tsys_acesso_light'::regclass AND NOT granted"));
                rebuildWaited = q.next() && q.value(0).toInt() > 0;
                if (!rebuildWaited)
                    QThread::msleep(10);
            }
            exec(QStringLiteral("COMMIT"));
        }
        // The connection is removed only after the inner block has destroyed the database and
        // query objects; Qt requires that none is still using it.
        QSqlDatabase::removeDatabase(name);
    });
    holding.get_future().wait();
    std::unique_ptr<TManAcessoUsuarioLight> form;
    Zemora::guarded([&] {
        form = openForm();
        return true;
    });
    // Joined before any ASSERT. A failing ASSERT returns from the test, and destroying a thread
    // that is still joinable terminates the program.
    other.join();
    ASSERT_TRUE(form);
    EXPECT_TRUE(rebuildWaited) << "the rebuild did not wait for the other session";
    // The other session's row 99999 must be gone as well: had it survived, the count would be one
    // more than the menu table's size.
    EXPECT_EQ(ShellValue(QStringLiteral("SELECT count(*) FROM tsys_acesso_light")),
              QString::number(MainMenuTable().size()));
}

TEST_F(AccessGridTest, CellsAndTitlesGrantAndRevoke)
{
    auto form = openForm();
    const QString item = QStringLiteral("MG_MAN_ACESSO_USUARIOS_LIGHT_");
    // User 801 starts with a single right, "MG_CONTROLE_" in unit 1. The row of that option
    // therefore shows a mark for unit 1, none for unit 2 and none under Todas.
    ShellSql(QStringLiteral("DELETE FROM tsys_usuario_acesso WHERE tsys_usuario_fk_pk = 801; "
                            "INSERT INTO tsys_usuario_acesso VALUES (801, 1, 'ZEMORARETAIL', "
                            "'MG_CONTROLE_')"));
    search(*form, 801);
    ASSERT_TRUE(form->FQV_->Active());
    // Both grids titled in words or by the unit's code, the special accesses' too.
    EXPECT_EQ(RawColumnTitles(form.get()), QStringList());
    form->Panel4->setCurrentIndex(1);
    EXPECT_EQ(RawColumnTitles(form.get()), QStringList());
    form->Panel4->setCurrentIndex(0);
    {
        // The option names fill their grid: no room left empty beside a cut name.
        TNDBGrid &names = *form->GridUnidades;
        // The header must have its final layout before its sections are measured.
        QCoreApplication::processEvents();
        const int description = column(names, QStringLiteral("TSYS_DESCRICAO"));
        ASSERT_GE(description, 0);
        QHeaderView *titles = names.horizontalHeader();
        // The right edge of the description column has to reach the viewport's edge: a column
        // starting at 30 and 270 wide ends at 300, enough for a viewport of 300 but not of 320.
        EXPECT_GE(titles->sectionViewportPosition(description) + titles->sectionSize(description),
                  names.viewport()->width());
    }
    TNDBGrid &grid = *form->GridAcessos;
    const int all = column(grid, QStringLiteral("TODAS"));
    const int unit2 = column(grid, QStringLiteral("2"));
    ASSERT_GE(all, 0);
    ASSERT_GE(unit2, 0);

    // "[X]" under Todas only when every unit holds the item.
    locate(*form, QStringLiteral("Controle do Sistema"));
    EXPECT_EQ(form->FQV_->FieldByName(QStringLiteral("1"))->AsString(), QStringLiteral("[X]"));
    EXPECT_EQ(form->FQV_->FieldByName(QStringLiteral("TODAS"))->AsString(), QStringLiteral("[ ]"));
    const int row = form->FQV_->CurrentRow();
    // The cell is empty, so the click grants. Unit 1 already holds the item, so this one new row
    // for unit 2 also completes the mark under Todas checked below.
    clickCell(grid, row, unit2);
    EXPECT_EQ(rights(801, QStringLiteral("tsys_menu_item_pk = 'MG_CONTROLE_' AND "
                                         "tsys_unidade_fk_pk = 2 AND tsys_update_fk_pk = "
                                         "'ZEMORARETAIL'")),
              1);
    locate(*form, QStringLiteral("Controle do Sistema"));
    EXPECT_EQ(form->FQV_->FieldByName(QStringLiteral("TODAS"))->AsString(), QStringLiteral("[X]"));
    EXPECT_EQ(form->PnlBottomGrid->text().toStdString(),
              std::string("Clique aqui para efetuar mudança de acesso a rotina Controle do "
                          "Sistema apenas na unidade: LOJA 2"));
    // The mouse over a Todas cell and over a unit's title.
    QTest::mouseMove(grid.viewport(),
                     grid.visualRect(grid.model()->index(form->FQV_->CurrentRow(), all)).center());
    EXPECT_EQ(form->PnlBottomGrid->text(),
              QStringLiteral("Clique aqui para liberar ou retirar acesso a rotina em todas as "
                             "unidades."));
    QHeaderView *titles = grid.horizontalHeader();
    // A point 5 pixels inside the left edge of the section and at half the header's height lies in
    // unit 2's title.
    QTest::mouseMove(titles->viewport(),
                     QPoint(titles->sectionViewportPosition(unit2) + 5, titles->height() / 2));
    EXPECT_EQ(form->PnlBottomGrid->text(),
              QStringLiteral("Clique aqui para efetuar mudança de todas as rotinas apenas na "
                             "unidade: LOJA 2"));
    // Todas marked: a click revokes in every unit.
    clickCell(grid, form->FQV_->CurrentRow(), all);
    // Both rows, one per unit, were the only rights of the user, so revoking the item everywhere
    // leaves none.
    EXPECT_EQ(rights(801), 0);

    // Space on a unit cell grants there.
    grid.setFocus();
    // Space acts on the current cell, so the cell is made current first and the focus given to
    // this grid.
    grid.setCurrentIndex(grid.model()->index(form->FQV_->CurrentRow(), unit2));
    QTest::keyClick(&grid, Qt::Key_Space);
    EXPECT_EQ(rights(801, QStringLiteral("tsys_unidade_fk_pk = 2")), 1);

    // A title click: every option of the unit, granted by the current row's empty mark...
    ShellSql(QStringLiteral("DELETE FROM tsys_usuario_acesso WHERE tsys_usuario_fk_pk = 801"));
    // The rows were deleted behind the form's back. Without reopening, unit 2's cell would still
    // show the mark set by Space, and the title click, which takes its direction from the current
    // row's mark, would revoke instead of grant.
    form->ReopenGrid();
    QHeaderView *header = grid.horizontalHeader();
    const auto clickTitle = [&](int c) {
        Zemora::guarded([&] {
            QTest::mouseClick(header->viewport(), Qt::LeftButton, {},
                              QPoint(header->sectionViewportPosition(c) + 5, header->height() / 2));
            return true;
        });
    };
    clickTitle(unit2);
    const int options = int(MainMenuTable().size());
    // No option was expanded in this test, yet the count equals the whole menu table: a title
    // click covers the options hidden under collapsed ones too.
    EXPECT_EQ(rights(801, QStringLiteral("tsys_unidade_fk_pk = 2 AND tsys_update_fk_pk = "
                                         "'ZEMORARETAIL'")),
              options);
    EXPECT_EQ(rights(801, QStringLiteral("tsys_unidade_fk_pk = 1")), 0);
    EXPECT_TRUE(rights(801, QStringLiteral("tsys_menu_item_pk = '%1'").arg(item)) == 1);
    // ...then for all units, and revoked again by the now marked cell.
    clickTitle(all);
    // Unit 2 already holds all its rows and gains no duplicates; only unit 1's are added. With 100
    // options the count goes from 100 to 200.
    EXPECT_EQ(rights(801), 2 * options);
    clickTitle(all);
    EXPECT_EQ(rights(801), 0);
}

TEST_F(AccessGridTest, SpecialAccessesPerUnitAndForAll)
{
    ShellSql(QStringLiteral("DELETE FROM tsys_usuario_especial WHERE tsys_usuario_fk_pk = 801; "
                            "INSERT INTO tsys_usuario_especial (tsys_usuario_fk_pk, "
                            "tsys_unidade_fk_pk, tsys_caixa) VALUES (801, 1, 'S'), (801, 2, "
                            "'N')"));
    auto form = openForm();
    search(*form, 801);
    form->Panel4->setCurrentIndex(1);
    TNQuery &q = *form->QRY_ESPECIAIS;
    ASSERT_TRUE(q.Active());
    // Each record of this query is one special access, and each unit a column. The row with code 1
    // shows the table column tsys_caixa, as the seeded S and N confirm.
    ASSERT_TRUE(q.Locate(QStringLiteral("TSYS_CODIGO_PK"), 1));
    EXPECT_EQ(q.FieldByName(QStringLiteral("1"))->AsString(), QStringLiteral("S"));
    EXPECT_EQ(q.FieldByName(QStringLiteral("2"))->AsString(), QStringLiteral("N"));

    // Enter opens the tag edit over the cell; leaving it writes the unit's value.
    TNDBGrid &grid = *form->GRID_ACESSOS_ESP;
    grid.setFocus();
    grid.setCurrentIndex(grid.model()->index(q.CurrentRow(), column(grid, QStringLiteral("2"))));
    QTest::keyClick(&grid, Qt::Key_Return);
    ASSERT_TRUE(form->EDT_TAG->hasFocus());
    form->EDT_TAG->SetText(QStringLiteral("S"));
    Zemora::guarded([&] {
        QTest::keyClick(form->EDT_TAG, Qt::Key_Tab);
        return true;
    });
    // The values are joined in unit order, so "S,S" means unit 1 kept its S and unit 2 changed
    // from N to S.
    EXPECT_EQ(ShellValue(QStringLiteral("SELECT string_agg(tsys_caixa, ',' ORDER BY "
                                        "tsys_unidade_fk_pk) FROM tsys_usuario_especial WHERE "
                                        "tsys_usuario_fk_pk = 801")),
              QStringLiteral("S,S"));

    // Column T writes every unit, even when the value equals a cell.
    ASSERT_TRUE(q.Locate(QStringLiteral("TSYS_CODIGO_PK"), 1));
    grid.setFocus();
    grid.setCurrentIndex(grid.model()->index(q.CurrentRow(), column(grid, QStringLiteral("T"))));
    // Making the T cell current is enough to set the hint. Both units hold S at this point, so the
    // text speaks of taking the access away.
    EXPECT_EQ(form->PnlBottomEsp->text().toStdString(),
              std::string("Clique aqui para retirar acesso a rotina em todas as unidades. "));
    QTest::keyClick(&grid, Qt::Key_Return);
    form->EDT_TAG->SetText(QStringLiteral("N"));
    Zemora::guarded([&] {
        QTest::keyClick(form->EDT_TAG, Qt::Key_Tab);
        return true;
    });
    EXPECT_EQ(ShellValue(QStringLiteral("SELECT string_agg(tsys_caixa, ',' ORDER BY "
                                        "tsys_unidade_fk_pk) FROM tsys_usuario_especial WHERE "
                                        "tsys_usuario_fk_pk = 801")),
              QStringLiteral("N,N"));
    // A value outside the list is refused, nothing written.
    QTest::keyClick(&grid, Qt::Key_Return);
    form->EDT_TAG->SetText(QStringLiteral("X"));
    Zemora::guarded([&] {
        QTest::keyClick(form->EDT_TAG, Qt::Key_Tab);
        return true;
    });
    EXPECT_EQ(ShellValue(QStringLiteral("SELECT count(*) FROM tsys_usuario_especial WHERE "
                                        "tsys_caixa = 'X'")),
              QStringLiteral("0"));
}

// A user without a row of special accesses: the value typed is stored, its row made (for one
// unit, and for every unit of the user through column T).
TEST_F(AccessGridTest, SpecialAccessOfAUserWithoutARowIsStored)
{
    ShellSql(QStringLiteral("DELETE FROM tsys_usuario_especial WHERE tsys_usuario_fk_pk = 801"));
    auto form = openForm();
    search(*form, 801);
    form->Panel4->setCurrentIndex(1);
    TNQuery &q = *form->QRY_ESPECIAIS;
    TNDBGrid &grid = *form->GRID_ACESSOS_ESP;
    // Gives one "unit=supervisor,cashier" pair per row, without the comma: "2=SN" is unit 2 with S
    // and N. In SQL a NULL in either column would make the whole pair NULL and string_agg would
    // drop it, so the check also proves that the new row has both values filled.
    const QString stored = QStringLiteral(
        "SELECT string_agg(tsys_unidade_fk_pk || '=' || tsys_supervisor_caixa || tsys_caixa, ',' "
        "ORDER BY tsys_unidade_fk_pk) FROM tsys_usuario_especial WHERE tsys_usuario_fk_pk = 801");
    // The cases run in order on the same data. The first creates only unit 2's row, the typed S
    // going to tsys_supervisor_caixa and N to the other column. The second, through T, creates the
    // row of unit 1 and overwrites unit 2's S with N.
    const struct
    {
        const char *column, *typed, *stored;
    } cases[] = {{"2", "S", "2=SN"}, {"T", "N", "1=NN,2=NN"}};
    for (const auto &c : cases) {
        ASSERT_TRUE(q.Locate(QStringLiteral("TSYS_CODIGO_PK"), 2)) << c.column;
        grid.setFocus();
        grid.setCurrentIndex(
            grid.model()->index(q.CurrentRow(), column(grid, QLatin1String(c.column))));
        QTest::keyClick(&grid, Qt::Key_Return);
        ASSERT_TRUE(form->EDT_TAG->hasFocus()) << c.column;
        // Typed key by key and ended with Return, where the test above sets the text and leaves
        // with Tab; both ways have to store the value.
        QTest::keyClicks(form->EDT_TAG, QLatin1String(c.typed));
        Zemora::guarded([&] {
            QTest::keyClick(form->EDT_TAG, Qt::Key_Return);
            return true;
        });
        EXPECT_EQ(ShellValue(stored), QLatin1String(c.stored)) << c.column;
        ASSERT_TRUE(q.Locate(QStringLiteral("TSYS_CODIGO_PK"), 2));
        // The character at index 2 is the first value: S in "2=SN", N in "1=NN,2=NN". In the
        // second text it belongs to unit 1, which serves here because both units hold the same
        // value.
        EXPECT_EQ(q.FieldByName(QStringLiteral("2"))->AsString(), QLatin1String(c.stored).mid(2, 1))
            << c.column;
    }
    EXPECT_TRUE(texts().isEmpty()) << texts().join(u'|').toStdString();
}

TEST_F(AccessGridTest, TheLoggedUserChangesNoRightsOfHisOwn)
{
    // User 801 is made again, now with the right to this form, because in this test he logs in
    // himself instead of being edited by the super user.
    MakeShellUser(801, QStringLiteral("senha1"), {1, 2},
                  {QStringLiteral("MG_MAN_ACESSO_USUARIOS_LIGHT_")});
    // Both units start with N, so that a change slipping through in either of them shows up as
    // something other than "N,N".
    ShellSql(QStringLiteral("DELETE FROM tsys_usuario_especial WHERE tsys_usuario_fk_pk = 801; "
                            "INSERT INTO tsys_usuario_especial (tsys_usuario_fk_pk, "
                            "tsys_unidade_fk_pk, tsys_caixa) VALUES (801, 1, 'N'), (801, 2, "
                            "'N')"));
    ASSERT_TRUE(LoginAs(801, 1));
    auto form = openForm();
    form->RebuildOptionTree(); // the super user's start-up, so that the grid has its rows
    search(*form, 801);
    ASSERT_TRUE(form->FQV_->Active());
    const QString refused = QStringLiteral("Não foi possível gravar as alterações");
    const auto special = [this] {
        return ShellValue(QStringLiteral("SELECT string_agg(tsys_caixa, ',' ORDER BY "
                                         "tsys_unidade_fk_pk) FROM tsys_usuario_especial WHERE "
                                         "tsys_usuario_fk_pk = 801"));
    };
    TNDBGrid &grid = *form->GridAcessos;
    const int unit2 = column(grid, QStringLiteral("2"));
    ASSERT_GE(unit2, 0);
    locate(*form, QStringLiteral("Controle do Sistema"));
    const int row = form->FQV_->CurrentRow();
    const int before = rights(801);
    QHeaderView *header = grid.horizontalHeader();
    // The attempts run in this order and the special access must stay last: it switches to the
    // second tab, while the three before it need the rights grid visible on the first.
    const std::pair<const char *, std::function<void()>> attempts[] = {
        {"cell click", [&] { clickCell(grid, row, unit2); }},
        {"space",
         [&] {
             grid.setFocus();
             grid.setCurrentIndex(grid.model()->index(row, unit2));
             Zemora::guarded([&] {
                 QTest::keyClick(&grid, Qt::Key_Space);
                 return true;
             });
         }},
        {"title click",
         [&] {
             Zemora::guarded([&] {
                 QTest::mouseClick(
                     header->viewport(), Qt::LeftButton, {},
                     QPoint(header->sectionViewportPosition(unit2) + 5, header->height() / 2));
                 return true;
             });
         }},
        {"special access",
         [&] {
             form->Panel4->setCurrentIndex(1);
             TNQuery &q = *form->QRY_ESPECIAIS;
             ASSERT_TRUE(q.Locate(QStringLiteral("TSYS_CODIGO_PK"), 1));
             TNDBGrid &esp = *form->GRID_ACESSOS_ESP;
             esp.setFocus();
             esp.setCurrentIndex(
                 esp.model()->index(q.CurrentRow(), column(esp, QStringLiteral("2"))));
             Zemora::guarded([&] {
                 QTest::keyClick(&esp, Qt::Key_Return);
                 return true;
             });
             // The refusal comes before editing starts, so the tag edit must not have opened over
             // the cell.
             EXPECT_FALSE(form->EDT_TAG->isVisible());
         }},
    };
    for (const auto &[name, attempt] : attempts) {
        SCOPED_TRACE(name);
        // Counted before each attempt, so that exactly one new message is accepted: none, or the
        // same one twice, fails the comparison below.
        const qsizetype shown = presenter->records().size();
        attempt();
        EXPECT_EQ(texts().mid(shown), QStringList{refused});
        EXPECT_EQ(rights(801), before);
        EXPECT_EQ(special(), QStringLiteral("N,N"));
    }
}

TEST_F(AccessGridTest, TheSearchPanelIsFiftyNinePixelsHigh)
{
    auto form = openForm();
    EXPECT_TRUE(form->FSearchPanel->isVisible());
    EXPECT_EQ(form->FSearchPanel->height(), 59);
    EXPECT_TRUE(form->EDT_USUARIO->hasFocus());
}

// A task of the main window: left for the home and shown again, the focus is back on the grid the
// user had moved to.
TEST_F(AccessGridTest, ShownAgainTheRememberedControlHasTheFocus)
{
    TFormRegistry registry;
    // The forms are registered before the task is opened, since OpenTask finds the class by its
    // name.
    RegisterUserForms(registry);
    TestMainWindow window(registry);
    TMainForm &main = window.main;
    auto *form = window.OpenTask<TManAcessoUsuarioLight>(
        QStringLiteral("TManAcessoUsuarioLight"), QStringLiteral("MG_MAN_ACESSO_USUARIOS_LIGHT_"));
    ASSERT_NE(form, nullptr);
    search(*form, 801);
    ASSERT_TRUE(form->FQV_->Active());
    // From the description grid to the rights grid with the arrow key, as the user crosses over.
    TNDBGrid &units = *form->GridUnidades;
    units.setFocus();
    // The cursor is put on the description column, from where the right arrow leaves this grid for
    // the rights grid.
    units.setCurrentIndex(units.model()->index(0, column(units, QStringLiteral("TSYS_DESCRICAO"))));
    Zemora::guarded([&] {
        QTest::keyClick(&units, Qt::Key_Right);
        return true;
    });
    // qWaitFor keeps processing events and returns as soon as the condition holds; the 30 seconds
    // are only the limit for a failure.
    ASSERT_TRUE(QTest::qWaitFor([&] { return form->GridAcessos->hasFocus(); }, 30000));

    main.ShowHome();
    // Waits for the form to be really hidden and the home shown. Otherwise the focus checked
    // afterwards could be the one that was never lost.
    ASSERT_TRUE(
        QTest::qWaitFor([&] { return form->isHidden() && main.Home()->isVisible(); }, 30000));
    main.Show(form);
    EXPECT_TRUE(QTest::qWaitFor([&] { return form->GridAcessos->hasFocus(); }, 30000))
        << (QApplication::focusWidget() ? QApplication::focusWidget()->objectName().toStdString()
                                        : std::string("no focus"));
}

TEST_F(AccessGridTest, ReplicationNeedsADestinationAndCopiesRights)
{
    // User 802 has one unit and two rights in it. Replicating to unit 2 must therefore end with
    // two rights there and two unit links in all.
    MakeShellUser(802, QStringLiteral("senha1"), {1},
                  {QStringLiteral("MG_CONTROLE_"), QStringLiteral("MG_MAN_USUARIOS_")});
    auto form = openForm();
    search(*form, 802);
    form->Panel4->setCurrentIndex(2);
    // With this option the new name and the destination user are disabled, so only units are left
    // to choose. The origin is already filled with the user searched for.
    form->TGOpcao->button(1)->click();
    EXPECT_FALSE(form->PNL_NOME_USUARIO->isEnabled());
    EXPECT_FALSE(form->PNL_USUARIO_DESTINO->isEnabled());
    EXPECT_TRUE(form->PNL_UNIDADE->isEnabled());
    EXPECT_EQ(form->EDT_USUARIO_ORIGEM->Text(), QStringLiteral("802"));
    form->EDT_UNIDADE->SetText(QStringLiteral("1"));

    // Leaving the last field without a destination unit.
    form->GRID_UNIDADES_DESTINO->setFocus();
    Zemora::guarded([&] {
        QTest::keyClick(form->GRID_UNIDADES_DESTINO, Qt::Key_Tab);
        return true;
    });
    QCoreApplication::processEvents();
    EXPECT_EQ(texts().join(QLatin1Char('|')).toStdString(),
              std::string("Não foi selecionada nenhuma unidade de destino! Verifique."));

    // Unit 2 chosen by Space, then Yes: the origin's links and rights reach it.
    TNQuery &units = *form->QRY_SELE_UNID;
    ASSERT_TRUE(units.Locate(QStringLiteral("COD"), 2));
    form->GRID_UNIDADES_DESTINO->setFocus();
    QTest::keyClick(form->GRID_UNIDADES_DESTINO, Qt::Key_Space);
    // Located again before the mark is read, so that the check does not depend on where Space left
    // the cursor.
    ASSERT_TRUE(units.Locate(QStringLiteral("COD"), 2));
    EXPECT_EQ(units.FieldByName(QStringLiteral("SELECIONADO"))->AsString(), QStringLiteral("[X]"));
    // The answer is queued before Tab is sent: the confirmation opens while that key is being
    // handled, when the test can no longer step in.
    presenter->answer(QStringLiteral("Sim"));
    form->GRID_UNIDADES_DESTINO->setFocus();
    Zemora::guarded([&] {
        QTest::keyClick(form->GRID_UNIDADES_DESTINO, Qt::Key_Tab);
        return true;
    });
    QCoreApplication::processEvents();
    // The whole history is compared, so the refusal from the first try comes first and no further
    // message may stand between the three.
    EXPECT_EQ(texts().join(QLatin1Char('|')).toStdString(),
              std::string("Não foi selecionada nenhuma unidade de destino! Verifique.|Confirma "
                          "operação?|Acessos do usuário 802 atualizados em 1 unidade(s)."));
    EXPECT_EQ(rights(802, QStringLiteral("tsys_unidade_fk_pk = 2")), 2);
    EXPECT_EQ(ShellValue(QStringLiteral("SELECT count(*) FROM tlnk_usuario_unidade WHERE "
                                        "tlnk_usuario_fk = 802")),
              QStringLiteral("2"));
}

TEST_F(AccessGridTest, ReplicationProcedureOverTheChosenUnits)
{
    // Origin 803 holds two items in unit 1; destination 804 holds another in unit 2.
    MakeShellUser(803, QStringLiteral("senha1"), {1},
                  {QStringLiteral("MG_CONTROLE_"), QStringLiteral("MG_MAN_USUARIOS_")});
    MakeShellUser(804, QStringLiteral("senha1"), {2}, {QStringLiteral("MG_VAREJO_")});
    // Runs the procedure from user 803 in unit 1 to user 804, with unit 2 as the only destination.
    // PostgreSQL searches the temporary schema first, so the temporary table takes the place of
    // the one in schema work for an unqualified name. The value returned is the text the procedure
    // puts in its last argument.
    const auto call = [](int action, const QString &name) {
        return ShellValue(
            QStringLiteral("CREATE TEMP TABLE rest_sele_unid (LIKE work.rest_sele_unid INCLUDING "
                           "ALL); INSERT INTO rest_sele_unid VALUES (2); CALL "
                           "pacd_replica_usuario(%1, 1, 803, 804, '%2', 0, NULL)")
                .arg(action)
                .arg(name));
    };
    // A user without rights gives "-" instead of NULL, which keeps that case distinct from a query
    // that returned nothing.
    const auto rightsOf = [](const QString &user) {
        return ShellValue(QStringLiteral("SELECT coalesce(string_agg(tsys_unidade_fk_pk || ':' || "
                                         "tsys_menu_item_pk, ',' ORDER BY 1, 2), '-') FROM "
                                         "tsys_usuario_acesso a WHERE tsys_usuario_fk_pk = %1")
                              .arg(user));
    };
    // 2: the destination's rights in unit 2 become the origin's of unit 1.
    EXPECT_EQ(call(2, QString()),
              QStringLiteral("Acessos do usuário 804 atualizados em 1 unidade(s)."));
    // "MG_VAREJO_", which 804 held before, is gone: the rights of the destination unit are
    // replaced, not added to.
    EXPECT_EQ(rightsOf(QStringLiteral("804")), QStringLiteral("2:MG_CONTROLE_,2:MG_MAN_USUARIOS_"));
    // 0: a new user with the origin's profile, linked to unit 2 with those rights.
    const QString created = call(0, QStringLiteral("NOVO OPERADOR"));
    // The procedure chooses the new user's number, so it is looked up by name and then used in the
    // expected message and the queries below.
    const QString id = ShellValue(QStringLiteral(
        "SELECT tsys_usuario_pk FROM tsys_usuario WHERE tsys_nome = 'NOVO OPERADOR'"));
    EXPECT_EQ(created, QStringLiteral("Usuário %1 criado em 1 unidade(s).").arg(id));
    EXPECT_EQ(rightsOf(id), QStringLiteral("2:MG_CONTROLE_,2:MG_MAN_USUARIOS_"));
    // The expected "1:2" reads as sector 1 and one link, to unit 2. A second link would make it
    // longer, as in "1:1,2".
    EXPECT_EQ(
        ShellValue(
            QStringLiteral("SELECT tsys_setor_fk || ':' || string_agg(tlnk_unidade_fk::text, ',') "
                           "FROM tsys_usuario, tlnk_usuario_unidade WHERE tlnk_usuario_fk "
                           "= tsys_usuario_pk AND tsys_usuario_pk = %1 GROUP BY tsys_setor_fk")
                .arg(id)),
        QStringLiteral("1:2"));
    // 3: the origin loses rights and links in unit 2 only.
    EXPECT_EQ(call(1, QString()),
              QStringLiteral("Acessos do usuário 803 atualizados em 1 unidade(s)."));
    // The call just before gave 803 his rights in unit 2, so there is something to take away here,
    // while unit 1's rows must survive.
    const QString removed = call(3, QString());
    EXPECT_TRUE(removed.startsWith(QStringLiteral("Acessos do usuário 803 retirados")))
        << removed.toStdString();
    EXPECT_EQ(rightsOf(QStringLiteral("803")), QStringLiteral("1:MG_CONTROLE_,1:MG_MAN_USUARIOS_"));
    // Without destination units, or for an unknown option, an error text and nothing done.
    EXPECT_TRUE(ShellValue(QStringLiteral("CREATE TEMP TABLE rest_sele_unid (LIKE "
                                          "work.rest_sele_unid INCLUDING ALL); CALL "
                                          "pacd_replica_usuario(1, 1, 803, 0, '', 0, NULL)"))
                    .startsWith(QLatin1String("Erro:")));
    // Option 4 lies outside the options 0 to 3 used above. The error comes back as ordinary result
    // text starting with "Erro:", not as an exception, so a caller has to look at the text.
    EXPECT_TRUE(ShellValue(QStringLiteral("CALL pacd_replica_usuario(4, 1, 803, 0, '', 99999, "
                                          "NULL)"))
                    .startsWith(QLatin1String("Erro:")));

    // The value reader takes plain identifiers only.
    EXPECT_EQ(ShellValue(QStringLiteral("SELECT fsys_getCampo('TSYS_USUARIO', 'TSYS_NOME', "
                                        "'tsys_usuario_pk = 803')")),
              QStringLiteral("USUARIO 803"));
    // Here, unlike in the procedure, the rejected name raises a database error, which reaches the
    // test as an exception.
    EXPECT_ANY_THROW(ShellValue(QStringLiteral(
        "SELECT fsys_getCampo('TSYS_USUARIO; DROP TABLE x', 'TSYS_NOME', '1 = 1')")));
}

namespace {
// A grid of another form that keeps what it was typed.
struct TypedGrid : TNDBGrid
{
    using TNDBGrid::TNDBGrid;
    QString typed;
    void keyPressEvent(QKeyEvent *event) override
    {
        // Recorded on arrival, before the base class handles the key. A key taken away by an event
        // filter never gets here and is missing from the text.
        typed += event->text();
        TNDBGrid::keyPressEvent(event);
    }
};
} // namespace

// The rights form's keys ('+', '-', the space bar) act in its own grids only: a grid of another
// form open beside it gets every key typed into it.
TEST_F(AccessGridTest, OtherFormsGridsKeepTheKeysOfTheRightsForm)
{
    auto form = openForm();
    search(*form, 801);
    ASSERT_TRUE(form->FQV_->Active());
    TNForm other;
    // The grid belongs to the second form, which is declared after the rights form and so
    // destroyed first; the grid is gone before the query it shows.
    auto *grid = new TypedGrid(&other);
    // It shows the rights form's own query on purpose: sharing the data must not be enough for the
    // special keys to act here.
    grid->SetDataSet(form->FQV_);
    showActive(other);
    grid->setFocus();
    // The special keys stand between ordinary ones, so a lost key can be told from the result:
    // without '+' it would read "Y-12 3".
    QTest::keyClicks(grid, QStringLiteral("Y-1+2 3"));
    EXPECT_EQ(grid->typed, QStringLiteral("Y-1+2 3"));
}

// "&Fechar" closes the task with the user code still empty, without a message.
TEST_F(AccessGridTest, FecharClosesWithTheUserCodeEmpty)
{
    TFormRegistry registry;
    RegisterUserForms(registry);
    TestMainWindow window(registry);
    // Closing may delete the form. QPointer then turns null by itself, whereas a plain pointer
    // would be left dangling in the wait below.
    QPointer<TManAcessoUsuarioLight> form = window.OpenTask<TManAcessoUsuarioLight>(
        QStringLiteral("TManAcessoUsuarioLight"), QStringLiteral("MG_MAN_ACESSO_USUARIOS_LIGHT_"));
    ASSERT_NE(form, nullptr);
    // The focus starts in the empty field, so the click on the button happens while that field has
    // no code. This is the case in which leaving it must raise no message.
    form->EDT_USUARIO->setFocus();
    ASSERT_TRUE(form->EDT_USUARIO->Text().isEmpty());
    const qsizetype before = texts().size();
    Zemora::guarded([&] {
        QTest::mouseClick(form->BtnFechar, Qt::LeftButton);
        return true;
    });
    // Either outcome counts as closed: the form deleted, or only hidden. The null test comes
    // first, as the second one uses the pointer.
    EXPECT_TRUE(QTest::qWaitFor([&] { return !form || form->isHidden(); }, 30000));
    EXPECT_EQ(texts().mid(before), QStringList());
}
