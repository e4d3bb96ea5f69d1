/*
 * Drives the NFC-e numbering gap form from its input fields to the printed pages and export rows.
 * The fixture loads a small set of sales, opens the form and fills in unit 1 and March 2024; a
 * test then adjusts the filters, clicks the confirm button and reads the result. Chosen filters
 * travel as rows of rsys_selecao, and the procedure pfis_analisa_sequencia puts the gaps it finds
 * into rnot_salto_sequencia. Outcomes are read from the report, from those tables and from the
 * presenter's list of windows. The tests share one database, so changes to constraints, voided
 * numbers or the procedure are undone inside the test that makes them.
 */
#include "core/clock.h"
#include "core/db/nsession.h"
#include "core/db/nsql.h"
#include "core/report/nbandedreport.h"
#include "fiscal_reports/rel_fis_nfce_sequencia.h"
#include "fiscal_reports/tests/fiscalreportsfixture.h"
#include "shell/modules/dm_system.h"
#include "ui/edits/ndateedit.h"
#include "ui/edits/nkeyctrls.h"
#include "ui/edits/ntagctrls.h"
#include "ui/graphics/nextctrls.h"
#include "ui/grids/ndbselection.h"
#include "ui/report/tests/bandedfitcheck.h"

#include <QFile>
#include <QPushButton>
#include <QTest>

namespace {

// NFC-e of unit 1 on 02/03/2024: PDV 1 series 1 numbers 1 and 3, PDV 2 series 1 numbers 1, 2
// and 4, PDV 1 series 7 numbers 10 and 12; unit 2's PDV 1 series 1 numbers 1 and 5; a model-59
// document of unit 1 with a gap of its own.
const QString NfceSales = QStringLiteral(R"SQL(
TRUNCATE ttransacao CASCADE;
INSERT INTO tcxa_caixa (tcxa_unidade_fk_pk, tcxa_caixa_pk, tcxa_nome) VALUES (1, 2, 'CAIXA 02');
INSERT INTO ttransacao (id_pk, numero_loja_uk, numero_transacao_uk, numero_pdv_uk,
    numero_serie_impressora_uk, data_hora_transacao_uk, tipo, cancelada)
SELECT id, loja, id, pdv, 'NF' || pdv, TIMESTAMP '2024-03-02 10:00:00', 'SC', 'N'
  FROM (VALUES (1, 1, 1), (2, 1, 1), (3, 1, 2), (4, 1, 2), (5, 1, 2), (6, 1, 1), (7, 1, 1),
               (8, 2, 1), (9, 2, 1), (10, 1, 1), (11, 1, 1)) v (id, loja, pdv);
INSERT INTO ttransacao_nfce (id_pk, transacao_fk_uk, serie_nfe, num_nfe, cod_model_nfe)
VALUES (1, 1, '1', 1, 65), (2, 2, '1', 3, 65), (3, 3, '1', 1, 65), (4, 4, '1', 2, 65),
       (5, 5, '1', 4, 65), (6, 6, '7', 10, 65), (7, 7, '7', 12, 65), (8, 8, '1', 1, 65),
       (9, 9, '1', 5, 65), (10, 10, '3', 1, 59), (11, 11, '3', 9, 59);
)SQL");

class RelFisNfceSequenciaTest : public FiscalReportsFixture
{
protected:
    // The order counts: the base fixture first, then the sales, then the form, whose fields can be
    // typed into only once it is open.
    void SetUp() override
    {
        FiscalReportsFixture::SetUp();
        // The fixed time, 02/04/2024 09:08:07, lies after the sales and the March period, so a run
        // does not depend on the real date.
        Clock::setSource([] { return QDateTime(QDate(2024, 4, 2), QTime(9, 8, 7)); });
        ShellSql(NfceSales);
        form = openRegistered<TRelFisNfceSequencia>(QStringLiteral("TRelFisNfceSequencia"));
        // A fatal failure here makes GoogleTest skip the test body, so no test works on a null
        // form; TearDown still runs and its reset() accepts a null pointer.
        ASSERT_NE(form, nullptr);
        typeInto(form->FEditUnit, QStringLiteral("1"));
        // Dates are typed as bare digits, day first: 01032024 is printed as 01/03/2024 in the page
        // heading.
        typeInto(form->EDT_DATA_INICIAL, QStringLiteral("01032024"));
        typeInto(form->EDT_DATA_FINAL, QStringLiteral("31032024"));
    }
    void TearDown() override
    {
        // The form goes first, while the data and the base fixture it was opened on still exist.
        form.reset();
        ShellSql(QStringLiteral("TRUNCATE ttransacao CASCADE"));
        // An empty source takes the fixed time away again; otherwise it would outlive this test,
        // as the setting is not held by the fixture object.
        Clock::setSource({});
        FiscalReportsFixture::TearDown();
    }
    // After a preview the form is activated again, as closing the preview does.
    void choosePdvs(const QStringList &pdvs)
    {
        showActive(*form);
        typeInto(form->EDT_TIPO_SELECAO_PDV, QStringLiteral("S"));
        // Tab leaves the field, so the new type takes effect as it would for a user before any PDV
        // is entered.
        QTest::keyClick(form->EDT_TIPO_SELECAO_PDV, Qt::Key_Tab);
        for (const QString &pdv : pdvs) {
            typeInto(form->EDT_PDV, pdv);
            // Each PDV is entered the same way, typed and then left with Tab. The calls add to the
            // selection already there, so a caller wanting a fresh one clears DBS_PDV first.
            QTest::keyClick(form->EDT_PDV, Qt::Key_Tab);
            // Lets queued events of this entry run before the next PDV is typed into the same
            // field.
            QCoreApplication::processEvents();
        }
    }
    // True when windows were recorded since the count was taken and the latest one is the preview.
    // The caller takes that count just before the click, so an earlier preview does not satisfy
    // the check. The size test comes first and also keeps last() from being called on an empty
    // list.
    bool previewShown(int before) const
    {
        return presenter->records().size() > before &&
               presenter->records().last().className == QStringLiteral("TNBandedPreview");
    }
    // The form's session's selection rows as "flag=value", in writing order.
    static QString selection()
    {
        // With no rows string_agg gives null, which the tests compare with an empty QString. A row
        // whose rsys_codigo_origem is null is skipped too, since joining text with null gives
        // null; SelectCount is used where such a row has to be seen.
        return SelectValue(DM_SYSTEM->DBSession, QStringLiteral("RSYS_SELECAO"),
                           QStringLiteral("string_agg(rsys_flag || '=' || rsys_codigo_origem, "
                                          "',' ORDER BY rsys_seq)"),
                           QStringLiteral("1 = 1"));
    }
    // The PDV footers of the report's pages, page by page.
    QStringList footers() const
    {
        // Each entry carries the zero-based page index, so "1:PDV : 2" is PDV 2's footer on the
        // second page. That makes both the order of the groups and their page breaks visible in
        // one comparison.
        QStringList result;
        for (int p = 0; p < form->frReport->PageCount(); ++p)
            for (const QString &text : form->frReport->PageTexts(p))
                if (text.startsWith(QStringLiteral("PDV : ")))
                    result << QString::number(p) + QLatin1Char(':') + text;
        return result;
    }

