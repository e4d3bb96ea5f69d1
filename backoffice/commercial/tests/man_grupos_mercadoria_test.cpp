/*
 * Drives the goods-group form and its two detail forms with simulated keys and clicks, then checks
 * both what the screen shows and what the database holds. Each test starts with emptied link
 * tables and a newly opened form, brings up a group with `search`, and reaches a detail form
 * through `whileShown`. Replies to message boxes are queued on `presenter` before the click that
 * needs them, and the texts shown are read back through `texts()`. Stored values are read with
 * plain SQL, so a result does not depend on the form's own datasets.
 */
#include "commercial/man_grupo_parcelamento.h"
#include "commercial/man_grupo_unidade_perc.h"
#include "commercial/man_grupos_mercadoria.h"
#include "commercial/tests/commercialfixture.h"
#include "core/db/ndataset.h"
#include "core/validation/nkeyprovider.h"
#include "ui/edits/ndbctrls.h"
#include "ui/edits/nfloatedit.h"
#include "ui/edits/nkeyctrls.h"
#include "ui/edits/ntagctrls.h"
#include "ui/graphics/nbuttons.h"
#include "ui/graphics/nextctrls.h"

#include <QLabel>
#include <QTest>

#include <functional>
#include <memory>
#include <ostream>

// GoogleTest prints a failed comparison through a PrintTo found in the namespace of the type.
// QString is in the global namespace, so the declaration has to stay outside the anonymous one
// below.
void PrintTo(const QString &text, std::ostream *os);

namespace {

const QString SObrigatorio = QStringLiteral("O preenchimento deste campo é obrigatório.");

class ManGruposMercadoriaTest : public CommercialFixture
{
protected:
    void SetUp() override
    {
        CommercialFixture::SetUp();
        // Both link tables are emptied before the form opens, so the whole-table aggregates and
        // the count that end the detail tests see only rows written by the test itself.
        ShellSql(QStringLiteral(
            "DELETE FROM tlnk_grupo_unidade_perc; DELETE FROM tlnk_cartao_grupo_mercadoria"));
        form = openRegistered<TManGruposMercadoria>(QStringLiteral("TManGruposMercadoria"));
        // A fatal failure here makes GoogleTest skip the test body, which is why the tests use
        // `form` without checking it again.
        ASSERT_NE(form, nullptr);
    }
    void TearDown() override
    {
        // The form goes before the base fixture is torn down, so it never outlives what that
        // fixture set up.
        form.reset();
        CommercialFixture::TearDown();
    }
    QString status() const { return form->FStatusValueLabel->text(); }
    // Can be called from any mode: state 0 is the search mode, and from another state the Search
    // button is clicked first to get back to it. Return in the edit runs the search.
    void search(const QString &code)
    {
        if (form->GetState() != 0)
            click(form->FSearchButton);
        showActive(*form);
        typeInto(form->EDT_CONSULTA_GRUPO, code);
        QTest::keyClick(form->EDT_CONSULTA_GRUPO, Qt::Key_Return);
        QCoreApplication::processEvents();
    }
    // `mode` only labels a failure, so the same four checks can be told apart when they run in
    // search, browse and edit.
    void expectNoNewOrDelete(const char *mode)
    {
        EXPECT_FALSE(form->FNewButton->isEnabled()) << mode;
        EXPECT_FALSE(form->FDeleteButton->isEnabled()) << mode;
        EXPECT_FALSE(form->FPrintButton->isEnabled()) << mode;
        EXPECT_FALSE(form->PNL_TMER_NOME_IMAGEM->isVisible()) << mode;
    }
    // Runs `step` while the detail form that `button` opens is shown.
    void whileShown(QAbstractButton *button, const std::function<void(QWidget &)> &step)
    {
        // Queued before the click, so the step is waiting when the button opens the detail form. A
        // failed ASSERT inside `step` returns from that lambda only: the form is still closed
        // here, and the checks after `whileShown` still run.
        presenter->push([step](QWidget &w) {
            showActive(w);
            step(w);
            w.close();
        });
        click(button);
    }
    std::unique_ptr<TManGruposMercadoria> form;
};

} // namespace

