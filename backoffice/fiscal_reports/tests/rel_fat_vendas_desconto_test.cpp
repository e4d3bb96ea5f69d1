/*
 * Checks two reports of sales with discounts, a detailed one with two layouts and a summarised
 * one, against a small set of sales with known amounts. Tests set the form's edits, confirm, and
 * then read the prepared pages, the data rows or the export table instead of a printout. A
 * recording presenter stands in for the user: answers and file names are queued before the click
 * that needs them, and the dialogs shown are read from its records afterwards. Both fixtures load
 * the sales before opening the form and empty the tables at the end.
 */
#include "core/clock.h"
#include "core/common/ncurrency.h"
#include "core/common/nencoding.h"
#include "core/db/ndataset.h"
#include "core/db/nstoredproc.h"
#include "core/report/nbandedreport.h"
#include "core/report/tests/reportfixture.h"
#include "core/validation/ntagprovider.h"
#include "fiscal_reports/rel_fat_vendas_desconto.h"
#include "fiscal_reports/rel_fat_vendas_desconto_sumarizado.h"
#include "fiscal_reports/tests/fiscalreportsfixture.h"
#include "ui/edits/nctrls.h"
#include "ui/edits/ndateedit.h"
#include "ui/edits/nkeyctrls.h"
#include "ui/edits/ntagctrls.h"
#include "ui/forms/ngauge.h"
#include "ui/forms/nprogressdialog.h"
#include "ui/graphics/nbuttons.h"
#include "ui/graphics/nextctrls.h"
#include "ui/grids/ndbselection.h"
#include "ui/grids/ntagselection.h"
#include "ui/prefs/nlogcontrol.h"
#include "ui/report/nbandedpreview.h"
#include "ui/report/tests/bandedfitcheck.h"

#include <QFile>
#include <QImage>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>

namespace {

// Sales of 05/03/2024: unit 1 coupon 101 (gross 100) with a user discount of 10 by user 801
// and a loyalty (QX) one of 5, coupon 102 (gross 50) with an item discount of 5 on goods 1003,
// coupon 103 of gross 0 with a user discount of 1, coupon 104 cancelled with a supervisor
// discount; unit 2 coupon 201 (gross 200) with a promotion discount of 20.
const QString DiscountSales = QStringLiteral(R"SQL(
TRUNCATE ttransacao CASCADE;
INSERT INTO ttransacao (id_pk, numero_loja_uk, numero_transacao_uk, numero_pdv_uk,
    numero_serie_impressora_uk, data_hora_transacao_uk, tipo, cancelada, usuario_fk,
    valor_bruto, valor_liquido, valor_desconto, nome_consumidor)
VALUES (1, 1, 101, 1, 'S1', TIMESTAMP '2024-03-05 10:00:00', 'SC', 'N', 701, 100, 85, 15, 'ANA'),
       (2, 1, 102, 1, 'S1', TIMESTAMP '2024-03-05 11:00:00', 'SC', 'N', 701, 50, 45, 5, 'BIA'),
       (3, 1, 103, 1, 'S1', TIMESTAMP '2024-03-05 12:00:00', 'SC', 'N', 701, 0, 0, 1, 'CAU'),
       (4, 1, 104, 1, 'S1', TIMESTAMP '2024-03-05 13:00:00', 'SC', 'S', 701, 80, 70, 10, 'DUDA'),
       (5, 2, 201, 1, 'S2', TIMESTAMP '2024-03-05 10:00:00', 'SC', 'N', 701, 200, 180, 20, 'EVA');
INSERT INTO ttransacao_descontos (id_pk, ttransacao_fk_uk, tipo, descricao, motivo, total,
                                  usuario_autorizacao)
VALUES (11, 1, 'DC', 'DESCONTO OPERADOR', 'CLIENTE FIEL', 10, 801),
       (12, 1, 'QX', 'MINHA QX', NULL, 5, NULL),
       (31, 3, 'DC', 'DESCONTO OPERADOR', 'BRINDE', 1, 801),
       (41, 4, 'DS', 'DESCONTO SUPERVISOR', 'AVARIA', 10, 802),
       (51, 5, 'DP', 'PROMOCAO', 'OFERTA', 20, NULL);
INSERT INTO ttransacao_item (id_pk, transacao_fk_uk, numero_item_uk, codigo_primario_uk,
                             codigo_secundario_uk, valor_total, valor_desconto)
VALUES (21, 2, 1, 1003, 0, 45, 5);
)SQL");

// The lines of the per-store totals, in print order: the texts of a line joined by "|".
QStringList totalsLines(const TNBandedReport &report)
{
    QStringList lines;
    for (const TPreparedPage &page : report.Pages()) {
        QMap<int, QMap<double, QString>> byLine;
        for (const TPageItem &item : page.items)
            if (item.band == QLatin1String("Totais") && !item.text.isEmpty())
                byLine[qRound(item.rect.y() * 10)][item.rect.x()] = item.text;
        for (const QMap<double, QString> &line : std::as_const(byLine))
            lines << QStringList(line.values()).join(QLatin1Char('|'));
    }
    return lines;
}

// Opens the detailed report with the sales above loaded, the clock fixed and the period set to
// March 2024. Percentages, kinds and layout are left to each test, which sets what it depends on.
class RelFatVendasDescontoTest : public FiscalReportsFixture
{
protected:
    void SetUp() override
    {
        FiscalReportsFixture::SetUp();
        Clock::setSource([] { return QDateTime(QDate(2024, 3, 20), QTime(9, 8, 7)); });
        ShellSql(DiscountSales);
        open();
        // The date is typed as digits alone, day, month and year, without separators.
        typeInto(form->EDT_DATA_INICIAL, QStringLiteral("01032024"));
        typeInto(form->EDT_DATA_FINAL, QStringLiteral("31032024"));
    }
    // Opens the form and gets past its first use, when it starts on panel 2 and not on the
    // selection panel. Saving the values there and opening a second form has to lead to panel 0,
    // from which the tests start.
    void open()
    {
        const QString name = QStringLiteral("TRelFatVendasComDesconto");
        form = openRegistered<TRelFatVendasComDesconto>(name);
        ASSERT_NE(form, nullptr);
        if (form->CurrentPanel() == 2) { // first use: the local parameters' defaults are kept
            EXPECT_EQ(form->EDT_LAYOUT->Text(), QStringLiteral("A"));
            form->FLG_->SaveValues();
            form = openRegistered<TRelFatVendasComDesconto>(name);
        }
        ASSERT_EQ(form->CurrentPanel(), 0);
    }
    void TearDown() override
    {
        // The form goes before the tables are emptied and before the base fixture is torn down, so
        // it does not outlive what it was opened on.
        form.reset();
        ShellSql(QStringLiteral("TRUNCATE ttransacao CASCADE"));
        Clock::setSource({});
        FiscalReportsFixture::TearDown();
    }
    // Sets both limits directly, without key strokes. "0" and "0" together stand for no limit at
    // all, as the cases of FilterTexts show, and are used by tests that want the sale of gross 0
    // listed too.
    void percentages(const QString &min, const QString &max)
    {
        form->EDT_MIN_PERC_APLICADO->setText(min);
        form->EDT_MAX_PERC_APLICADO->setText(max);
    }
    // Checks the kinds whose two-letter code is in the list and unchecks the others, so an empty
    // list clears what an earlier step left. Box i is matched with string i of the tag list, which
    // relies on both having the same order.
    void checkKinds(const QStringList &codes)
    {
        for (int i = 0; i < form->EDT_TIPO_DESCONTO->Count(); ++i)
            form->EDT_TIPO_DESCONTO->SetChecked(
                i, codes.contains(form->TAG_TIPODESCONTO->TagList().Strings().at(i).left(2)));
    }
    // Confirms and tells whether a preview came up. The number of dialogs before the click
    // matters: when the click shows nothing, the last record may still be the preview of an
    // earlier run and must not count. A message shown last also gives false.
    bool run()
    {
        const int before = int(presenter->records().size());
        click(form->FConfirmButton);
        return presenter->records().size() > before &&
               presenter->records().last().className == QStringLiteral("TNBandedPreview");
    }
    QStringList allTexts() const
    {
        QStringList texts;
        for (int p = 0; p < form->frxReport->PageCount(); ++p)
            texts += form->frxReport->PageTexts(p);
        return texts;
    }
    // Puts the procedures back from the source script after a test has replaced one. The script is
    // found through the environment variable ZEMORA_SOURCE_DIR and read as UTF-8.
    void restoreScript()
    {
        QFile script(qEnvironmentVariable("ZEMORA_SOURCE_DIR") +
                     QStringLiteral("/db/central/730_relatorios_vendas.sql"));
        ASSERT_TRUE(script.open(QIODevice::ReadOnly));
        ShellSql(QString::fromUtf8(script.readAll()));
    }

