/*
 * Checks the form that assigns a tax benefit code to the stock rows picked by its filters. A
 * filter is a selector, "T" or "S", with an edit and a list of codes; the form turns the filters
 * on "S" into the WHERE text that the tests compare word for word. The last test confirms the form
 * and reads from the stock table which rows were marked. Edits are filled by typing and tabbing
 * out, since leaving an edit is what checks its code.
 */
#include "commercial/man_associa_mercadoria_beneficio_fiscal.h"
#include "commercial/tests/commercialfixture.h"
#include "core/db/ndataset.h"
#include "ui/edits/nkeyctrls.h"
#include "ui/edits/ntagctrls.h"
#include "ui/grids/ndbselection.h"

#include <QPushButton>
#include <QTest>

#include <memory>
#include <ostream>

// Lets googletest print a QString in its failure messages as text. It is found through the type of
// the argument, so it has to stand in the global namespace, like QString.
void PrintTo(const QString &text, std::ostream *os);

namespace {

using Filter = TTPLCriterion;

const QString SNaoCadastrado = QStringLiteral("O código informado não foi cadastrado.");
// Starts with " AND" like the other clauses, so the text can only follow a condition that is
// already there.
const QString SOrigem = QStringLiteral(" AND TMER_MERCADORIA.TMER_ORIGEM_MERCADORIA = 'S'");

class ManAssociaBeneficioTest : public CommercialFixture
{
protected:
    void SetUp() override
    {
        CommercialFixture::SetUp();
        // The stock rows let go of their codes before the codes are deleted. Validity is counted
        // from CURRENT_DATE, so the three cases (ends today, ended yesterday, starts tomorrow)
        // hold on whatever day the tests run.
        ShellSql(
            QStringLiteral("UPDATE tmer_estoque SET tmer_beneficio_fiscal = NULL; "
                           "DELETE FROM tbas_codigo_beneficio_fiscal; "
                           "INSERT INTO tbas_codigo_beneficio_fiscal VALUES "
                           "('HOJE', 'TERMINA HOJE', CURRENT_DATE - 30, CURRENT_DATE), "
                           "('ONTEM', 'TERMINOU ONTEM', CURRENT_DATE - 30, CURRENT_DATE - 1), "
                           "('AMANHA', 'COMECA AMANHA', CURRENT_DATE + 1, CURRENT_DATE + 30)"));
        form = openRegistered<TManAssociaMercadoriaBeneficioFiscal>(
            QStringLiteral("TManAssociaMercadoriaBeneficioFiscal"));
        ASSERT_NE(form, nullptr);
    }
    void TearDown() override
    {
        form.reset();
        CommercialFixture::TearDown();
    }
    // Activates the form again first, as a message may have taken the focus; Tab then leaves the
    // edit and runs its check.
    void leave(QWidget *edit, const QString &text)
    {
        showActive(*form);
        typeInto(edit, text);
        QTest::keyClick(edit, Qt::Key_Tab);
        QCoreApplication::processEvents();
    }
    // The selector to "S" and the codes added to its list.
    void choose(Filter &f, const QStringList &codes)
    {
        leave(f.Choice, QStringLiteral("S"));
        for (const QString &code : codes)
            leave(f.Edit, code);
        // A refused code does not get into the list, so the count shows that they were accepted.
        // The whole list is counted, so it must be empty before the call.
        EXPECT_EQ(f.List->GetRecordCount(), codes.size()) << codes.join(',').toStdString();
    }
    QString where()
    {
        QString text;
        form->GetProcFilter(text);
        return text;
    }
    // The marked rows as "unit:goods", or "-" when there are none. Only the code HOJE is looked
    // for, the one the tests assign.
    QString marked() const
    {
        return ShellValue(QStringLiteral(
            "SELECT coalesce(string_agg(tmer_unidade_fk_pk || ':' || tmer_codigo_pri_fk_pk, ',' "
            "ORDER BY tmer_unidade_fk_pk, tmer_codigo_pri_fk_pk), '-') FROM (SELECT "
            "tmer_unidade_fk_pk, tmer_codigo_pri_fk_pk FROM "
            "tmer_estoque WHERE tmer_beneficio_fiscal = 'HOJE') s"));
    }
    std::unique_ptr<TManAssociaMercadoriaBeneficioFiscal> form;
};

} // namespace

// Codes are offered while today is within their validity, the last day included.
TEST_F(ManAssociaBeneficioTest, CodesValidTodayAreOfferedTheLastDayIncluded)
{
    EXPECT_EQ(form->Unidade.Choice->Text(), QStringLiteral("T"));
    const struct
    {
        const char *code;
        bool offered;
    } cases[] = {{"HOJE", true}, {"ONTEM", false}, {"AMANHA", false}};
    for (const auto &c : cases) {
        // Taken anew for each case, so a message from the case before is not counted again.
        const qsizetype shown = presenter->records().size();
        leave(form->EDT_BENEFICIO_FISCAL, QString::fromLatin1(c.code));
        const QStringList messages = texts().mid(shown);
        EXPECT_EQ(messages, c.offered ? QStringList{} : QStringList{SNaoCadastrado}) << c.code;
    }
}

