#include "ui/grids/tests/gridtestkit.h"

#include "core/db/ndataset.h"
#include "ui/forms/exceptionboundary.h"
#include "ui/forms/modalpresenter.h"
#include "ui/grids/ndbgrids.h"

#include <QLineEdit>
#include <QTest>
#include <QVBoxLayout>

#include <gtest/gtest.h>

namespace {

// A grid over three stores (code, name) with an edit after it, shown and focused; the errors the
// grid's boundary catches are collected.
struct EditGrid
{
    TNQuery stores;
    GridWindow window;
    TNDBGrid *grid = nullptr;
    QLineEdit *next = nullptr;
    QStringList errors;
    Zemora::ExceptionHandler previous;

    EditGrid()
    {
        stores.AddField(QStringLiteral("CODIGO"), TNFieldType::Integer);
        stores.AddField(QStringLiteral("NOME"), TNFieldType::String, 10);
        stores.CreateDataSet();
        const char *names[] = {"Centro", "Norte", "Sul"};
        for (int i = 0; i < 3; ++i) {
            stores.Append();
            stores.FieldByName(QStringLiteral("CODIGO"))->SetValue(i + 1);
            stores.FieldByName(QStringLiteral("NOME"))->SetAsString(QString::fromLatin1(names[i]));
            stores.Post();
        }
        stores.First();
        auto *layout = new QVBoxLayout(&window);
        grid = new TNDBGrid(&window);
        next = new QLineEdit(&window);
        layout->addWidget(grid);
        layout->addWidget(next);
        grid->SetDataSet(&stores);
        previous = Zemora::setExceptionHandler(
            [this](std::exception_ptr e) { errors << Zemora::exceptionMessage(e); });
        window.showActive();
        grid->setFocus();
    }
    ~EditGrid() { Zemora::setExceptionHandler(previous); }

    void goTo(int row, int column) { grid->setCurrentIndex(grid->model()->index(row, column)); }
    QString name(int row) const { return stores.RowValue(row, 1).toString(); }
    QString shown(int row, int column) const
    {
        return grid->model()->index(row, column).data().toString();
    }
};

} // namespace

// Typing opens the editor on the current cell (the character replaces the text); Enter posts the
// row, Esc cancels it; columns switched off, and a grid without the mode, take no typing.
TEST(TNDBGridCellEditing, TypingEditsTheCellEnterPostsEscCancels)
{
    EditGrid t;
    t.goTo(1, 1);
    QTest::keyClicks(t.grid, QStringLiteral("Oeste"));
    EXPECT_EQ(t.grid->CellEditor(), nullptr) << "read-only unless switched on";
    EXPECT_EQ(t.stores.State(), TNDataSetState::Browse);

    t.grid->SetCellEditing(true);
    t.goTo(1, 1);
    QTest::keyClicks(t.grid, QStringLiteral("Oeste"));
    ASSERT_NE(t.grid->CellEditor(), nullptr);
    EXPECT_EQ(t.grid->CellEditor()->text(), QStringLiteral("Oeste"));
    EXPECT_EQ(t.stores.State(), TNDataSetState::Edit);
    EXPECT_TRUE(t.grid->hasFocus());
    QTest::keyClick(t.grid, Qt::Key_Return);
    EXPECT_EQ(t.stores.State(), TNDataSetState::Browse);
    EXPECT_EQ(t.name(1), QStringLiteral("Oeste"));
    EXPECT_EQ(t.shown(1, 1), QStringLiteral("Oeste"));
    EXPECT_EQ(t.grid->CellEditor(), nullptr);

    // F2 keeps the text; caret keys and deletions act in the editor; Esc drops the row's change.
    QTest::keyClick(t.grid, Qt::Key_F2);
    ASSERT_NE(t.grid->CellEditor(), nullptr);
    QTest::keyClick(t.grid, Qt::Key_Home);
    QTest::keyClick(t.grid, Qt::Key_Delete);
    QTest::keyClicks(t.grid, QStringLiteral("L"));
    EXPECT_EQ(t.grid->CellEditor()->text(), QStringLiteral("Leste"));
    QTest::keyClick(t.grid, Qt::Key_Escape);
    EXPECT_EQ(t.stores.State(), TNDataSetState::Browse);
    EXPECT_EQ(t.name(1), QStringLiteral("Oeste"));
    EXPECT_EQ(t.grid->CellEditor(), nullptr);

    // Text longer than the field is cut at its size.
    QTest::keyClicks(t.grid, QStringLiteral("Sudoeste do Rio"));
    QTest::keyClick(t.grid, Qt::Key_Return);
    EXPECT_EQ(t.name(1), QStringLiteral("Sudoeste d"));

    t.grid->SetFieldEditable(QStringLiteral("codigo"), false);
    t.goTo(0, 0);
    QTest::keyClicks(t.grid, QStringLiteral("9"));
    EXPECT_EQ(t.grid->CellEditor(), nullptr);
    EXPECT_EQ(t.stores.State(), TNDataSetState::Browse);
    t.stores.FieldByName(QStringLiteral("NOME"))->SetReadOnly(true);
    t.goTo(0, 1);
    QTest::keyClicks(t.grid, QStringLiteral("X"));
    EXPECT_EQ(t.grid->CellEditor(), nullptr);
    EXPECT_EQ(t.name(0), QStringLiteral("Centro"));
    EXPECT_TRUE(t.errors.isEmpty()) << t.errors.join(QLatin1Char('|')).toStdString();
}