    std::unique_ptr<TRelFatVendasComDesconto> form;
};

} // namespace

// The widest amounts the result table holds and a long customer name, in both layouts: every
// figure drawn whole, the name cut after a whole letter, no title over another.
TEST_F(RelFatVendasDescontoTest, WidestValuesFitTheirColumns)
{
    ShellSql(QStringLiteral(
        "TRUNCATE ttransacao CASCADE;"
        "INSERT INTO ttransacao (id_pk, numero_loja_uk, numero_transacao_uk, numero_pdv_uk, "
        "numero_serie_impressora_uk, data_hora_transacao_uk, tipo, cancelada, usuario_fk, "
        "valor_bruto, valor_liquido, valor_desconto, nome_consumidor) VALUES (1, 1, 999999, 1, "
        "'S1', TIMESTAMP '2024-03-28 23:59:59', 'SC', 'N', 701, 99999999999.99, 88888888888.88, "
        "11111111111.11, 'MARIA JOSÉ DA CONCEIÇÃO ÂNGELO BRAGANÇA DE ASSUNÇÃO E VASCONCELOS');"
        "INSERT INTO ttransacao_descontos (id_pk, ttransacao_fk_uk, tipo, descricao, motivo, "
        "total, usuario_autorizacao) VALUES (11, 1, 'DC', 'DESCONTO OPERADOR', 'CLIENTE FIEL', "
        "11111111111.11, 801)"));
    percentages(QStringLiteral("0"), QStringLiteral("0"));
    // Both layouts run on the same form, one after the other, and the trace names the layout a
    // failure belongs to.
    for (const char *layout : {"A", "B"}) {
        SCOPED_TRACE(layout);
        form->EDT_LAYOUT->SetText(QLatin1String(layout));
        ASSERT_TRUE(run());
        const TNBandedReport &r = *form->frxReport;
        // The gross amount is looked for in layout "A" alone, as "B" has no data rows. Asking for
        // row 0 by value() gives an empty row when there is none, so the check fails cleanly
        // instead of reading past the end.
        if (*layout == 'A') {
            ASSERT_TRUE(r.DataRows().value(0).contains(QStringLiteral("99.999.999.999,99")));
        }
        EXPECT_TRUE(allTexts().contains(QStringLiteral("11.111.111.111,11")));
        // The helpers return one text per fault found, so an empty list is the pass and a failure
        // prints the faults one to a line.
        const QStringList faults = BandedFitFaults(r);
        EXPECT_TRUE(faults.isEmpty()) << faults.join(QLatin1Char('\n')).toStdString();
        const QStringList layoutFaults = BandedLayoutFaults(r);
        EXPECT_TRUE(layoutFaults.isEmpty()) << layoutFaults.join(QLatin1Char('\n')).toStdString();
    }
}

