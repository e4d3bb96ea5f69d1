/*
 * Drives the data grids with real clicks, keys and grabbed images over an in-memory dataset of
 * four stores, and reads the outcome back from both sides. The grid counts rows from 0 and the
 * dataset counts records from 1, so row 2 of the grid is record 3. Tests fill the dataset, attach
 * it to a grid and then act on either one, expecting the other to follow. The dataset is declared
 * ahead of the window or form that owns the grid, so the grid is destroyed while its dataset still
 * exists.
 */
#include "ui/grids/tests/gridtestkit.h"

#include "core/db/ndataset.h"
#include "core/db/ndatasetmodel.h"
#include "ui/edits/ndbvalid.h"
#include "ui/forms/exceptionboundary.h"
#include "ui/forms/modalpresenter.h"
#include "ui/forms/nforms.h"
#include "ui/grids/ndbgrids.h"

#include <QHeaderView>
#include <QLineEdit>
#include <QTest>
#include <QVBoxLayout>

#include <gtest/gtest.h>

namespace {

// Four rows of code and name in an in-memory dataset.
void fillStores(TNQuery &stores)
{
    // The label differs from the field name by its accent and case, so a header check can tell
    // which of the two the grid shows.
    stores.AddField(QStringLiteral("CODIGO"), TNFieldType::Integer)
        ->SetDisplayLabel(QStringLiteral("Código"));
    stores.AddField(QStringLiteral("NOME"), TNFieldType::String, 30)
        ->SetDisplayLabel(QStringLiteral("Nome"));
    stores.CreateDataSet();
    const char *names[] = {"Centro", "Norte", "Sul", "Leste"};
    for (int i = 0; i < 4; ++i) {
        stores.Append();
        // Codes run 10, 20, 30, 40, so a code cannot be mistaken for a record number. They ascend
        // while the names are not alphabetical, which gives the two columns different sort orders.
        stores.FieldByName(QStringLiteral("CODIGO"))->SetValue(10 * (i + 1));
        stores.FieldByName(QStringLiteral("NOME"))->SetAsString(QString::fromLatin1(names[i]));
        stores.Post();
    }
    // Posting leaves the last row current; the tests count on starting from record 1.
    stores.First();
}

QPoint rowCentre(QTableView &view, int row)
{
    // The point lies in column 1, so clicking it also makes NOME the selected field. It is in
    // viewport coordinates, which is why the clicks go to the viewport.
    return view.visualRect(view.model()->index(row, 1)).center();
}

} // namespace

TEST(TNDBGrid, CurrentRowIsTheDataSetsBothWays)
{
    TNQuery stores;
    fillStores(stores);
    GridWindow window;
    auto *grid = new TNDBGridView(&window);
    grid->resize(400, 200);
    grid->SetDataSet(&stores);
    window.showActive();

    EXPECT_EQ(grid->model()->headerData(0, Qt::Horizontal).toString(), QStringLiteral("Código"));
    EXPECT_EQ(grid->currentIndex().row(), 0);

    // The dataset moves: the grid follows, its whole row selected.
    stores.Locate(QStringLiteral("NOME"), QStringLiteral("Sul"));
    // "Sul" is the third record, hence row 2.
    EXPECT_EQ(grid->currentIndex().row(), 2);
    EXPECT_TRUE(grid->selectionModel()->isRowSelected(2, QModelIndex()));

    // The user moves: the dataset follows.
    QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, rowCentre(*grid, 1));
    EXPECT_EQ(stores.RecNo(), 2);
    EXPECT_EQ(grid->SelectedField()->FieldName(), QStringLiteral("NOME"));
    grid->setFocus();
    QTest::keyClick(grid, Qt::Key_Down);
    // The click left record 2, "Norte", current; Down moves one further, to "Sul".
    EXPECT_EQ(stores.FieldByName(QStringLiteral("NOME"))->AsString(), QStringLiteral("Sul"));

    // Rows added and removed keep the two in step.
    stores.Append();
    stores.FieldByName(QStringLiteral("CODIGO"))->SetValue(50);
    stores.Post();
    EXPECT_EQ(grid->model()->rowCount(), 5);
    // Compared with the dataset's own position instead of a fixed row, since what matters is that
    // both agree.
    EXPECT_EQ(grid->currentIndex().row(), stores.RecNo() - 1);
    stores.Delete();
    EXPECT_EQ(grid->model()->rowCount(), 4);
    EXPECT_EQ(grid->currentIndex().row(), stores.RecNo() - 1);
}

