/*
 * Drives the sales monitor form against a real database, with three sales on 31/03/2024 and the
 * clock fixed to that day. A test normally calls search(), which picks a tab, types unit and date
 * and opens the view; it then reads the form's query FQV_, the two ranking queries or the SQL text
 * to check rows and sorting. Colours, bold text and panel positions are checked on painted pixels
 * and widget geometry, so the form has to be shown and active for those. Sales that a test adds
 * are removed by the TRUNCATE in TearDown, which leaves the next test with the three base sales.
 */
#include "core/clock.h"
#include "core/db/ndataset.h"
#include "core/db/nsql.h"
#include "fiscal_reports/tests/fiscalreportsfixture.h"
#include "fiscal_reports/viw_monitor_venda.h"
#include "shell/modules/tests/mainwindowtask.h"
#include "ui/edits/nctrls.h"
#include "ui/edits/ndateedit.h"
#include "ui/edits/nkeyctrls.h"
#include "ui/edits/ntagctrls.h"
#include "ui/graphics/nextctrls.h"
#include "ui/grids/ndbgrids.h"

#include <QAbstractButton>
#include <QButtonGroup>
#include <QDir>
#include <QFile>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QSpinBox>
#include <QTabWidget>
#include <QTest>

namespace {

// Unit 1 on 31/03/2024: PDV 1 sales 1 (10:00, 100 cash) and 2 (11:00, 50 card), PDV 2 sale 3
// (10:30, 30 cash); items of goods 1003 and 2001.
const QString MonitorSales = QStringLiteral(R"SQL(
TRUNCATE ttransacao CASCADE;
INSERT INTO tcxa_caixa (tcxa_unidade_fk_pk, tcxa_caixa_pk, tcxa_nome) VALUES (1, 2, 'CAIXA 02');
INSERT INTO ttransacao (id_pk, numero_loja_uk, numero_transacao_uk, numero_pdv_uk,
    numero_serie_impressora_uk, data_hora_transacao_uk, tipo, cancelada, usuario_fk,
    valor_bruto, valor_liquido, valor_desconto)
VALUES (1, 1, 1, 1, 'S1', TIMESTAMP '2024-03-31 10:00:00', 'SC', 'N', 701, 100, 100, 0),
       (2, 1, 2, 1, 'S1', TIMESTAMP '2024-03-31 11:00:00', 'SC', 'N', 701, 55, 50, 5),
       (3, 1, 3, 2, 'S2', TIMESTAMP '2024-03-31 10:30:00', 'SC', 'N', 701, 30, 30, 0);
INSERT INTO ttransacao_item (id_pk, transacao_fk_uk, numero_item_uk, codigo_primario_uk,
    codigo_secundario_uk, quantidade, valor_total, valor_desconto)
VALUES (1, 1, 1, 2001, 0, 1, 100, 0), (2, 2, 1, 1003, 0, 2, 50, 5), (3, 3, 1, 1003, 0, 1, 30, 0);
INSERT INTO ttransacao_recebimentos (id_pk, transacao_fk_uk, numero_recebimento_uk,
    tipo_recebimento, valor_recebido)
VALUES (1, 1, 1, 1, 100), (2, 2, 1, 7, 50), (3, 3, 1, 1, 30);
)SQL");

// Gives each test a freshly opened form on top of the MonitorSales rows. Tests change the rows,
// the sort columns and the current tab freely, since none of these outlive the test.
class ViwMonitorVendaTest : public FiscalReportsFixture
{
protected:
    void SetUp() override
    {
        FiscalReportsFixture::SetUp();
        // Fixed before the form opens, because the form's creation fills the base date from
        // Clock::today(), and returning to the selection sets the comparison date from it too.
        Clock::setSource([] { return QDateTime(QDate(2024, 3, 31), QTime(12, 0)); });
        ShellSql(MonitorSales);
        form = openRegistered<TViwMonitorVenda>(QStringLiteral("TViwMonitorVenda"));
        ASSERT_NE(form, nullptr);
    }
    void TearDown() override
    {
        // The form goes first, while its tables still have their rows and the clock is still
        // fixed; the base fixture is torn down last because the form and ShellSql depend on what
        // it set up.
        form.reset();
        ShellSql(QStringLiteral("TRUNCATE ttransacao CASCADE"));
        Clock::setSource({});
        FiscalReportsFixture::TearDown();
    }
    // Searches unit 1 on `base`, given as digits only (ddMMyyyy), and ends with the view open on
    // `tab`. The tab numbers are the form's: 0 registers, 1 goods, 2 operators, 3 hours, 4 best
    // sellers.
    void search(int tab, const QString &base = QStringLiteral("31032024"))
    {
        // The tab is set before the search because SearchRecord reads the current index at its
        // start, computes group 1 and then returns to that tab. With no view open yet, this switch
        // refreshes nothing.
        form->FPageControl->setCurrentIndex(tab);
        typeInto(form->FEditUnit, QStringLiteral("1"));
        typeInto(form->EDT_DATA_BASE, base);
        form->OpenView();
        showActive(*form); // back from the wait window
    }
    // Clicks the middle of a column title, away from its borders, where a press would start a
    // resize instead of a sort. Pending events run first so that the section positions are those
    // of the grid as laid out.
    void clickTitle(TNDBGrid *grid, int column)
    {
        QCoreApplication::processEvents();
        QHeaderView *header = grid->horizontalHeader();
        QTest::mouseClick(
            header->viewport(), Qt::LeftButton, {},
            QPoint(header->sectionViewportPosition(column) + header->sectionSize(column) / 2,
                   header->height() / 2));
    }
    std::unique_ptr<TViwMonitorVenda> form;
};

// The columns whose title the header draws in the sort colour.
QList<int> redTitles(TNDBGrid *grid)
{
    // Compares with the RGB form of the form's SortTitleColor: a TColor keeps red in its low byte,
    // so 249 is (249, 0, 0). A title without its own colour yields an empty brush, which differs
    // from this solid one. A correct grid gives exactly one entry.
    QList<int> red;
    for (int c = 0; c < grid->model()->columnCount(); ++c)
        if (grid->model()->headerData(c, Qt::Horizontal, Qt::ForegroundRole).value<QBrush>() ==
            QBrush(QColor(249, 0, 0)))
            red << c;
    return red;
}

// What a grid painted in one cell: its background (clear of the text), the pixels of red and of
// green ink, and the text's width.
struct Cell
{
    QColor background;
    int red = 0, green = 0, width = 0;
};
Cell paintedCell(TNDBGrid *grid, int row, int column)
{
    // Grabs the viewport rather than the grid, since visualRect() answers in viewport coordinates.
    // The row must be visible, and should not be the current row when its own colours are wanted,
    // because the form leaves selected cells to the default highlight.
    const QImage image = grid->viewport()->grab().toImage();
    const QRect rect = grid->visualRect(grid->model()->index(row, column));
    Cell cell;
    // One pixel in from the left edge at mid height, where the text's margin leaves the plain
    // background showing.
    cell.background = image.pixelColor(rect.left() + 1, rect.center().y());
    // Starts crossed over, so the first inked pixel sets both ends. A cell without ink keeps them
    // crossed and gets a width below 1 instead of a false measure.
    int left = rect.right(), right = rect.left();
    for (int x = rect.left(); x <= rect.right(); ++x)
        for (int y = rect.top(); y <= rect.bottom(); ++y) {
            const QColor c = image.pixelColor(x, y);
            if (c == cell.background)
                continue;
            left = std::min(left, x);
            right = std::max(right, x);
            // Counts only strong red or strong green, so the pale edge pixels of antialiased
            // letters and ordinary black text add to neither count.
            cell.red += c.red() > 150 && c.green() < 90 && c.blue() < 90;
            cell.green += c.green() > 90 && c.red() < 60 && c.blue() < 60;
        }
    cell.width = right - left + 1;
    return cell;
}

} // namespace