// Builds the filters without running the report. The first condition text and the second are
// compared separately because some choices go into one of them only.
TEST_F(RelFatVendasDescontoTest, FilterTexts)
{
    const QString stores = QStringLiteral(" AND (TTRANSACAO.NUMERO_LOJA_UK IN(1,2))");
    const QString between = QStringLiteral(" AND  (TTRANSACAO.VALOR_DESCONTO /"
                                           "TTRANSACAO.VALOR_BRUTO) BETWEEN ");
    // One set of inputs, the limits as typed and the kinds checked, followed by the expected
    // results: both condition texts, the interval as it is printed, and the loyalty flag passed to
    // the procedure.
    struct Case
    {
        const char *min, *max;
        QStringList kinds;
        QString where1, where2, interval, minhaQx;
    };
    // Limits typed as percentages become fractions: 10 turns into 0.10 and 12,5 into 0.125. An
    // empty minimum counts as 0. The pair 0 and 100 still writes a BETWEEN, while 0 and 0 writes
    // none, though both print "0 a 100%". Equal limits other than zero print one figure, "10%".
    // Kinds go into the first text only, and checking QX turns the flag to "S".
    const Case cases[] = {
        {"0",
         "100",
         {},
         stores + between + "0.00 AND 1.00",
         stores + between + "0.00 AND 1.00",
         "0 a 100%",
         "N"},
        {"",
         "100",
         {},
         stores + between + "0.00 AND 1.00",
         stores + between + "0.00 AND 1.00",
         "0 a 100%",
         "N"},
        {"0", "0", {}, stores, stores, "0 a 100%", "N"},
        {"10",
         "10",
         {},
         stores + between + "0.10 AND 0.10",
         stores + between + "0.10 AND 0.10",
         "10%",
         "N"},
        {"10",
         "12,5",
         {},
         stores + between + "0.10 AND 0.125",
         stores + between + "0.10 AND 0.125",
         "10 a 12,5%",
         "N"},
        {"0", "0", {"QX"}, stores + " AND  O.TIPO IN ('QX') ", stores, "0 a 100%", "S"},
        {"0", "0", {"DC", "DS"}, stores + " AND  O.TIPO IN ('DC', 'DS') ", stores, "0 a 100%", "N"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(c.min) + "/" + c.max + " " + c.kinds.join(",").toStdString());
        percentages(QLatin1String(c.min), QLatin1String(c.max));
        checkKinds(c.kinds);
        QString filter;
        // The order is fixed: GetProcFilter fills the text that SetProcParams takes, and the
        // parameter read below holds this case's value only after the second call.
        form->GetProcFilter(filter);
        form->SetProcParams(filter);
        EXPECT_EQ(form->WhereProcess(), c.where1);
        EXPECT_EQ(form->WhereProcess2(), c.where2);
        EXPECT_EQ(form->IntervalText(), c.interval);
        EXPECT_EQ(form->FSP_->ParamValue(QStringLiteral("PI_LISTA_MINHAQX")).toString(), c.minhaQx);
    }

    // Goods groups filter the item discounts only; chosen units replace the user's list.
    percentages(QStringLiteral("0"), QStringLiteral("0"));
    // The last case left DC and DS checked; clearing them keeps the kinds out of the texts
    // compared below.
    checkKinds({});
    // For groups and for units alike, "S" is entered first to ask for a selection and the code
    // follows in the edit beside it. The Tab after each value leaves the edit, as a user would.
    typeInto(form->EDT_SELECAO_GRUPO_MERCADORIAS, QStringLiteral("S"));
    QTest::keyClick(form->EDT_SELECAO_GRUPO_MERCADORIAS, Qt::Key_Tab);
    typeInto(form->EDT_GRUPO_MERCADORIAS, QStringLiteral("ELE"));
    QTest::keyClick(form->EDT_GRUPO_MERCADORIAS, Qt::Key_Tab);
    typeInto(form->EDT_TIPO_SELECAO_UNIDADE, QStringLiteral("S"));
    QTest::keyClick(form->EDT_TIPO_SELECAO_UNIDADE, Qt::Key_Tab);
    typeInto(form->EDT_UNIDADE, QStringLiteral("2"));
    QTest::keyClick(form->EDT_UNIDADE, Qt::Key_Tab);
    QString filter;
    // GetProcFilter alone is enough here, since both condition texts are already set when it
    // returns.
    form->GetProcFilter(filter);
    const QString store2 = QStringLiteral(" AND (TTRANSACAO.NUMERO_LOJA_UK IN(2))");
    EXPECT_EQ(form->WhereProcess(), store2);
    EXPECT_EQ(form->WhereProcess2(),
              store2 + QStringLiteral(" AND TMER_MERCADORIA.TMER_GRUPO_MERCADORIA_FK IN ('ELE')"));
}

// The form also owns a text report, FReport. Confirming must bring up the banded preview and
// nothing else, so a host that records questions and previews listens for any sign of the text
// report.
TEST_F(RelFatVendasDescontoTest, ConfirmShowsTheLayoutAlone)
{
    RecordingHost host; // the text report's questions, previews and spool
    host.answer = true;
    TNTextReport::setHost(&host);
    // Takes the host away again however the test ends, even after an assertion that returns early.
    // It is declared after the host and so destroyed before it, which leaves no moment when the
    // text report points to a dead object.
    struct Restore
    {
        ~Restore() { TNTextReport::setHost(nullptr); }
    } restore;
    const qsizetype before = presenter->records().size();
    click(form->FConfirmButton);
    QStringList shown;
    // Only the records added by this click are looked at, and the list must hold the preview
    // alone: a question or message before it would be a second entry.
    for (const Zemora::ModalRecord &r : presenter->records().mid(before))
        shown << r.className;
    EXPECT_EQ(shown, QStringList{QStringLiteral("TNBandedPreview")});
    EXPECT_EQ(host.questions, QStringList());
    EXPECT_EQ(host.previews, 0);
    EXPECT_FALSE(form->FReport->Printing());
}

