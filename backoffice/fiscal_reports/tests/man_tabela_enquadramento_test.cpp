/*
 * Exercises a maintenance form for coverage ranges keyed by plan and term, using real key presses
 * and clicks and a real database table. The fixture empties the table and opens a new form for
 * each test; a test then types values, applies them, and compares the status label, the last
 * message, the focused edit and the stored rows. The status text stands for the form's mode, so
 * tests check it before they go on to a step that needs that mode. Some tests also change the
 * table behind the form, to see how it reacts to rows it did not write.
 */
#include "fiscal_reports/man_tabela_enquadramento.h"
#include "fiscal_reports/tests/fiscalreportsfixture.h"
#include "fiscal_reports/tests/seguros_testutil.h"
#include "ui/edits/ndbctrls.h"
#include "ui/edits/nfloatedit.h"
#include "ui/edits/nkeyctrls.h"
#include "ui/edits/ntagctrls.h"
#include "ui/graphics/nbuttons.h"

#include <QLabel>
#include <QTest>

#include <memory>

namespace {

class ManTabelaEnquadramentoTest : public FiscalReportsFixture
{
protected:
    void SetUp() override
    {
        FiscalReportsFixture::SetUp();
        // Both tables are emptied before the form opens, so later counts and row lists hold only
        // what the test itself wrote.
        ShellSql(QStringLiteral("TRUNCATE tbas_enquadramento; TRUNCATE tsys_usuario_audit"));
        form = openRegistered<TManTabelaEnquadramento>(QStringLiteral("TManTabelaEnquadramento"));
        ASSERT_NE(form, nullptr);
    }
    void TearDown() override
    {
        // The form goes first, in the reverse order of SetUp, so it is not left alive while the
        // base fixture is taken down.
        form.reset();
        FiscalReportsFixture::TearDown();
    }
    QString status() const { return form->FStatusValueLabel->text(); }
    // Types the values in the order of the edits below. A null QString leaves its edit alone,
    // which is how a test changes one field of an existing row; an empty but non-null string would
    // still be typed.
    void fill(const QString &plan, const QString &term, const QString &first, const QString &last,
              const QString &premium, const QString &cover, const QString &category)
    {
        showActive(*form); // active again after an alert
        const std::pair<QWidget *, QString> values[] = {
            {form->EDT_TBAS_ENQUADRAMENTO_PLANO, plan},
            {form->EDT_TBAS_ENQUADRAMENTO_PRAZO, term},
            {form->EDT_TBAS_ENQUADRAMENTO_FAIXA_INI, first},
            {form->EDT_TBAS_ENQUADRAMENTO_FAIXA_FIM, last},
            {form->EDT_TBAS_ENQUADRAMENTO_VALOR_PREMIO, premium},
            {form->EDT_TBAS_ENQUADRAMENTO_COBERTURA, cover},
            {form->EDT_TBAS_ENQUADRAMENTO_CATEGORIA, category}};
        for (const auto &[edit, text] : values)
            if (!text.isNull()) {
                typeInto(edit, text);
                QCoreApplication::processEvents(); // a number edit writes its field on leaving
            }
    }
    void apply()
    {
        // The answer is queued before the click because the question comes up while the click is
        // being handled, when the test has no chance to respond.
        presenter->answer(QStringLiteral("Sim"));
        click(form->FApplyButton);
    }
    // Reads the whole table as one string, fields split by a bar and rows by a semicolon. The
    // casts fix two decimals, so 10.4 reads 10.40. With no rows string_agg gives NULL, which the
    // tests compare as an empty QString.
    QString rows() const
    {
        return ShellValue(QStringLiteral(
            "SELECT string_agg(concat_ws('|', tbas_plano, tbas_prazo, "
            "tbas_faixa_ini::numeric(9,2), "
            "tbas_faixa_fim::numeric(9,2), tbas_valor_premio::numeric(9,2), tbas_cobertura, "
            "tbas_categoria, tbas_tipo_garantia), ';' ORDER BY 1) FROM tbas_enquadramento"));
    }
    std::unique_ptr<TManTabelaEnquadramento> form;
};

} // namespace