// Checks the order of the procedure calls behind one search. The stored procedure is swapped for
// one that just logs its pi_grupo, so the log shows the groups that the form asked for.
TEST_F(ViwMonitorVendaTest, SearchComputesGroupOneThenTheActiveTab)
{
    // The replacement has the same parameter list, otherwise PostgreSQL would create an overload
    // beside the real procedure. It runs with its caller's rights, hence the grant on the log
    // table.
    ShellSql(QStringLiteral(
        "CREATE TABLE IF NOT EXISTS tst_monitor_chamadas (grupo integer); "
        "GRANT INSERT ON tst_monitor_chamadas TO zemora_app; "
        "CREATE OR REPLACE PROCEDURE pctr_monitoracao_venda3(pi_unidade numeric, pi_data date, "
        "pi_acao varchar, pi_op_ant varchar, pi_data_ant date, pi_vendedor numeric, "
        "pi_grupo numeric) LANGUAGE plpgsql AS $$ BEGIN INSERT INTO tst_monitor_chamadas "
        "VALUES (pi_grupo); END $$"));
    // Tab 2 stands for group 3, as Refresh uses the tab index plus one.
    search(2);
    const QString calls =
        ShellValue(QStringLiteral("SELECT string_agg(grupo::text, ',') FROM tst_monitor_chamadas"));
    // The real procedure is put back by running its script before the checks on the calls, so a
    // failed expectation does not leave the logging version in the database for other tests. The
    // calls were read beforehand because the log table is dropped here.
    QFile script(qEnvironmentVariable("ZEMORA_SOURCE_DIR") +
                 QStringLiteral("/db/central/730_relatorios_vendas.sql"));
    ASSERT_TRUE(script.open(QIODevice::ReadOnly));
    ShellSql(QString::fromUtf8(script.readAll()) +
             QStringLiteral("; DROP TABLE tst_monitor_chamadas"));
    // Group 1 comes from Refresh(1) in SearchRecord, group 3 from the Refresh() that follows. A
    // third entry would mean that one of the tab switches in between had started a refresh of its
    // own.
    EXPECT_EQ(calls, QStringLiteral("1,3"));
    // The title names the unit searched.
    const QString name = ShellValue(
        QStringLiteral("SELECT tund_fantasia FROM tund_unidade WHERE tund_unidade_pk = 1"));
    ASSERT_FALSE(name.trimmed().isEmpty());
    EXPECT_EQ(form->PNLUnidades->text(), QStringLiteral("Unidade de Negócios: ") + name.trimmed());
    EXPECT_EQ(form->FPageControl->currentIndex(), 2);
    EXPECT_TRUE(form->FQV_->Active());
    EXPECT_TRUE(form->BtnMonitor->isEnabled());
    EXPECT_EQ(form->DBG_OPERADOR->DataSet(), form->FQV_);
}