    // Owned here and released in TearDown rather than by the destructor, which would run only
    // after the base fixture had been torn down.
    std::unique_ptr<TRelFisNfceSequencia> form;
};

} // namespace

// Groups follow changes of PDV in the sorted rows, not distinct PDVs. Series sorts before PDV, so
// PDV 1 comes up twice, once for series 1 and again for series 7, giving three pages for two PDVs.
TEST_F(RelFisNfceSequenciaTest, AGroupOnItsOwnPagePerChangeOfPdv)
{
    EXPECT_EQ(form->windowTitle(), QStringLiteral("Relatório de Sequencia de NFC-e"));
    EXPECT_EQ(form->EDT_TIPO_SELECAO_PDV->Text(), QStringLiteral("T"));
    EXPECT_EQ(form->EDT_TIPO_SELECAO_SERIE->Text(), QStringLiteral("T"));
    EXPECT_FALSE(form->PNL_SERIES->isVisible());
    const int before = int(presenter->records().size());
    click(form->FConfirmButton);
    ASSERT_TRUE(previewShown(before));
    EXPECT_EQ(selection(), QString()); // "T": no 'cPDV' rows
    EXPECT_FALSE(texts().contains(QStringLiteral("Confirma a geração do relatório ?")));

    // Series, date, number: PDV 1 (001, 2), PDV 2 (001, 3), PDV 1 (007, 11); model 59 and unit
    // 2 left out.
    const TNBandedReport &r = *form->frReport;
    EXPECT_EQ(footers(), QStringList({QStringLiteral("0:PDV : 1"), QStringLiteral("1:PDV : 2"),
                                      QStringLiteral("2:PDV : 1")}));
    // Fatal on a wrong count, because the rows are indexed up to 2 below.
    ASSERT_EQ(r.DataRows().size(), 3);
    // A row holds the series padded to three digits, the missing number, the next number found,
    // the issue date and the reason. Numbers 1 and 3 of series 1 thus give 001, 2, 3.
    EXPECT_EQ(r.DataRows()[0].mid(0, 4),
              QStringList({QStringLiteral("001"), QStringLiteral("2"), QStringLiteral("3"),
                           QStringLiteral("02/03/2024")}));
    EXPECT_EQ(r.DataRows()[1].mid(0, 3),
              QStringList({QStringLiteral("001"), QStringLiteral("3"), QStringLiteral("4")}));
    EXPECT_EQ(r.DataRows()[2].mid(0, 3),
              QStringList({QStringLiteral("007"), QStringLiteral("11"), QStringLiteral("12")}));

    const QStringList first = r.PageTexts(0);
    // The coalesce keeps the name when tund_cnpj is null; without it the whole joined text would
    // be null.
    const QString company = ShellValue(
        QStringLiteral("SELECT tund_razao_social || ' - ' || coalesce(tund_cnpj, '') FROM "
                       "tund_unidade WHERE tund_unidade_pk = 1"));
    EXPECT_TRUE(first.contains(
        QStringLiteral("RELATÓRIO DE NOTAS FISCAIS AO CONSUMIDOR ELETRÔNICA (NFC-e)")));
    EXPECT_TRUE(first.contains(company)) << company.toStdString();
    // The part of company before the first " - " is the unit's name, which this heading line shows
    // without the CNPJ.
    EXPECT_TRUE(first.contains(QStringLiteral("Unidade - 1 - ") + company.section(" - ", 0, 0) +
                               QStringLiteral(" - Periodo de 01/03/2024 até 31/03/2024")));
    EXPECT_TRUE(first.contains(QStringLiteral("1/3")));
    const TProductInfo &product = DM_SYSTEM->Kernel.ProductInfo;
    const QString name = product.GetTitle() + QStringLiteral(" (") +
                         product.GetSystemVersionText() + QStringLiteral(")");
    EXPECT_EQ(r.Title, name);
    // The title holds the plain text, while the VERSAO variable holds the same text as a quoted
    // SQL literal.
    EXPECT_EQ(r.Variables.value(QStringLiteral("VERSAO")).toString(), QuoteSQL(name));
    const QStringList faults = BandedFitFaults(r);
    EXPECT_TRUE(faults.isEmpty()) << faults.join(QLatin1Char('\n')).toStdString();
    const QStringList layoutFaults = BandedLayoutFaults(r);
    EXPECT_TRUE(layoutFaults.isEmpty()) << layoutFaults.join(QLatin1Char('\n')).toStdString();
}

