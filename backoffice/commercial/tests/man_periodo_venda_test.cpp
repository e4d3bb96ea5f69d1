/*
 * Tests the sales period form on two seeded periods of unit 1, covering new periods, date changes
 * and the grid that links a period to other units with a target amount. Dates are checked when
 * their edit is left, so `leaveWithDate` returns just the messages raised by that exit. `links`
 * reports what the unit grid shows and `periods` what the database holds, and the grid test
 * compares both after each action to show that they agree.
 */
#include "commercial/man_periodo_venda.h"
#include "commercial/tests/commercialfixture.h"
#include "core/db/ndataset.h"
#include "ui/edits/ndateedit.h"
#include "ui/edits/ndbctrls.h"
#include "ui/edits/nfloatedit.h"
#include "ui/edits/nkeyctrls.h"
#include "ui/forms/modalpresenter.h"
#include "ui/graphics/nbuttons.h"
#include "ui/graphics/nextctrls.h"
#include "ui/grids/ndbgrids.h"

#include <QLabel>
#include <QTest>

#include <memory>
#include <ostream>

void PrintTo(const QString &text, std::ostream *os);

namespace {

// Compared letter by letter with what the form shows, so the spelling without accents has to stay.
const QString SInclusa = QStringLiteral("Esta data ja esta inclusa em outro periodo!");
const QString SNaoAtualizou = QStringLiteral("Não foi possível atualizar dados! Verifique.");

class ManPeriodoVendaTest : public CommercialFixture
{
protected:
    void SetUp() override
    {
        CommercialFixture::SetUp();
        // NOVEMBRO covers the whole of November and NATAL the whole of December, so a date in
        // either month falls inside a known period. The doubled apostrophe is SQL for a single
        // one, and it stays in the message to test how copying treats it.
        ShellSql(QStringLiteral(
            "DELETE FROM tvnd_periodo_venda; INSERT INTO tvnd_periodo_venda VALUES "
            "(1, 'NOVEMBRO', DATE '2026-11-01', DATE '2026-11-30', 'Black', 100), "
            "(1, 'NATAL', DATE '2026-12-01', DATE '2026-12-31', 'Promoção d''água', 5000)"));
        form = openRegistered<TManPeriodoVenda>(QStringLiteral("TManPeriodoVenda"));
        ASSERT_NE(form, nullptr);
    }
    void TearDown() override
    {
        form.reset();
        CommercialFixture::TearDown();
    }
    QString status() const { return form->FStatusValueLabel->text(); }
    // Goes back to the search mode first if the form is in another state. Both unit and title are
    // filled in, and Return in the title runs the search.
    void search(const QString &title)
    {
        if (form->GetState() != 0)
            click(form->FSearchButton);
        showActive(*form);
        typeInto(form->FEditUnit, QStringLiteral("1"));
        typeInto(form->EDT_PESQUISAR_PERIODO, title);
        QTest::keyClick(form->EDT_PESQUISAR_PERIODO, Qt::Key_Return);
        QCoreApplication::processEvents();
    }
    // Types a date and leaves the edit; the warnings shown on the way.
    QStringList leaveWithDate(TNDateDBEdit *edit, const QString &text)
    {
        // Remembers how many messages were shown before, so those of earlier steps are left out of
        // the result.
        const qsizetype shown = presenter->records().size();
        showActive(*form);
        typeInto(edit, text);
        QTest::keyClick(edit, Qt::Key_Return);
        QCoreApplication::processEvents();
        QStringList out;
        // Header and text are joined with a bar, so a box with an empty header reads "|Esta
        // data...", and a date accepted without comment gives an empty list.
        for (qsizetype i = shown; i < presenter->records().size(); ++i)
            out << presenter->records()[i].header + QLatin1Char('|') + presenter->records()[i].text;
        // Made active again in case a message took the activation: hasFocus() is true only in an
        // active window, and callers check it afterwards.
        showActive(*form);
        return out;
    }
    // A null target is written as "-", as otherwise the whole row would turn null and drop out of
    // string_agg. COLLATE "C" orders titles by their bytes, whatever the locale of the database.
    QString periods() const
    {
        return ShellValue(QStringLiteral(
            "SELECT string_agg(tvnd_unidade_fk_pk || ':' || tvnd_periodo_pk || ':' || "
            "to_char(tvnd_data_inicial, 'DD/MM/YYYY') || ':' || "
            "to_char(tvnd_data_final, 'DD/MM/YYYY') || ':' || tvnd_mensagem || ':' || "
            "coalesce(tvnd_valor_meta::text, '-'), ';' ORDER BY tvnd_unidade_fk_pk, "
            "tvnd_periodo_pk COLLATE \"C\") FROM tvnd_periodo_venda"));
    }
    // Each unit is followed by S if it has the period and N if not, as in "1S,2N,3N". Rows are
    // read by index without a Locate, so a test can call this and then check which unit the grid
    // stands on.
    QString links() const
    {
        QStringList out;
        TNQuery *units = form->CDS_UNIDADES_SELE;
        for (int r = 0; r < units->RecordCount(); ++r)
            out << units->RowValue(r, 1).toString() + units->RowValue(r, 0).toString();
        return out.join(QLatin1Char(','));
    }
    // The unit is located first because the buttons act on the current row of the grid. The edit
    // has to open with 0 and the focus, even for a unit that already has a target, and leaving it
    // with Tab carries out the action.
    void metaFor(int unit, QAbstractButton *button, const QString &value)
    {
        ASSERT_TRUE(form->CDS_UNIDADES_SELE->Locate(QStringLiteral("TUND_UNIDADE_PK"), unit));
        click(button);
        ASSERT_TRUE(form->EDT_META->isVisible());
        EXPECT_EQ(form->EDT_META->Text(), QStringLiteral("0"));
        EXPECT_TRUE(form->EDT_META->hasFocus());
        typeInto(form->EDT_META, value);
        QTest::keyClick(form->EDT_META, Qt::Key_Tab);
        QCoreApplication::processEvents();
    }
    std::unique_ptr<TManPeriodoVenda> form;
};

} // namespace