// Follows one sort choice through the title colour, the order label and the end of the SQL,
// reached by mouse, by arrow keys and by calling SortBy directly.
TEST_F(ViwMonitorVendaTest, SortColumnsFromTitlesAndArrows)
{
    search(0);
    ASSERT_TRUE(form->FQV_->Active());
    // The total row first, then the PDVs by "Valor Fat Total" descending.
    QStringList rows;
    for (form->FQV_->First(); !form->FQV_->Eof(); form->FQV_->Next())
        rows << form->FQV_->FieldByName(QStringLiteral("RCTR_NOME"))->AsString() +
                    QLatin1Char(' ') +
                    form->FQV_->FieldByName(QStringLiteral("RCTR_TOTAL_REC"))->DisplayText();
    // Register 1 took 100 + 50 and register 2 took 30, so the total is 180. The total row leads
    // because RCTR_FLAG DESC comes before the sort column in the ORDER BY.
    EXPECT_EQ(rows, QStringList({QStringLiteral("TOTAL 180,00"), QStringLiteral("CAIXA 01 150,00"),
                                 QStringLiteral("CAIXA 02 30,00")}));
    EXPECT_EQ(redTitles(form->DBG_CAIXA), QList<int>{5});

    struct Case
    {
        int column;
        const char *addition, *label;
    };
    // Columns 0 and 1 sort ascending and the later ones descending; the code follows as a
    // tie-breaker. Column 1 therefore shows no DESC, while column 3 does.
    const Case cases[] = {{1, ", RCTR_NOME, RCTR_CODIGO ", "Ordem: Caixa"},
                          {3, ", RCTR_TOTAL_PEDIDO DESC, RCTR_CODIGO ", "Ordem: Pedidos"}};
    for (const Case &c : cases) {
        clickTitle(form->DBG_CAIXA, c.column);
        EXPECT_EQ(form->SortColumn(0), c.column);
        EXPECT_TRUE(form->FQV_->SQL().endsWith(QLatin1String(c.addition)))
            << form->FQV_->SQL().toStdString();
        EXPECT_EQ(form->LBL_ORDEM[0]->text(), QString::fromUtf8(c.label));
        EXPECT_EQ(redTitles(form->DBG_CAIXA), QList<int>{c.column});
    }
    // Right on the last column wraps to the first, Left on the first to the last.
    form->SortBy(0, 17);
    // The register grid has 18 columns: Right gives (17 + 1 + 18) % 18 = 0, and Left gives (0 - 1
    // + 18) % 18 = 17. The grid's event filter takes both keys before the grid can move its
    // current cell.
    QTest::keyClick(form->DBG_CAIXA, Qt::Key_Right);
    EXPECT_EQ(form->SortColumn(0), 0);
    EXPECT_EQ(redTitles(form->DBG_CAIXA), QList<int>{0});
    QTest::keyClick(form->DBG_CAIXA, Qt::Key_Left);
    EXPECT_EQ(form->SortColumn(0), 17);
    EXPECT_EQ(redTitles(form->DBG_CAIXA), QList<int>{17});
    EXPECT_TRUE(
        form->FQV_->SQL().endsWith(QStringLiteral(", RCTR_TOTAL_TROCO DESC, RCTR_CODIGO ")));

    // Goods sort by the calculated code.
    form->FPageControl->setCurrentIndex(1);
    // The displayed code is replaced by RCTR_CODIGO_CALCULADO, which is also the tie-breaker of
    // this tab, so the same name appears twice.
    form->SortBy(1, 0);
    EXPECT_EQ(form->OrderAddition(1),
              QStringLiteral(", RCTR_CODIGO_CALCULADO, RCTR_CODIGO_CALCULADO "));
}

