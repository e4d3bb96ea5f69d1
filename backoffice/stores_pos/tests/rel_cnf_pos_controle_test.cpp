/*
 * Runs one scenario over three listing forms that share TRelCnfPosControle and pair POS CONTROLE
 * classes with their ERP counterparts. On each form it lists everything, is refused for choosing
 * nothing, lists two chosen codes and finally lists everything again. The steps share one form and
 * build on each other, so their order matters: the codes typed in the third step are still there
 * in the last. Each Confirm() refills the same report, whose rows are then read.
 */
#include "core/report/nbandedreport.h"
#include "stores_pos/rel_cnf_pos_controle.h"
#include "stores_pos/tests/storesposfixture.h"
#include "ui/edits/nkeyctrls.h"
#include "ui/edits/ntagctrls.h"
#include "ui/forms/nwaitdialog.h"
#include "ui/graphics/nextctrls.h"
#include "ui/grids/ndbselection.h"
#include "ui/report/tests/bandedfitcheck.h"

#include <QPushButton>
#include <QTest>

namespace {

// What differs from form to form: the registered name, the message for an empty selection, and the
// cells of the mapped row joined by '|'.
struct Listing
{
    const char *className;
    QString noneSelected, mappedRow;
};

class RelCnfPosControleTest : public StoresPosFixture
{
protected:
    void SetUp() override
    {
        StoresPosFixture::SetUp();
        // The codes go in as C, A'1, B, so a listing in code order cannot come from insertion
        // order. Only A'1 is mapped to an ERP class, and its quote, doubled here for SQL, tests
        // the quoting of chosen codes. The ERP rows are inserted before the classes that refer to
        // them.
        ShellSql(QStringLiteral(
            "INSERT INTO tbas_unidade_fisica VALUES ('ZU', 'UNIDADE Z');"
            "INSERT INTO tmer_subgrupo_mercadoria VALUES ('ZS', 'SUBGRUPO Z');"
            "INSERT INTO tmer_grupo_mercadoria (tmer_grupo_mercadoria_pk, tmer_descricao) "
            "VALUES ('ZG', 'GRUPO Z');"
            "INSERT INTO tedi_pos_ctr_unit_type VALUES ('C', 'Fardo', NULL), ('A''1', 'Caixa', "
            "'ZU'), ('B', 'Peça', NULL);"
            "INSERT INTO tedi_pos_ctr_prod_type VALUES ('C', 'Frios', NULL), ('A''1', 'Bebidas', "
            "'ZS'), ('B', 'Peça', NULL);"
            "INSERT INTO tedi_pos_ctr_prod_group VALUES ('C', 'Frios', 'ATIVO', NULL, NULL), "
            "('A''1', 'Mercearia', 'ATIVO', 'aW1n', 'ZG'), ('B', 'Peça', 'ATIVO', NULL, NULL)"));
    }
    void TearDown() override
    {
        // TearDown also runs after a fatal assertion, so the wait window is hidden whatever point
        // the test had reached.
        Wait.Hide();
        // The three class tables are emptied completely, while only the Z rows leave the ERP
        // tables. The classes go first because they refer to those rows.
        ShellSql(QStringLiteral(
            "DELETE FROM tedi_pos_ctr_unit_type; DELETE FROM tedi_pos_ctr_prod_type; DELETE FROM "
            "tedi_pos_ctr_prod_group; DELETE FROM tbas_unidade_fisica WHERE "
            "tbas_unidade_fisica_pk = 'ZU'; DELETE FROM tmer_subgrupo_mercadoria WHERE "
            "tmer_subgrupo_mercadoria_pk = 'ZS'; DELETE FROM tmer_grupo_mercadoria WHERE "
            "tmer_grupo_mercadoria_pk = 'ZG'"));
        StoresPosFixture::TearDown();
    }
    // First cell of each row, in report order. value(0) gives an empty string for a row without
    // cells, so such a row shows up as a mismatch instead of stopping the run.
    static QStringList codes(const TNBandedReport &report)
    {
        QStringList list;
        for (const QStringList &row : report.DataRows())
            list << row.value(0);
        return list;
    }
};

} // namespace