TEST_F(RelFisNfceSequenciaTest, ChosenPdvsOnlyAndEachRunFromAnEmptySelection)
{
    // Type "S" with an empty selection is refused, and the focus moves to the field that has to be
    // filled.
    typeInto(form->EDT_TIPO_SELECAO_PDV, QStringLiteral("S"));
    QTest::keyClick(form->EDT_TIPO_SELECAO_PDV, Qt::Key_Tab);
    click(form->FConfirmButton);
    EXPECT_EQ(texts().last(), QStringLiteral("Selecione um PDV para executar o relatório."));
    EXPECT_EQ(form->focusWidget(), form->EDT_PDV);

    // Entered as 2 then 1 so that the expected "cPDV=2,cPDV=1" shows the order of entry being
    // kept, not a sorted one.
    choosePdvs({QStringLiteral("2"), QStringLiteral("1")});
    ASSERT_EQ(form->DBS_PDV->GetRecordCount(), 2);
    click(form->FConfirmButton);
    EXPECT_EQ(selection(), QStringLiteral("cPDV=2,cPDV=1"));
    // Both PDVs with sales in unit 1 are chosen, so the groups are the same three as without a
    // filter.
    EXPECT_EQ(footers().size(), 3);

    // PDV 2 removed before the second run.
    form->DBS_PDV->Clear();
    // Rows left over from the previous run would show up as cPDV=2 in the selection checked next.
    choosePdvs({QStringLiteral("1")});
    click(form->FConfirmButton);
    EXPECT_EQ(selection(), QStringLiteral("cPDV=1"));
    EXPECT_EQ(footers(), QStringList({QStringLiteral("0:PDV : 1")}));
    // PDV 1 has two gaps, number 2 of series 1 and number 11 of series 7, yet only one footer:
    // with PDV 2 gone the two rows are neighbours, and a change of series alone starts no new
    // page.
    EXPECT_EQ(form->frReport->DataRows().size(), 2);

    // DBS_PDV still holds PDV 1 here; with type "T" it is not sent, so all three groups return.
    typeInto(form->EDT_TIPO_SELECAO_PDV, QStringLiteral("T"));
    QTest::keyClick(form->EDT_TIPO_SELECAO_PDV, Qt::Key_Tab);
    click(form->FConfirmButton);
    EXPECT_EQ(selection(), QString());
    EXPECT_EQ(footers().size(), 3);
}