// Checks the date arithmetic alone first, then through the radio buttons of the hours tab.
TEST_F(ViwMonitorVendaTest, ComparisonDates)
{
    const QDate custom(2024, 1, 5);
    EXPECT_EQ(TViwMonitorVenda::ComparisonDate(0, QDate(2024, 3, 31), custom), QDate(2024, 3, 30));
    EXPECT_EQ(TViwMonitorVenda::ComparisonDate(1, QDate(2024, 3, 31), custom), QDate(2024, 3, 24));
    // 31/03 has no counterpart in February, so the day is clipped to 28/02. The next case clips
    // 29/02/2024 in the same way, as 2023 is not a leap year.
    EXPECT_EQ(TViwMonitorVenda::ComparisonDate(2, QDate(2023, 3, 31), custom), QDate(2023, 2, 28));
    EXPECT_EQ(TViwMonitorVenda::ComparisonDate(3, QDate(2024, 2, 29), custom), QDate(2023, 2, 28));
    EXPECT_EQ(TViwMonitorVenda::ComparisonDate(4, QDate(2024, 3, 31), custom), custom);

    search(3);
    // click() makes the button group emit idClicked, which setChecked() would not do; that signal
    // is what fills the date, updates the panels and refreshes. One month before 31/03/2024 is
    // 29/02/2024, a leap year's last February day.
    form->RG_PERIODOANT->button(2)->click();
    EXPECT_EQ(form->EDT_DATA->Text(), QStringLiteral("29/02/2024"));
    EXPECT_EQ(form->PNL_DT_ANT->text(), QStringLiteral("29/02/2024"));
    EXPECT_EQ(form->PNL_DT_SEL->text(), QStringLiteral("31/03/2024"));
    // There are no sales on the comparison day, so the first hour is that of the sales at 10:00
    // and 10:30.
    EXPECT_EQ(form->FQV_->FieldByName(QStringLiteral("RCTR_NOME"))->AsString(),
              QStringLiteral("10:00"));
}

// The export must offer what the grid shows: the same captions in the same order, without the
// table's other fields.
TEST_F(ViwMonitorVendaTest, ExportWithTheGridsColumns)
{
    search(0);
    const int before = int(presenter->records().size());
    click(form->btnExportar);
    ASSERT_GT(presenter->records().size(), before);
    TNExportFieldList fields;
    // The export query is still open once the wizard has been dealt with, so its visible fields
    // and labels can be read back here.
    ListQueryFields(*form->FQExp_, QLatin1Char(','), fields);
    QStringList labels;
    for (const auto &f : fields)
        labels << f.label;
    EXPECT_EQ(
        labels,
        QStringList({"Código", "Caixa", "Qtde", "Pedidos", "Desconto", "Valor Fat Total",
                     "Pag. IBI", "Saque IBI", "Recarga", "Dinheiro", "Cheq. a Vista", "Cheque Pré",
                     "Ticket", "Promissórias", "Boleto Banc.", "Cartão", "Vale Compra", "Troco"}));

    // The ranking tab has no entry in the form's column table, so the export ends in a message
    // before it looks for one.
    form->FPageControl->setCurrentIndex(4);
    click(form->btnExportar);
    EXPECT_EQ(texts().last(), QStringLiteral("Não é possível exportar os dados dessa visão."));
}

