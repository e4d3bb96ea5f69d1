/*
 * Tests the form that registers freight amounts for the point of sale and links each one to
 * stores. A freight must be saved before its store list appears; from then on clicks, keys and the
 * two mark buttons write link rows at once, with no save step. The tests therefore compare the
 * link table after every action, and look at the list itself to see when it was reloaded. The
 * remaining checks concern the amount: its uniqueness, the digits it accepts and how a refusal by
 * the server is presented.
 */
#include "commercial/man_frete_pdv.h"
#include "commercial/tests/commercialfixture.h"
#include "core/db/ndataset.h"
#include "ui/edits/ndbctrls.h"
#include "ui/edits/nfloatedit.h"
#include "ui/edits/nkeyctrls.h"
#include "ui/edits/ntagctrls.h"
#include "ui/graphics/nbuttons.h"
#include "ui/grids/ndbgrids.h"

#include <QLabel>
#include <QTest>

namespace {

class ManFretePDVTest : public CommercialFixture
{
protected:
    void SetUp() override
    {
        CommercialFixture::SetUp();
        // The tests name freights by code, starting at 1, so they need these tables empty. Listing
        // the link table together with the freight table lets PostgreSQL truncate both even when
        // one refers to the other.
        ShellSql(QStringLiteral("TRUNCATE tlnk_frete_pdv_unidade, tbas_frete_pdv, "
                                "tsys_usuario_audit"));
        form = openRegistered<TManFretePDV>(QStringLiteral("TManFretePDV"));
        ASSERT_NE(form, nullptr);
    }
    void TearDown() override
    {
        // Destroyed here and not by the fixture's destructor, so that the form is gone before the
        // base fixture is torn down.
        form.reset();
        CommercialFixture::TearDown();
    }
    QString status() const { return form->FStatusValueLabel->text(); }
    // Fills a new freight and confirms the save without checking the outcome, so it serves both
    // accepted and refused amounts. After a refusal the form is still inserting and the caller can
    // correct single edits.
    void insert(const QString &description, const QString &value)
    {
        click(form->FNewButton);
        typeInto(form->EDT_TBAS_DESCRICAO, description);
        typeInto(form->EDT_TBAS_VALOR, value);
        typeInto(form->EDT_TBAS_ATIVO, QStringLiteral("S"));
        presenter->answer(QStringLiteral("Sim"));
        click(form->FApplyButton);
    }
    // Clicks the first column of the given row, counted from 0. visualRect gives viewport
    // coordinates, so the click goes to the viewport and not to the grid itself.
    void clickSel(int row)
    {
        const QRect cell =
            form->GRD_UNIDADES->visualRect(form->GRD_UNIDADES->model()->index(row, 0));
        QTest::mouseClick(form->GRD_UNIDADES->viewport(), Qt::LeftButton, {}, cell.center());
        QCoreApplication::processEvents();
    }
    // Gives freight and store pairs such as "1-2" for freight 1 linked to store 2. The coalesce
    // turns an empty table into an empty text instead of null.
    QString links() const
    {
        return ShellValue(QStringLiteral(
            "SELECT coalesce(string_agg(tlnk_frete_pdv_fk_pk || '-' || tlnk_unidade_fk_pk, ',' "
            "ORDER BY 1), '') FROM tlnk_frete_pdv_unidade"));
    }
    std::unique_ptr<TManFretePDV> form;
};

} // namespace