TEST_F(RelFisNfceSequenciaTest, RunsThatEndWithoutReport)
{
    TNSession &session = DM_SYSTEM->DBSession;
    // A start after the end: nothing written, nothing run.
    session.ExecSQL(QStringLiteral("INSERT INTO rsys_selecao (rsys_flag) VALUES ('x')"));
    // 01/04/2024 falls after the end date 31/03/2024 typed in SetUp.
    typeInto(form->EDT_DATA_INICIAL, QStringLiteral("01042024"));
    int before = int(presenter->records().size());
    click(form->FConfirmButton);
    EXPECT_EQ(texts().last(),
              QStringLiteral("A data final de uma faixa precisa ser maior ou igual a data "
                             "inicial."));
    // The 'x' row inserted beforehand is a marker: still finding exactly one row shows that the
    // run stopped before emptying or filling the selection.
    EXPECT_EQ(SelectCount(session, QStringLiteral("RSYS_SELECAO"), QStringLiteral("1 = 1")), 1);
    EXPECT_FALSE(previewShown(before));

    // No break in the period: the notice, no preview.
    typeInto(form->EDT_DATA_INICIAL, QStringLiteral("01042024"));
    // The sample sales are all dated 02/03/2024, so April holds nothing to compare.
    typeInto(form->EDT_DATA_FINAL, QStringLiteral("30042024"));
    before = int(presenter->records().size());
    click(form->FConfirmButton);
    EXPECT_EQ(texts().last(),
              QStringLiteral("Não existem saltos de sequencias com os dados selecionados"));
    EXPECT_FALSE(previewShown(before));
    EXPECT_EQ(form->CurrentPanel(), 0);

    // A selection write that fails stops the run: the old selection stays, nothing is run.
    typeInto(form->EDT_DATA_INICIAL, QStringLiteral("01032024"));
    typeInto(form->EDT_DATA_FINAL, QStringLiteral("31032024"));
    session.ExecSQL(QStringLiteral("INSERT INTO rsys_selecao (rsys_flag) VALUES ('x')"));
    session.ExecSQL(QStringLiteral("INSERT INTO rnot_salto_sequencia (tnot_pdv) VALUES (99)"));
    // The constraint accepts PDV 1 and rejects PDV 2, so the write fails partway through. The 99
    // put into rnot_salto_sequencia is a second marker, for the procedure's output table.
    session.ExecSQL(QStringLiteral("ALTER TABLE rsys_selecao ADD CONSTRAINT ck_teste "
                                   "CHECK (rsys_codigo_origem <> '2')"));
    // PDV 1 has to come first: its row is then accepted before PDV 2 fails, which is the case
    // where a partial selection could remain.
    choosePdvs({QStringLiteral("1"), QStringLiteral("2")});
    before = int(presenter->records().size());
    click(form->FConfirmButton);
    // Dropped straight after the click, since the table would otherwise go on refusing the value
    // '2' in later runs.
    session.ExecSQL(QStringLiteral("ALTER TABLE rsys_selecao DROP CONSTRAINT ck_teste"));
    EXPECT_FALSE(previewShown(before));
    // The framework's error window reports the failed write.
    EXPECT_EQ(presenter->records().last().className, QStringLiteral("TEHeader"));
    // No cPDV=1 is left from the failed write. The surviving 99 checked next shows that the gap
    // table was not rewritten.
    EXPECT_EQ(selection(), QString());
    EXPECT_EQ(SelectValue(session, QStringLiteral("RNOT_SALTO_SEQUENCIA"),
                          QStringLiteral("string_agg(tnot_pdv::text, ',')"),
                          QStringLiteral("1 = 1")),
              QStringLiteral("99"));
    // Removes the marker row, which this class's TearDown does not touch.
    session.ExecSQL(QStringLiteral("DELETE FROM rsys_selecao"));
}