// Only existing groups are edited: New, Delete and Print stay off in every mode; the attributes
// are checked at apply and stored; the detail buttons work in browse only.
TEST_F(ManGruposMercadoriaTest, EditsAttributesOfAnExistingGroupOnly)
{
    EXPECT_EQ(form->windowTitle(), QStringLiteral("Manutenção de Grupos de Mercadoria"));
    expectNoNewOrDelete("search");
    // Typed in small letters although the stored key is CEL; the search has to find it all the
    // same.
    search(QStringLiteral("cel"));
    ASSERT_EQ(status(), QStringLiteral("Consultando"));
    expectNoNewOrDelete("browse");
    EXPECT_TRUE(form->BtnDescontoUnidade->isEnabled());
    EXPECT_EQ(form->EDT_TMER_DESCRICAO->Text(), QStringLiteral("TELEFONIA"));

    click(form->FEditButton);
    ASSERT_EQ(status(), QStringLiteral("Editando"));
    expectNoNewOrDelete("edit");
    EXPECT_FALSE(form->BtnDescontoUnidade->isEnabled());
    EXPECT_FALSE(form->BtnGrupoCartao->isEnabled());
    // The field is emptied in the dataset and not by typing, so it is the check at apply that
    // meets the missing value. The form must then stay in edit, because the next lines go on with
    // the same record.
    form->FQM_->FieldByName(QStringLiteral("TMER_TIPO_SERVICO"))->Clear();
    presenter->answer(QStringLiteral("Sim"));
    click(form->FApplyButton);
    EXPECT_EQ(texts().last(), SObrigatorio);
    EXPECT_EQ(status(), QStringLiteral("Editando"));

    // Small letters are stored as capitals (b as B, z as Z), and 12,34567 with a decimal comma is
    // stored as 12.34567 with all five decimals. The description is not touched, so TELEFONIA in
    // the result shows that the update left it alone.
    typeInto(form->EDT_TMER_TIPO_SERVICO, QStringLiteral("b"));
    typeInto(form->EDT_TMER_DESC_MAX_INDIVIDUAL, QStringLiteral("12,34567"));
    typeInto(form->EDT_TMER_COLETA_DADO, QStringLiteral("z"));
    presenter->answer(QStringLiteral("Sim"));
    click(form->FApplyButton);
    EXPECT_EQ(status(), QStringLiteral("Consultando"));
    EXPECT_EQ(ShellValue(QStringLiteral(
                  "SELECT tmer_tipo_servico || '|' || tmer_desc_max_individual || '|' || "
                  "tmer_coleta_dado || '|' || tmer_descricao FROM tmer_grupo_mercadoria "
                  "WHERE tmer_grupo_mercadoria_pk = 'CEL'")),
              QStringLiteral("B|12.34567|Z|TELEFONIA"));
}

// Per-unit discounts: a second row for the same unit is refused, changing only the percentage
// of a row is accepted; each row is written at once, the next new row starts after a save.
TEST_F(ManGruposMercadoriaTest, UnitDiscountsRefuseARepeatedUnit)
{
    // Unit 2 gets a row beforehand, so typing 2 in the new row below is a repeat.
    ShellSql(QStringLiteral("INSERT INTO tlnk_grupo_unidade_perc VALUES ('CEL', 2, 1.5)"));
    search(QStringLiteral("CEL"));
    ASSERT_EQ(status(), QStringLiteral("Consultando"));
    // Filled inside the step and compared after it, since the detail form no longer exists once
    // `whileShown` returns; `d` is valid only within the lambda.
    QString header;
    whileShown(form->BtnDescontoUnidade, [&](QWidget &) {
        TManGrupoUnidadePerc *d = form->FDescontoUnidade;
        ASSERT_NE(d, nullptr);
        header = d->LBL_CODIGO->text() + QLatin1Char('|') + d->LBL_DESCRICAO->text();
        EXPECT_FALSE(d->FPrintButton->isEnabled());
        click(d->FNewButton);
        typeInto(d->FManEditUnit, QStringLiteral("2"));
        typeInto(d->EDT_TLNK_DESC_ATV_CARTAO, QStringLiteral("3"));
        click(d->FApplyButton);
        EXPECT_EQ(texts().last(), QStringLiteral("Unidade já informada."));
        EXPECT_EQ(d->GetState(), 3);
        // Only the unit is typed again. The 3 entered before the refusal stays in the row, which
        // is why unit 1 ends up with 3.00.
        typeInto(d->FManEditUnit, QStringLiteral("1"));
        click(d->FApplyButton);
        // State 3 also follows a refusal, so it does not prove the save by itself; CEL:1:3.00 in
        // the last query does. The Cancel that follows drops only the next row, which has just
        // been started.
        EXPECT_EQ(d->GetState(), 3) << "continuous insert";
        click(d->FCancelButton);

        // The row is edited under its own unit 2, so the check for repeats must not count the row
        // against itself. State 1 afterwards is browse.
        ASSERT_TRUE(d->FQD_->Locate(QStringLiteral("TLNK_UNIDADE_FK_PK"), 2));
        click(d->FEditButton);
        typeInto(d->EDT_TLNK_DESC_ATV_CARTAO, QStringLiteral("4,25"));
        click(d->FApplyButton);
        EXPECT_EQ(d->GetState(), 1);
    });
    EXPECT_EQ(header, QStringLiteral("CEL|TELEFONIA"));
    EXPECT_EQ(form->FDescontoUnidade, nullptr) << "freed when it returns";
    // The cast fixes two decimals and the ORDER BY fixes the sequence, so the text comes out the
    // same on each run.
    EXPECT_EQ(ShellValue(QStringLiteral(
                  "SELECT string_agg(tlnk_grupo_merc_fk_pk || ':' || tlnk_unidade_fk_pk || ':' "
                  "|| tlnk_desc_atv_cartao::numeric(7,2), ',' ORDER BY tlnk_unidade_fk_pk) "
                  "FROM tlnk_grupo_unidade_perc")),
              QStringLiteral("CEL:1:3.00,CEL:2:4.25"));
}