TEST_F(ManTabelaEnquadramentoTest, ChecksInOrderThenTypeByCategoryWithoutAudit)
{
    EXPECT_EQ(form->windowTitle(),
              QStringLiteral("Tabela de Enquadramento de Produtos - Garantia Estendida"));
    EXPECT_FALSE(form->FPrintButton->isVisible());
    // One click on New serves the whole table of cases: a refused apply has to leave the form
    // inserting, or the next case would type into the wrong mode.
    click(form->FNewButton);
    ASSERT_EQ(status(), QStringLiteral("Incluindo"));

    struct Case
    {
        const char *name;
        // A null category stands for the listed PEQUENO PORTE, so a case names one only when the
        // category is what it tests.
        QString first, last, premium, category, message;
        QWidget *focus;
    };
    // Only the initial value is rounded before the comparison. 10,5 becomes 10, so a final 10
    // passes and the zero premium is the first thing refused. 11,5 becomes 12, above a final 11,9,
    // so it is refused although 11,5 is the smaller as typed; a rounded final of 12 would have
    // passed.
    const Case cases[] = {
        {"initial zero", QStringLiteral("0"), QStringLiteral("20"), QStringLiteral("5"), QString(),
         QStringLiteral("A faixa inicial deve ser maior que zero. "),
         form->EDT_TBAS_ENQUADRAMENTO_FAIXA_INI},
        {"final zero", QStringLiteral("10"), QStringLiteral("0"), QStringLiteral("5"), QString(),
         QStringLiteral("A faixa final deve ser maior que zero. "),
         form->EDT_TBAS_ENQUADRAMENTO_FAIXA_FIM},
        {"final below the initial", QStringLiteral("10"), QStringLiteral("9,99"),
         QStringLiteral("5"), QString(),
         QStringLiteral("A faixa final não pode ser menor que a faixa inicial. "),
         form->EDT_TBAS_ENQUADRAMENTO_FAIXA_INI},
        {"half to even: 10,5 is 10", QStringLiteral("10,5"), QStringLiteral("10"),
         QStringLiteral("0"), QString(),
         QStringLiteral("O valor do prêmio deve ser maior que zero. "),
         form->EDT_TBAS_ENQUADRAMENTO_VALOR_PREMIO},
        {"11,5 is 12", QStringLiteral("11,5"), QStringLiteral("11,9"), QStringLiteral("5"),
         QString(), QStringLiteral("A faixa final não pode ser menor que a faixa inicial. "),
         form->EDT_TBAS_ENQUADRAMENTO_FAIXA_INI},
        {"unlisted category", QStringLiteral("10"), QStringLiteral("20"), QStringLiteral("5"),
         QStringLiteral("GRANDE"), QStringLiteral("O código informado não foi cadastrado."),
         form->EDT_TBAS_ENQUADRAMENTO_CATEGORIA},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        fill(QStringLiteral("P1"), QStringLiteral("12"), c.first, c.last, c.premium,
             QStringLiteral("TROCA"),
             c.category.isNull() ? QStringLiteral("PEQUENO PORTE") : c.category);
        apply();
        EXPECT_EQ(texts().last(), c.message);
        // The form's own focusWidget is asked because it still names the chosen edit when an alert
        // has taken activation away from the window.
        EXPECT_EQ(form->focusWidget(), c.focus);
        EXPECT_EQ(status(), QStringLiteral("Incluindo"));
        EXPECT_EQ(rows(), QString());
    }

    // 10,4 against 10,2: the initial value counts as 10.
    typeInto(form->EDT_TBAS_ENQUADRAMENTO_CATEGORIA, QStringLiteral("PEQUENO PORTE"));
    fill(QStringLiteral("P1"), QStringLiteral("12"), QStringLiteral("10,4"), QStringLiteral("10,2"),
         QStringLiteral("5,5"), QStringLiteral("REPARO"), QStringLiteral("PEQUENO PORTE"));
    apply();
    ASSERT_EQ(status(), QStringLiteral("Consultando"));
    // The rounding serves the comparison alone: 10.40 and 10.20 are stored as typed. The closing Y
    // was never typed; the form derives it from the category, here PEQUENO PORTE, even though the
    // cover is REPARO.
    EXPECT_EQ(rows(), QStringLiteral("P1|12|10.40|10.20|5.50|REPARO|PEQUENO PORTE|Y"));

    click(form->FEditButton);
    EXPECT_FALSE(form->EDT_TBAS_ENQUADRAMENTO_PLANO->isEnabled()) << "the key stays";
    EXPECT_FALSE(form->EDT_TBAS_ENQUADRAMENTO_PRAZO->isEnabled());
    // Six nulls keep fill away from the disabled key edits and from the other values, so the
    // category is the sole change and the type must follow it from Y to R.
    fill(QString(), QString(), QString(), QString(), QString(), QString(),
         QStringLiteral("TROCA GARANTIDA"));
    apply();
    EXPECT_EQ(rows(), QStringLiteral("P1|12|10.40|10.20|5.50|REPARO|TROCA GARANTIDA|R"));
    EXPECT_EQ(ShellValue(QStringLiteral("SELECT count(*) FROM tsys_usuario_audit")),
              QStringLiteral("0"));
}

