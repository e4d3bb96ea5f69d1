/*
 * Exercises the maintenance form for tax rates keyed by state and group, from searching and
 * editing to inserting. Each test starts with the rows SP/G1 at 18 and RJ/G2 at 20, acts through
 * the form's edits and buttons or writes straight into its current row, then applies. The outcome
 * is read in four places: the last message, the focused edit, the status label and the table
 * itself. A refused insert must stay open with nothing stored, so that correcting it and applying
 * again succeeds.
 */
#include "fiscal_reports/man_grupo_aliquota.h"
#include "fiscal_reports/tests/fiscalreportsfixture.h"
#include "ui/edits/ndbctrls.h"
#include "ui/edits/nfloatedit.h"
#include "ui/edits/nkeyctrls.h"
#include "ui/graphics/nbuttons.h"

#include <QLabel>
#include <QTest>

#include <memory>

namespace {

class ManGrupoAliquotaTest : public FiscalReportsFixture
{
protected:
    void SetUp() override
    {
        FiscalReportsFixture::SetUp();
        // Emptying the table first lets the tests compare its whole content instead of looking for
        // single rows.
        ShellSql(QStringLiteral("DELETE FROM tbas_aliquota_grupo; INSERT INTO tbas_aliquota_grupo "
                                "VALUES ('SP', 'G1', 18), ('RJ', 'G2', 20)"));
        form = openRegistered<TManGrupoAliquota>(QStringLiteral("TManGrupoAliquota"));
        ASSERT_NE(form, nullptr);
    }
    void TearDown() override
    {
        // The form is closed before its rows are deleted and the base fixture is torn down.
        form.reset();
        ShellSql(QStringLiteral("DELETE FROM tbas_aliquota_grupo"));
        FiscalReportsFixture::TearDown();
    }
    QString status() const { return form->FStatusValueLabel->text(); }
    void search(const QString &uf, const QString &group)
    {
        // The window is activated first because the keys and the later focus checks depend on it.
        // State comes before group, each ended with Return, and the events still pending are then
        // processed so that the result can be read.
        showActive(*form);
        typeInto(form->EDT_SEARCH_UF, uf);
        QTest::keyClick(form->EDT_SEARCH_UF, Qt::Key_Return);
        typeInto(form->EDT_SEARCH_GRUPO, group);
        QTest::keyClick(form->EDT_SEARCH_GRUPO, Qt::Key_Return);
        QCoreApplication::processEvents();
    }
    void apply()
    {
        // The confirmation is answered in advance, as the click does not return to the test while
        // the form is asking.
        presenter->answer(QStringLiteral("Sim"));
        click(form->FApplyButton);
    }
    QString rows() const
    {
        // Writes each row as state, group, colon and rate, sorted by key, as in
        // RJG2:20.00,SPG1:18.00. The two decimals come from the column's scale, so 17,5 typed
        // reads back as 17.50.
        return ShellValue(QStringLiteral(
            "SELECT string_agg(tbas_uf_pk || tbas_grupo_pk || ':' || "
            "tbas_aliquota, ',' ORDER BY tbas_uf_pk, tbas_grupo_pk) FROM tbas_aliquota_grupo"));
    }
    std::unique_ptr<TManGrupoAliquota> form;
};

} // namespace