// The WHERE text holds a clause per filter on "S", in the fixed order, with the lists' values
// (numbers plain, codes quoted), and always the origin; a filter back on "T" is left out.
TEST_F(ManAssociaBeneficioTest, WhereTextFollowsTheSelectedFilters)
{
    EXPECT_EQ(where(), SOrigem);
    leave(form->EDT_BENEFICIO_FISCAL, QStringLiteral("HOJE"));
    // Filled as ICMS group, supplier, group, while the text below lists group, supplier, ICMS
    // group: the order is the form's and not that of the input.
    choose(form->GrupoIcms, {QStringLiteral("T18")});
    choose(form->Fornecedor, {QStringLiteral("100"), QStringLiteral("12345")});
    choose(form->Grupo, {QStringLiteral("CEL")});
    EXPECT_EQ(where(),
              QStringLiteral(" AND TMER_MERCADORIA.TMER_GRUPO_MERCADORIA_FK IN ('CEL') "
                             " AND TMER_ESTOQUE.TMER_FORNECEDOR_PRINCIPAL_FK IN (100,12345)"
                             " AND TMER_ESTOQUE.TMER_GRUPO_ICMS_SAIDA_FK IN ('T18')") +
                  SOrigem);

    leave(form->Grupo.Choice, QStringLiteral("T"));
    leave(form->Fornecedor.Choice, QStringLiteral("T"));
    leave(form->GrupoIcms.Choice, QStringLiteral("T"));
    choose(form->Unidade, {QStringLiteral("2")});
    choose(form->SubGrupo, {QStringLiteral("SMP")});
    // The goods offered already fall within the other filters: a TV is not among them.
    leave(form->Mercadoria.Choice, QStringLiteral("S"));
    const qsizetype shown = presenter->records().size();
    // 1001 is refused, so it is also missing from the IN list below, which holds 2001 alone.
    leave(form->Mercadoria.Edit, QStringLiteral("1001"));
    EXPECT_EQ(texts().mid(shown), QStringList{SNaoCadastrado});
    leave(form->Mercadoria.Edit, QStringLiteral("2001"));
    EXPECT_EQ(where(), QStringLiteral(" AND TMER_MERCADORIA.TMER_CODIGO_PRI_PK IN ('2001') "
                                      " AND TMER_MERCADORIA.TMER_SUBGRUPO_MERCADORIA_FK IN ('SMP') "
                                      " AND TMER_ESTOQUE.TMER_UNIDADE_FK_PK IN (2)") +
                           SOrigem);
}

// Unit, supplier, group, subgroup and goods all on "T" is refused even with ICMS groups chosen;
// "Não" to the question runs nothing; "Sim" marks the stock rows of the user's units the filters
// select and shows the procedure's message with an empty header.
TEST_F(ManAssociaBeneficioTest, RefusesAllTAndAssociatesTheSelection)
{
    // The same form is confirmed three times: refused for lack of a filter, declined, then
    // accepted. The table is read after each attempt, so a write that came too early would show.
    leave(form->EDT_BENEFICIO_FISCAL, QStringLiteral("HOJE"));
    choose(form->GrupoIcms, {QStringLiteral("T18")});
    showActive(*form);
    click(form->FConfirmButton);
    EXPECT_TRUE(texts().last().startsWith(
        QStringLiteral("Todos os filtros estão informados para aplicar para todas as mercadorias")))
        << texts().last().toStdString();
    EXPECT_EQ(marked(), QStringLiteral("-"));

    // One group is enough to lift the refusal; the ICMS group chosen before stays in force.
    choose(form->Grupo, {QStringLiteral("CEL")});
    showActive(*form);
    presenter->answer(QStringLiteral("Não"));
    click(form->FConfirmButton);
    EXPECT_EQ(texts().last(),
              QStringLiteral("Deseja associar o Benefício Fiscal (HOJE) à seleção?"));
    EXPECT_EQ(presenter->records().last().header, QStringLiteral("Atenção"));
    EXPECT_EQ(marked(), QStringLiteral("-"));

    // The form is activated again because the question just answered may have left it without
    // focus.
    showActive(*form);
    presenter->answer(QStringLiteral("Sim"));
    click(form->FConfirmButton);
    // Three rows in unit 1 and two in unit 2 make the 5 that the procedure's message reports.
    EXPECT_EQ(marked(), QStringLiteral("1:2001,1:2002,1:2003,2:2001,2:2003"))
        << "group CEL, origin S, units 1 and 2";
    EXPECT_EQ(texts().last(), QStringLiteral("5 registro(s) atualizado(s)."));
    EXPECT_EQ(presenter->records().last().header, QString());
    // The form stays on its first panel after the run.
    EXPECT_EQ(form->CurrentPanel(), 0);
}