// A new period whose days fall inside another period of the unit is stored after the warning
// (OK box, empty header); a title the unit already has is refused.
TEST_F(ManPeriodoVendaTest, NewPeriodInsideAnotherIsStoredAfterTheWarning)
{
    EXPECT_EQ(form->windowTitle(), QStringLiteral("Cadastro de Período de Venda"));
    click(form->FNewButton);
    ASSERT_EQ(status(), QStringLiteral("Incluindo"));
    EXPECT_FALSE(form->PNL_SELE_UNIDADE->isVisible());
    typeInto(form->FManEditUnit, QStringLiteral("1"));
    typeInto(form->EDT_TVND_PERIODO_PK, QStringLiteral("natal"));
    // 20/12/2026 lies inside NATAL, so the warning appears, but the date is kept. The last day,
    // 10/01/2027, lies in neither period and brings no message.
    EXPECT_EQ(leaveWithDate(form->EDT_TVND_DATA_INICIAL, QStringLiteral("20/12/2026")),
              QStringList{QLatin1Char('|') + SInclusa});
    EXPECT_EQ(form->EDT_TVND_DATA_INICIAL->Text(), QStringLiteral("20/12/2026")) << "it stays";
    EXPECT_EQ(leaveWithDate(form->EDT_TVND_DATA_FINAL, QStringLiteral("10/01/2027")),
              QStringList{});
    typeInto(form->MEM_TVND_MENSAGEM, QStringLiteral("Verao"));
    // Typed as natal, it still collides with the stored NATAL. The form stays in insert after the
    // refusal, so only the title has to be typed again.
    presenter->answer(QStringLiteral("Sim"));
    click(form->FApplyButton);
    EXPECT_EQ(texts().last(),
              QStringLiteral("O código informado já existe. Informe outro código."));

    typeInto(form->EDT_TVND_PERIODO_PK, QStringLiteral("verao"));
    presenter->answer(QStringLiteral("Sim"));
    click(form->FApplyButton);
    EXPECT_EQ(status(), QStringLiteral("Consultando"));
    // The title is stored in capitals while the message keeps its case, and the target, never
    // typed, is null and shows as "-".
    EXPECT_EQ(periods(), QStringLiteral("1:NATAL:01/12/2026:31/12/2026:Promoção d'água:5000.00;"
                                        "1:NOVEMBRO:01/11/2026:30/11/2026:Black:100.00;"
                                        "1:VERAO:20/12/2026:10/01/2027:Verao:-"));
    EXPECT_TRUE(form->PNL_SELE_UNIDADE->isVisible());
}

// In edit, a first day moved within the period's own stored range needs no check; moved into
// another period of the unit it is warned about; a last day before the first is refused.
TEST_F(ManPeriodoVendaTest, EditWarnsOnlyOutsideItsOwnRange)
{
    search(QStringLiteral("NATAL"));
    ASSERT_EQ(status(), QStringLiteral("Consultando"));
    click(form->FEditButton);
    // 05/12 lies within the record's own stored days, 01/12 to 31/12, so the period is not
    // reported as overlapping itself. 20/11 lies in NOVEMBRO and is.
    EXPECT_EQ(leaveWithDate(form->EDT_TVND_DATA_INICIAL, QStringLiteral("05/12/2026")),
              QStringList{});
    EXPECT_EQ(leaveWithDate(form->EDT_TVND_DATA_INICIAL, QStringLiteral("20/11/2026")),
              QStringList{QLatin1Char('|') + SInclusa});
    // The first day is still 20/11, so 10/11 ends the period before it starts. 10/11 also lies in
    // NOVEMBRO; only the last message is checked, and endsWith leaves its header open.
    const QStringList range =
        leaveWithDate(form->EDT_TVND_DATA_FINAL, QStringLiteral("10/11/2026"));
    ASSERT_FALSE(range.isEmpty());
    EXPECT_TRUE(range.last().endsWith(
        QStringLiteral("A data final de uma faixa precisa ser maior ou igual a data inicial.")));
    EXPECT_TRUE(form->EDT_TVND_DATA_FINAL->hasFocus());
}