TEST_F(ManGrupoAliquotaTest, SearchByStateAndGroup)
{
    EXPECT_EQ(form->windowTitle(), QStringLiteral("Cadastro de Grupo de Alíquotas"));
    // A pair whose parts exist apart but not together.
    search(QStringLiteral("sp"), QStringLiteral("g2"));
    // SP is stored only with G1 and G2 only with RJ, so a lookup that tested the parts separately
    // would wrongly succeed. The form must remain in search mode with the state focused, ready for
    // another try.
    EXPECT_EQ(texts().last(), QStringLiteral("Não foi possível abrir a manutenção"));
    EXPECT_EQ(form->focusWidget(), form->EDT_SEARCH_UF);
    EXPECT_EQ(status(), QStringLiteral("Pesquisando"));

    search(QStringLiteral("SP"), QStringLiteral("G1"));
    ASSERT_EQ(status(), QStringLiteral("Consultando"));
    EXPECT_EQ(form->EDT_TBAS_ALIQUOTA->text(), QStringLiteral("18,00"));
    EXPECT_FALSE(form->FPrintButton->isEnabled());

    // Only the rate changes; the key stays.
    click(form->FEditButton);
    // State and group form the key, so both edits are locked while an existing row is edited.
    EXPECT_FALSE(form->EDT_TBAS_UF_PK->isEnabled());
    EXPECT_FALSE(form->EDT_TBAS_GRUPO_PK->isEnabled());
    typeInto(form->EDT_TBAS_ALIQUOTA, QStringLiteral("17,5"));
    QCoreApplication::processEvents();
    apply();
    EXPECT_EQ(rows(), QStringLiteral("RJG2:20.00,SPG1:17.50"));
}

TEST_F(ManGrupoAliquotaTest, InsertChecksInOrder)
{
    click(form->FNewButton);
    ASSERT_EQ(status(), QStringLiteral("Incluindo"));
    EXPECT_FALSE(form->FPrintButton->isEnabled());
    struct Case
    {
        QString uf, group, rate, message;
        QWidget *focus;
    };
    // Each case breaks one rule and keeps the other values valid, so the message and the focus can
    // only come from that check: an unknown state, an empty group, a negative rate.
    const Case cases[] = {
        {QStringLiteral("XX"), QStringLiteral("G3"), QStringLiteral("5"),
         QStringLiteral("O código informado não foi cadastrado."), form->EDT_TBAS_UF_PK},
        {QStringLiteral("RJ"), QString(), QStringLiteral("5"),
         QStringLiteral("O preenchimento deste campo é obrigatório."), form->EDT_TBAS_GRUPO_PK},
        {QStringLiteral("RJ"), QStringLiteral("G3"), QStringLiteral("-1"),
         QStringLiteral("O valor informado precisa ser um número maior ou igual a zero."),
         form->EDT_TBAS_ALIQUOTA},
    };
    for (const Case &c : cases) {
        showActive(*form);
        // State and group are set in the form's row directly, while the rate goes through its
        // edit. All three are written anew in each pass, because the refused insert stays open and
        // is reused.
        form->FQM_->FieldByName(QStringLiteral("TBAS_UF_PK"))->SetValue(c.uf);
        form->FQM_->FieldByName(QStringLiteral("TBAS_GRUPO_PK"))->SetValue(c.group);
        typeInto(form->EDT_TBAS_ALIQUOTA, c.rate);
        QCoreApplication::processEvents();
        apply();
        EXPECT_EQ(texts().last(), c.message) << c.uf.toStdString() << c.group.toStdString();
        EXPECT_EQ(form->focusWidget(), c.focus);
        EXPECT_EQ(status(), QStringLiteral("Incluindo"));
    }
    showActive(*form);
    // RJ and G3 remain from the last case, so only the rate changes. Zero is the lowest rate
    // allowed, and it completes the insert that -1 had blocked.
    typeInto(form->EDT_TBAS_ALIQUOTA, QStringLiteral("0"));
    QCoreApplication::processEvents();
    apply();
    EXPECT_EQ(status(), QStringLiteral("Consultando"));
    EXPECT_EQ(rows(), QStringLiteral("RJG2:20.00,RJG3:0.00,SPG1:18.00"));
}