// Another row posts the edited one; a refused post or a text the field refuses keeps the row, its
// editor and the typed text.
TEST(TNDBGridCellEditing, AnotherRowPostsAndARefusalKeepsTheRow)
{
    EditGrid t;
    t.grid->SetCellEditing(true);
    t.goTo(0, 1);
    QTest::keyClicks(t.grid, QStringLiteral("Praia"));
    QTest::keyClick(t.grid, Qt::Key_Down);
    EXPECT_EQ(t.stores.State(), TNDataSetState::Browse);
    EXPECT_EQ(t.name(0), QStringLiteral("Praia"));
    EXPECT_EQ(t.stores.RecNo(), 2);
    EXPECT_EQ(t.grid->currentIndex().row(), 1);

    t.stores.BeforePost = [](TNQuery &ds) {
        if (ds.FieldByName(QStringLiteral("NOME"))->AsString().startsWith(QLatin1Char('X')))
            throw std::runtime_error("nome recusado");
    };
    QTest::keyClicks(t.grid, QStringLiteral("Xis"));
    QTest::keyClick(t.grid, Qt::Key_Up);
    QCoreApplication::processEvents();
    EXPECT_EQ(t.errors, QStringList{QStringLiteral("nome recusado")});
    EXPECT_EQ(t.stores.State(), TNDataSetState::Edit);
    EXPECT_EQ(t.stores.RecNo(), 2);
    EXPECT_EQ(t.grid->currentIndex().row(), 1);
    QTest::keyClick(t.grid, Qt::Key_Return);
    EXPECT_EQ(t.errors.size(), 2);
    EXPECT_EQ(t.stores.State(), TNDataSetState::Edit);
    EXPECT_EQ(t.name(1), QStringLiteral("Norte"));

    QTest::keyClick(t.grid, Qt::Key_Escape);
    t.errors.clear();
    Zemora::ScriptedPresenter presenter;
    t.goTo(2, 0);
    QTest::keyClicks(t.grid, QStringLiteral("abc"));
    QTest::keyClick(t.grid, Qt::Key_Return);
    EXPECT_EQ(t.errors, QStringList());
    ASSERT_EQ(presenter.records().size(), 1) << "not a number";
    EXPECT_EQ(presenter.records()[0].text, QStringLiteral("Valor inválido."));
    ASSERT_NE(t.grid->CellEditor(), nullptr);
    EXPECT_EQ(t.grid->CellEditor()->text(), QStringLiteral("abc"));
    EXPECT_EQ(t.stores.RowValue(2, 0).toInt(), 3);
}