// Covers both ways of searching goods: by the start of the text, and by the largest value not
// above the number typed. Which one applies depends on the column number compared as text.
TEST_F(ViwMonitorVendaTest, GoodsSearchByTextOrLargestNumber)
{
    search(1);
    ASSERT_EQ(form->DBG_MERCADORIA->DataSet(), form->FQV_);
    // The default column set at the form's creation; numbers count from 1, so 5 is "Valor
    // Líquido".
    EXPECT_EQ(form->EDT_CAMPO_MERCADORIA->Text(), QStringLiteral("5"));
    auto current = [this] {
        return form->FQV_->FieldByName(QStringLiteral("RCTR_CODIGO_MERC"))->AsString();
    };
    struct Case
    {
        const char *column, *text, *goods;
    };
    // By total value descending: goods 2001 (quantity 1, 100,00), 1003 (quantity 3, 85,00).
    const Case cases[] = {{"2", "smart", "2001"}, // description, case ignored
                          {"1", "100", "1003"},   // code prefix
                          {"4", "2", "2001"},     // quantity: the largest not above 2 is 1
                          {"4", "5", "1003"},     // the largest not above 5 is 3
                          {"10", "0", "2001"}};   // stock: a text prefix, the first row
    for (const Case &c : cases) {
        SCOPED_TRACE(c.column);
        // Starts each case on the last row, goods 1003, so that reaching 2001 takes a move by the
        // search.
        form->FQV_->Last();
        typeInto(form->EDT_CAMPO_MERCADORIA, QLatin1String(c.column));
        // Changing the column empties the search text, and an empty text makes the search return
        // without moving the current row.
        EXPECT_TRUE(form->EDT_CONSULTA_MERCADORIA->text().isEmpty());
        typeInto(form->EDT_CONSULTA_MERCADORIA, QLatin1String(c.text));
        EXPECT_EQ(current(), QLatin1String(c.goods));
    }
    // A title click makes its column the search column.
    QCoreApplication::processEvents();
    QHeaderView *header = form->DBG_MERCADORIA->horizontalHeader();
    QTest::mouseClick(header->viewport(), Qt::LeftButton, {},
                      QPoint(header->sectionViewportPosition(2) + header->sectionSize(2) / 2,
                             header->height() / 2));
    // The third title has index 2, and the search columns count from 1.
    EXPECT_EQ(form->EDT_CAMPO_MERCADORIA->Text(), QStringLiteral("3"));
}

