/*
 * Runs a cancellations report form from its filters to its exported files, against sales seeded by
 * SQL. A test picks layouts, sets filters and confirms; the form writes its filters as selection
 * rows in its own database session, analyses the sales and fills a banded report that a preview
 * shows. The tests then read those selection rows, the report's data rows and page texts, the
 * drawn pixels or the files. Layouts have to be chosen before the run, and the report is read
 * after it. Messages and windows are gathered by a presenter, whose record count before and after
 * a step tells what that step showed.
 */
#include "core/clock.h"
#include "core/common/nencoding.h"
#include "core/common/nfiles.h"
#include "core/db/ndataset.h"
#include "core/db/nsession.h"
#include "core/db/nsql.h"
#include "core/report/nbandedreport.h"
#include "core/validation/ntagprovider.h"
#include "fiscal_reports/rel_analise_cancelamentos.h"
#include "fiscal_reports/tests/fiscalreportsfixture.h"
#include "shell/modules/dm_system.h"
#include "testsupport/delimitedcases.h"
#include "testsupport/xlsxsheet.h"
#include "ui/edits/nctrls.h"
#include "ui/edits/ndateedit.h"
#include "ui/edits/nkeyctrls.h"
#include "ui/edits/ntagctrls.h"
#include "ui/forms/ngauge.h"
#include "ui/forms/nprogressdialog.h"
#include "ui/graphics/nextctrls.h"
#include "ui/grids/ndbselection.h"
#include "ui/grids/ntagselection.h"
#include "ui/prefs/nlogcontrol.h"
#include "ui/report/nbandedpreview.h"
#include "ui/report/tests/bandedfitcheck.h"

#include <QFile>
#include <QImage>
#include <QListWidget>
#include <QPainter>
#include <QPushButton>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

namespace {

// Unit 1, March 2024: coupons 301 (09:00, reason 901), 302 (14:00, reason 902, an NFC-e) and
// 303 (15:00, reason 902, an MFe coupon) cancelled on PDV 1, coupon 304 sold.
const QString CancelledSales = QStringLiteral(R"SQL(
TRUNCATE ttransacao CASCADE;
DELETE FROM tbas_motivo_cancelamento WHERE tbas_pk IN (901, 902);
INSERT INTO tbas_motivo_cancelamento (tbas_pk, tbas_texto, tbas_tipo, tbas_ativo)
VALUES (901, 'DESISTENCIA', 'C', 'S'), (902, 'ERRO DE DIGITACAO', 'C', 'S');
INSERT INTO ttransacao (id_pk, numero_loja_uk, numero_transacao_uk, numero_pdv_uk,
    numero_serie_impressora_uk, data_hora_transacao_uk, tipo, cancelada, usuario_fk,
    usuario_canc_fkn, motivo_canc_fkn, valor_liquido)
VALUES (1, 1, 301, 1, 'S1', TIMESTAMP '2024-03-05 09:00:00', 'SC', 'S', 701, '801', '901', 10),
       (2, 1, 302, 1, 'S1', TIMESTAMP '2024-03-05 14:00:00', 'SC', 'S', 701, '801', '902', 20),
       (3, 1, 303, 1, 'S1', TIMESTAMP '2024-03-06 15:00:00', 'M', 'S', 701, '802', '902', 30),
       (4, 1, 304, 1, 'S1', TIMESTAMP '2024-03-06 16:00:00', 'SC', 'N', 701, NULL, NULL, 40);
INSERT INTO ttransacao_nfce (id_pk, transacao_fk_uk, serie_nfe, num_nfe, cod_model_nfe)
VALUES (2, 2, '1', 2, 65);
INSERT INTO ttransacao_cfesat (id_pk, transacao_fk_uk, num_cfe) VALUES (3, 3, 303);
)SQL");

// Holds the form under test plus two things that outlive it: the seeded sales and the process-wide
// clock source. TearDown puts both back, so a test that seeds more than the sales, such as goods
// or users, must remove that itself.
class RelAnaliseCancelamentosTest : public FiscalReportsFixture
{
protected:
    void SetUp() override
    {
        FiscalReportsFixture::SetUp();
        // Pins the clock inside the month of the seeded sales, so no result depends on the day the
        // tests run.
        Clock::setSource([] { return QDateTime(QDate(2024, 3, 20), QTime(9, 8, 7)); });
        ShellSql(CancelledSales);
        const QString name = QStringLiteral("TRelAnaliseCancelamentos");
        form = openRegistered<TRelAnaliseCancelamentos>(name);
        ASSERT_NE(form, nullptr);
        // Panel 2 is the one with the layout list and panel 0 the filters. Saving the values once
        // makes the reopened form start on the filters, which the assertion below insists on. The
        // new form is created before the assignment destroys the old one.
        if (form->CurrentPanel() == 2) { // first use: the local parameters are given once
            layouts({QStringLiteral("0")});
            form->FLG_->SaveValues();
            form = openRegistered<TRelAnaliseCancelamentos>(name);
        }
        ASSERT_EQ(form->CurrentPanel(), 0);
        // Dates are typed as bare digits; 01032024 reaches the selection row as 01/03/2024. The
        // range takes in all four seeded sales.
        typeInto(form->EDT_DATA_INICIAL, QStringLiteral("01032024"));
        typeInto(form->EDT_DATA_FIM, QStringLiteral("31032024"));
    }
    void TearDown() override
    {
        // The form is closed before its tables are emptied.
        form.reset();
        ShellSql(QStringLiteral("TRUNCATE ttransacao CASCADE; DELETE FROM "
                                "tbas_motivo_cancelamento WHERE tbas_pk IN (901, 902)"));
        // An empty source drops the pinned time, which would otherwise carry over into whatever
        // test runs next in this process.
        Clock::setSource({});
        FiscalReportsFixture::TearDown();
    }
    // Sets the choice outright: entries not named in codes are unchecked, so a second call
    // replaces the first. An entry is matched by the first character of its tag, which is why
    // codes are single characters such as 0 or A.
    void layouts(const QStringList &codes)
    {
        for (int i = 0; i < form->EDT_LAYOUT->Count(); ++i)
            form->EDT_LAYOUT->SetChecked(
                i, codes.contains(form->TG_LAYOUT->TagList().Strings().at(i).left(1)));
        // The form is told of the change by hand so that it adapts to the choice; with layout 1,
        // for instance, the goods panel has to show.
        form->ControlChanged(form->EDT_LAYOUT);
    }
    // Confirms the form and tells whether a preview came up. It gives false when the last window
    // was something else, such as an alert.
    bool run()
    {
        const int before = int(presenter->records().size());
        click(form->FConfirmButton);
        // The count is tested first, so last() is not called on an empty list and a preview left
        // from an earlier run cannot pass for a new one.
        return presenter->records().size() > before &&
               presenter->records().last().className == QStringLiteral("TNBandedPreview");
    }
    // The form's session's selection rows as "flag:ini:fim:origin".
    static QString selection()
    {
        // Goes through the form's own session, since another session sees other selection rows.
        // Without coalesce one NULL would make the joined text NULL and string_agg would drop the
        // row; with it, an origin row without dates reads ORIGE:::4.
        return SelectValue(DM_SYSTEM->DBSession, QStringLiteral("RSYS_SELECAO"),
                           QStringLiteral("string_agg(rsys_flag || ':' || coalesce(rsys_data_ini, "
                                          "'') || ':' || coalesce(rsys_data_fim, '') || ':' || "
                                          "coalesce(rsys_codigo_origem, ''), ',' ORDER BY "
                                          "rsys_seq)"),
                           QStringLiteral("1 = 1"));
    }
    // The coupons of the report's detail lines, in order.
    QStringList coupons() const
    {
        // Rows are told apart by their width: total rows have four cells and are passed over. The
        // discounts layout carries the same nine captions as the sales, so the tests that call
        // this choose only layouts 0 and A.
        QStringList list;
        for (const QStringList &row : form->frxReport->DataRows())
            if (row.size() == 9) // a cancelled sale: date, hour, unit, coupon, ...
                list << row[3];
        return list;
    }