TEST_F(ManFretePDVTest, ValueOnInsertOnlyUniqueAmountAndAudit)
{
    EXPECT_EQ(form->windowTitle(), QStringLiteral("Cadastro de Frete para o PDV"));
    insert(QStringLiteral("FRETE A"), QStringLiteral("10,00"));
    EXPECT_EQ(status(), QStringLiteral("Consultando"));
    // The amount typed as "10,00" comes back with the four decimals of its column.
    EXPECT_EQ(ShellValue(QStringLiteral("SELECT tbas_codigo_pk || '|' || tbas_descricao || '|' || "
                                        "tbas_valor || '|' || tbas_ativo FROM tbas_frete_pdv")),
              QStringLiteral("1|FRETE A|10.0000|S"));
    EXPECT_EQ(ShellValue(QStringLiteral(
                  "SELECT string_agg(tsys_tipo || ',' || tsys_codigo || ',' || tsys_objeto || ','"
                  " || tsys_modulo || ',' || tsys_instancia, ';') FROM tsys_usuario_audit")),
              QStringLiteral("I,1,Frete PDV,Faturamento,Cadastro de Frete para o PDV"));
    EXPECT_FALSE(form->FDeleteButton->isEnabled());
    EXPECT_FALSE(form->FPrintButton->isEnabled());
    // The store panel is visible once the freight is saved and hidden while one is being inserted,
    // as checked further down.
    EXPECT_TRUE(form->PNL_SELECAO_UNIDADES->isVisible());

    // The same amount written otherwise is refused; nothing written.
    insert(QStringLiteral("FRETE B"), QStringLiteral("10"));
    EXPECT_EQ(texts().last(), QStringLiteral("O valor informado já está cadastrado."));
    EXPECT_EQ(status(), QStringLiteral("Incluindo"));
    EXPECT_FALSE(form->PNL_SELECAO_UNIDADES->isVisible());
    EXPECT_EQ(ShellValue(QStringLiteral("SELECT count(*) FROM tbas_frete_pdv")),
              QStringLiteral("1"));
    // The refused insert is still open, so one cent more is enough to save it. It receives code 2:
    // the refusal did not use up a number.
    typeInto(form->EDT_TBAS_VALOR, QStringLiteral("10,01"));
    presenter->answer(QStringLiteral("Sim"));
    click(form->FApplyButton);
    EXPECT_EQ(ShellValue(QStringLiteral("SELECT tbas_valor FROM tbas_frete_pdv "
                                        "WHERE tbas_codigo_pk = 2")),
              QStringLiteral("10.0100"));

    // Editing changes the description; the value edit is closed.
    click(form->FEditButton);
    EXPECT_EQ(status(), QStringLiteral("Editando"));
    EXPECT_FALSE(form->EDT_TBAS_VALOR->isEnabled());
    EXPECT_FALSE(form->FDeleteButton->isEnabled());
    typeInto(form->EDT_TBAS_DESCRICAO, QStringLiteral("FRETE C"));
    presenter->answer(QStringLiteral("Sim"));
    click(form->FApplyButton);
    EXPECT_EQ(ShellValue(QStringLiteral("SELECT tbas_descricao || '|' || tbas_valor FROM "
                                        "tbas_frete_pdv WHERE tbas_codigo_pk = 2")),
              QStringLiteral("FRETE C|10.0100"));
}

TEST_F(ManFretePDVTest, StoreLinks)
{
    insert(QStringLiteral("FRETE A"), QStringLiteral("5,50"));
    ASSERT_EQ(status(), QStringLiteral("Consultando"));
    // The stores with a SAP link and a signature, by code.
    ASSERT_EQ(form->QRY_UNIDADES->RecordCount(), 2);
    EXPECT_EQ(form->QRY_UNIDADES->FieldByName(QStringLiteral("SEL"))->AsString(),
              QStringLiteral("[   ]"));

    // Row 1 is the second store in the list, whose code is 2. The link is written by the click
    // itself.
    clickSel(1);
    EXPECT_EQ(links(), QStringLiteral("1-2"));
    EXPECT_EQ(form->QRY_UNIDADES->FieldByName(QStringLiteral("COD"))->AsInteger(), 1)
        << "reloaded on its first row";
    // The reload moved the current row back to the first store, so this click also shows that the
    // toggle follows the row clicked and not the current one.
    clickSel(1);
    EXPECT_EQ(links(), QString()) << "a store toggled twice has no row";

    // Enter toggles the current row.
    form->GRD_UNIDADES->setFocus();
    // The current row is the first one after the reload, hence store 1 gets linked.
    QTest::keyClick(form->GRD_UNIDADES, Qt::Key_Return);
    EXPECT_EQ(links(), QStringLiteral("1-1"));

    // A printable key typed in the list reloads it: a link written elsewhere shows.
    ShellSql(QStringLiteral("INSERT INTO tlnk_frete_pdv_unidade (tlnk_frete_pdv_fk_pk, "
                            "tlnk_unidade_fk_pk) VALUES (1, 2)"));
    // Shift produces no text, so the list must keep showing the old mark although the link already
    // exists in the table.
    QTest::keyClick(form->GRD_UNIDADES, Qt::Key_Shift);
    // Moves to store 2, the one linked behind the form's back.
    form->QRY_UNIDADES->Last();
    EXPECT_EQ(form->QRY_UNIDADES->FieldByName(QStringLiteral("SEL"))->AsString(),
              QStringLiteral("[   ]"))
        << "not a printable key";
    QTest::keyClick(form->GRD_UNIDADES, Qt::Key_A);
    form->QRY_UNIDADES->Last();
    EXPECT_EQ(form->QRY_UNIDADES->FieldByName(QStringLiteral("SEL"))->AsString(),
              QStringLiteral("[ X ]"));

    // Both stores are already linked at this point, so each pass checks that marking them all adds
    // no second row and removes none.
    for (int i = 0; i < 2; ++i) {
        click(form->BtnMarcarTodos);
        EXPECT_EQ(links(), QStringLiteral("1-1,1-2"));
    }
    click(form->BtnDesmarcarTodos);
    EXPECT_EQ(links(), QString());
}