TEST_F(RelFisNfceSequenciaTest, AnyMessageButOkIsTheError)
{
    // The procedure's body replaced for this test, then restored from the script.
    ShellSql(QStringLiteral(
        "CREATE OR REPLACE PROCEDURE pfis_analisa_sequencia(pi_unidade numeric, "
        "pi_data_ini date, pi_data_fim date, INOUT po_mensagem varchar) LANGUAGE plpgsql AS $$ "
        "BEGIN INSERT INTO rnot_salto_sequencia (tnot_pdv) VALUES (1); po_mensagem := 'ok'; "
        "END $$"));
    // The replacement procedure records a gap and answers 'ok' in lower case. With a row present,
    // the notice about no gaps cannot be the reason for the missing preview; the message alone
    // ends the run, and it is shown to the user word for word.
    const int before = int(presenter->records().size());
    click(form->FConfirmButton);
    // ZEMORA_SOURCE_DIR has to name the root of the source tree, because the script's path is
    // appended to it. Running the script puts the real procedure back before the results are
    // checked.
    QFile script(qEnvironmentVariable("ZEMORA_SOURCE_DIR") +
                 QStringLiteral("/db/central/730_relatorios_vendas.sql"));
    ASSERT_TRUE(script.open(QIODevice::ReadOnly));
    ShellSql(QString::fromUtf8(script.readAll()));
    EXPECT_EQ(texts().last(), QStringLiteral("ok"));
    EXPECT_FALSE(previewShown(before));
    EXPECT_EQ(form->CurrentPanel(), 0);
}

TEST_F(RelFisNfceSequenciaTest, ALongGroupRepeatsItsTitlesOnEachPage)
{
    // PDV 3 of unit 1: 70 odd numbers of series 2 on 03/03, so 69 breaks of one note each.
    ShellSql(QStringLiteral(
        "INSERT INTO ttransacao (id_pk, numero_loja_uk, numero_transacao_uk, numero_pdv_uk, "
        "numero_serie_impressora_uk, data_hora_transacao_uk, tipo, cancelada) SELECT 100 + n, "
        "1, 100 + n, 3, 'NF3', TIMESTAMP '2024-03-03 10:00:00', 'SC', 'N' FROM "
        "generate_series(1, 70) n; INSERT INTO ttransacao_nfce (id_pk, transacao_fk_uk, "
        "serie_nfe, num_nfe, cod_model_nfe) SELECT 100 + n, 100 + n, '2', 2 * n - 1, 65 FROM "
        "generate_series(1, 70) n"));
    click(form->FConfirmButton);
    const TNBandedReport &r = *form->frReport;
    // Groups PDV 1, 2, 3 (over two pages or more), 1: every page has the column titles.
    int titled = 0, rows = 0;
    // Rows are counted by the reason text, which starts with "Nota "; the column title "N. Nota
    // Faltante" does not, so titles are not counted as rows.
    QStringList footers;
    for (int p = 0; p < r.PageCount(); ++p) {
        const QStringList texts = r.PageTexts(p);
        titled += int(texts.count(QStringLiteral("N. Nota Faltante")));
        for (const QString &t : texts) {
            if (t.startsWith(QStringLiteral("Nota ")))
                ++rows;
            if (t.startsWith(QStringLiteral("PDV : ")))
                footers << t;
        }
    }
    // PDV 3 has the numbers 1, 3, 5 up to 139, which leaves 2, 4 up to 138 missing: 69 rows, plus
    // the three gaps of the basic data.
    EXPECT_EQ(rows, 69 + 3);
    // The three short groups take a page each, so more than four pages means that PDV 3 runs over
    // at least two.
    ASSERT_GT(r.PageCount(), 4);
    EXPECT_EQ(titled, r.PageCount());
    // Unlike the column titles, the footer is printed once per group, at its end, even when the
    // group spans several pages.
    EXPECT_EQ(footers, QStringList({QStringLiteral("PDV : 1"), QStringLiteral("PDV : 2"),
                                    QStringLiteral("PDV : 3"), QStringLiteral("PDV : 1")}));
}