// Down on the last row appends only when allowed, shows the new row in place and appends no
// second row below an untouched one; leaving an untouched new row drops it.
TEST(TNDBGridCellEditing, AppendOnlyWhenAllowed)
{
    EditGrid t;
    t.grid->SetCellEditing(true);
    t.goTo(2, 1);
    QTest::keyClick(t.grid, Qt::Key_Down);
    EXPECT_EQ(t.grid->model()->rowCount(), 3);
    EXPECT_EQ(t.stores.State(), TNDataSetState::Browse);

    t.grid->SetCanAppend(true);
    QTest::keyClick(t.grid, Qt::Key_Down);
    EXPECT_EQ(t.stores.State(), TNDataSetState::Insert);
    EXPECT_EQ(t.grid->model()->rowCount(), 4);
    EXPECT_EQ(t.grid->currentIndex().row(), 3);
    QTest::keyClick(t.grid, Qt::Key_Down);
    EXPECT_EQ(t.grid->model()->rowCount(), 4) << "no second row below an untouched one";
    QTest::keyClick(t.grid, Qt::Key_Up);
    EXPECT_EQ(t.stores.State(), TNDataSetState::Browse);
    EXPECT_EQ(t.grid->model()->rowCount(), 3);
    EXPECT_EQ(t.grid->currentIndex().row(), 2);

    QTest::keyClick(t.grid, Qt::Key_Down);
    t.goTo(3, 0);
    QTest::keyClicks(t.grid, QStringLiteral("4"));
    QTest::keyClick(t.grid, Qt::Key_Tab);
    EXPECT_EQ(t.grid->currentIndex().column(), 1);
    QTest::keyClicks(t.grid, QStringLiteral("Oeste"));
    EXPECT_EQ(t.shown(3, 0), QStringLiteral("4"));
    QTest::keyClick(t.grid, Qt::Key_Return);
    EXPECT_EQ(t.stores.State(), TNDataSetState::Browse);
    EXPECT_EQ(t.stores.RecordCount(), 4);
    EXPECT_EQ(t.name(3), QStringLiteral("Oeste"));
    EXPECT_EQ(t.grid->model()->rowCount(), 4);

    // Tab past the last column of the last row appends; leaving the grid drops the empty row.
    QTest::keyClick(t.grid, Qt::Key_Tab);
    EXPECT_EQ(t.stores.State(), TNDataSetState::Insert);
    EXPECT_EQ(t.grid->currentIndex(), t.grid->model()->index(4, 0));
    t.next->setFocus();
    EXPECT_TRUE(t.next->hasFocus());
    EXPECT_EQ(t.stores.State(), TNDataSetState::Browse);
    EXPECT_EQ(t.grid->model()->rowCount(), 4);
    EXPECT_TRUE(t.errors.isEmpty()) << t.errors.join(QLatin1Char('|')).toStdString();
}