TEST(TNDBGrid, ARowTheDataSetCannotReachLeavesTheGridOnTheDataSetsRow)
{
    TNQuery stores;
    fillStores(stores);
    // Refuses moves of the dataset. It is set after the fill so that the fill's own moves are not
    // refused.
    stores.BeforeScroll = [](TNQuery &) { throw std::runtime_error("bloqueado"); };
    // Swallows what the grid reports when the move fails. The handler is shared by the whole test
    // program, so the old one is put back at the end.
    Zemora::ExceptionHandler previous = Zemora::setExceptionHandler([](std::exception_ptr) {});
    GridWindow window;
    auto *grid = new TNDBGrid(&window);
    grid->resize(400, 200);
    grid->SetDataSet(&stores);
    window.showActive();

    QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, rowCentre(*grid, 2));
    // Lets pending events run, so that both positions are read once the grid has settled.
    QCoreApplication::processEvents();
    EXPECT_EQ(stores.RecNo(), 1);
    EXPECT_EQ(grid->currentIndex().row(), 0);
    Zemora::setExceptionHandler(previous);
}

TEST(TNDBGridView, AlternateRowsSelectionAndCellHook)
{
    TNQuery stores;
    fillStores(stores);
    GridWindow window;
    auto *grid = new TNDBGridView(&window);
    grid->resize(400, 200);
    grid->SetDataSet(&stores);
    window.showActive();
    stores.Last(); // row 3 selected

    const QColor white = grid->palette().color(QPalette::Base);
    const QColor alternate = TColorToQColor(TNDBGridView::DefaultAlternateColor);
    // Alternation starts with the plain colour: rows 0 and 2 are plain, 1 and 3 alternate.
    EXPECT_EQ(rowColour(*grid, 0), white);
    EXPECT_EQ(rowColour(*grid, 1), alternate);
    EXPECT_EQ(rowColour(*grid, 2), white);
    // Row 3 would be an alternate one; the selection colour wins over it.
    EXPECT_EQ(rowColour(*grid, 3), grid->palette().color(QPalette::Highlight));

    // A business form colours the rows of one store; the others keep the grid's colours.
    grid->SetDefaultDrawing(false);
    grid->OnDrawColumnCell = [](TNCustomDBGrid &, TNGridDrawCell &cell) {
        // RowValue reads the painted row without moving the dataset, which would scroll the grid
        // in the middle of painting. Column 1 is the name. A selected row is left out so that it
        // keeps its highlight.
        if (cell.Field && cell.Row >= 0 && !cell.Selected &&
            cell.Field->DataSet()->RowValue(cell.Row, 1).toString() == QStringLiteral("Sul"))
            cell.BrushColor = Qt::red;
        // With default drawing off the hook has to paint the cell itself. The brush must be
        // changed before this call, which uses the cell as the hook left it.
        TNCustomDBGrid::DefaultDrawColumnCell(cell);
    };
    grid->viewport()->update();
    EXPECT_EQ(rowColour(*grid, 2), QColor(Qt::red));
    EXPECT_EQ(rowColour(*grid, 1), alternate);

    // Without the hook drawing anything, the cell keeps its background and shows no text.
    grid->OnDrawColumnCell = [](TNCustomDBGrid &, TNGridDrawCell &) {};
    const QImage image = grid->viewport()->grab().toImage();
    const QRect cell = grid->visualRect(grid->model()->index(0, 1));
    // Runs along the middle line of the cell, where text would leave other pixels, and skips the
    // outermost pixel at each end. Row 0 is a plain row, so white is its background.
    for (int x = cell.left() + 1; x < cell.right(); ++x)
        ASSERT_EQ(image.pixelColor(x, cell.center().y()), white) << x;
}