// Checks what is painted, since colours and bold are set while a cell is drawn and leave no trace
// in the data. The second half covers the hours tab: the custom date, the growth figures and the
// panels over the columns.
TEST_F(ViwMonitorVendaTest, TotalRowsAndGrowthColoursAndTheHourPanels)
{
    form->resize(1200, 700);
    // The register tab: the total row in bold red on silver once it is not the current row; the
    // registers' rows keep the grid's colours.
    search(0);
    // Moves the current row off the total, which as the selected row would be drawn in the
    // highlight colours.
    QTest::keyClick(form->DBG_CAIXA, Qt::Key_Down);
    ASSERT_EQ(form->FQV_->FieldByName(QStringLiteral("RCTR_NOME"))->AsString(),
              QStringLiteral("CAIXA 01"));
    const Cell total = paintedCell(form->DBG_CAIXA, 0, 1);
    EXPECT_EQ(total.background, QColor(0xC0, 0xC0, 0xC0));
    EXPECT_GT(total.red, 0);
    // Row 2 is CAIXA 02: neither the total nor the current row, so nothing in the drawing code
    // should touch it.
    const Cell pdv = paintedCell(form->DBG_CAIXA, 2, 1);
    EXPECT_EQ(pdv.background, form->DBG_CAIXA->palette().color(QPalette::Base));
    EXPECT_EQ(pdv.red, 0);

    // 15/03/2024: 09:00 10,00, 10:15 200,00, 11:20 20,00.
    ShellSql(QStringLiteral(
        "INSERT INTO ttransacao (id_pk, numero_loja_uk, numero_transacao_uk, numero_pdv_uk, "
        "numero_serie_impressora_uk, data_hora_transacao_uk, tipo, cancelada, usuario_fk, "
        "valor_bruto, valor_liquido, valor_desconto) VALUES "
        "(11, 1, 11, 1, 'S1', TIMESTAMP '2024-03-15 09:00:00', 'SC', 'N', 701, 10, 10, 0), "
        "(12, 1, 12, 1, 'S1', TIMESTAMP '2024-03-15 10:15:00', 'SC', 'N', 701, 200, 200, 0), "
        "(13, 1, 13, 1, 'S1', TIMESTAMP '2024-03-15 11:20:00', 'SC', 'N', 701, 20, 20, 0)"));
    form->FPageControl->setCurrentIndex(3);
    showActive(*form);
    // Counts state changes of the view query. It has to stay at 0 after the click on
    // "Customizado", which just enables and focuses the date edit; refreshing there would compare
    // with a date not yet entered.
    int opened = 0;
    QObject::connect(form->FQV_, &TNQuery::stateChanged, form.get(), [&] { ++opened; });
    // "Customizado" waits for its date; the date's validation refreshes.
    QTest::mouseClick(form->RG_PERIODOANT->button(4), Qt::LeftButton);
    EXPECT_TRUE(form->PNL_DATA_ANT->isEnabled());
    EXPECT_TRUE(form->EDT_DATA->hasFocus());
    EXPECT_EQ(opened, 0);
    // Typing alone does not refresh; leaving the edit with Tab runs its validation, which updates
    // the panels and then refreshes.
    typeInto(form->EDT_DATA, QStringLiteral("15032024"));
    QTest::keyClick(form->EDT_DATA, Qt::Key_Tab);
    EXPECT_GT(opened, 0);
    EXPECT_EQ(form->PNL_DT_ANT->text(), QStringLiteral("15/03/2024"));

    QStringList growth;
    for (form->FQV_->First(); !form->FQV_->Eof(); form->FQV_->Next())
        growth << form->FQV_->FieldByName(QStringLiteral("RCTR_NOME"))->AsString() +
                      QLatin1Char(' ') +
                      form->FQV_->FieldByName(QStringLiteral("RCTR_TOTAL_CHEQ_PRE"))->DisplayText();
    form->FQV_->First();
    // At 09:00 sales fell from 10 to 0, which is -100 %. At 10:00 they fell from 200 to 130 (100 +
    // 30), which is -35 %. At 11:00 they rose from 20 to 50, which is +150 %.
    EXPECT_EQ(growth, QStringList({"09:00 -100,00", "10:00 -35,00", "11:00 150,00"}));
    // "% Crescimento" bold, red when negative, green when positive; "Valor" beside it plain.
    QFont bold = form->DBG_HORARIO->font();
    bold.setBold(true);
    const int boldWidth = QFontMetrics(bold).horizontalAdvance(QStringLiteral("-35,00"));
    const int plainWidth =
        QFontMetrics(form->DBG_HORARIO->font()).horizontalAdvance(QStringLiteral("-35,00"));
    // Row 1 is 10:00 with -35,00 and column 7 is the growth. First() above left the current row at
    // 09:00, so rows 1 and 2 are painted in their own colours.
    const Cell down = paintedCell(form->DBG_HORARIO, 1, 7);
    EXPECT_GT(down.red, 0);
    EXPECT_EQ(down.green, 0);
    // Ink is a little narrower than a text's advance, so no exact width can be expected; the
    // measured width has to lie nearer to the bold one.
    EXPECT_LT(std::abs(down.width - boldWidth), std::abs(down.width - plainWidth))
        << down.width << " " << boldWidth << " " << plainWidth;
    const Cell up = paintedCell(form->DBG_HORARIO, 2, 7);
    EXPECT_GT(up.green, 0);
    EXPECT_EQ(up.red, 0);
    const Cell value = paintedCell(form->DBG_HORARIO, 1, 5);
    EXPECT_EQ(value.red + value.green, 0);

    // The panels over the grid span their columns, also after a column is widened by its
    // title's border.
    QHeaderView *header = form->DBG_HORARIO->horizontalHeader();
    // Compares each panel's left edge and width with the columns it covers: 1 to 3 for the
    // comparison day, 4 to 6 for the base day, 7 for the growth. Returns the panels so that two
    // states can be compared.
    auto spans = [&] {
        QList<QPair<int, int>> panels, columns;
        // Panels and titles have different parents, so both are measured from the left edge of the
        // title viewport, taken through the form.
        const int origin = header->viewport()->mapTo(form.get(), QPoint()).x();
        for (QLabel *panel : {form->PNL_DT_ANT, form->PNL_DT_SEL, form->PNL_CRESCIMENTO})
            panels << qMakePair(panel->mapTo(form.get(), QPoint()).x() - origin, panel->width());
        for (auto [first, last] : {qMakePair(1, 3), qMakePair(4, 6), qMakePair(7, 7)}) {
            const int left = header->sectionViewportPosition(first);
            columns << qMakePair(left, header->sectionViewportPosition(last) +
                                           header->sectionSize(last) - left);
        }
        EXPECT_EQ(panels, columns);
        return panels;
    };
    const auto before = spans();
    QWidget *titles = header->viewport();
    // The last pixel of column 2 lies within the border's grab zone, so dragging from it resizes
    // that column.
    const int edge = header->sectionViewportPosition(2) + header->sectionSize(2) - 1;
    const int y = header->height() / 2;
    const int width = header->sectionSize(2);
    QTest::mousePress(titles, Qt::LeftButton, {}, QPoint(edge, y));
    QTest::mouseMove(titles, QPoint(edge + 40, y));
    QTest::mouseRelease(titles, Qt::LeftButton, {}, QPoint(edge + 40, y));
    ASSERT_EQ(header->sectionSize(2), width + 40);
    const auto after = spans();
    // Column 2 belongs to the first group: its panel grows by the 40 pixels, and the second keeps
    // its place over its columns by moving 40 to the right.
    EXPECT_EQ(after[0].second, before[0].second + 40);
    EXPECT_EQ(after[1].first, before[1].first + 40);
}

