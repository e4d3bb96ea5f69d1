/*
 * Drives two maintenance forms by simulated typing, key presses and clicks, then checks the
 * messages shown, the widgets' state and the rows left in the database. Each fixture first resets
 * its tables with SQL and then opens its form by its registered name. A reply to a confirmation
 * question has to be handed to the presenter before the click that raises it, since the click runs
 * the whole handler. Results are read back with separate queries, so the tests compare what was
 * stored and not just what the form displays.
 */
#include "commercial/man_beneficio_fiscal.h"
#include "commercial/man_fabricante.h"
#include "commercial/tests/commercialfixture.h"
#include "core/db/ndataset.h"
#include "ui/edits/ndateedit.h"
#include "ui/edits/ndbctrls.h"
#include "ui/edits/nkeyctrls.h"
#include "ui/graphics/nbuttons.h"

#include <QLabel>
#include <QTest>

#include <memory>
#include <ostream>

// Defined in man_fornecedor_test.cpp, so both files must be linked into the same test program. It
// stays outside the unnamed namespace, which would give it internal linkage and leave the call
// unresolved.
void PrintTo(const QString &text, std::ostream *os);

namespace {

const QString SNaoAbriu = QStringLiteral("Não foi possível abrir a manutenção.");
// Expected both when the record is applied and when the end date edit is left. Equal dates pass.
const QString SFaixa =
    QStringLiteral("A data final de uma faixa precisa ser maior ou igual a data inicial.");

class ManFabricanteTest : public CommercialFixture
{
protected:
    void SetUp() override
    {
        CommercialFixture::SetUp();
        // Emptying both tables before the form opens lets the test query them without a WHERE
        // clause.
        ShellSql(QStringLiteral("TRUNCATE tsys_usuario_audit; DELETE FROM tbas_fabricante"));
        form = openRegistered<TManFabricante>(QStringLiteral("TManFabricante"));
        // A fatal failure in SetUp makes GoogleTest skip the test body, so the tests can use the
        // form without checking it for null. TearDown still runs, and resetting an empty pointer
        // does nothing.
        ASSERT_NE(form, nullptr);
    }
    void TearDown() override
    {
        // The form has to go before the base fixture is torn down. Left to the destructor, it
        // would outlive TearDown.
        form.reset();
        CommercialFixture::TearDown();
    }
    std::unique_ptr<TManFabricante> form;
};

class ManBeneficioTest : public CommercialFixture
{
protected:
    void SetUp() override
    {
        CommercialFixture::SetUp();
        // The order matters: stock rows let go of their codes before the codes are deleted, and
        // the new codes exist before a stock row takes one. The result is SP810001 in use by
        // product 1007 of unit 2, and SP810002 used by nobody, which gives the delete test one
        // case of each kind.
        ShellSql(QStringLiteral("TRUNCATE tsys_usuario_audit; "
                                "UPDATE tmer_estoque SET tmer_beneficio_fiscal = NULL; "
                                "DELETE FROM tbas_codigo_beneficio_fiscal; "
                                "INSERT INTO tbas_codigo_beneficio_fiscal VALUES "
                                "('SP810001', 'ISENCAO A', DATE '2025-01-01', DATE '2030-12-31'), "
                                "('SP810002', 'REDUCAO B', DATE '2025-01-01', DATE '2030-12-31'); "
                                "UPDATE tmer_estoque SET tmer_beneficio_fiscal = 'SP810001' "
                                "WHERE tmer_unidade_fk_pk = 2 AND tmer_codigo_pri_fk_pk = 1007"));
        form = openRegistered<TManBeneficioFical>(QStringLiteral("TManBeneficioFical"));
        ASSERT_NE(form, nullptr);
    }
    void TearDown() override
    {
        form.reset();
        CommercialFixture::TearDown();
    }
    QString status() const { return form->FStatusValueLabel->text(); }
    // Works from any state: a form that is not in state 0 is first sent back to searching, where
    // the query edit can be typed into. Enter starts the search, and the outcome is left to the
    // caller to check.
    void search(const QString &code)
    {
        if (form->GetState() != 0)
            click(form->FSearchButton);
        showActive(*form);
        typeInto(form->EDT_CONSULTA_BENEFICIO, code);
        QTest::keyClick(form->EDT_CONSULTA_BENEFICIO, Qt::Key_Return);
        QCoreApplication::processEvents();
    }
    // Flattens the whole table into one text, one code per semicolon. The "C" collation and the
    // explicit date format keep the result independent of the database's locale and date settings.
    // A row with a null column would drop out, because concatenating null gives null and
    // string_agg skips it.
    QString codes() const
    {
        return ShellValue(QStringLiteral(
            "SELECT string_agg(tbas_codigo_benefico_pk || '|' || tbas_descricao || '|' || "
            "to_char(tbas_inicio_vigencia, 'DD/MM/YYYY') || '|' || "
            "to_char(tbas_final_vigencia, 'DD/MM/YYYY'), ';' ORDER BY tbas_codigo_benefico_pk "
            "COLLATE \"C\") "
            "FROM tbas_codigo_beneficio_fiscal"));
    }
    std::unique_ptr<TManBeneficioFical> form;
};

} // namespace