TEST(TNDBGrid, SingleBorderDrawsTheThreeDFrame)
{
    TNQuery stores;
    fillStores(stores);
    GridWindow window;
    auto *grid = new TNDBGrid(&window);
    grid->resize(300, 150);
    grid->SetDataSet(&stores);
    // A TColor keeps red in its low byte and blue in its high one, the reverse of the usual
    // RRGGBB. Two different colours show which edges take which setting: dark at top and left,
    // high at bottom and right.
    grid->SetDarkColor(0x0000FF); // red
    grid->SetHighColor(0xFF0000); // blue
    window.showActive();

    QImage image = grid->grab().toImage();
    // The last pixel is at size minus one. Sampling 5 pixels along an edge stays clear of the
    // corners, where the two colours meet.
    const int r = image.width() - 1, b = image.height() - 1;
    EXPECT_EQ(image.pixelColor(5, 0), QColor(Qt::red));
    EXPECT_EQ(image.pixelColor(0, 5), QColor(Qt::red));
    EXPECT_EQ(image.pixelColor(5, b), QColor(Qt::blue));
    EXPECT_EQ(image.pixelColor(r, 5), QColor(Qt::blue));

    grid->SetBorderStyle(TNCustomDBGrid::bsNone);
    // The earlier image is a snapshot, so the grid is grabbed again; one dark and one high edge
    // are enough to show that the frame is gone.
    image = grid->grab().toImage();
    EXPECT_NE(image.pixelColor(5, 0), QColor(Qt::red));
    EXPECT_NE(image.pixelColor(r, 5), QColor(Qt::blue));
}

namespace {
// A form with an edit, a grid and another edit, moving the focus by the form's key rules.
struct GridForm : TNForm
{
    GridForm()
    {
        auto *layout = new QVBoxLayout(this);
        // Qt chains the tab order by construction, so creating the three in this order puts the
        // grid between the two edits.
        before = new QLineEdit(this);
        grid = new TNDBGridView(this);
        after = new QLineEdit(this);
        layout->addWidget(before);
        layout->addWidget(grid);
        layout->addWidget(after);
        // The form's key rules, such as Enter moving on to the next control, act on keys pressed
        // in its children.
        SetKeyPreview(true);
        resize(400, 300);
    }
    QLineEdit *before;
    TNDBGridView *grid;
    QLineEdit *after;
};
} // namespace

TEST(TNDBGrid, DownMovesTheRowAndOnlyCtrlLeavesTheGrid)
{
    TNQuery stores;
    fillStores(stores);
    GridForm form;
    form.grid->SetDataSet(&stores);
    form.show();
    form.activateWindow();
    QApplication::setActiveWindow(&form);
    form.grid->setFocus();
    // Activation and focus changes arrive as events; they must be handled before keys are sent.
    QCoreApplication::processEvents();

    QTest::keyClick(form.grid, Qt::Key_Down);
    EXPECT_TRUE(form.grid->hasFocus());
    EXPECT_EQ(stores.RecNo(), 2);
    // Enter moves on from an edit but stays in the grid.
    QTest::keyClick(form.grid, Qt::Key_Return);
    EXPECT_TRUE(form.grid->hasFocus());
    // Ctrl has to be the only modifier: with Shift added the grid keeps the focus.
    QTest::keyClick(form.grid, Qt::Key_Down, Qt::ControlModifier | Qt::ShiftModifier);
    EXPECT_TRUE(form.grid->hasFocus());
    QTest::keyClick(form.grid, Qt::Key_Down, Qt::ControlModifier);
    EXPECT_TRUE(form.after->hasFocus());
    // Enter in the edit before it comes into the grid.
    form.before->setFocus();
    QTest::keyClick(form.before, Qt::Key_Return);
    EXPECT_TRUE(form.grid->hasFocus());
}