// Checks the two rankings and their row colours, which depend on whether an article of one list is
// also in the other.
TEST_F(ViwMonitorVendaTest, BestSellersOfTheStoreAndOfTheNetwork)
{
    // Unit 2 sells 10 of goods 3001 and 5 of 2001: the network's top two are 3001 and 2001, the
    // store's 1003 (3) and 2001 (1).
    ShellSql(QStringLiteral(
        "INSERT INTO ttransacao (id_pk, numero_loja_uk, numero_transacao_uk, numero_pdv_uk, "
        "numero_serie_impressora_uk, data_hora_transacao_uk, tipo, cancelada, usuario_fk, "
        "valor_bruto, valor_liquido, valor_desconto) VALUES "
        "(21, 2, 21, 1, 'S9', TIMESTAMP '2024-03-31 09:00:00', 'SC', 'N', 701, 150, 150, 0); "
        "INSERT INTO ttransacao_item (id_pk, transacao_fk_uk, numero_item_uk, codigo_primario_uk, "
        "codigo_secundario_uk, quantidade, valor_total, valor_desconto) VALUES "
        "(21, 21, 1, 3001, 0, 10, 100, 0), (22, 21, 2, 2001, 0, 5, 50, 0)"));
    search(4);
    EXPECT_EQ(form->EDT_QTD_ITENS->value(), 20);
    form->EDT_QTD_ITENS->setFocus();
    // Two items instead of the default 20 make the lists differ: goods 1003 sold 3 and comes third
    // in the network behind 3001 (10) and 2001 (1 + 5 = 6), so it drops out. The new number takes
    // effect with the button's refresh.
    QTest::keyClick(form->EDT_QTD_ITENS, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClicks(form->EDT_QTD_ITENS, QStringLiteral("2"));
    click(form->BtnMonitor);

    auto rows = [](TNQuery *q) {
        QStringList codes;
        for (int r = 0; r < q->RecordCount(); ++r)
            codes << q->RowValue(r, q->FieldByName(QStringLiteral("RCTR_CODIGO_MERC"))->Index())
                         .toString();
        return codes;
    };
    ASSERT_EQ(rows(form->QRY_MAIS_VEND_LOJA), QStringList({"1003", "2001"}));
    ASSERT_EQ(rows(form->QRY_MAIS_VEND_REDE), QStringList({"3001", "2001"}));
    EXPECT_EQ(form->GridMaisVendidos->model()->headerData(0, Qt::Horizontal).toString(),
              QStringLiteral("Pos."));
    // The network list has one more column, "Estq. Loja". The position in the other list is in
    // both queries but stays hidden, as it just serves the colouring.
    EXPECT_EQ(form->GridMaisVendidos->model()->columnCount(), 5);
    EXPECT_EQ(form->GridMaisvendidosRede->model()->columnCount(), 6);

    // Each grid's current row keeps the highlight: the rows are seen from both ends.
    const QColor base = form->GridMaisVendidos->palette().color(QPalette::Base);
    struct Case
    {
        TNDBGrid *grid;
        QColor first, second; // rows 1 and 2 when not current
    };
    // Store: 1003 is not in the network's top and stays plain, 2001 is in both and turns green.
    // Network: 3001 is missing from the store's top and turns red, 2001 stays plain.
    const Case cases[] = {{form->GridMaisVendidos, base, QColor(Qt::green)},
                          {form->GridMaisvendidosRede, QColor(Qt::red), base}};
    for (const Case &c : cases) {
        c.grid->setFocus();
        QTest::keyClick(c.grid, Qt::Key_Down);
        // With the second row current, the first shows its own colour; Up then swaps the roles for
        // the other check.
        EXPECT_EQ(paintedCell(c.grid, 0, 1).background, c.first);
        QTest::keyClick(c.grid, Qt::Key_Up);
        EXPECT_EQ(paintedCell(c.grid, 1, 1).background, c.second);
    }
}

// The shortcuts come from labels whose buddy is the edit, so they depend on the & in the captions
// and on the buddy being able to take focus.
TEST_F(ViwMonitorVendaTest, AltKeysOnTheGoodsTab)
{
    search(1);
    EXPECT_TRUE(form->EDT_CONSULTA_MERCADORIA->hasFocus());
    QTest::keyClick(form->EDT_CONSULTA_MERCADORIA, Qt::Key_S, Qt::AltModifier);
    EXPECT_TRUE(form->EDT_CAMPO_MERCADORIA->hasFocus());
    // Refresh is on request only: the search left the seconds at "0", collapsed.
    QTest::keyClick(form->EDT_CAMPO_MERCADORIA, Qt::Key_Z, Qt::AltModifier);
    // Alt+Z belongs to the seconds edit, whose panel is disabled, so the focus stays where it was.
    EXPECT_TRUE(form->EDT_CAMPO_MERCADORIA->hasFocus());
    EXPECT_EQ(form->EDT_SEGUNDOS->Text(), QStringLiteral("0"));
    EXPECT_FALSE(form->PNL_SEGUNDOS->isEnabled());
}

// Operators: the time per item from the typing start and the items' times; goods: no stock source,
// so the stock cells are empty rather than zero.
TEST_F(ViwMonitorVendaTest, TimePerItemAndEmptyStock)
{
    // Sale 4 has a typing start, 11:59:00, and its last item at 12:00:00, which makes the 60 s.
    // Sale 5 has 'x' there, which is no time, so its span runs from its first item to its last.
    ShellSql(QStringLiteral(
        "INSERT INTO ttransacao (id_pk, numero_loja_uk, numero_transacao_uk, numero_pdv_uk, "
        "numero_serie_impressora_uk, data_hora_transacao_uk, tipo, cancelada, usuario_fk, "
        "hora_inicio_digitacao, valor_bruto, valor_liquido, valor_desconto) VALUES "
        "(4, 1, 4, 2, 'S2', '2024-03-31 12:00:00', 'SC', 'N', 999, '11:59:00', 9, 9, 0), "
        "(5, 1, 5, 2, 'S2', '2024-03-31 12:10:00', 'SC', 'N', 999, 'x', 9, 9, 0); "
        "INSERT INTO ttransacao_item (id_pk, transacao_fk_uk, numero_item_uk, codigo_primario_uk, "
        "codigo_secundario_uk, quantidade, valor_total, valor_desconto, data_hora) VALUES "
        "(4, 4, 1, 1003, 0, 1, 3, 0, '2024-03-31 11:59:20'), "
        "(5, 4, 2, 1003, 0, 1, 3, 0, '2024-03-31 11:59:40'), "
        "(6, 4, 3, 1003, 0, 1, 3, 0, '2024-03-31 12:00:00'), "
        "(7, 5, 1, 1003, 0, 1, 9, 0, '2024-03-31 12:09:00'), "
        "(8, 5, 2, 1003, 0, 1, 9, 0, '2024-03-31 12:09:30')"));
    search(2);
    QStringList rows;
    for (form->FQV_->First(); !form->FQV_->Eof(); form->FQV_->Next())
        rows << form->FQV_->FieldByName(QStringLiteral("RCTR_CODIGO"))->AsString() +
                    QLatin1Char(' ') +
                    form->FQV_->FieldByName(QStringLiteral("RCTR_TOTAL_PROM"))->AsString();
    // 999: 60 s over 3 items, then 30 s from the first to the last of 2 items: 90 s / 5 items.
    // 701: its items have no time.
    rows.sort();
    EXPECT_EQ(rows, QStringList({QStringLiteral("701 "), QStringLiteral("999 18")}));

    search(1);
    ASSERT_FALSE(form->FQV_->IsEmpty());
    for (const char *stock : {"RCTR_ESTOQUE_TOTAL", "RCTR_ESTOQUE_EMB", "RCTR_ESTOQUE_OUTRAS"})
        EXPECT_TRUE(form->FQV_->FieldByName(QLatin1String(stock))->IsNull()) << stock;
}

// As the program shows it, a task of the main window: Esc on the view, its grid focused, goes back
// to the selection and keeps the task.
TEST_F(ViwMonitorVendaTest, EscapeOnTheViewOfATaskGoesBackToTheSelection)
{
    // The form opened by SetUp stands alone; here the main window opens its own, so the first is
    // dropped. TearDown resets the pointer again, which does nothing on an empty one.
    form.reset();
    const ProgramFolderScope programFolder(dir.path());
    ASSERT_TRUE(programFolder.entered());
    // Declared outside the inner block so that it outlives the window that was built on it.
    TFormRegistry registry;
    RegisterForms(registry);
    {
        TestMainWindow window(registry);
        auto *task = window.OpenTask<TViwMonitorVenda>(QStringLiteral("TViwMonitorVenda"));
        ASSERT_NE(task, nullptr);
        // As a task the form is embedded in the main window and is no window itself, the situation
        // in which Esc is tested.
        ASSERT_FALSE(task->isWindow());
        typeInto(task->FEditUnit, QStringLiteral("1"));
        typeInto(task->EDT_DATA_BASE, QStringLiteral("31032024"));
        task->OpenView();
        showActive(window.main);
        ASSERT_TRUE(task->FQV_->Active());
        task->DBG_CAIXA->setFocus();
        ASSERT_TRUE(task->DBG_CAIXA->hasFocus());
        // The form's event filter on the grid handles just Left and Right, so Esc passes on to the
        // inherited handling.
        QTest::keyClick(task->DBG_CAIXA, Qt::Key_Escape);
        QCoreApplication::processEvents();
        // Still being the registered task separates going back from closing; the closed query and
        // the visible unit edit show that the selection is in front again.
        EXPECT_EQ(window.main.FormOf(QStringLiteral("TViwMonitorVenda")), task);
        EXPECT_FALSE(task->FQV_->Active());
        EXPECT_TRUE(task->FEditUnit->isVisible());
    }
}