    std::unique_ptr<TRelAnaliseCancelamentos> form;
};

} // namespace

TEST_F(RelAnaliseCancelamentosTest, SelectionRowsOfTheFields)
{
    layouts({QStringLiteral("0")});
    struct Case
    {
        const char *start, *end, *origin, *rows, *coupons;
    };
    // Start 00:00 with end 23:59 is the full day and writes no HORA row; origin 0 writes no ORIGE
    // row. From 08:00 an HORA row appears but coupon 301 of 09:00 still passes, and from 10:00 it
    // falls out. Origin 4 then keeps the MFe coupon 303, and origin 2 the NFC-e 302.
    const Case cases[] = {
        {"00:00", "23:59", "0", "DATA:01/03/2024:31/03/2024:", "301,302,303"},
        {"08:00", "23:59", "0", "DATA:01/03/2024:31/03/2024:,HORA:08:00:23:59:", "301,302,303"},
        {"10:00", "23:59", "4", "ORIGE:::4,DATA:01/03/2024:31/03/2024:,HORA:10:00:23:59:", "303"},
        {"10:00", "23:59", "2", "ORIGE:::2,DATA:01/03/2024:31/03/2024:,HORA:10:00:23:59:", "302"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.rows);
        // All three filters are set anew in each round, as the same form runs four times and would
        // otherwise keep the previous case's values.
        form->EDT_HORA_INICIAL->setText(QLatin1String(c.start));
        form->EDT_HORA_FINAL->setText(QLatin1String(c.end));
        form->EDT_ORIGEM->SetText(QLatin1String(c.origin));
        ASSERT_TRUE(run());
        // Also shows that a run replaces the rows of the one before: DATA appears once, however
        // many runs came earlier.
        EXPECT_EQ(selection(), QLatin1String(c.rows));
        EXPECT_EQ(coupons().join(QLatin1Char(',')), QLatin1String(c.coupons));
    }
    EXPECT_EQ(form->frxReport->Variables.value(QStringLiteral("vLayout")).toString(),
              QStringLiteral("0"));
    // From here on the report is that of the last case, so the origin is the name for code 2 and
    // the hours are those from 10:00.
    EXPECT_EQ(form->frxReport->Variables.value(QStringLiteral("vOrigem")).toString(),
              QStringLiteral("NFCe"));
    EXPECT_EQ(form->frxReport->Variables.value(QStringLiteral("vFiltro")).toString(),
              QStringLiteral(" Unidades: (Todas) PDV: (Todos) Operadores: (Todos) Supervisores: "
                             "(Todos) Grupos de Mercadoria: (Todos) Produtos: (Todos) De "
                             "01/03/2024 até 31/03/2024 Das 10:00 às 23:59 Horas"));
}

TEST_F(RelAnaliseCancelamentosTest, OrderingAndTotals)
{
    layouts({QStringLiteral("0"), QStringLiteral("A")});
    ASSERT_TRUE(run());
    EXPECT_EQ(coupons(),
              QStringList({QStringLiteral("301"), QStringLiteral("302"), QStringLiteral("303")}));
    EXPECT_EQ(form->frxReport->Variables.value(QStringLiteral("vLayout")).toString(),
              QStringLiteral("0, A"));
    // The totals page: PDV 1 with the three, operator 701, supervisors 801 (two) and 802.
    QStringList totals;
    // value(0) gives an empty text for a row without cells, where indexing would fail.
    for (const QStringList &row : form->frxReport->DataRows())
        if (row.value(0).startsWith(QStringLiteral("AGRUPAMENTO")))
            totals << row.join(QStringLiteral(" | "));
    // Shares are taken within each grouping: two of three cancelled coupons make 66,67 and one
    // makes 33,33, while a single PDV or operator holds the full 100,00.
    EXPECT_EQ(totals, QStringList({QStringLiteral("AGRUPAMENTO POR PDV | 1 | 3 | 100,00"),
                                   QStringLiteral("AGRUPAMENTO POR OPERADOR | 701 | 3 | 100,00"),
                                   QStringLiteral("AGRUPAMENTO POR FISCAL | 801 | 2 | 66,67"),
                                   QStringLiteral("AGRUPAMENTO POR FISCAL | 802 | 1 | 33,33")}));

    // Ordering 9: the reason used most first.
    form->EDT_ORDENACAO->SetText(QStringLiteral("9"));
    ASSERT_TRUE(run());
    // Reason 902 has two coupons and 901 one, so 302 and 303 move ahead of 301 and keep their own
    // order.
    EXPECT_EQ(coupons(),
              QStringList({QStringLiteral("302"), QStringLiteral("303"), QStringLiteral("301")}));
}

TEST_F(RelAnaliseCancelamentosTest, LayoutsWithoutRowsAreLeftOut)
{
    layouts({QStringLiteral("0"), QStringLiteral("A")});
    typeInto(form->EDT_DATA_INICIAL, QStringLiteral("01042024"));
    typeInto(form->EDT_DATA_FIM, QStringLiteral("30042024"));
    // Taken before run(), which keeps its own count, so that the texts after it are those of this
    // run alone.
    const int before = int(presenter->records().size());
    EXPECT_FALSE(run());
    const QStringList shown = texts().mid(before);
    // Each chosen layout reports its own lack of rows, in layout order, and only then comes the
    // general message that nothing is left to print.
    EXPECT_EQ(shown,
              QStringList({QStringLiteral("Não foi encontrado registros cancelados, por isto o "
                                          "relatório de Cancelamento de Vendas não será exibido."),
                           QStringLiteral("Não há registros para calcular, por isto o relatório "
                                          "Total de Cupons Cancelados não será exibido."),
                           QStringLiteral("Não existe dados para a seleção atual, ou não foi "
                                          "selecionado nenhum layout para impressão.")}));
    EXPECT_EQ(presenter->records()[before].header, QStringLiteral(" "));

    // A start after the end.
    typeInto(form->EDT_DATA_INICIAL, QStringLiteral("01052024"));
    // Only the start was retyped: 1 May now stands after the 30 April left from above. The form
    // refuses, so no preview appears.
    EXPECT_FALSE(run());
    EXPECT_EQ(texts().last(), QStringLiteral("A data inicial não pode ser superior a data final."));
}