TEST(TNDBGrid, LeavingRunsBeforeExitAndValidateAndAFailureKeepsTheFocus)
{
    TNQuery stores;
    fillStores(stores);
    GridWindow window;
    auto *layout = new QVBoxLayout(&window);
    auto *grid = new TNDBGrid(&window);
    auto *next = new QLineEdit(&window);
    layout->addWidget(grid);
    layout->addWidget(next);
    grid->SetDataSet(&stores);
    window.showActive();

    QStringList log;
    // The handlers capture these flags by reference, so one pair of handlers serves the three runs
    // below.
    bool validate = true;
    bool fail = false;
    grid->OnBeforeExit = [&](QWidget *sender, bool &v) {
        log << QStringLiteral("beforeExit");
        EXPECT_EQ(sender, grid);
        // The flag goes back to the grid through the reference; false makes it skip OnValidate.
        v = validate;
    };
    grid->OnValidate = [&](QWidget *sender) {
        log << QStringLiteral("validate");
        RaiseValidationIf(QStringLiteral("Selecione uma loja."), fail, sender);
    };

    grid->setFocus();
    QTest::keyClick(grid, Qt::Key_Tab);
    EXPECT_TRUE(next->hasFocus());
    EXPECT_EQ(log, QStringList({"beforeExit", "validate"}));

    log.clear();
    validate = false;
    grid->setFocus();
    QTest::keyClick(grid, Qt::Key_Tab);
    // OnBeforeExit answered false, so the log has no "validate" entry.
    EXPECT_EQ(log, QStringList({"beforeExit"}));

    log.clear();
    validate = true;
    fail = true;
    // Records the validation message in place of a dialog that would wait for a user.
    Zemora::ScriptedPresenter presenter;
    grid->setFocus();
    QTest::keyClick(grid, Qt::Key_Tab);
    EXPECT_TRUE(grid->hasFocus());
    ASSERT_EQ(presenter.records().size(), 1);
    EXPECT_EQ(presenter.records()[0].text, QStringLiteral("Selecione uma loja."));
}

TEST(TNDBGrid, ColumnsFitOnceAndKeepTheirWidthsWhenTheRowsReload)
{
    TNQuery stores;
    fillStores(stores);
    // Set before the dataset is attached, because the columns are fitted at that moment. The width
    // of 30 makes the name column the wider one.
    stores.FieldByName(QStringLiteral("NOME"))->SetDisplayWidth(30);
    TNDBGrid grid;
    grid.SetDataSet(&stores);
    const int fitted = grid.columnWidth(1);
    EXPECT_GT(fitted, grid.columnWidth(0));

    grid.setColumnWidth(0, 77); // the user's width
    stores.Close();
    stores.Open();
    // Refitting on reopening would replace the 77 with a computed width.
    EXPECT_EQ(grid.columnWidth(0), 77);
    EXPECT_EQ(grid.columnWidth(1), fitted);
}

namespace {

QStringList names(TNQuery &stores)
{
    QStringList result;
    // The walk moves the current record, and the grid with it, so the position is saved and
    // restored. The number still means the same record because the order does not change during
    // the walk.
    const int saved = stores.RecNo();
    for (stores.First(); !stores.Eof(); stores.Next())
        result << stores.FieldByName(QStringLiteral("NOME"))->AsString();
    stores.SetRecNo(saved);
    return result;
}

void clickTitle(QTableView &view, int column)
{
    QHeaderView *header = view.horizontalHeader();
    // The middle of the section stays clear of the edges, where a press would start resizing. The
    // position is relative to the header's viewport, which is where the mouse events go.
    const QPoint centre(header->sectionViewportPosition(column) + header->sectionSize(column) / 2,
                        header->height() / 2);
    QTest::mouseClick(header->viewport(), Qt::LeftButton, {}, centre);
}

} // namespace