TEST_F(RelFisNfceSequenciaTest, TheHiddenSeriesFilterSendsNoSeries)
{
    // isHidden() tells whether the panel itself was hidden, whatever the state of its parents,
    // which isVisible() would mix in.
    EXPECT_TRUE(form->PNL_TIPO_SELECAO_SERIE->isHidden());
    EXPECT_TRUE(form->PNL_SERIES->isHidden());
    // A series in the hidden selection (found among the store's NFC-e of the period) is not
    // sent while the type stays "T".
    form->EDT_SERIE->SetText(QStringLiteral("7"));
    // Called directly because a field in a hidden panel cannot be reached by typing. An accepted
    // series moves into DBS_SERIES and the edit is emptied, as the next two checks expect.
    form->ValidateSerie(form->EDT_SERIE);
    ASSERT_EQ(form->DBS_SERIES->GetRecordCount(), 1);
    EXPECT_EQ(form->EDT_SERIE->Text(), QString());
    click(form->FConfirmButton);
    EXPECT_EQ(selection(), QString());
    QStringList series;
    for (const QStringList &row : form->frReport->DataRows())
        series << row[0];
    EXPECT_EQ(series,
              QStringList({QStringLiteral("001"), QStringLiteral("001"), QStringLiteral("007")}));
    EXPECT_TRUE(form->frReport->PageTexts(0).filter(QStringLiteral("Série(s)")).isEmpty());

    // With the type "S" the procedure reads the chosen series.
    showActive(*form);
    // Set in code for the same reason; the series stored earlier is still selected, so changing
    // the type is enough to have it sent.
    form->EDT_TIPO_SELECAO_SERIE->SetText(QStringLiteral("S"));
    click(form->FConfirmButton);
    EXPECT_EQ(selection(), QStringLiteral("cSer=7"));
    ASSERT_EQ(form->frReport->DataRows().size(), 1);
    // The selection and the heading carry the series as entered, 7, while the rows print it padded
    // as 007.
    EXPECT_EQ(form->frReport->DataRows()[0][0], QStringLiteral("007"));
    EXPECT_EQ(form->frReport->PageTexts(0).filter(QStringLiteral(" Série(s): 7")).size(), 1);
}

// A number voided with the tax office is no missing note; another store's voiding changes nothing
// here, and a voided number beside a real gap leaves the rest of that gap.
TEST_F(RelFisNfceSequenciaTest, VoidedNumbersAreNoGaps)
{
    ShellSql(QStringLiteral(
        "TRUNCATE tinutilizacao_nfce; "
        "INSERT INTO tinutilizacao_nfce (id_pk, chave, num_nfe, serie_nfe, numero_loja_fk, "
        "numero_pdv_fk, data_hora_inutilizacao) VALUES "
        "(1, 'K1', 11, '7', 1, 1, '2024-03-02 11:00'), (2, 'K2', 3, '1', 2, 2, '2024-03-02 "
        "11:00'), "
        "(3, 'K3', 6, '1', 1, 2, '2024-03-02 11:00'); "
        "INSERT INTO ttransacao (id_pk, numero_loja_uk, numero_transacao_uk, numero_pdv_uk, "
        "numero_serie_impressora_uk, data_hora_transacao_uk, tipo, cancelada) VALUES "
        "(12, 1, 12, 2, 'NF2', '2024-03-03 10:00', 'SC', 'N'); "
        "INSERT INTO ttransacao_nfce (id_pk, transacao_fk_uk, serie_nfe, num_nfe, cod_model_nfe) "
        "VALUES (12, 12, '1', 8, 65)"));
    const int before = int(presenter->records().size());
    click(form->FConfirmButton);
    // Emptied before the fatal check below, which could leave the test early with the voided
    // numbers still in a table that TearDown does not name.
    ShellSql(QStringLiteral("TRUNCATE tinutilizacao_nfce"));
    ASSERT_TRUE(previewShown(before));
    QStringList rows;
    // Joins series, missing number, next number and reason, leaving out the date at index 3. A
    // voided number still counts as the next one: after 4 comes 6, so the row for the missing 5
    // reads "001 5 6", and 7 is then followed by 8.
    for (const QStringList &row : form->frReport->DataRows())
        rows << row.mid(0, 3).join(QLatin1Char(' ')) + QLatin1Char(' ') + row.value(4);
    // PDV 2 series 1: 1, 2, 4, (6 voided), 8: notes 3, 5 and 7 are missing; PDV 1 series 7: 10,
    // (11 voided), 12.
    EXPECT_EQ(rows, QStringList({QStringLiteral("001 2 3 Nota 2 não encontrada"),
                                 QStringLiteral("001 3 4 Nota 3 não encontrada"),
                                 QStringLiteral("001 5 6 Nota 5 não encontrada"),
                                 QStringLiteral("001 7 8 Nota 7 não encontrada")}));
}