TEST_F(RelFatVendasDescontoTest, AGroupPerStoreWithoutLoyaltyRows)
{
    percentages(QStringLiteral("0"), QStringLiteral("0"));
    // The loyalty kind QX is checked on purpose: it is left out of the rows but has to count in
    // the totals.
    checkKinds({QStringLiteral("QX"), QStringLiteral("DC"), QStringLiteral("DP")});
    ASSERT_TRUE(run());
    const TNBandedReport &r = *form->frxReport;
    const QStringList texts = allTexts();
    const QString store1 = ShellValue(
        QStringLiteral("SELECT tund_fantasia FROM tund_unidade WHERE tund_unidade_pk = 1"));
    EXPECT_TRUE(texts.contains(QStringLiteral("Centro:  1 - ") + store1));
    EXPECT_EQ(texts.filter(QStringLiteral("Centro:  ")).size(), 2);
    // The kinds may be named in either order, as this test is about the grouping and not about how
    // the list is sorted.
    EXPECT_TRUE(texts.contains(QStringLiteral("Tipo de Desconto Selecionado: 'QX', 'DC', 'DP'")) ||
                texts.contains(QStringLiteral("Tipo de Desconto Selecionado: 'DC', 'DP', 'QX'")));

    // Rows: coupon, kind, percentage, reason; the QX discount is not shown, the sale of gross
    // 0 has no percentage, the cancelled sale is left out.
    QStringList rows;
    for (const QStringList &row : r.DataRows())
        rows << row[1] + QLatin1Char(' ') + row[9] + QLatin1Char(' ') + row[6] + QLatin1Char(' ') +
                    row[11];
    // Gaps in the expected texts are empty cells. Coupon 103 has two spaces where the percentage
    // would be, 201 ends in a space because its reason cell is blank although the sale has one
    // stored, and 102 keeps the label "Motivo:" with nothing after it. The percentages are 10 of
    // 100 for 101 and 5 of 50 for 102.
    EXPECT_EQ(rows, QStringList({QStringLiteral("101 Tipo-USU 10,00 Motivo:CLIENTE FIEL"),
                                 QStringLiteral("102 Tipo-ITEM 10,00 Motivo:"),
                                 QStringLiteral("103 Tipo-USU  Motivo:BRINDE"),
                                 QStringLiteral("201 Tipo-PROM 10,00 ")}));
    // Column titles under each store's line.
    EXPECT_EQ(texts.count(QStringLiteral("Vlr.Líquido")), 2);
    // Totals, one line each: by kind, by author, the store's (unit 1: 21 of 150, the loyalty
    // discount listed, so counted).
    const QStringList totals = {
        QStringLiteral("Totais por Tipos de Descontos|Totais por Usuários|Totais por Centro"),
        QStringLiteral("ITEM|5,00|10,00%|801|11,00|11,00%|Valor Total de Desconto: 21,00"),
        QStringLiteral("QX|5,00|5,00%|Percentual Total de Desconto: 14,00%"),
        QStringLiteral("USU|11,00|11,00%"),
        QStringLiteral("Totais por Tipos de Descontos|Totais por Usuários|Totais por Centro"),
        QStringLiteral("PROM|20,00|10,00%|Valor Total de Desconto: 20,00"),
        QStringLiteral("Percentual Total de Desconto: 10,00%")};
    EXPECT_EQ(totalsLines(r), totals);

    // Layout "B": the totals only, without the column titles.
    form->EDT_LAYOUT->SetText(QStringLiteral("B"));
    ASSERT_TRUE(run());
    EXPECT_TRUE(form->frxReport->DataRows().isEmpty());
    // The same expected lines serve both layouts, so "B" may not change a figure or the order of
    // the totals.
    EXPECT_EQ(totalsLines(*form->frxReport), totals);
    EXPECT_FALSE(allTexts().contains(QStringLiteral("Vlr.Líquido")));
}

// The exports hold the rows the preview shows, each column under its own title and the store
// in front: the detail and the totals of layout "A", the totals alone of layout "B".
TEST_F(RelFatVendasDescontoTest, ExportsKeepTheirTitlesAndStores)
{
    percentages(QStringLiteral("0"), QStringLiteral("0"));
    checkKinds({QStringLiteral("QX"), QStringLiteral("DC"), QStringLiteral("DP")});
    // Turns the export table into one text per row, the cells joined by a bar. Title rows get the
    // mark "T:", so that a title exported as data, or the reverse, makes the comparison fail.
    auto table = [this] {
        QStringList rows;
        for (const TNBandedReport::ExportRow &row : form->frxReport->ExportTable())
            rows << QString(row.titles ? QStringLiteral("T:") : QString()) + row.cells.join(u'|');
        return rows;
    };
    // The label that starts each exported row, with the store's name read from the database and
    // not written into the test.
    auto store = [](int unit) -> QString {
        return QStringLiteral("Centro:  %1 - ").arg(unit) +
               ShellValue(QStringLiteral("SELECT tund_fantasia FROM tund_unidade WHERE "
                                         "tund_unidade_pk = %1")
                              .arg(unit));
    };
    const QString totalsTitles =
        QStringLiteral("T:Centro|Totais por Tipos de Descontos|Vlr.Desc|%Desc|Totais por "
                       "Usuários|Vlr.Desc|%Desc|Totais por Centro");
    // Eight cells to a row: the store, three for the kind, three for the author and one for the
    // store's total. Empty cells keep their place, which is why the USU row ends in four bars and
    // the last row has seven before its text.
    const QStringList totals = {
        totalsTitles,
        store(1) + QStringLiteral("|ITEM|5,00|10,00%|801|11,00|11,00%|Valor Total de Desconto: "
                                  "21,00"),
        store(1) + QStringLiteral("|QX|5,00|5,00%||||Percentual Total de Desconto: 14,00%"),
        store(1) + QStringLiteral("|USU|11,00|11,00%||||"),
        store(2) + QStringLiteral("|PROM|20,00|10,00%||||Valor Total de Desconto: 20,00"),
        store(2) + QStringLiteral("|||||||Percentual Total de Desconto: 10,00%")};

    ASSERT_TRUE(run());
    // The page's heading (the same on each page) first, once.
    const QStringList heading = {
        QStringLiteral("T:Relatório de Vendas com Desconto"),
        QStringLiteral("T:Data: 20/03/2024   Hora: 09:08:07"),
        QStringLiteral("T:Período : 01/03/2024 a 31/03/2024"),
        QStringLiteral("T:Centros Selecionados: Todos"),
        QStringLiteral("T:Autores Selecionados: Todos"),
        QStringLiteral("T:Autorizadores Selecionados: Todos"),
        QStringLiteral("T:Intervalo de Desconto: 0 a 100%"),
        QStringLiteral("T:Tipo de Desconto Selecionado: 'DC', 'DP', 'QX'")};
    QStringList a = table();
    ASSERT_GE(a.size(), heading.size());
    EXPECT_EQ(a.mid(0, heading.size()), heading);
    a = a.mid(heading.size());
    const QString detailTitles =
        QStringLiteral("T:Centro|Data|Cupom|Cliente|Vlr.Bruto|Vlr.Líquido|Vlr.Desc|%Desc|"
                       "Operador(a)|C. Venda|Tipo|Usuário Autor|Motivo");
    // Unit 1 takes rows 0 to 7: the detail titles, three coupons, the totals' titles and three
    // totals. Unit 2 takes rows 8 to 12: the detail titles, one coupon, the totals' titles and two
    // totals. The slices checked below follow from this count.
    ASSERT_EQ(a.size(), 13) << a.join(u'\n').toStdString();
    EXPECT_EQ(a[0], detailTitles);
    EXPECT_TRUE(a[1].startsWith(store(1) + QStringLiteral("|05/03/2024|101|ANA|100,00|")))
        << a[1].toStdString();
    EXPECT_TRUE(a[1].endsWith(QStringLiteral("|Tipo-USU|Usuário Autor: 801|Motivo:CLIENTE FIEL")))
        << a[1].toStdString();
    EXPECT_EQ(a.mid(4, 4), totals.mid(0, 4));
    EXPECT_EQ(a[8], detailTitles);
    // The titles of the totals come again for unit 2, while the list above holds them once, so
    // they are put in front of its last two rows.
    EXPECT_EQ(a.mid(10), QStringList({totalsTitles}) + totals.mid(4));

    // Layout "B": its totals, in the table and in the file of the preview's CSV button, its
    // gauge run to the end.
    form->EDT_LAYOUT->SetText(QStringLiteral("B"));
    QTemporaryDir folder;
    const QString csv = folder.filePath(QStringLiteral("b.csv"));
    // The file name is queued before the run because the CSV button asks for it while the preview
    // is still open.
    presenter->pushFileName(csv);
    std::pair<int, int> gauge;
    // This runs with the preview window while it is up. The gauge is read here, straight after the
    // export, and copied out so that it can be checked once the run is over.
    presenter->push([&](QWidget &window) {
        auto *preview = dynamic_cast<TNBandedPreview *>(&window);
        ASSERT_NE(preview, nullptr);
        click(preview->FCsvButton);
        ASSERT_NE(Progress.Window(), nullptr);
        gauge = {Progress.Window()->Gauge->Progress(), Progress.Window()->Gauge->MaxValue()};
    });
    ASSERT_TRUE(run());
    ASSERT_EQ(presenter->fileRequests().size(), 1);
    // The pair starts as 0 and 0, so without this check a callback that stopped early, or a gauge
    // without a range, would pass the comparison below.
    EXPECT_GT(gauge.second, 0);
    EXPECT_EQ(gauge.first, gauge.second) << "the gauge stopped short of its end";
    // Under the same heading.
    const QStringList summarised = heading + totals;
    EXPECT_EQ(table(), summarised);
    QFile file(csv);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    QStringList expected;
    // The loop works on a copy of each row, since removing the mark and changing the bars to
    // semicolons alter it in place.
    for (QString line : summarised)
        expected << line.remove(QStringLiteral("T:")).replace(u'|', u';');
    // Both sides go through Latin-1, which maps each byte to one character, so this compares the
    // bytes: Windows-1252 text, with CR LF between the rows and one more at the end.
    EXPECT_EQ(QString::fromLatin1(file.readAll()),
              QString::fromLatin1(ToWindows1252(expected.join(QStringLiteral("\r\n")))) +
                  QStringLiteral("\r\n"));
}