TEST(TNDBGrid, TitleClickRunsTheHookAndSortsOnlyWhenAskedKeepingTheRecord)
{
    TNQuery stores;
    fillStores(stores);
    GridWindow window;
    auto *grid = new TNDBGridView(&window);
    grid->resize(400, 200);
    grid->SetDataSet(&stores);
    window.showActive();
    QList<int> clicked;
    grid->OnTitleClick = [&](TNCustomDBGrid &, int column) { clicked << column; };
    const QStringList unsorted = {"Centro", "Norte", "Sul", "Leste"};

    // Not opted in: the hook hears the click, the order stays.
    clickTitle(*grid, 1);
    EXPECT_EQ(clicked, QList<int>{1});
    EXPECT_EQ(names(stores), unsorted);

    // Opted in: ordered by the clicked column, the current record kept and shown.
    stores.Locate(QStringLiteral("NOME"), QStringLiteral("Norte"));
    grid->SetSortByTitle(true);
    clickTitle(*grid, 1);
    // The sort is the dataset's own index, so code walking the dataset sees the new order too, not
    // just the grid.
    EXPECT_EQ(stores.IndexFieldNames(), QStringLiteral("NOME"));
    EXPECT_EQ(names(stores), (QStringList{"Centro", "Leste", "Norte", "Sul"}));
    EXPECT_EQ(stores.FieldByName(QStringLiteral("NOME"))->AsString(), QStringLiteral("Norte"));
    // "Norte" was row 1 in fill order and is row 2 once sorted, after "Centro" and "Leste"; the
    // record is the same.
    EXPECT_EQ(grid->currentIndex().row(), 2);
    EXPECT_EQ(grid->model()->index(1, 1).data().toString(), QStringLiteral("Leste"));

    clickTitle(*grid, 0);
    // The codes ascend in fill order, so sorting by code gives back the unsorted list.
    EXPECT_EQ(names(stores), unsorted);
    EXPECT_EQ(grid->currentIndex().row(), 1);
    // The hook ran once for each left click, with sorting off and on.
    EXPECT_EQ(clicked, (QList<int>{1, 1, 0}));

    // The right button is no title click.
    QHeaderView *header = grid->horizontalHeader();
    QTest::mouseClick(header->viewport(), Qt::RightButton, {},
                      QPoint(header->sectionViewportPosition(1) + 5, header->height() / 2));
    EXPECT_EQ(clicked.size(), 3);
    EXPECT_EQ(names(stores), unsorted);
}

namespace {
// Pixels of a title painted in a clearly red ink.
int redPixels(QHeaderView &header, int column)
{
    const QImage image = header.viewport()->grab().toImage();
    const int left = header.sectionViewportPosition(column);
    int count = 0;
    for (int x = left; x < left + header.sectionSize(column); ++x)
        for (int y = 0; y < image.height(); ++y) {
            const QColor c = image.pixelColor(x, y);
            // Counts only strong red: pure red (255, 0, 0) passes, while a blended edge pixel such
            // as (255, 128, 128) fails on green and blue. The comparison adds 0 or 1.
            count += c.red() > 150 && c.green() < 90 && c.blue() < 90;
        }
    return count;
}
} // namespace

TEST(TNDBGrid, TitleColourPerColumnOutlivesTheDataSet)
{
    TNQuery stores, others;
    fillStores(stores);
    fillStores(others);
    GridWindow window;
    auto *grid = new TNDBGrid(&window);
    grid->resize(400, 200);
    // The colour is kept by column number, so it can be given before the column exists and shows
    // once a dataset is attached.
    grid->SetTitleColor(1, Qt::red); // before any dataset
    grid->SetDataSet(&stores);
    window.showActive();
    // The header belongs to the grid and not to the dataset, so this reference still holds after
    // the dataset is swapped.
    QHeaderView &header = *grid->horizontalHeader();

    EXPECT_EQ(grid->model()->headerData(1, Qt::Horizontal, Qt::ForegroundRole).value<QBrush>(),
              QBrush(Qt::red));
    // An invalid value leaves the title in the header's normal ink.
    EXPECT_FALSE(grid->model()->headerData(0, Qt::Horizontal, Qt::ForegroundRole).isValid());
    EXPECT_GT(redPixels(header, 1), 0);
    EXPECT_EQ(redPixels(header, 0), 0);

    // Moved to the other column on another dataset: the header repaints both.
    grid->SetDataSet(&others);
    // An invalid colour removes the column's own colour.
    grid->SetTitleColor(1, QColor());
    grid->SetTitleColor(0, Qt::red);
    EXPECT_EQ(grid->TitleColor(0), QColor(Qt::red));
    EXPECT_GT(redPixels(header, 0), 0);
    EXPECT_EQ(redPixels(header, 1), 0);
    // Colouring a title leaves its text alone.
    EXPECT_EQ(header.model()->headerData(0, Qt::Horizontal).toString(), QStringLiteral("Código"));
}