TEST_F(RelAnaliseCancelamentosTest, EachSessionSeesItsOwnSelection)
{
    // The second session copies the form's connection settings but asks for work tables of its
    // own, into which it puts a selection for another year.
    TNConnectParams params = DM_SYSTEM->DBSession.Params();
    params.createWorkTables = true;
    TNSession other(params);
    other.Connect();
    other.ExecSQL(QStringLiteral("INSERT INTO rsys_selecao (rsys_flag, rsys_data_ini, "
                                 "rsys_data_fim) VALUES ('DATA', '01/01/2020', '31/01/2020')"));
    layouts({QStringLiteral("0")});
    ASSERT_TRUE(run());
    EXPECT_EQ(selection(), QStringLiteral("DATA:01/03/2024:31/03/2024:"));
    // The January 2020 dates of the other session would have left no coupon, so three coupons show
    // that the analysis read its own selection.
    EXPECT_EQ(coupons().size(), 3);
    // The run rewrote the form's selection; the other session's row must still be there untouched.
    EXPECT_EQ(SelectValue(other, QStringLiteral("RSYS_SELECAO"),
                          QStringLiteral("string_agg(rsys_data_ini, ',')"),
                          QStringLiteral("1 = 1")),
              QStringLiteral("01/01/2020"));
    other.Disconnect();
}

TEST_F(RelAnaliseCancelamentosTest, ReasonChartAndColumnsOfTheLayoutPages)
{
    layouts({QStringLiteral("0"), QStringLiteral("A")});
    ASSERT_TRUE(run());
    // A reference into the form's report, valid as long as the form lives; the checks below all
    // read this one run.
    const TNBandedReport &report = *form->frxReport;
    // Each layout's page carries its title and column captions.
    int chartPage = -1;
    QRectF chart;
    // The chart is recognised by its band name and by having a paint function, not by its place in
    // the list. The page number stays -1 when none is found, which the assertion below catches.
    for (int p = 0; p < report.PageCount(); ++p)
        for (const TPageItem &item : report.Pages()[p].items)
            if (item.band == QLatin1String("Grafico") && item.paint) {
                chartPage = p;
                chart = item.rect;
            }
    ASSERT_EQ(chartPage, 0);
    // Counts on each layout filling exactly one page here, the sales on page 0 and the totals on
    // page 1.
    const QStringList sales = report.PageTexts(0), totals = report.PageTexts(1);
    EXPECT_TRUE(sales.contains(QStringLiteral("Análise de Cancelamentos Ocorridos nos PDVs")));
    EXPECT_TRUE(sales.contains(QStringLiteral("Motivo")));
    for (const char *caption :
         {"Total Cupons Cancelados", "Código", "Qtd. Cancelados", "% S/ Total"})
        EXPECT_TRUE(totals.contains(QString::fromUtf8(caption))) << caption;
    // A sale's row: its cells in the captions' order, the operator and supervisor named.
    auto user = [](int code) -> QString {
        return QString::number(code) + QLatin1Char(' ') +
               SelectValue(DM_SYSTEM->DBSession, QStringLiteral("TSYS_USUARIO"),
                           QStringLiteral("tsys_nome"),
                           QStringLiteral("tsys_usuario_pk = %1").arg(code));
    };
    // Value(0) yields an empty list when the report has no rows, so the comparison fails with a
    // message instead of a crash. The third cell is the unit and the fifth the PDV; both happen to
    // be 1.
    EXPECT_EQ(
        report.DataRows().value(0),
        QStringList({QStringLiteral("05/03/2024"), QStringLiteral("09:00:00"), QStringLiteral("1"),
                     QStringLiteral("301"), QStringLiteral("1"), user(701), user(801),
                     QStringLiteral("10,00"), QStringLiteral("DESISTENCIA")}));

    // The bars as drawn: the most used reason (2 of 3) first, twice as long as the other.
    const double scale = 4; // px per mm
    QImage page(QSize(qRound(report.PageWidth * scale), qRound(report.PageHeight * scale)),
                QImage::Format_RGB32);
    QPainter painter(&page);
    DrawBandedPage(painter, report, chartPage, QSizeF(page.size()));
    // Painting must be finished before the pixels are read.
    painter.end();
    QList<int> bars; // the longest blue run of each bar, top to bottom
    bool inBar = false;
    // Goes down the chart one pixel line at a time. A line with blue after one without opens a new
    // bar, and the bar's length is the largest blue count among its lines. Bars must therefore be
    // parted by at least one line without blue, or two would count as one.
    for (int y = int(chart.top() * scale); y < int(chart.bottom() * scale); ++y) {
        int blue = 0;
        for (int x = int(chart.left() * scale); x < int(chart.right() * scale); ++x) {
            const QColor c = page.pixelColor(x, y);
            // Adds one for each pixel clearly bluer than red. White, grey and black have equal
            // parts of both and count as nothing, so paper, text and axis lines drop out.
            blue += c.blue() - c.red() > 60;
        }
        if (blue > 0 && !inBar)
            bars << 0;
        if (blue > 0)
            bars.last() = qMax(bars.last(), blue);
        inBar = blue > 0;
    }
    // One bar for each of the two reasons; the assertion also protects the division below.
    ASSERT_EQ(bars.size(), 2);
    // The tolerance leaves room for bar ends falling between pixels.
    EXPECT_NEAR(double(bars[0]) / bars[1], 2.0, 0.05);
}

// The widest coupon value the transactions hold, at the day's last second: every date, hour and
// amount of the detail and total pages drawn whole, names cut after a whole letter, no caption
// over another.
TEST_F(RelAnaliseCancelamentosTest, WidestValuesFitTheirColumns)
{
    // Changes coupon 301 only and keeps it inside March. The hours stay as the form opens them,
    // which writes no HORA row, so the sale at 23:59:59 is still selected.
    ShellSql(
        QStringLiteral("UPDATE ttransacao SET valor_liquido = 99999999999.99, "
                       "data_hora_transacao_uk = TIMESTAMP '2024-03-28 23:59:59' WHERE id_pk = 1"));
    layouts({QStringLiteral("0"), QStringLiteral("A")});
    ASSERT_TRUE(run());
    const TNBandedReport &report = *form->frxReport;
    // Makes sure the wide values really reached one and the same report row; otherwise the fit
    // checks below could pass on ordinary data.
    bool widest = false;
    for (const QStringList &row : report.DataRows())
        widest |= row.contains(QStringLiteral("99.999.999.999,99")) &&
                  row.contains(QStringLiteral("28/03/2024")) &&
                  row.contains(QStringLiteral("23:59:59"));
    EXPECT_TRUE(widest);
    // The helpers return one text per problem found, so an empty list is a pass and a failure
    // prints the problems line by line.
    const QStringList faults = BandedFitFaults(report);
    EXPECT_TRUE(faults.isEmpty()) << faults.join(QLatin1Char('\n')).toStdString();
    const QStringList layoutFaults = BandedLayoutFaults(report);
    EXPECT_TRUE(layoutFaults.isEmpty()) << layoutFaults.join(QLatin1Char('\n')).toStdString();
}