TEST_F(ManTabelaEnquadramentoTest, SearchByPlanAndTerm)
{
    // Term 36 exists for P2 alone, so a search for P1 with 36 fails only if the term is looked up
    // together with the plan.
    ShellSql(QStringLiteral(
        "INSERT INTO tbas_enquadramento VALUES ('P1', 12, 1, 100, 9, 'TROCA', 'PEQUENO PORTE', "
        "'Y'), ('P1', 24, 101, 200, 19, 'TROCA', 'PEQUENO PORTE', 'Y'), ('P2', 36, 1, 50, 3, "
        "'REPARO', 'TROCA GARANTIDA', 'R')"));
    typeInto(form->EDT_CONSULTA_PLANO, QStringLiteral("p1"));
    QTest::keyClick(form->EDT_CONSULTA_PLANO, Qt::Key_Return);
    typeInto(form->EDT_CONSULTA_PRAZO, QStringLiteral("36")); // a term of another plan
    QTest::keyClick(form->EDT_CONSULTA_PRAZO, Qt::Key_Return);
    // Stops here when no message came, since last() must not be called on an empty list.
    ASSERT_FALSE(texts().isEmpty());
    EXPECT_EQ(status(), QStringLiteral("Pesquisando"));
    EXPECT_EQ(texts().last(), QStringLiteral("O código informado não foi cadastrado."));
    EXPECT_EQ(form->focusWidget(), form->EDT_CONSULTA_PRAZO);

    typeInto(form->EDT_CONSULTA_PRAZO, QStringLiteral("24"));
    QTest::keyClick(form->EDT_CONSULTA_PRAZO, Qt::Key_Return);
    QCoreApplication::processEvents();
    ASSERT_EQ(status(), QStringLiteral("Consultando"));
    // The plan typed as p1 still stands from the first search. 101,00 belongs to P1/24; P1/12
    // starts at 1, so the text tells which of the two was loaded.
    EXPECT_EQ(form->EDT_TBAS_ENQUADRAMENTO_FAIXA_INI->text(), QStringLiteral("101,00"));

    // Deleted after the template's question.
    presenter->answer(QStringLiteral("Sim"));
    click(form->FDeleteButton);
    // Plan and term are joined without a separator: P112 is P1 with 12, and P236 is P2 with 36.
    // Only P1/24 is gone.
    EXPECT_EQ(ShellValue(QStringLiteral("SELECT string_agg(tbas_plano || tbas_prazo, ',' ORDER "
                                        "BY 1) FROM tbas_enquadramento")),
              QStringLiteral("P112,P236"));

    // Another row of plan P1 does not make a vanished P1/12 exist.
    showActive(*form);
    typeInto(form->EDT_CONSULTA_PLANO, QStringLiteral("P1"));
    QTest::keyClick(form->EDT_CONSULTA_PLANO, Qt::Key_Return);
    typeInto(form->EDT_CONSULTA_PRAZO, QStringLiteral("12"));
    QTest::keyClick(form->EDT_CONSULTA_PRAZO, Qt::Key_Return);
    QCoreApplication::processEvents();
    ASSERT_EQ(status(), QStringLiteral("Consultando"));
    // Runs while the form still shows P1/12. Bringing back P1/24 means a check by plan alone would
    // find a row and let the edit start.
    ShellSql(QStringLiteral("INSERT INTO tbas_enquadramento VALUES ('P1', 24, 101, 200, 19, "
                            "'TROCA', 'PEQUENO PORTE', 'Y'); DELETE FROM tbas_enquadramento "
                            "WHERE tbas_plano = 'P1' AND tbas_prazo = 12"));
    // Messages from the earlier steps stay in the list, so only those after this count belong to
    // the click on Edit.
    const qsizetype shown = texts().size();
    click(form->FEditButton);
    EXPECT_TRUE(texts().mid(shown).contains(
        QStringLiteral("Este registro não existe mais no servidor. Os dados podem ter sido "
                       "excluídos por outro usuário ou processo.")));
    EXPECT_NE(status(), QStringLiteral("Editando"));
}