// A rate takes no more integer digits than its column holds (numeric(4,2)): "1800" typed is
// "18"; a rate the server still refuses (put into the row past the edit) is the form's message
// naming the field, the form still inserting and nothing stored.
TEST_F(ManGrupoAliquotaTest, RateTakesNoMoreThanItsColumnHolds)
{
    click(form->FNewButton);
    ASSERT_EQ(status(), QStringLiteral("Incluindo"));
    showActive(*form);
    form->FQM_->FieldByName(QStringLiteral("TBAS_UF_PK"))->SetValue(QStringLiteral("RJ"));
    form->FQM_->FieldByName(QStringLiteral("TBAS_GRUPO_PK"))->SetValue(QStringLiteral("G3"));
    // numeric(4,2) leaves two digits before the decimal point, 99.99 at most, so the edit drops
    // the two zeros.
    typeInto(form->EDT_TBAS_ALIQUOTA, QStringLiteral("1800"));
    EXPECT_EQ(form->EDT_TBAS_ALIQUOTA->text(), QStringLiteral("18"));
    QCoreApplication::processEvents();

    // The server's refusal: the row holds 100.
    form->FQM_->FieldByName(QStringLiteral("TBAS_ALIQUOTA"))->SetValue(100);
    const qsizetype before = presenter->records().size();
    apply();
    // Two messages are expected: the question that apply() answers and the refusal. A third would
    // mean that another box had also appeared.
    ASSERT_EQ(presenter->records().size() - before, 2) << texts().join(u'|').toStdString();
    EXPECT_EQ(texts().last(), QStringLiteral("O valor informado em \"Percentual da Alíquota\" é "
                                             "maior do que o campo comporta."));
    EXPECT_EQ(form->focusWidget(), form->EDT_TBAS_ALIQUOTA);
    EXPECT_EQ(status(), QStringLiteral("Incluindo"));
    EXPECT_EQ(rows(), QStringLiteral("RJG2:20.00,SPG1:18.00"));

    // Corrected, the same insert is stored.
    showActive(*form);
    // The state and group set before the refusal are still in the row, so a valid rate is enough.
    typeInto(form->EDT_TBAS_ALIQUOTA, QStringLiteral("12"));
    QCoreApplication::processEvents();
    apply();
    EXPECT_EQ(status(), QStringLiteral("Consultando"));
    EXPECT_EQ(rows(), QStringLiteral("RJG2:20.00,RJG3:12.00,SPG1:18.00"));
}

// SP/G1 typed again: the table's key refuses it, and that is the form's message on the state
// edit, not the unexpected-error box; the insert keeps its values and nothing is stored.
TEST_F(ManGrupoAliquotaTest, StateAndGroupTypedTwiceIsRefusedOnTheKey)
{
    click(form->FNewButton);
    ASSERT_EQ(status(), QStringLiteral("Incluindo"));
    showActive(*form);
    form->FQM_->FieldByName(QStringLiteral("TBAS_UF_PK"))->SetValue(QStringLiteral("SP"));
    form->FQM_->FieldByName(QStringLiteral("TBAS_GRUPO_PK"))->SetValue(QStringLiteral("G1"));
    typeInto(form->EDT_TBAS_ALIQUOTA, QStringLiteral("12"));
    QCoreApplication::processEvents();
    const qsizetype before = presenter->records().size();
    apply();
    ASSERT_EQ(presenter->records().size() - before, 2) << texts().join(u'|').toStdString();
    EXPECT_EQ(texts().last(),
              QStringLiteral("O código informado já existe. Informe outro código."));
    EXPECT_EQ(form->focusWidget(), form->EDT_TBAS_UF_PK);
    EXPECT_EQ(status(), QStringLiteral("Incluindo"));
    // The typed rate must survive the refusal, since the second attempt below relies on it.
    EXPECT_EQ(form->FQM_->FieldByName(QStringLiteral("TBAS_ALIQUOTA"))->AsString(),
              QStringLiteral("12"));
    EXPECT_EQ(rows(), QStringLiteral("RJG2:20.00,SPG1:18.00"));

    // Another group is stored from the same insert.
    form->FQM_->FieldByName(QStringLiteral("TBAS_GRUPO_PK"))->SetValue(QStringLiteral("G3"));
    apply();
    EXPECT_EQ(status(), QStringLiteral("Consultando"));
    EXPECT_EQ(rows(), QStringLiteral("RJG2:20.00,SPG1:18.00,SPG3:12.00"));
}