TEST_F(RelAnaliseCancelamentosTest, PdvListAndEnteringTheLayoutList)
{
    layouts({QStringLiteral("0")});
    // S opens the list for picking single PDVs, and Tab matters because the edit acts on being
    // left. The same goes for the register number typed next.
    typeInto(form->EDT_PDV, QStringLiteral("S"));
    QTest::keyClick(form->EDT_PDV, Qt::Key_Tab);
    ASSERT_TRUE(form->PNL_PDV->isVisible());
    typeInto(form->EDT_SEL_PDV, QStringLiteral("1"));
    QTest::keyClick(form->EDT_SEL_PDV, Qt::Key_Tab);
    // Unit, register and name; the register is the key.
    TNQuery *pdvs = form->DBS_PDV->Selection();
    ASSERT_EQ(form->DBS_PDV->GetRecordCount(), 1);
    EXPECT_EQ(QStringList({pdvs->Fields(0)->AsString(), pdvs->Fields(1)->AsString(),
                           pdvs->Fields(2)->AsString()}),
              QStringList({QStringLiteral("1"), QStringLiteral("1"), QStringLiteral("CAIXA 01")}));
    typeInto(form->EDT_HORA_INICIAL, QStringLiteral("10:00"));
    ASSERT_TRUE(run());
    // The seeded sales are all on PDV 1, so this list shows the hour at work: 301 of 09:00 is
    // gone. That the PDV choice reached the analysis is checked on the selection row that follows.
    EXPECT_EQ(coupons(), QStringList({QStringLiteral("302"), QStringLiteral("303")}));
    EXPECT_EQ(SelectValue(DM_SYSTEM->DBSession, QStringLiteral("RSYS_SELECAO"),
                          QStringLiteral("string_agg(rsys_codigo_pdv, ',')"),
                          QStringLiteral("rsys_flag = 'PDV'")),
              QStringLiteral("1"));

    // Entering the layout list: every selection back to all, origin all; the PDVs kept.
    form->EDT_ORIGEM->SetText(QStringLiteral("2"));
    // Origin was set to 2 just before so that its return to 0 can be seen.
    click(form->FCustomButton);
    ASSERT_EQ(form->CurrentPanel(), 2);
    // The list has to be entered by keyboard from the edit before it, since it is the arrival of
    // the focus that resets the filters.
    form->EDT_ORDENACAO->setFocus();
    QTest::keyClick(form->EDT_ORDENACAO, Qt::Key_Tab);
    ASSERT_TRUE(form->EDT_LAYOUT->CheckList()->hasFocus());
    EXPECT_EQ(form->EDT_PDV->Text(), QStringLiteral("T"));
    EXPECT_EQ(form->EDT_ORIGEM->Text(), QStringLiteral("0"));
    EXPECT_FALSE(form->PNL_PDV->isVisibleTo(form.get()));
    // The PDV edit is back to T, yet the chosen register stays in the list behind it.
    EXPECT_EQ(form->DBS_PDV->GetRecordCount(), 1);
}

// The goods of an item layout are typed in digits; a code the lookup knows comes with its name, an
// unknown one is taken as typed (the edit emptied), neither with a message.
TEST_F(RelAnaliseCancelamentosTest, GoodsCodesAreTakenWithoutAnExistenceCheck)
{
    // The goods filter shows for an item layout, so layout 1 has to be chosen before the edits can
    // be used.
    layouts({QStringLiteral("1")});
    ASSERT_TRUE(form->PNL_SEL_PRODUTO->isVisible());
    typeInto(form->EDT_PRODUTO, QStringLiteral("S"));
    QTest::keyClick(form->EDT_PRODUTO, Qt::Key_Tab);
    ASSERT_TRUE(form->PNL_PRODUTO->isVisible());
    // Counted once the list is open; the same count after both codes proves that neither brought
    // up a window.
    const qsizetype shown = presenter->records().size();
    typeInto(form->EDT_SEL_PRODUTO, QStringLiteral("9x8765"));
    // The letter is dropped while typing, so 9x8765 leaves 98765.
    EXPECT_EQ(form->EDT_SEL_PRODUTO->Text(), QStringLiteral("98765"));
    QTest::keyClick(form->EDT_SEL_PRODUTO, Qt::Key_Tab);
    // An emptied edit is the sign that the code was taken. It is then ready for the next one.
    EXPECT_TRUE(form->EDT_SEL_PRODUTO->Text().isEmpty());
    typeInto(form->EDT_SEL_PRODUTO, QStringLiteral("2002"));
    QTest::keyClick(form->EDT_SEL_PRODUTO, Qt::Key_Tab);
    EXPECT_EQ(presenter->records().size(), shown) << texts().join(u'|').toStdString();
    TNQuery *goods = form->DBS_PRODUTO->Selection();
    QStringList rows;
    for (goods->First(); !goods->Eof(); goods->Next())
        rows << goods->Fields(0)->AsString() + u'/' + goods->Fields(1)->AsString() + u'/' +
                    goods->Fields(2)->AsString();
    // Code, second code and name, in the order typed. The unknown 98765 is kept with an empty
    // name, while 2002 brings its name from the lookup.
    EXPECT_EQ(rows,
              QStringList({QStringLiteral("98765/0/"), QStringLiteral("2002/0/SMARTPHONE 256GB")}));
}

// A failed analysis says so with the database's own reason after the form's text.
TEST_F(RelAnaliseCancelamentosTest, FailedAnalysisShowsTheCause)
{
    layouts({QStringLiteral("0")});
    // With the table out of reach the analysis query must fail inside the database, which gives a
    // real error to report.
    ShellSql(QStringLiteral("ALTER TABLE ttransacao RENAME TO ttransacao_fora"));
    const bool shown = run();
    // The name is restored before anything is checked, because TearDown and the following tests
    // need the table whatever the outcome here.
    ShellSql(QStringLiteral("ALTER TABLE ttransacao_fora RENAME TO ttransacao"));
    EXPECT_FALSE(shown);
    EXPECT_TRUE(texts().last().startsWith(
        QStringLiteral("Desculpe não foi possível processar os dados: ")));
    // The database's reason names the missing table, so finding that name shows that the cause was
    // passed on and not just the form's own sentence.
    EXPECT_TRUE(texts().last().contains(QStringLiteral("ttransacao")))
        << texts().last().toStdString();
}

TEST_F(RelAnaliseCancelamentosTest, DiscountsPageShowsTheDiscountGranted)
{
    // Coupon 304 (sold, gross 40) with a discount of 4,50 authorised by 801.
    ShellSql(QStringLiteral(
        "UPDATE ttransacao SET valor_bruto = 40 WHERE id_pk = 4;"
        "INSERT INTO ttransacao_descontos (id_pk, ttransacao_fk_uk, tipo, descricao, motivo, "
        "total, usuario_autorizacao) VALUES (41, 4, 'DC', 'DESCONTO OPERADOR', 'CLIENTE FIEL', "
        "4.5, 801)"));
    layouts({QStringLiteral("3")});
    ASSERT_TRUE(run());
    const QList<QStringList> rows = form->frxReport->DataRows();
    // Exactly one row: the three cancelled sales bring none to this page, and the assertion
    // protects the indexing below.
    ASSERT_EQ(rows.size(), 1);
    EXPECT_EQ(rows[0].value(3), QStringLiteral("304"));
    // The eighth cell holds the discount of 4.5 in Brazilian format, not the sale's gross 40.
    EXPECT_EQ(rows[0].value(7), QStringLiteral("4,50"))
        << rows[0].join(QLatin1Char('|')).toStdString();
}

// A reason as long as its column holds (100 characters) among the discounts: the analysis runs
// and lists it whole.
TEST_F(RelAnaliseCancelamentosTest, ALongReasonIsListedWhole)
{
    // Fifty characters of words, 49 X and a final Z make 100. The different last letter means that
    // losing even one character changes the text.
    const QString reason = QStringLiteral("ERRO DE DIGITACAO DO PRECO NA ETIQUETA DA GONDOLA ") +
                           QString(49, QLatin1Char('X')) + QLatin1Char('Z');
    ASSERT_EQ(reason.size(), 100);
    ShellSql(QStringLiteral("UPDATE ttransacao SET valor_bruto = 40 WHERE id_pk = 4;"
                            "INSERT INTO ttransacao_descontos (id_pk, ttransacao_fk_uk, tipo, "
                            "descricao, motivo, total, usuario_autorizacao) VALUES (41, 4, 'DC', "
                            "'DESCONTO OPERADOR', '%1', 4.5, 801)")
                 .arg(reason));
    // Layout 3 lists the discounts and D totals them, so the long reason passes through both in
    // one run.
    layouts({QStringLiteral("3"), QStringLiteral("D")});
    ASSERT_TRUE(run()) << texts().join(u'|').toStdString();
    const QList<QStringList> rows = form->frxReport->DataRows();
    ASSERT_FALSE(rows.isEmpty());
    // Discounts share the sales layout's nine columns, where the last cell is the reason.
    EXPECT_EQ(rows[0].value(8), reason);
}