// Cards: a repeated card is refused; the typed text narrows the lookup as a bound number, so
// "1 OR 1=1" finds nothing.
TEST_F(ManGruposMercadoriaTest, CardPlansRefuseARepeatedCardAndBindTheTypedCode)
{
    search(QStringLiteral("ELE"));
    ASSERT_EQ(status(), QStringLiteral("Consultando"));
    whileShown(form->BtnGrupoCartao, [&](QWidget &) {
        TManGrupoParcelamento *d = form->FGrupoCartao;
        ASSERT_NE(d, nullptr);
        ASSERT_EQ(d->GetState(), 3) << "no rows: a new row starts";
        typeInto(d->EDT_TLNK_CARTAO_CREDITO_FK_PK, QStringLiteral("2"));
        click(d->FApplyButton);
        // Still in insert because the first card was accepted and the next new row has begun; the
        // same card typed once more is then the repeat.
        ASSERT_EQ(d->GetState(), 3);
        typeInto(d->EDT_TLNK_CARTAO_CREDITO_FK_PK, QStringLiteral("2"));
        click(d->FApplyButton);
        EXPECT_EQ(texts().last(), QStringLiteral("Cartão já informado."));

        // SetText puts the whole text in without key presses, and Refresh runs the lookup again.
        // Were the text pasted into the SQL, the OR would match every card. The plain 1 that
        // follows finds exactly one card, which shows that the empty result came from the value
        // and not from a lookup that finds nothing at all.
        d->EDT_TLNK_CARTAO_CREDITO_FK_PK->SetText(QStringLiteral("1 OR 1=1"));
        d->KP_CARTAO->Refresh();
        EXPECT_TRUE(d->QRY_CARTAO_->IsEmpty());
        d->EDT_TLNK_CARTAO_CREDITO_FK_PK->SetText(QStringLiteral("1"));
        d->KP_CARTAO->Refresh();
        EXPECT_EQ(d->QRY_CARTAO_->RecordCount(), 1);
        EXPECT_EQ(d->QRY_CARTAO_->FieldByName(QStringLiteral("TTES_NOME"))->AsString(),
                  QStringLiteral("VISA CREDITO"));
        click(d->FCancelButton);
    });
    EXPECT_EQ(ShellValue(QStringLiteral(
                  "SELECT string_agg(tlnk_grupo_mercadoria_fk_pk || ':' || "
                  "tlnk_cartao_credito_fk_pk, ',') FROM tlnk_cartao_grupo_mercadoria")),
              QStringLiteral("ELE:2"));
}

// The card code of a card plan takes no more than its integer column: digits stop at the longest
// number it holds, a number past its range is refused in the edit with the message naming it
// (never an unexpected error), and nothing is stored.
TEST_F(ManGruposMercadoriaTest, CardCodeTakesNoMoreThanItsColumn)
{
    search(QStringLiteral("ELE"));
    ASSERT_EQ(status(), QStringLiteral("Consultando"));
    QStringList shown;
    QString cut;
    bool kept = false;
    whileShown(form->BtnGrupoCartao, [&](QWidget &) {
        TManGrupoParcelamento *d = form->FGrupoCartao;
        ASSERT_NE(d, nullptr);
        ASSERT_EQ(d->GetState(), 3);
        TNKeyDBEdit *card = d->EDT_TLNK_CARTAO_CREDITO_FK_PK;
        // Fifteen digits are typed and ten remain, as the largest 32-bit integer, 2147483647, has
        // ten digits.
        typeInto(card, QStringLiteral("123456789012345"));
        cut = card->Text();
        // One more than 2147483647 and also ten digits long, so the length limit lets it through
        // and only the range check on leaving the edit can refuse it.
        typeInto(card, QStringLiteral("2147483648"));
        // Messages are counted before Tab, so `shown` holds only those caused by leaving the edit.
        // The focus is read before the buttons are clicked, as a click may move it.
        const qsizetype before = texts().size();
        QTest::keyClick(card, Qt::Key_Tab);
        shown = texts().mid(before);
        kept = card->hasFocus();
        // Apply is tried with the refused number still in the edit; the count of 0 at the end
        // shows that this stored nothing.
        click(d->FApplyButton);
        click(d->FCancelButton);
    });
    EXPECT_EQ(cut, QStringLiteral("1234567890"));
    ASSERT_FALSE(shown.isEmpty());
    EXPECT_EQ(shown.first(), QStringLiteral("O valor informado em \"Código Cartão\" é maior do "
                                            "que o campo comporta."));
    EXPECT_TRUE(kept);
    EXPECT_EQ(ShellValue(QStringLiteral("SELECT count(*) FROM tlnk_cartao_grupo_mercadoria")),
              QStringLiteral("0"));
}