// Tab moves between the editable columns keeping the row in edit; leaving the grid writes the
// typed text without posting, and a post from elsewhere takes the editor's text.
TEST(TNDBGridCellEditing, TabAndLeavingWriteTheTextAPostFromElsewhereTakesIt)
{
    EditGrid t;
    t.grid->SetCellEditing(true);
    t.goTo(0, 0);
    QTest::keyClicks(t.grid, QStringLiteral("11"));
    QTest::keyClick(t.grid, Qt::Key_Tab);
    EXPECT_EQ(t.stores.State(), TNDataSetState::Edit);
    EXPECT_EQ(t.stores.FieldByName(QStringLiteral("CODIGO"))->AsInteger(), 11);
    QTest::keyClicks(t.grid, QStringLiteral("Z"));
    QTest::sendKeyEvent(QTest::Click, t.grid, Qt::Key_Eacute, QStringLiteral("é"), {});
    QTest::keyClick(t.next, Qt::Key_A); // keys elsewhere do not reach the editor
    t.next->setFocus();
    EXPECT_TRUE(t.next->hasFocus());
    EXPECT_EQ(t.stores.State(), TNDataSetState::Edit);
    EXPECT_EQ(t.stores.FieldByName(QStringLiteral("NOME"))->AsString(), QStringLiteral("Zé"));
    t.stores.Post();
    EXPECT_EQ(t.name(0), QStringLiteral("Zé"));

    t.grid->setFocus();
    t.goTo(1, 1);
    QTest::keyClick(t.grid, Qt::Key_Backtab);
    EXPECT_EQ(t.grid->currentIndex().column(), 0);
    QTest::keyClick(t.grid, Qt::Key_Backtab);
    EXPECT_EQ(t.grid->currentIndex(), t.grid->model()->index(0, 1));
    QTest::keyClicks(t.grid, QStringLiteral("Mar"));
    t.stores.Post();
    EXPECT_EQ(t.name(0), QStringLiteral("Mar"));
    EXPECT_EQ(t.grid->CellEditor(), nullptr);
    EXPECT_TRUE(t.errors.isEmpty()) << t.errors.join(QLatin1Char('|')).toStdString();
}

TEST(TNDBGridCellEditing, KeysTheEditorLeavesUnusedGoToTheGrid)
{
    EditGrid t;
    t.grid->SetCellEditing(true);
    t.goTo(0, 1);
    QTest::keyClicks(t.grid, QStringLiteral("Leste"));
    ASSERT_NE(t.grid->CellEditor(), nullptr);
    // Neither key means anything to the editor; each reaches the grid once.
    QTest::keyClick(t.grid, Qt::Key_F5);
    QTest::keyClick(t.grid, Qt::Key_End, Qt::ControlModifier);
    EXPECT_TRUE(t.errors.isEmpty()) << t.errors.join('|').toStdString();
    EXPECT_EQ(t.grid->currentIndex().row(), 2);
    EXPECT_EQ(t.name(0), QStringLiteral("Leste")) << "leaving the row posts it";
}

// A number cell takes no more than its column holds: typed digits stop at its longest number, and
// a number past its range is refused in the grid with the message naming it, never as an error;
// the row is not posted with it.
TEST(TNDBGridCellEditing, ANumberCellTakesNoMoreThanItsColumn)
{
    EditGrid t;
    Zemora::ScriptedPresenter presenter;
    t.grid->SetCellEditing(true);
    t.goTo(0, 0);
    QTest::keyClicks(t.grid, QStringLiteral("123456789012345"));
    ASSERT_NE(t.grid->CellEditor(), nullptr);
    EXPECT_EQ(t.grid->CellEditor()->text(), QStringLiteral("1234567890"));
    QTest::keyClick(t.grid, Qt::Key_Return);
    EXPECT_EQ(t.stores.RowValue(0, 0).toLongLong(), 1234567890);

    t.goTo(1, 0);
    QTest::keyClicks(t.grid, QStringLiteral("2147483648"));
    QTest::keyClick(t.grid, Qt::Key_Return);
    ASSERT_EQ(presenter.records().size(), 1);
    EXPECT_EQ(presenter.records()[0].text,
              QStringLiteral("O valor informado em \"CODIGO\" é maior do que o campo comporta."));
    EXPECT_EQ(t.errors, QStringList());
    EXPECT_EQ(t.stores.RowValue(1, 0).toInt(), 2);
    QTest::keyClick(t.grid, Qt::Key_Escape);
    EXPECT_EQ(t.stores.State(), TNDataSetState::Browse);
    EXPECT_EQ(t.stores.RowValue(1, 0).toInt(), 2);
}