// The unit grid: associating copies the record's dates and message (bound, so the apostrophe
// stays) with the typed target; a change of target stores the amount exactly; associating a
// unit that has the title fails in the database and leaves the grid as the database holds it.
TEST_F(ManPeriodoVendaTest, UnitGridAssociatesChangesTargetAndDisassociates)
{
    search(QStringLiteral("NATAL"));
    ASSERT_EQ(status(), QStringLiteral("Consultando"));
    ASSERT_TRUE(form->PNL_SELE_UNIDADE->isVisible());
    EXPECT_FALSE(form->EDT_META->isVisible());
    // Only unit 1 was seeded with NATAL.
    EXPECT_EQ(links(), QStringLiteral("1S,2N,3N"));

    // The dot groups thousands and the comma marks the decimals, so 1.234,56 must be stored as
    // 1234.56.
    metaFor(2, form->BtnAssociar, QStringLiteral("1.234,56"));
    EXPECT_FALSE(form->EDT_META->isVisible());
    EXPECT_EQ(links(), QStringLiteral("1S,2S,3N"));
    EXPECT_EQ(form->CDS_UNIDADES_SELE->FieldValue(QStringLiteral("TUND_UNIDADE_PK")).toInt(), 2)
        << "the grid stays on the unit";
    // Unit 2 had no periods before, so filtering by unit alone finds just the copied row. The
    // dates and the message come from NATAL, while the target is the typed amount and not NATAL's
    // 5000.
    EXPECT_EQ(ShellValue(QStringLiteral(
                  "SELECT to_char(tvnd_data_inicial, 'DD/MM/YYYY') || ':' || "
                  "to_char(tvnd_data_final, 'DD/MM/YYYY') || ':' || tvnd_mensagem || ':' || "
                  "tvnd_valor_meta FROM tvnd_periodo_venda WHERE tvnd_unidade_fk_pk = 2")),
              QStringLiteral("01/12/2026:31/12/2026:Promoção d'água:1234.56"));

    // The new amount replaces the old one and is not added to it: 10,5 gives 10.50.
    metaFor(2, form->BtnAlterarMeta, QStringLiteral("10,5"));
    EXPECT_EQ(ShellValue(QStringLiteral("SELECT tvnd_valor_meta FROM tvnd_periodo_venda "
                                        "WHERE tvnd_unidade_fk_pk = 2")),
              QStringLiteral("10.50"));

    // Taken after the changes to unit 2, so the comparison covers exactly the failed attempt. Unit
    // 1 already has NATAL, and its target must stay 5000 and not become 7.
    const QString before = periods();
    metaFor(1, form->BtnAssociar, QStringLiteral("7"));
    EXPECT_EQ(texts().last(), SNaoAtualizou);
    EXPECT_EQ(periods(), before);
    EXPECT_EQ(links(), QStringLiteral("1S,2S,3N"));

    // Leaving the button panel hides the target edit without running anything.
    showActive(*form);
    click(form->BtnAssociar);
    ASSERT_TRUE(form->EDT_META->isVisible());
    // The focus goes to the grid directly, without the Tab that would carry out the action.
    form->GRID_SELECAO_UNIDADES->setFocus();
    QCoreApplication::processEvents();
    EXPECT_FALSE(form->EDT_META->isVisible());

    // The unit is located again, because the steps before worked on other rows and the button acts
    // on the current one. Removing the link deletes unit 2's row and leaves the two seeded periods
    // of unit 1 as they began.
    ASSERT_TRUE(form->CDS_UNIDADES_SELE->Locate(QStringLiteral("TUND_UNIDADE_PK"), 2));
    click(form->BtndesaSsociar);
    EXPECT_EQ(links(), QStringLiteral("1S,2N,3N"));
    EXPECT_EQ(periods(), QStringLiteral("1:NATAL:01/12/2026:31/12/2026:Promoção d'água:5000.00;"
                                        "1:NOVEMBRO:01/11/2026:30/11/2026:Black:100.00"));
}