// Each report table's column is as wide as every column it copies: its text as long, its number
// with as many whole digits and decimals (a column holding sums wider still).
TEST_F(RelAnaliseCancelamentosTest, ReportTablesHoldTheColumnsTheyCopy)
{
    // Each pair is a report column and a column copied into it. A report column is listed once per
    // source, as rrel_valor_cupom is for the gross and the net value, and has to hold the widest
    // of them. When an analysis starts copying another column, its pair belongs here.
    const char *copies[][2] = {
        {"rrel_analise_cancelamentos.rrel_nome_pdv", "tcxa_caixa.tcxa_nome"},
        {"rrel_analise_cancelamentos.rrel_serie", "ttransacao.numero_serie_impressora_uk"},
        {"rrel_analise_cancelamentos.rrel_nome_operador", "tsys_usuario.tsys_nome"},
        {"rrel_analise_cancelamentos.rrel_nome_autorizador", "tsys_usuario.tsys_nome"},
        {"rrel_analise_cancelamentos.rrel_descricao", "tmer_mercadoria.tmer_nome"},
        {"rrel_analise_cancelamentos.rrel_grupo", "tmer_mercadoria.tmer_grupo_mercadoria_fk"},
        {"rrel_analise_cancelamentos.rrel_quantidade", "ttransacao_item.quantidade"},
        {"rrel_analise_cancelamentos.rrel_valor_item", "ttransacao_item.valor_total"},
        {"rrel_analise_cancelamentos.rrel_valor_item", "ttransacao_descontos.total"},
        {"rrel_analise_cancelamentos.rrel_valor_cupom", "ttransacao.valor_bruto"},
        {"rrel_analise_cancelamentos.rrel_valor_cupom", "ttransacao.valor_liquido"},
        {"rrel_analise_cancelamentos.rrel_motivo_descricao", "ttransacao_descontos.motivo"},
        {"rrel_analise_cancelamentos.rrel_motivo_descricao", "tbas_motivo_cancelamento.tbas_texto"},
        {"rrel_analise_cancelamentos.rrel_tipo", "ttransacao_descontos.tipo"},
        {"rrel_analise_cancelamentos.rrel_tipo", "ttransacao.tipo"},
        {"rrel_cnf_promocao.rrel_nome_promocao", "tped_promocao.tped_nome"},
        {"rrel_cnf_promocao.rrel_nome_cliente", "tcli_cliente.tcli_nome_razao"},
        {"rrel_cnf_promocao.rrel_nome_fantasia_cliente", "tcli_cliente.tcli_fantasia"},
        {"rrel_cnf_promocao.rrel_nome_vendedor", "tvnd_vendedor.tvnd_nome"},
        {"rrel_cnf_promocao.rrel_cep_cliente", "tcli_cliente.tcli_cidade_cep_fk"},
        {"rrel_cnf_promocao.rrel_nome_municipio", "tloc_cidade_cep.tloc_nome"},
        {"rrel_cnf_promocao.rrel_codigo_calc", "tmer_mercadoria.tmer_codigo_calc"},
        {"rrel_cnf_promocao.rrel_nome_merc", "tmer_mercadoria.tmer_nome"},
        {"rrel_cnf_promocao.rrel_unidade_fisica_fk", "tmer_mercadoria.tmer_unidade_fisica_fk"},
        {"rrel_cnf_promocao.rrel_referencia", "tmer_mercadoria.tmer_referencia"},
        {"rrel_cnf_promocao.rrel_nome_razao_fornecedor", "tfor_fornecedor.tfor_nome_razao"},
        {"rrel_cnf_promocao.rrel_valor_minimo_pedido", "tped_promocao.tped_valor_minimo_pedido"},
        {"rrel_cnf_promocao.rrel_unidades_minima_pedido",
         "tped_promocao.tped_unidades_minima_pedido"},
        {"rrel_cnf_promocao.rrel_prc_promocao", "tped_promocao_item.tped_preco_faixa1"},
        {"rrel_cnf_promocao.rrel_prc_cadastro", "tmer_estoque.tmer_preco_venda"},
        {"rrel_cnf_promocao.rrel_estoque", "tmer_estoque.tmer_qtde_estoque"},
        {"rrel_cnf_promocao.rrel_emb_vda", "tmer_mercadoria.tmer_qtde_emb_venda"},
        {"rrel_cnf_promocao.rrel_qtde_minima", "tped_promocao_item.tped_qtde_minima"},
        {"rrel_cnf_promocao.rrel_qtde_maxima", "tped_promocao_item.tped_qtde_maxima"},
        {"rrel_cnf_promocao.rrel_preco_faixa1", "tped_promocao_item.tped_preco_faixa1"},
        {"rrel_cnf_promocao.rrel_desconto_faixa1", "tped_promocao_item.tped_desconto_faixa1"},
        {"rrel_cnf_promocao.rrel_premio_unidade_faixa1",
         "tped_promocao_item.tped_premio_unidade_faixa1"},
        {"rrel_cnf_promocao.rrel_qtde_limite_faixa1", "tped_promocao_item.tped_qtde_limite_faixa1"},
        {"rrel_cond_venda.nome_cliente", "tcli_cliente.tcli_nome_razao"},
        {"rrel_cond_venda.nome_fantasia", "tcli_cliente.tcli_fantasia"},
        {"rrel_cond_venda.nome_vendedor", "tvnd_vendedor.tvnd_nome"},
        {"rrel_cond_venda.descricao", "tped_condicao_venda.tped_nome"},
        {"rrel_cond_venda.tipo_prazo", "tped_condicao_venda.tped_tipo_prazo"},
        {"rrel_cond_venda.valor_minimo", "tped_condicao_venda.tped_valor_minimo_pedido"},
        {"rrel_cond_venda.desconto_geral", "tped_condicao_venda.tped_desconto_geral"},
        {"rrel_cond_venda.acresc_geral", "tped_condicao_venda.tped_acrescimo_geral"},
        {"rrel_cond_venda.conceito", "tped_condicao_venda.tped_conceito_cliente"},
        {"rrel_cond_venda.cidade", "tloc_cidade_cep.tloc_nome"},
        {"rrel_cond_venda.rrel_grupo_prazo_fkn", "tmer_grupo_prazo.tmer_grupo_prazo_pk"},
        {"rrel_cond_venda.rrel_grupo_prazo_desc", "tmer_grupo_prazo.tmer_descricao"},
        {"rfat_cond_venda_cliente.nome_cliente", "tcli_cliente.tcli_nome_razao"},
        {"rfat_cond_venda_cliente.fantasia", "tcli_cliente.tcli_fantasia"},
        {"rfat_cond_venda_cliente.nome_vend", "tvnd_vendedor.tvnd_nome"},
        {"rfat_cond_venda_cliente.cod_grupo_cli", "tcli_cliente.tcli_cliente_grupo_fk"},
        {"rfat_cond_venda_cliente.cep", "tloc_cidade_cep.tloc_nome"},
        {"rfat_cond_venda_cliente.estado", "tloc_cidade_cep.tloc_uf_fk"},
        {"rfat_vendas_com_desconto.rfat_numero_serie_impressora",
         "ttransacao.numero_serie_impressora_uk"},
        {"rfat_vendas_com_desconto.rfat_valor_liquido", "ttransacao.valor_bruto"},
        {"rfat_vendas_com_desconto.rfat_valor_bruto", "ttransacao.valor_bruto"},
        {"rfat_vendas_com_desconto.rfat_valor_desconto", "ttransacao_descontos.total"},
        {"rfat_vendas_com_desconto.rfat_nome_consumidor", "ttransacao.nome_consumidor"},
        {"rfat_vendas_com_desconto.rfat_condicao_venda_nome", "tped_condicao_venda.tped_nome"},
        {"rfat_vendas_com_desconto.rfat_descricao", "ttransacao_descontos.descricao"},
        {"rfat_vendas_com_desconto.rfat_descricao", "tmer_mercadoria.tmer_nome"},
        {"rfat_vendas_com_desconto.rfat_motivo", "ttransacao_descontos.motivo"},
        {"rfat_vendas_com_desconto.rfat_tipo", "ttransacao_descontos.tipo"},
        {"rnot_salto_sequencia.tnot_serie", "ttransacao_nfce.serie_nfe"},
        {"rnot_salto_sequencia.tnot_serie", "tinutilizacao_nfce.serie_nfe"},
        {"rnot_salto_sequencia.tnot_numero_nota_pos", "ttransacao_nfce.num_nfe"},
        {"rnot_salto_sequencia.serial_vecf", "ttransacao.numero_serie_impressora_uk"},
        {"rnot_salto_sequencia.serial_vecf", "tinutilizacao_nfce.serial_vecf"},
        {"rnot_salto_sequencia.observacao", "tinutilizacao_nfce.motivo"},
        {"rctr_monitoracao_venda.rctr_nome", "tcxa_caixa.tcxa_nome"},
        {"rctr_monitoracao_venda.rctr_nome", "tmer_mercadoria.tmer_nome"},
        {"rctr_monitoracao_venda.rctr_nome", "tsys_usuario.tsys_nome"},
        {"rctr_monitoracao_venda.rctr_referencia", "tmer_mercadoria.tmer_referencia"},
        {"rfis_inconsistencia_fiscal.rfis_numero_serie", "tfis_registro60m.tfis_numero_serie_pk"},
        {"rfis_inconsistencia_fiscal.rfis_total_60m", "tfis_registro60m.tfis_venda_bruta"},
        {"rfis_inconsistencia_fiscal.rfis_total_60a", "tfis_registro60a.tfis_totalizador_parcial"},
        {"rfis_inconsistencia_fiscal.rfis_grande_total_inicial",
         "tfis_registro60m.tfis_valor_totalizador"},
        {"rfis_inconsistencia_fiscal.rfis_venda_bruta", "tfis_registro60m.tfis_venda_bruta"},
        {"rfis_inconsistencia_fiscal.rfis_grande_total_final",
         "tfis_registro60m.tfis_valor_totalizador"},
        {"rfis_inconsistencia_fiscal.rfis_diferenca_venda_bruta",
         "tfis_registro60m.tfis_valor_totalizador"},
    };
    // Turns the pairs into rows of an SQL VALUES list, so a single query can compare them all.
    QStringList pairs;
    for (const auto &c : copies)
        pairs << QStringLiteral("('%1', '%2')").arg(QLatin1String(c[0]), QLatin1String(c[1]));
    // Whole digits and decimals of a number column (an integer by its range), the length of a
    // text column; a column missing from either side shows as such.
    const QString narrower = ShellValue(
        QStringLiteral(
            "WITH pares (alvo, fonte) AS (VALUES %1), "
            "col AS (SELECT table_schema AS s, table_name || '.' || column_name AS nome, "
            "character_maximum_length AS len, data_type, "
            "CASE data_type WHEN 'integer' THEN 10 WHEN 'bigint' THEN 19 WHEN 'smallint' THEN 5 "
            "ELSE numeric_precision - coalesce(numeric_scale, 0) END AS inteiros, "
            "coalesce(numeric_scale, 0) AS decimais FROM information_schema.columns) "
            "SELECT string_agg(p.alvo || ' < ' || p.fonte, ', ' ORDER BY p.alvo, p.fonte) "
            "FROM pares p LEFT JOIN col a ON a.s = 'work' AND a.nome = p.alvo "
            "LEFT JOIN col f ON f.s = 'public' AND f.nome = p.fonte "
            "WHERE a.nome IS NULL OR f.nome IS NULL "
            "OR a.len < f.len "
            "OR (f.inteiros IS NOT NULL AND (a.inteiros IS NULL OR a.inteiros < f.inteiros "
            "    OR a.decimais < f.decimais))")
            .arg(pairs.join(QStringLiteral(", "))));
    // With no pair too narrow string_agg yields NULL, which equals an empty QString; otherwise the
    // text lists each pair as target < source.
    EXPECT_EQ(narrower, QString());
}