TEST_F(RelFatVendasDescontoTest, SelectionMessages)
{
    // Each case: a type edit set to "S" on its panel (or the percentages), the message, the
    // panel shown and the field focused.
    struct Case
    {
        TNTagEdit *type;
        int panel;
        const char *min, *max, *message, *focused;
    };
    // In the first three cases a selection is asked for and nothing is chosen. The last has no
    // type edit and fails on its limits, 20 being greater than 10.
    const Case cases[] = {
        {form->EDT_TIPO_SELECAO_CLIENTE, 1, "0", "100", "Nenhum cliente foi selecionado.",
         "EDT_CLIENTE"},
        {form->EDT_TIPO_SELECAO_UNIDADE, 0, "0", "100",
         "Nenhuma unidade de negócios foi selecionada.", "EDT_UNIDADE"},
        {form->EDT_TIPO_SELECAO_VENDEDOR, 0, "0", "100", "Nenhum vendedor foi selecionado.",
         "EDT_VENDEDOR"},
        {nullptr, 0, "20", "10",
         "Valor mínimo do percentual aplicado deve ser menor ou igual ao valor máximo.",
         "EDT_MIN_PERC_APLICADO"},
    };
    // The default panel opened by its button, left by the selection button.
    auto setType = [this](TNTagEdit *type, int panel, const QString &value) {
        // The customer's type edit sits on panel 1, so the form has to go there and back; the
        // other edits are within reach on panel 0.
        if (panel == 1)
            click(form->FDefaultButton);
        typeInto(type, value);
        QTest::keyClick(type, Qt::Key_Tab);
        if (panel == 1)
            click(form->FSelectButton);
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.message);
        showActive(*form);
        percentages(QLatin1String(c.min), QLatin1String(c.max));
        if (c.type)
            setType(c.type, c.panel, QStringLiteral("S"));
        const int before = int(presenter->records().size());
        click(form->FConfirmButton);
        // Exactly one dialog more: the message, with no preview after it.
        ASSERT_EQ(presenter->records().size(), before + 1);
        EXPECT_EQ(presenter->records().last().text, QString::fromUtf8(c.message));
        ASSERT_NE(form->focusWidget(), nullptr);
        EXPECT_EQ(form->CurrentPanel(), c.panel);
        EXPECT_EQ(form->focusWidget()->objectName(), QLatin1String(c.focused));
        // Back to "T", or the selection still missing here could raise its message in place of the
        // next case's.
        if (c.type)
            setType(c.type, c.panel, QStringLiteral("T"));
    }

    // The customer edit first checks the units and the sellers.
    showActive(*form);
    form->EDT_TIPO_SELECAO_VENDEDOR->SetText(QStringLiteral("S"));
    form->EDT_TIPO_SELECAO_CLIENTE->SetText(QStringLiteral("S"));
    form->SetPanelMode(1, false);
    // Entering the customer edit is what triggers the check. Qt sends focus events to widgets of
    // the active window only, so the form has to be shown and active before this. The sellers'
    // message is expected although no customer is chosen either.
    form->EDT_CLIENTE->setFocus();
    QCoreApplication::processEvents();
    EXPECT_EQ(texts().last(), QStringLiteral("Nenhum vendedor foi selecionado."));
}