// The gaps of two PDVs of one series (and a five-character series): the exports put the PDV,
// which the report prints only under its group, in front of each row under its own title, the
// figures as the server found them.
TEST_F(RelFisNfceSequenciaTest, ExportsNameThePdvOfEachGap)
{
    // Rows 6 and 7 are PDV 1's numbers 10 and 12, formerly of series 7. A series longer than three
    // characters has to come out whole, not cut to the padded width.
    ShellSql(
        QStringLiteral("UPDATE ttransacao_nfce SET serie_nfe = '12345' WHERE id_pk IN (6, 7)"));
    const int before = int(presenter->records().size());
    click(form->FConfirmButton);
    ASSERT_TRUE(previewShown(before));
    QStringList rows;
    // The "T:" prefix marks rows flagged as titles, so headings and data can be compared in one
    // list.
    for (const TNBandedReport::ExportRow &row : form->frReport->ExportTable())
        rows << QString(row.titles ? QStringLiteral("T:") : QString()) + row.cells.join(u'|');
    const QString titles = QStringLiteral("T:PDV|Série|N. Nota Faltante|N. Nota Posterior|"
                                          "Data de Emissão|Motivo");
    // The page's heading first: the report's title, the company and the selection.
    const QString company = ShellValue(
        QStringLiteral("SELECT tund_razao_social || ' - ' || tund_cnpj FROM tund_unidade WHERE "
                       "tund_unidade_pk = 1"));
    // Fatal because rows.at(2) is read below and must exist.
    ASSERT_GE(rows.size(), 3);
    EXPECT_EQ(rows.mid(0, 2),
              QStringList(
                  {QStringLiteral("T:RELATÓRIO DE NOTAS FISCAIS AO CONSUMIDOR ELETRÔNICA (NFC-e)"),
                   QStringLiteral("T:") + company}));
    EXPECT_TRUE(rows.at(2).startsWith(QStringLiteral("T:Unidade - 1 - ")))
        << qPrintable(rows.at(2));
    // The column titles appear once, although the printed pages repeat them for each group. The
    // query that follows works out the gaps from the stored numbers alone: lead() pairs each
    // number with the next of the same PDV and series, so 1 followed by 3 gives "1:2".
    EXPECT_EQ(rows.mid(3),
              QStringList({titles, QStringLiteral("1|001|2|3|02/03/2024|Nota 2 não encontrada"),
                           QStringLiteral("2|001|3|4|02/03/2024|Nota 3 não encontrada"),
                           QStringLiteral("1|12345|11|12|02/03/2024|Nota 11 não encontrada")}));
    // The server's gaps, PDV by PDV.
    EXPECT_EQ(ShellValue(QStringLiteral(
                  "SELECT string_agg(n.numero_pdv_uk || ':' || n.num_nfe + 1, ',' ORDER BY "
                  "n.serie, n.num_nfe) FROM (SELECT t.numero_pdv_uk, f.serie_nfe AS serie, "
                  "f.num_nfe, lead(f.num_nfe) OVER (PARTITION BY t.numero_pdv_uk, f.serie_nfe "
                  "ORDER BY f.num_nfe) AS proximo FROM ttransacao_nfce f JOIN ttransacao t ON "
                  "t.id_pk = f.transacao_fk_uk WHERE f.cod_model_nfe = 65 AND t.numero_loja_uk = "
                  "1) n WHERE n.proximo > n.num_nfe + 1")),
              QStringLiteral("1:2,2:3,1:11"));
}