// The demo set's names (its operator 500, its reasons, its goods) and the pages' captions read
// whole on the sales, items and discounts pages: wrapped or fitted, never cut.
TEST_F(RelAnaliseCancelamentosTest, DemoNamesReadWhole)
{
    // Spreads the names over the three pages: sale 2 is sold and cancelled by user 500, sale 4
    // gets a cancelled item of the new goods, and the same sale a discount with its own reason.
    // The gross value is set because the seeded sales have none.
    ShellSql(QStringLiteral(
        "INSERT INTO tsys_usuario (tsys_usuario_pk, tsys_proprietario_fk, tsys_setor_fk, "
        "tsys_nome, tsys_senha, tsys_tipo_bloqueio) VALUES (500, 999, 1, 'DEMONSTRACAO', 'x', "
        "'N') ON CONFLICT DO NOTHING;"
        "INSERT INTO tmer_mercadoria (tmer_codigo_pri_pk, tmer_codigo_sec_pk, tmer_nome, "
        "tmer_unidade_fisica_fk, tmer_qtde_emb_venda, tmer_grupo_mercadoria_fk, "
        "tmer_subgrupo_mercadoria_fk, tmer_tipo_mercadoria_fk, tmer_origem_mercadoria) VALUES "
        "(9032, 0, 'TV LED 32 POLEGADAS MOSTRUARIO', 'UN', 1, 'ELE', 'TVS', 'REV', 'S');"
        "UPDATE ttransacao SET usuario_fk = 500, valor_bruto = 40 WHERE id_pk IN (2, 4);"
        "UPDATE ttransacao SET usuario_canc_fkn = '500' WHERE id_pk = 2;"
        "INSERT INTO ttransacao_item (id_pk, transacao_fk_uk, numero_item_uk, "
        "codigo_primario_uk, codigo_secundario_uk, quantidade, valor_total, cancelado, "
        "motivo_canc_fkn, usuario_canc_fkn) VALUES (41, 4, 1, 9032, 0, 1, 1899.9, 'S', 902, 500);"
        "INSERT INTO ttransacao_descontos (id_pk, ttransacao_fk_uk, tipo, descricao, motivo, "
        "total, usuario_autorizacao) VALUES (41, 4, 'DS', 'DESCONTO SUPERVISOR', "
        "'CLIENTE DESISTIU', 4.5, 500)"));
    layouts({QStringLiteral("0"), QStringLiteral("1"), QStringLiteral("3")});
    // The outcome is kept and judged only after the added rows are deleted; an assertion here
    // would leave the test and leave the user and goods behind.
    const bool shown = run();
    ShellSql(QStringLiteral("DELETE FROM ttransacao_item WHERE id_pk = 41;"
                            "DELETE FROM tmer_mercadoria WHERE tmer_codigo_pri_pk = 9032;"
                            "DELETE FROM tsys_usuario WHERE tsys_usuario_pk = 500"));
    ASSERT_TRUE(shown) << texts().join(u'|').toStdString();
    const TNBandedReport &report = *form->frxReport;
    // This local list hides the fixture's texts() from here on, so the presenter's messages can be
    // printed only above this point.
    QStringList texts;
    for (int p = 0; p < report.PageCount(); ++p)
        texts += report.PageTexts(p);
    // Contains looks for an entry equal to the whole name, so a shortened text on the page would
    // not match. The operator is shown as code and name together.
    for (const char *name : {"500 DEMONSTRACAO", "ERRO DE DIGITACAO",
                             "TV LED 32 POLEGADAS MOSTRUARIO", "CLIENTE DESISTIU"})
        EXPECT_TRUE(texts.contains(QString::fromUtf8(name))) << name;
    // Cut texts and texts that do not fit are gathered by separate helpers, and both lists must be
    // empty.
    const QStringList cut = BandedCutTexts(report);
    EXPECT_TRUE(cut.isEmpty()) << cut.join(QLatin1Char('\n')).toStdString();
    const QStringList faults = BandedFitFaults(report);
    EXPECT_TRUE(faults.isEmpty()) << faults.join(QLatin1Char('\n')).toStdString();
}