TEST_F(RelFatVendasDescontoTest, ReasonBoxByKind)
{
    // Coupon 201 also had a sale-condition discount.
    ShellSql(QStringLiteral("INSERT INTO ttransacao_descontos (id_pk, ttransacao_fk_uk, tipo, "
                            "descricao, motivo, total) VALUES (52, 5, 'DV', 'CONDICAO', 'PRAZO', "
                            "3)"));
    percentages(QStringLiteral("0"), QStringLiteral("0"));
    ASSERT_TRUE(run());
    // Per row: coupon, kind, the reason's text and its box colour ($BBGGRR); the reason on the
    // line below the row.
    QStringList rows;
    for (const TPreparedPage &page : form->frxReport->Pages()) {
        QList<TPageItem> items;
        for (const TPageItem &item : page.items)
            if (item.band == QLatin1String("Detalhe"))
                items << item;
        // The detail band yields twelve texts for each row, one row after another, so the items
        // are taken in steps of twelve: 1 is the coupon, 9 the kind and 11 the reason. An added or
        // removed column changes the step and these positions.
        for (qsizetype i = 0; i + 11 < items.size(); i += 12) {
            EXPECT_DOUBLE_EQ(items[i + 11].rect.top(), items[i].rect.bottom());
            rows << items[i + 1].text + QLatin1Char(' ') + items[i + 9].text + QLatin1Char(' ') +
                        items[i + 11].text + QLatin1Char(' ') +
                        QString::number(items[i + 11].color, 16);
        }
    }
    // Sorted because coupon 201 now gives two rows, whose order is not part of this test.
    rows.sort();
    // Colours are read as blue, green, red: ffe6c8 has ff of blue and c8 of red, a light blue
    // shared by USU and ITEM; c0ffff is a light yellow for COND and c0c0ff a light red for PROM.
    // The rows of 201 have no reason text at all, not even the label.
    EXPECT_EQ(rows, QStringList({QStringLiteral("101 Tipo-USU Motivo:CLIENTE FIEL ffe6c8"),
                                 QStringLiteral("102 Tipo-ITEM Motivo: ffe6c8"),
                                 QStringLiteral("103 Tipo-USU Motivo:BRINDE ffe6c8"),
                                 QStringLiteral("201 Tipo-COND  c0ffff"),
                                 QStringLiteral("201 Tipo-PROM  c0c0ff")}));
}

TEST_F(RelFatVendasDescontoTest, LogoFromThePictureDialog)
{
    showActive(*form);
    // A path that does not exist has to stop the run with a message and put the focus on the
    // picture edit.
    form->EDT_IMAGEM->SetText(QStringLiteral("/nao/existe.bmp"));
    click(form->FConfirmButton);
    EXPECT_EQ(texts().last(), QStringLiteral("Arquivo não localizado! Verifique."));
    EXPECT_EQ(form->focusWidget(), form->EDT_IMAGEM);

    QTemporaryDir folder;
    const QString logo = folder.filePath(QStringLiteral("logo.png"));
    QImage picture(4, 4, QImage::Format_RGB32);
    picture.fill(Qt::blue);
    ASSERT_TRUE(picture.save(logo));
    // One file name is queued for two clicks on the button. The first click takes it; the second
    // finds none left, which counts as a cancelled dialog.
    presenter->pushFileName(logo);
    QTest::mouseClick(form->EDT_IMAGEM->Button(), Qt::LeftButton);
    ASSERT_EQ(presenter->fileRequests().size(), 1);
    EXPECT_EQ(presenter->fileRequests().first().caption,
              QStringLiteral("Selecione a imgem a ser impressa como logomarca."));
    EXPECT_TRUE(presenter->fileRequests().first().filter.contains(QLatin1String("*.png")));
    EXPECT_EQ(form->EDT_IMAGEM->Text(), logo);
    // Cancelled: the logo stays.
    QTest::mouseClick(form->EDT_IMAGEM->Button(), Qt::LeftButton);
    EXPECT_EQ(form->EDT_IMAGEM->Text(), logo);

    click(form->FSelectButton);
    percentages(QStringLiteral("0"), QStringLiteral("0"));
    ASSERT_TRUE(run());
    QFile file(logo);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray bytes = file.readAll();
    bool printed = false;
    // The picture is compared byte for byte with the file, so the header of the first page must
    // carry it as it was saved and not encoded anew.
    for (const TPageItem &item : form->frxReport->Pages()[0].items)
        printed = printed || (item.band == QLatin1String("Cabecalho") && item.image == bytes);
    EXPECT_TRUE(printed);
    // The folder is deleted when this test returns, while the form lives on until TearDown, so the
    // path is taken out first.
    form->EDT_IMAGEM->SetText(QString());
}

TEST_F(RelFatVendasDescontoTest, GoodsStockedInTheUsersUnits)
{
    // Goods 9001 is stocked only in unit 3, which user 701 does not reach.
    ShellSql(QStringLiteral(
        "INSERT INTO tmer_mercadoria (tmer_codigo_pri_pk, tmer_codigo_sec_pk, tmer_nome, "
        "tmer_unidade_fisica_fk, tmer_qtde_emb_venda, tmer_grupo_mercadoria_fk, "
        "tmer_subgrupo_mercadoria_fk, tmer_tipo_mercadoria_fk, tmer_origem_mercadoria) VALUES "
        "(9001, 0, 'SO NA LOJA 3', 'UN', 1, 'ELE', 'TVS', 'REV', 'S');"
        "INSERT INTO tmer_estoque (tmer_unidade_fk_pk, tmer_codigo_pri_fk_pk, "
        "tmer_codigo_sec_fk_pk) VALUES (3, 9001, 0)"));
    showActive(*form);
    typeInto(form->EDT_SELECAO_MERCADORIA, QStringLiteral("S"));
    QTest::keyClick(form->EDT_SELECAO_MERCADORIA, Qt::Key_Tab);
    // Counted after the selection is switched on, so that just the dialogs raised by the two codes
    // are seen.
    int shown = int(presenter->records().size());
    // Goods 2002 is the counterpart that must be accepted. The events are processed after each
    // code, so that its lookup is finished before the next code is typed.
    for (const char *code : {"2002", "9001"}) {
        typeInto(form->EDT_MERCADORIA, QLatin1String(code));
        QTest::keyClick(form->EDT_MERCADORIA, Qt::Key_Tab);
        QCoreApplication::processEvents();
    }
    // The added goods are removed before anything is checked, so they do not stay in the tables
    // when a check fails. The stock row, which carries the goods' code, goes first.
    ShellSql(QStringLiteral("DELETE FROM tmer_estoque WHERE tmer_codigo_pri_fk_pk = 9001;"
                            "DELETE FROM tmer_mercadoria WHERE tmer_codigo_pri_pk = 9001"));
    EXPECT_EQ(presenter->records().size(), shown + 1); // 9001 not found
    // One record in the selection and one code in the condition: the refused goods leave no trace
    // in the filter.
    EXPECT_EQ(form->DBS_MERCADORIA->GetRecordCount(), 1);
    QString filter;
    form->GetProcFilter(filter);
    EXPECT_TRUE(form->WhereProcess2().contains(
        QStringLiteral(" AND TTRANSACAO_ITEM.CODIGO_PRIMARIO_UK IN (2002)")))
        << form->WhereProcess2().toStdString();
}