// The code comes from the generated key, the description is stored upper case, each change is
// audited; the report button stays off and a missing code is reported.
TEST_F(ManFabricanteTest, GeneratedCodeUpperCaseDescriptionAndAudit)
{
    EXPECT_EQ(form->windowTitle(), QStringLiteral("Cadastro de Fabricante"));
    EXPECT_FALSE(form->FPrintButton->isEnabled());
    click(form->FNewButton);
    EXPECT_FALSE(form->FPrintButton->isEnabled());
    // The description is still empty, so even a confirmed save must end in the required field
    // message.
    presenter->answer(QStringLiteral("Sim"));
    click(form->FApplyButton);
    EXPECT_EQ(texts().last(), QStringLiteral("O preenchimento deste campo é obrigatório."));

    // Lower case checks the conversion, and the apostrophe checks that a quote in the text reaches
    // the table intact.
    typeInto(form->EDT_TBAS_DESCRICAO, QStringLiteral("marca d'oeste"));
    presenter->answer(QStringLiteral("Sim"));
    click(form->FApplyButton);
    const QString code = form->EDT_TBAS_CODIGO_PK->Text();
    // toInt gives 0 for empty or non-numeric text, so this also fails when no code was filled in.
    EXPECT_GT(code.toInt(), 0) << "generated on insert";
    EXPECT_EQ(ShellValue(QStringLiteral("SELECT tbas_codigo_pk || '|' || tbas_descricao "
                                        "FROM tbas_fabricante")),
              code + QStringLiteral("|MARCA D'OESTE"));
    EXPECT_EQ(ShellValue(QStringLiteral("SELECT tsys_objeto || '|' || tsys_modulo || '|' || "
                                        "tsys_instancia || '|' || tsys_tipo "
                                        "FROM tsys_usuario_audit")),
              QStringLiteral("Manutenção de Fabricante|Faturamento|Cadastro de Fabricante|I"));

    click(form->FSearchButton);
    showActive(*form);
    typeInto(form->EDT_CONSULTA_FABRICANTE, QStringLiteral("77"));
    QTest::keyClick(form->EDT_CONSULTA_FABRICANTE, Qt::Key_Return);
    QCoreApplication::processEvents();
    EXPECT_EQ(texts().last(), SNaoAbriu);
}