// Layouts 0, 1, 3, A, B and D run from the form and exported with the preview's buttons, after
// paging to its last page, as CSV, text and XLSX to the names given in the save dialog: each
// layout's rows under its own title and its own column captions, as its pages show them, the
// figures those of the sales.
TEST_F(RelAnaliseCancelamentosTest, EveryLayoutExportedUnderItsOwnTitles)
{
    // Sale 4 gets two cancelled items, 199.90 and 75.50, which make 275.40, and one of 60 that
    // stands and must not be counted. Its discounts of 4.50 and 2.25 make 6.75. The first
    // discount's reason holds a line break, which the text export has to deal with.
    ShellSql(QStringLiteral(
        "INSERT INTO tmer_mercadoria (tmer_codigo_pri_pk, tmer_codigo_sec_pk, tmer_nome, "
        "tmer_unidade_fisica_fk, tmer_qtde_emb_venda, tmer_grupo_mercadoria_fk, "
        "tmer_subgrupo_mercadoria_fk, tmer_tipo_mercadoria_fk, tmer_origem_mercadoria) VALUES "
        "(9033, 0, 'RADIO PORTATIL', 'UN', 1, 'ELE', 'TVS', 'REV', 'S') ON CONFLICT DO NOTHING;"
        "UPDATE ttransacao SET valor_bruto = 40 WHERE id_pk = 4;"
        "INSERT INTO ttransacao_item (id_pk, transacao_fk_uk, numero_item_uk, "
        "codigo_primario_uk, codigo_secundario_uk, quantidade, valor_total, cancelado, "
        "motivo_canc_fkn, usuario_canc_fkn) VALUES (42, 4, 1, 9033, 0, 1, 199.9, 'S', 902, 801),"
        "(43, 4, 2, 9033, 0, 2, 75.5, 'S', 901, 801), (44, 4, 3, 9033, 0, 1, 60, 'N', NULL, "
        "NULL);"
        "INSERT INTO ttransacao_descontos (id_pk, ttransacao_fk_uk, tipo, descricao, motivo, "
        "total, usuario_autorizacao) VALUES (42, 4, 'DS', 'DESCONTO SUPERVISOR', "
        "E'CLIENTE\\r\\nFIEL', 4.5, 801), (43, 4, 'DS', 'DESCONTO SUPERVISOR', 'AVARIA', 2.25, "
        "802)"));
    // The deletes sit in a destructor so that they also run when an assertion leaves the test
    // early. Items go before the goods they refer to.
    struct Cleanup
    {
        ~Cleanup()
        {
            ShellSql(QStringLiteral("DELETE FROM ttransacao_item WHERE id_pk IN (42, 43, 44);"
                                    "DELETE FROM tmer_mercadoria WHERE tmer_codigo_pri_pk = 9033"));
        }
    } cleanup;
    const auto sql = [](const QByteArray &select) {
        return SelectValue(
                   DM_SYSTEM->DBSession, QStringLiteral("TTRANSACAO"),
                   QStringLiteral("to_char(%1, 'FM999990.00')").arg(QString::fromLatin1(select)),
                   QStringLiteral("id_pk = 1"))
            .toDouble();
    };
    // Turns a figure as exported into a number: 1.899,90 loses its thousands point and becomes
    // 1899.90. The text is taken by value because remove and replace alter it.
    const auto number = [](QString text) {
        return text.remove(QLatin1Char('.')).replace(QLatin1Char(','), QLatin1Char('.')).toDouble();
    };
    const QStringList sales = {"Data",     "Hora",   "Unid.", "Cupom", "PDV",
                               "Operador", "Fiscal", "Valor", "Motivo"};
    const QStringList items = {"Data",   "Hora",   "Unid.",     "Cupom", "PDV",   "Operador",
                               "Fiscal", "Código", "Descrição", "Qtde",  "Valor", "Motivo"};
    // The first caption is empty because that column holds the grouping's name. Only the quantity
    // caption differs between the total pages.
    const auto totals = [](const char *quantity) {
        return QStringList({QString(), QStringLiteral("Código"), QString::fromUtf8(quantity),
                            QStringLiteral("% S/ Total")});
    };
    // Per layout: its title, its captions, the column summed and the sum the sales give; on
    // the total pages each grouping (PDV, operator, supervisor) counts every row once and its
    // shares make 100 %.
    const double cancelledSales = sql("(SELECT count(*) FROM ttransacao WHERE cancelada = 'S')");
    const double cancelledItems =
        sql("(SELECT count(*) FROM ttransacao_item WHERE cancelado = 'S')");
    // Discounts count on the sales that stood.
    const char *const standing = "(SELECT %1 FROM ttransacao_descontos d JOIN ttransacao t ON "
                                 "t.id_pk = d.ttransacao_fk_uk WHERE t.cancelada = 'N')";
    const double discounts = sql(QString::fromLatin1(standing).arg("count(*)").toLatin1());
    // Listed in the order in which the layouts are exported, since the check searches forward
    // only. Three cancelled sales in three groupings give 9, two items give 6 and two discounts
    // give 6. Shares of 0 mark the layouts that have no share column.
    const struct
    {
        const char *title;
        QStringList captions;
        int column;
        double sum, shares;
    } expected[] = {
        {"Análise de Cancelamentos Ocorridos nos PDVs", sales, 7,
         sql("(SELECT sum(valor_liquido) FROM ttransacao WHERE cancelada = 'S')"), 0},
        {"Análise de Cancelamentos Ocorridos nos PDVs - Itens Cancelados", items, 10,
         sql("(SELECT sum(valor_total) FROM ttransacao_item WHERE cancelado = 'S')"), 0},
        {"Análise de Descontos Concedidos nos PDVs", sales, 7,
         sql(QString::fromLatin1(standing).arg("sum(d.total)").toLatin1()), 0},
        {"Total Cupons Cancelados", totals("Qtd. Cancelados"), 2, 3 * cancelledSales, 300},
        {"Total Itens Cancelados", totals("Qtd. Cancelados"), 2, 3 * cancelledItems, 300},
        {"Total de Descontos", totals("Qtd. Descontos"), 2, 3 * discounts, 300}};
    // With a single row or none, a sum could agree by accident; at least two are needed for the
    // totals to mean something.
    ASSERT_GT(cancelledItems, 1);
    ASSERT_GT(discounts, 1);

    // The export's rows split at each layout's title: the captions row after it, then the
    // layout's rows until the next heading.
    const auto check = [&](const QList<QStringList> &rows, const char *format) {
        SCOPED_TRACE(format);
        qsizetype at = 0;
        for (const auto &e : expected) {
            const QString title = QString::fromUtf8(e.title);
            // A title is a row of exactly one cell; the same words among other cells do not count.
            while (at < rows.size() && rows[at] != QStringList{title})
                ++at;
            ASSERT_LT(at, rows.size()) << e.title;
            ++at;
            ASSERT_LT(at, rows.size()) << e.title;
            EXPECT_EQ(rows[at], e.captions) << e.title;
            double sum = 0, shares = 0;
            // A row with one cell ends the layout: that is the next title or an empty line, which
            // splits into one empty cell.
            for (++at; at < rows.size() && rows[at].size() > 1; ++at) {
                sum += number(rows[at].value(e.column));
                if (e.shares > 0)
                    shares += number(rows[at].value(3));
            }
            // Half a cent is less than any real difference between amounts. The shares below get
            // more room, as each is already rounded to two decimals.
            EXPECT_NEAR(sum, e.sum, 0.005) << e.title;
            EXPECT_NEAR(shares, e.shares, 0.05) << e.title;
        }
    };

    // The folder and the three files in it are removed when this object goes out of scope.
    QTemporaryDir dir;
    const QString csv = dir.filePath(QStringLiteral("analise.csv"));
    const QString txt = dir.filePath(QStringLiteral("analise.txt"));
    const QString xlsx = dir.filePath(QStringLiteral("analise.xlsx"));
    // The save dialogs take these names in turn, so their order must be that of the buttons
    // clicked in the preview below.
    for (const QString &name : {csv, txt, xlsx})
        presenter->pushFileName(name);
    // Each export's gauge as it was left: where it went and its end.
    QList<std::pair<int, int>> gauges;
    const qsizetype shownBefore = presenter->records().size();
    // Queued before the run because the preview is handled while run() is still waiting on it. The
    // function works on the test's own variables, which outlive that call. An assertion inside
    // leaves just this function, so the counts checked after the run show whether it got to its
    // end.
    presenter->push([&](QWidget &window) {
        auto *preview = dynamic_cast<TNBandedPreview *>(&window);
        ASSERT_NE(preview, nullptr);
        click(preview->FLastButton);
        for (QPushButton *button :
             {preview->FCsvButton, preview->FTextButton, preview->FXlsButton}) {
            click(button);
            // The progress window is shared by the exports and still exists, hidden, once one has
            // ended; that is why the gauge can be read after the click returns.
            ASSERT_NE(Progress.Window(), nullptr);
            gauges.append(
                {Progress.Window()->Gauge->Progress(), Progress.Window()->Gauge->MaxValue()});
            EXPECT_FALSE(Progress.Window()->isVisible());
        }
    });
    layouts({QStringLiteral("0"), QStringLiteral("1"), QStringLiteral("3"), QStringLiteral("A"),
             QStringLiteral("B"), QStringLiteral("D")});
    ASSERT_TRUE(run()) << texts().join(u'|').toStdString();
    // Nothing but the preview was shown: no export failed; each file was asked once.
    EXPECT_EQ(presenter->records().size(), shownBefore + 1) << texts().join(u'|').toStdString();
    // Fixes the number before the requests are indexed below.
    ASSERT_EQ(presenter->fileRequests().size(), 3);
    for (const Zemora::FileDialogRequest &request : presenter->fileRequests()) {
        EXPECT_EQ(request.kind, Zemora::FileDialogKind::Save);
        EXPECT_EQ(request.caption, form->frxReport->Title);
    }
    EXPECT_EQ(presenter->fileRequests()[0].defaultSuffix, QStringLiteral("csv"));
    EXPECT_EQ(presenter->fileRequests()[1].defaultSuffix, QStringLiteral("txt"));
    EXPECT_EQ(presenter->fileRequests()[2].defaultSuffix, QStringLiteral("xlsx"));
    ASSERT_EQ(gauges.size(), 3);
    for (const auto &[position, max] : gauges) {
        // Without this an unused gauge, 0 of 0, would pass as complete.
        EXPECT_GT(max, 0);
        EXPECT_EQ(position, max) << "the gauge stopped short of its end";
    }

    QFile csvFile(csv);
    ASSERT_TRUE(csvFile.open(QIODevice::ReadOnly));
    // The export is written in Windows-1252, so it is decoded before the accented titles and
    // captions are compared.
    check(ReadDelimited(FromWindows1252(csvFile.readAll()), QLatin1Char(';')), "CSV");

    // The text: columns two blanks apart (no value here holds two blanks running).
    QFile txtFile(txt);
    ASSERT_TRUE(txtFile.open(QIODevice::ReadOnly));
    QList<QStringList> lines;
    // Titles and names hold single blanks and stay whole. The totals' captions start with blanks,
    // which split off as an empty first cell, just as the expected captions have it.
    for (const QString &line : FromWindows1252(txtFile.readAll()).split(QStringLiteral("\r\n")))
        lines << line.split(QRegularExpression(QStringLiteral(" {2,}")));
    check(lines, "text");
    // The reason's line break a blank on its row, that line named in the client's log.
    qsizetype reason = 0;
    // Carriage return and line feed together became one blank; two would have split the reason
    // into two cells. Value(8) is empty on shorter rows, so titles are passed over without harm.
    while (reason < lines.size() && lines[reason].value(8) != QStringLiteral("CLIENTE FIEL"))
        ++reason;
    ASSERT_LT(reason, lines.size());
    QFile log(ClientLogFile());
    ASSERT_TRUE(log.open(QIODevice::ReadOnly));
    const QString notes = QString::fromUtf8(log.readAll());
    // The log counts lines from one and the list from zero, hence the one added.
    EXPECT_TRUE(notes.contains(QStringLiteral("Exportação em texto: %1, linha %2: quebra de linha "
                                              "trocada por espaço em Motivo\n")
                                   .arg(txt)
                                   .arg(reason + 1)))
        << notes.toStdString();
    // One note in all: the other reason, AVARIA, has no line break, and the CSV and XLSX exports
    // write no such line.
    EXPECT_EQ(notes.count(QStringLiteral("Exportação em texto: ")), 1) << notes.toStdString();

    const QList<QStringList> sheet = SheetRows(xlsx);
    ASSERT_FALSE(sheet.isEmpty());
    // The workbook is held to the same titles, captions and sums as the two text files.
    check(sheet, "XLSX");
}