TEST_F(RelFatVendasDescontoTest, AFailedRunShowsTheProcedureMessage)
{
    // The replacement has the same parameters, puts a row into the result table and still returns
    // a message. The message alone must therefore prevent the preview, as there would be data to
    // show.
    ShellSql(QStringLiteral(
        "CREATE OR REPLACE PROCEDURE prel_fat_vendas_com_desconto(pi_data_inicial varchar, "
        "pi_data_final varchar, pi_where_process varchar, pi_where_process2 varchar, "
        "pi_lista_minhaqx varchar, INOUT po_mensagem varchar) LANGUAGE plpgsql AS $$ BEGIN "
        "INSERT INTO rfat_vendas_com_desconto (rfat_numero_loja_uk, rfat_tipo) VALUES (1, 'DC'); "
        "po_mensagem := 'Falhou'; END $$"));
    // The outcome is kept and the procedure restored before the checks, so later tests find the
    // real one whatever happens here.
    const bool previewed = run();
    restoreScript();
    EXPECT_FALSE(previewed);
    EXPECT_EQ(texts().last(), QStringLiteral("Falhou"));
}

namespace {

// Besides the sales above: unit 1 coupon 105 (gross 30, discount 3) with a cancelled twin,
// unit 2 coupon 202 of gross 3 with a discount of 2.
const QString SummarisedSales = QStringLiteral(R"SQL(
INSERT INTO ttransacao (id_pk, numero_loja_uk, numero_transacao_uk, numero_pdv_uk,
    numero_serie_impressora_uk, data_hora_transacao_uk, tipo, cancelada, usuario_fk,
    valor_bruto, valor_liquido, valor_desconto, nome_consumidor)
VALUES (6, 1, 105, 1, 'S1', TIMESTAMP '2024-03-06 10:00:00', 'SC', 'N', 701, 30, 27, 3, 'FÁBIO'),
       (7, 1, 105, 1, 'S1', TIMESTAMP '2024-03-06 10:05:00', 'SC', 'S', 701, 30, 27, 3, 'FÁBIO'),
       (8, 2, 202, 1, 'S2', TIMESTAMP '2024-03-06 10:00:00', 'SC', 'N', 701, 3, 1, 2, 'GIL');
INSERT INTO ttransacao_descontos (id_pk, ttransacao_fk_uk, tipo, descricao, motivo, total,
                                  usuario_autorizacao)
VALUES (61, 6, 'DC', 'DESCONTO OPERADOR', NULL, 3, 801),
       (81, 8, 'DC', 'DESCONTO OPERADOR', NULL, 2, 802);
)SQL");

// The counterpart for the summarised report, with more sales, no percentage limit and the same way
// past the first use. The period is not set here: each test types its own dates.
class RelFatVendasDescontoSumarizadoTest : public FiscalReportsFixture
{
protected:
    void SetUp() override
    {
        FiscalReportsFixture::SetUp();
        Clock::setSource([] { return QDateTime(QDate(2024, 3, 20), QTime(9, 8, 7)); });
        // One script in this order: the first part empties the tables and loads sales 1 to 5, the
        // second adds 6 to 8 to them.
        ShellSql(DiscountSales + SummarisedSales);
        const QString name = QStringLiteral("TRelFatVendasComDescontoSumarizado");
        form = openRegistered<TRelFatVendasComDescontoSumarizado>(name);
        ASSERT_NE(form, nullptr);
        if (form->CurrentPanel() == 2) {
            form->FLG_->SaveValues();
            form = openRegistered<TRelFatVendasComDescontoSumarizado>(name);
        }
        ASSERT_EQ(form->CurrentPanel(), 0);
        form->EDT_MIN_PERC_APLICADO->setText(QStringLiteral("0"));
        form->EDT_MAX_PERC_APLICADO->setText(QStringLiteral("0"));
    }
    void TearDown() override
    {
        form.reset();
        ShellSql(QStringLiteral("TRUNCATE ttransacao CASCADE"));
        Clock::setSource({});
        FiscalReportsFixture::TearDown();
    }
    std::unique_ptr<TRelFatVendasComDescontoSumarizado> form;
};

} // namespace

TEST_F(RelFatVendasDescontoSumarizadoTest, DiscountsWithoutCancelledTwins)
{
    typeInto(form->EDT_DATA_INICIAL, QStringLiteral("01032024"));
    typeInto(form->EDT_DATA_FINAL, QStringLiteral("31032024"));
    const int before = int(presenter->records().size());
    presenter->answer(QStringLiteral("Sim"));
    click(form->FConfirmButton);
    // At least two dialogs are needed, the question and then the preview; this also keeps the
    // index below within the list.
    ASSERT_GT(presenter->records().size(), before + 1);
    EXPECT_EQ(presenter->records()[before].text, QStringLiteral("Deseja listar o relatório?"));
    EXPECT_EQ(presenter->records()[before].header, QStringLiteral("Confimação"));
    EXPECT_EQ(presenter->records().last().className, QStringLiteral("TNBandedPreview"));

    // Coupon, kind code, percentage: 105 (cancelled twin) and 104 (cancelled) absent; the
    // share truncated (2 of 3: 66,66).
    // The detail's statement gives no order: the rows are compared as a set.
    QStringList rows;
    for (const QStringList &row : form->frxReport->DataRows())
        rows << row[1] + QLatin1Char(' ') + row[9] + QLatin1Char(' ') + row[6];
    rows.sort();
    // This report shows the kind's code and lists the loyalty discount as a row, which the
    // detailed one leaves out. Coupon 102 is absent: its discount is on an item and it has no row
    // in ttransacao_descontos. The empty percentage of 103 comes from its gross of 0.
    EXPECT_EQ(rows,
              QStringList({QStringLiteral("101 Tipo-DC 10,00"), QStringLiteral("101 Tipo-QX 5,00"),
                           QStringLiteral("103 Tipo-DC "), QStringLiteral("201 Tipo-DP 10,00"),
                           QStringLiteral("202 Tipo-DC 66,66")}));
    // Unit 2: 22 of 203, truncated.
    const QStringList totals = totalsLines(*form->frxReport);
    // Unit 2 has 20 + 2 = 22 of discount on 200 + 3 = 203 gross, 10,837...%, printed as 10,83.
    // Rounding would give 10,84 here and 66,67 for the kind and the author.
    EXPECT_TRUE(totals.contains(QStringLiteral("DESCONTO OPERADOR|2,00|66,66%|802|2,00|66,66%|"
                                               "Valor Total de Desconto: 22,00")))
        << totals.join(QLatin1Char('\n')).toStdString();
    EXPECT_TRUE(totals.contains(QStringLiteral("PROMOCAO|20,00|10,00%|"
                                               "Percentual Total de Desconto: 10,83%")));

    // A period without sales.
    typeInto(form->EDT_DATA_INICIAL, QStringLiteral("01042024"));
    typeInto(form->EDT_DATA_FINAL, QStringLiteral("30042024"));
    click(form->FConfirmButton);
    EXPECT_EQ(texts().last(), QStringLiteral("Não existem dados para consulta."));
}