// SCOPED_TRACE names the form in every failure, since all three pass through the same checks.
TEST_F(RelCnfPosControleTest, AllOrTheChosenClassesInCodeOrder)
{
    const Listing listings[] = {
        {"TRelCnfPosControleUnidadeTipo", QStringLiteral("Nenhuma unidade física foi selecionada."),
         QStringLiteral("A'1|Caixa|ZU|UNIDADE Z")},
        {"TRelCnfPosControleProdutoTipo", QStringLiteral("Nenhum subgrupo foi selecionada."),
         QStringLiteral("A'1|Bebidas|ZS|SUBGRUPO Z")},
        {"TRelCnfPosControleProdutoGrupo", QStringLiteral("Nenhum grupo foi selecionada."),
         QStringLiteral("A'1|Mercearia|ZG|GRUPO Z")},
    };
    for (const Listing &l : listings) {
        SCOPED_TRACE(l.className);
        std::unique_ptr<TRelCnfPosControle> form =
            openRegistered<TRelCnfPosControle>(QLatin1String(l.className));
        ASSERT_NE(form, nullptr);
        // Bound once and read after every Confirm(), so it relies on the form refilling its report
        // object and not replacing it.
        const TNBandedReport &report = *form->FReport;
        EXPECT_EQ(form->FTypeEdit->Text(), QStringLiteral("T"));
        EXPECT_FALSE(form->FCodePanel->isEnabled());

        // "T": every class, mapped or not; the ERP columns of an unmapped one stay empty.
        const qsizetype before = presenter->records().size();
        presenter->answer(QStringLiteral("Sim"));
        ASSERT_TRUE(form->Confirm());
        ASSERT_GT(presenter->records().size(), before);
        // Index `before` is the first window raised by this Confirm(). last() could be a later
        // one, such as a preview opened after the answer.
        EXPECT_EQ(presenter->records()[before].text,
                  QStringLiteral("Os dados foram selecionados com sucesso. Confirma a geração do "
                                 "relatório agora ?"));
        EXPECT_EQ(presenter->records()[before].header,
                  QStringLiteral("Pronto para gerar o relatório"));
        EXPECT_EQ(codes(report),
                  (QStringList{QStringLiteral("A'1"), QStringLiteral("B"), QStringLiteral("C")}));
        ASSERT_EQ(report.DataRows().size(), 3);
        EXPECT_EQ(report.DataRows().at(0).join(QLatin1Char('|')), l.mappedRow);
        // mid(2) skips code and description and leaves the two ERP cells. B has no counterpart, so
        // both are empty, yet the row is still listed.
        EXPECT_EQ(report.DataRows().at(1).mid(2), (QStringList{QString(), QString()}));
        EXPECT_EQ(report.PageWidth, 297);
        const QStringList page = report.PageTexts(0);
        for (const char *heading :
             {"Código POS CONTROLE", "Descrição POS CONTROLE", "Código ERP", "Descrição ERP"})
            EXPECT_TRUE(page.contains(QString::fromUtf8(heading))) << heading;
        EXPECT_TRUE(page.contains(form->windowTitle()));
        // Both checks return descriptions of what they found, so an empty list is the good result
        // and a failure prints the entries.
        const QStringList faults = BandedFitFaults(report);
        EXPECT_TRUE(faults.isEmpty()) << faults.join(QLatin1Char('\n')).toStdString();
        const QStringList layoutFaults = BandedLayoutFaults(report);
        EXPECT_TRUE(layoutFaults.isEmpty()) << layoutFaults.join(QLatin1Char('\n')).toStdString();

        // "S" without a code: refused on the type edit.
        showActive(*form);
        typeInto(form->FTypeEdit, QStringLiteral("S"));
        EXPECT_TRUE(form->FCodePanel->isEnabled());
        click(form->FConfirmButton);
        EXPECT_EQ(texts().last(), l.noneSelected);
        // The focus goes to the type, not to the code field, although it is the code that has not
        // been given.
        EXPECT_EQ(form->focusWidget(), form->FTypeEdit);

        // Two codes, one holding a quote, listed in code order.
        showActive(*form);
        // Tab takes the typed code into the selection and leaves the field ready for the next one.
        typeInto(form->FCodeEdit, QStringLiteral("B"));
        QTest::keyClick(form->FCodeEdit, Qt::Key_Tab);
        typeInto(form->FCodeEdit, QStringLiteral("A'1"));
        QTest::keyClick(form->FCodeEdit, Qt::Key_Tab);
        // The selection keeps the order of entry and doubles the quote, so the text can stand
        // inside an SQL list. The report below still puts A'1 ahead of B.
        EXPECT_EQ(form->FSelection->GetValueList(), QStringLiteral("'B','A''1'"));
        presenter->answer(QStringLiteral("Sim"));
        ASSERT_TRUE(form->Confirm());
        EXPECT_EQ(codes(report), (QStringList{QStringLiteral("A'1"), QStringLiteral("B")}));

        // Back to "T": the codes stay chosen but count no more.
        showActive(*form);
        typeInto(form->FTypeEdit, QStringLiteral("T"));
        EXPECT_FALSE(form->FCodePanel->isEnabled());
        // Only the type decides here: the selection still holds two codes, yet the next listing
        // has all three rows.
        EXPECT_FALSE(form->FSelection->IsEmpty());
        presenter->answer(QStringLiteral("Sim"));
        ASSERT_TRUE(form->Confirm());
        EXPECT_EQ(report.DataRows().size(), 3);
    }
}