// The amount takes no more integer digits than its column holds (numeric(15,4)): the typed
// "-123456789012345" keeps its first eleven digits and is stored without an error. An amount
// the server still refuses (put into the row past the edit) is the form's message naming the
// field, the form still inserting and nothing stored; corrected, the same insert is stored.
TEST_F(ManFretePDVTest, AmountTakesNoMoreThanItsColumnHolds)
{
    // Lists description and amount of each freight in code order, or an empty text when there are
    // none.
    const auto stored = [] {
        return ShellValue(QStringLiteral("SELECT coalesce(string_agg(tbas_descricao || ':' || "
                                         "tbas_valor, ',' ORDER BY tbas_codigo_pk), '') "
                                         "FROM tbas_frete_pdv"));
    };
    qsizetype before = presenter->records().size();
    insert(QStringLiteral("FRETE A"), QStringLiteral("-123456789012345"));
    // Just the confirmation question: cutting the surplus digits raises no message.
    EXPECT_EQ(presenter->records().size() - before, 1) << texts().join(u'|').toStdString();
    EXPECT_EQ(status(), QStringLiteral("Consultando"));
    // Fifteen digits in total with four decimals leave eleven for the integer part, and the sign
    // does not count as one of them.
    EXPECT_EQ(stored(), QStringLiteral("FRETE A:-12345678901.0000"));

    click(form->FNewButton);
    typeInto(form->EDT_TBAS_DESCRICAO, QStringLiteral("FRETE B"));
    typeInto(form->EDT_TBAS_VALOR, QStringLiteral("7"));
    typeInto(form->EDT_TBAS_ATIVO, QStringLiteral("S"));
    // Lets pending events from the typing run before the field is overwritten below.
    QCoreApplication::processEvents();
    TNField *amount = form->FQM_->FieldByName(QStringLiteral("TBAS_VALOR"));
    // Set directly on the field, this value bypasses the digit limit of the edit. Its fifteen
    // integer digits exceed the eleven the column holds, so the refusal has to come from the
    // server.
    amount->SetValue(123456789012345.0);
    before = presenter->records().size();
    presenter->answer(QStringLiteral("Sim"));
    click(form->FApplyButton);
    // The question and then the refusal. The assertion is fatal because the next check reads the
    // last message.
    ASSERT_EQ(presenter->records().size() - before, 2) << texts().join(u'|').toStdString();
    // The name in the message is taken from the field's own label, so the expected text follows
    // that label if it changes.
    EXPECT_EQ(texts().last(), QStringLiteral("O valor informado em \"%1\" é maior do que o "
                                             "campo comporta.")
                                  .arg(amount->DisplayLabel()));
    EXPECT_EQ(form->focusWidget(), form->EDT_TBAS_VALOR);
    EXPECT_EQ(status(), QStringLiteral("Incluindo"));
    EXPECT_TRUE(form->EDT_TBAS_VALOR->isEnabled());
    EXPECT_EQ(stored(), QStringLiteral("FRETE A:-12345678901.0000"));

    // The window is made active again after the message, before more typing is sent to it.
    showActive(*form);
    // Only the amount is retyped. Description and active flag must have survived the refusal,
    // which the final comparison confirms for the description with "FRETE B:8.0000".
    typeInto(form->EDT_TBAS_VALOR, QStringLiteral("8"));
    presenter->answer(QStringLiteral("Sim"));
    click(form->FApplyButton);
    EXPECT_EQ(status(), QStringLiteral("Consultando"));
    EXPECT_EQ(stored(), QStringLiteral("FRETE A:-12345678901.0000,FRETE B:8.0000"));
}