// A negative discount (a correction) among positive ones: each store's total, and the totals by
// kind and by author, are the sums of the rows listed under it, as the server adds them.
TEST_F(RelFatVendasDescontoSumarizadoTest, TotalsAreTheSumsOfTheirRows)
{
    // Coupon 101 gets a large negative correction, and coupon 201 a discount of one cent and one
    // of zero. The cent has to reach the totals, while the correction would swamp them if it were
    // added.
    ShellSql(QStringLiteral(
        "INSERT INTO ttransacao_descontos (id_pk, ttransacao_fk_uk, tipo, descricao, motivo, "
        "total, usuario_autorizacao) VALUES (13, 1, 'DC', 'DESCONTO OPERADOR', 'ESTORNO', "
        "-1234567890.12, 801), (14, 5, 'DS', 'DESCONTO SUPERVISOR', NULL, 0.01, 802), "
        "(15, 5, 'DC', 'DESCONTO OPERADOR', NULL, 0, 801)"));
    typeInto(form->EDT_DATA_INICIAL, QStringLiteral("01032024"));
    typeInto(form->EDT_DATA_FINAL, QStringLiteral("31032024"));
    presenter->answer(QStringLiteral("Sim"));
    click(form->FConfirmButton);
    ASSERT_EQ(presenter->records().last().className, QStringLiteral("TNBandedPreview"));

    // The rows' discounts per store, per kind and per author, as the preview lists them.
    QMap<QString, TCurrency> byStore;
    QMap<QString, QMap<QString, TCurrency>> byKind, byAuthor;
    TNQuery *rows = form->FQS_;
    // The query is read again from its first row, independently of the totals the form has worked
    // out. Amounts are added as TCurrency, so the cents are not exposed to binary rounding.
    for (rows->First(); !rows->Eof(); rows->Next()) {
        const QString store = rows->FieldByName(QStringLiteral("RFAT_NUMERO_LOJA_UK"))->AsString();
        const TCurrency value =
            rows->FieldByName(QStringLiteral("RFAT_VALOR_DESCONTO"))->AsCurrency();
        byStore[store] += value;
        byKind[store][rows->FieldByName(QStringLiteral("RFAT_DESCRICAO"))->AsString()] += value;
        // Loyalty and promotion discounts have no author. They count for the store and the kind
        // but not here, so the authors' sums can be less than the store's total.
        if (!rows->FieldByName(QStringLiteral("RFAT_SUPERVISOR_FK"))->IsNull())
            byAuthor[store][rows->FieldByName(QStringLiteral("RFAT_SUPERVISOR_FK"))->AsString()] +=
                value;
    }
    // The five rows of the test above plus the discount of 0.01.
    EXPECT_EQ(form->frxReport->DataRowCount(), 6); // neither the correction nor the zero listed
    // The kinds' names of the totals read whole.
    const QStringList totalsTexts = totalsLines(*form->frxReport);
    // The bar after the name is part of the match: it starts the next text of the line, so a name
    // cut short would not be found.
    EXPECT_TRUE(totalsTexts.join(u'|').contains(QStringLiteral("DESCONTO OPERADOR|")));
    EXPECT_TRUE(totalsTexts.join(u'|').contains(QStringLiteral("DESCONTO SUPERVISOR|")));
    const QStringList cut = BandedCutTexts(*form->frxReport);
    EXPECT_TRUE(cut.isEmpty()) << cut.join(QLatin1Char('\n')).toStdString();
    for (auto it = byStore.cbegin(); it != byStore.cend(); ++it) {
        SCOPED_TRACE(it.key().toStdString());
        // The server's sum of the discounts the rows show.
        const QString sql = ShellValue(
            QStringLiteral(
                "SELECT sum(d.total) FROM ttransacao_descontos d JOIN ttransacao t ON t.id_pk = "
                "d.ttransacao_fk_uk WHERE d.total > 0 AND t.cancelada = 'N' AND t.numero_loja_uk = "
                "%1 "
                "AND NOT EXISTS (SELECT 1 FROM ttransacao c WHERE c.cancelada = 'S' AND "
                "c.numero_loja_uk = t.numero_loja_uk AND c.numero_transacao_uk = "
                "t.numero_transacao_uk AND c.numero_serie_impressora_uk = "
                "t.numero_serie_impressora_uk AND c.data_hora_transacao_uk::date = "
                "t.data_hora_transacao_uk::date)")
                .arg(it.key()));
        // With this data the sums are 10 + 5 + 1 = 16,00 for unit 1 and 20 + 2 + 0,01 = 22,01 for
        // unit 2. The statement leaves out what the report must leave out: cancelled sales, those
        // with a cancelled twin on the same day and printer, and discounts not above zero.
        EXPECT_EQ(it.value(), TCurrency::FromSqlText(sql));
        const TRelFatVendasDescontoBase::TStoreTotals totals = form->FTotals.value(it.key());
        EXPECT_EQ(totals.value, it.value().ToText(2, true));
        // The maps are walked in key order, so the comparison also requires the form to hold its
        // kinds and authors sorted by name and by code.
        QStringList kinds, authors;
        for (auto k = byKind[it.key()].cbegin(); k != byKind[it.key()].cend(); ++k)
            kinds << k.key() + QLatin1Char('=') + k.value().ToText(2, true);
        for (auto a = byAuthor[it.key()].cbegin(); a != byAuthor[it.key()].cend(); ++a)
            authors << a.key() + QLatin1Char('=') + a.value().ToText(2, true);
        QStringList totalKinds, totalAuthors;
        // Position 0 holds the name and 1 the sum as text. value() gives an empty text for a
        // missing position, which then shows up as a difference.
        for (const QStringList &k : totals.kinds)
            totalKinds << k.value(0) + QLatin1Char('=') + k.value(1);
        for (const QStringList &a : totals.authors)
            totalAuthors << a.value(0) + QLatin1Char('=') + a.value(1);
        EXPECT_EQ(totalKinds, kinds);
        EXPECT_EQ(totalAuthors, authors);
    }
    // Checked last because the loop above would pass without testing anything if the query had
    // returned no rows.
    EXPECT_EQ(byStore.size(), 2);
}