// A code that exists is refused as soon as the code edit is left; an end of validity before its
// start is refused; a code held by a stock row cannot be deleted, another can, both audited.
TEST_F(ManBeneficioTest, DuplicateRefusedOnLeavingAndDeleteOnlyWhenUnused)
{
    EXPECT_FALSE(form->FPrintButton->isEnabled());
    click(form->FNewButton);
    // Typed in lower case, yet it must collide with the stored SP810002. Enter leaves the edit,
    // which triggers the check long before the record is applied.
    typeInto(form->EDT_TBAS_CODIGO_BENEFICO_PK, QStringLiteral("sp810002"));
    QTest::keyClick(form->EDT_TBAS_CODIGO_BENEFICO_PK, Qt::Key_Return);
    EXPECT_EQ(texts().last(), QStringLiteral("Código de Benefício Fical já cadastrado."));
    EXPECT_TRUE(form->EDT_TBAS_CODIGO_BENEFICO_PK->hasFocus());

    typeInto(form->EDT_TBAS_CODIGO_BENEFICO_PK, QStringLiteral("rj001"));
    typeInto(form->EDT_TBAS_DESCRICAO, QStringLiteral("credito presumido"));
    // The range starts on 1 June and ends on 1 January of the same year, so applying it is refused
    // and the insert stays open with the focus on the end date.
    typeInto(form->EDT_TBAS_INICIO_VIGENCIA, QStringLiteral("01/06/2026"));
    typeInto(form->EDT_TBAS_FINAL_VIGENCIA, QStringLiteral("01/01/2026"));
    presenter->answer(QStringLiteral("Sim"));
    click(form->FApplyButton);
    EXPECT_EQ(texts().last(), SFaixa);
    EXPECT_EQ(status(), QStringLiteral("Incluindo"));
    EXPECT_TRUE(form->EDT_TBAS_FINAL_VIGENCIA->hasFocus());
    // One day before the start, the closest date that is still out of range.
    typeInto(form->EDT_TBAS_FINAL_VIGENCIA, QStringLiteral("31/05/2026"));
    QTest::keyClick(form->EDT_TBAS_FINAL_VIGENCIA, Qt::Key_Return);
    EXPECT_EQ(texts().last(), SFaixa) << "refused on leaving the edit too";
    // Same day as the start: the shortest range accepted.
    typeInto(form->EDT_TBAS_FINAL_VIGENCIA, QStringLiteral("01/06/2026"));
    presenter->answer(QStringLiteral("Sim"));
    click(form->FApplyButton);
    EXPECT_EQ(status(), QStringLiteral("Consultando"));
    EXPECT_EQ(codes(), QStringLiteral("RJ001|CREDITO PRESUMIDO|01/06/2026|01/06/2026;"
                                      "SP810001|ISENCAO A|01/01/2025|31/12/2030;"
                                      "SP810002|REDUCAO B|01/01/2025|31/12/2030"));

    search(QStringLiteral("SP810001"));
    ASSERT_EQ(status(), QStringLiteral("Consultando"));
    EXPECT_EQ(form->EDT_TBAS_INICIO_VIGENCIA->Text(), QStringLiteral("01/01/2025"));
    click(form->FDeleteButton);
    EXPECT_EQ(texts().last(), QStringLiteral("Código de Benefício Fiscal está associado a "
                                             "mercadoria(s) e não poderá ser excluído."));
    search(QStringLiteral("SP810002"));
    ASSERT_EQ(status(), QStringLiteral("Consultando"));
    presenter->answer(QStringLiteral("Sim"));
    click(form->FDeleteButton);
    EXPECT_EQ(codes(), QStringLiteral("RJ001|CREDITO PRESUMIDO|01/06/2026|01/06/2026;"
                                      "SP810001|ISENCAO A|01/01/2025|31/12/2030"));
    // The refused attempts leave no trace here: the audit holds the insert of RJ001 (I) followed
    // by the deletion of SP810002 (E).
    EXPECT_EQ(ShellValue(QStringLiteral("SELECT string_agg(tsys_objeto || '|' || tsys_modulo || "
                                        "'|' || tsys_tipo, ';' ORDER BY tsys_usuario_audit_pk) "
                                        "FROM tsys_usuario_audit")),
              QStringLiteral("BENEFICIO FISCAL|Faturamento|I;BENEFICIO FISCAL|Faturamento|E"));

    search(QStringLiteral("XX"));
    EXPECT_EQ(texts().last(), SNaoAbriu);
}