// The range end takes no more integer digits than its column holds (numeric(15,4)): fifteen
// digits typed keep eleven, and the row is stored as typed, with no error report.
TEST_F(ManTabelaEnquadramentoTest, RangeEndTakesNoMoreThanItsColumnHolds)
{
    click(form->FNewButton);
    ASSERT_EQ(status(), QStringLiteral("Incluindo"));
    fill(QStringLiteral("P1"), QStringLiteral("12"), QStringLiteral("1"),
         QStringLiteral("123456789012345"), QStringLiteral("5"), QStringLiteral("TROCA"),
         QStringLiteral("PEQUENO PORTE"));
    apply();
    EXPECT_EQ(status(), QStringLiteral("Consultando")) << texts().join(u'|').toStdString();
    // Read straight from the column, because the numeric(9,2) casts in rows() hold seven whole
    // digits and would fail on these eleven.
    EXPECT_EQ(ShellValue(QStringLiteral("SELECT tbas_faixa_fim FROM tbas_enquadramento")),
              QStringLiteral("12345678901.0000"));
}

// P1/12 saved twice: the second is refused by the table's key as the form's message on the plan,
// the insert keeping its values; no unexpected-error box.
TEST_F(ManTabelaEnquadramentoTest, PlanAndTermSavedTwiceIsRefusedOnTheKey)
{
    for (int round = 0; round < 2; ++round) {
        showActive(*form);
        click(form->FNewButton);
        ASSERT_EQ(status(), QStringLiteral("Incluindo"));
        fill(QStringLiteral("P1"), QStringLiteral("12"), QStringLiteral("10"), QStringLiteral("20"),
             QStringLiteral("5"), QStringLiteral("TROCA"), QStringLiteral("PEQUENO PORTE"));
        // Counted after the typing, so the difference covers just what apply brings up.
        const qsizetype before = presenter->records().size();
        apply();
        if (round == 0) {
            ASSERT_EQ(status(), QStringLiteral("Consultando"));
            continue;
        }
        // Two records are the question answered with Sim and then the refusal; a third would be an
        // extra error box.
        ASSERT_EQ(presenter->records().size() - before, 2) << texts().join(u'|').toStdString();
        EXPECT_EQ(texts().last(),
                  QStringLiteral("O código informado já existe. Informe outro código."));
        EXPECT_EQ(form->focusWidget(), form->EDT_TBAS_ENQUADRAMENTO_PLANO);
        EXPECT_EQ(status(), QStringLiteral("Incluindo"));
        // Looks at the dataset field, not the edit, to show that the pending insert itself
        // survived the refused save.
        EXPECT_EQ(form->FQM_->FieldByName(QStringLiteral("TBAS_PLANO"))->AsString(),
                  QStringLiteral("P1"));
    }
    EXPECT_EQ(rows(), QStringLiteral("P1|12|10.00|20.00|5.00|TROCA|PEQUENO PORTE|Y"));
}
