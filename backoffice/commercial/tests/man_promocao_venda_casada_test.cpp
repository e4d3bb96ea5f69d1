/*
 * Tests the tie-in sale promotion form and its dialog for selecting goods, with a few cases for
 * the function that compares unit lists. Each form test starts from the same seeded promotion 10,
 * loads it with search(), acts through buttons and keys, and compares the promotion's goods and
 * units in the database as short strings. Goods and unit actions take effect in the database
 * immediately, while the header is written by the save button. Dialog tests queue a script that
 * runs while the dialog is open, and answers must likewise be queued before the click that asks.
 */
#include "commercial/man_promocao_venda_casada.h"
#include "commercial/man_promocao_venda_casada_sel_merc.h"
#include "commercial/tests/commercialfixture.h"
#include "core/db/ndataset.h"
#include "core/db/nsql.h"
#include "core/validation/ndbvalidtext.h"
#include "core/validation/nkeyprovider.h"
#include "shell/modules/dm_system.h"
#include "ui/edits/ndateedit.h"
#include "ui/edits/nfloatedit.h"
#include "ui/edits/nkeyctrls.h"
#include "ui/edits/nmercedit.h"
#include "ui/edits/ntagctrls.h"
#include "ui/graphics/nbuttons.h"
#include "ui/grids/ndbgrids.h"
#include "ui/grids/ndbselection.h"

#include <QLabel>
#include <QTest>

namespace {

// Promotion 10: kind A, value kind B, 10 %, active today; goods 1003 (base item, quantity 1)
// and 1004 (quantity 2, optional); unit 1. Goods 1003 costs 20,00 in unit 1, 30,00 in unit 2.
const char *const Promotion =
    "DELETE FROM tped_prom_vda_casada_mercs; DELETE FROM tped_prom_vda_casada_unid;"
    "DELETE FROM tped_promocao_vda_casada; TRUNCATE tsys_usuario_audit;"
    "INSERT INTO tped_promocao_vda_casada VALUES (10, 'KIT HDMI', 'A', NULL, 10, "
    "CURRENT_DATE - 1, CURRENT_DATE + 30, 'S', 'B');"
    "INSERT INTO tped_prom_vda_casada_mercs VALUES (10, 1003, 0, 1, 'S', 'S'), "
    "(10, 1004, 0, 2, 'N', 'N');"
    "INSERT INTO tped_prom_vda_casada_unid VALUES (10, 1);"
    "UPDATE tmer_estoque SET tmer_preco_venda = CASE tmer_unidade_fk_pk WHEN 1 THEN 20 ELSE 30 "
    "END WHERE tmer_codigo_pri_fk_pk = 1003";

// Fixture that resets promotion 10 and opens the form on it. The dialog's test class below derives
// from it and uses the same helpers.
class ManProVendaCasadaTest : public CommercialFixture
{
protected:
    // The seed runs before the form opens. It clears the promotion tables and the audit first, so
    // key numbers and audit rows in the tests come from the test itself.
    void SetUp() override
    {
        CommercialFixture::SetUp();
        ShellSql(QLatin1String(Promotion));
        form = openRegistered<TManProVendaCasada>(QStringLiteral("TManProVendaCasada"));
        ASSERT_NE(form, nullptr);
    }
    // The form goes before the base fixture, so it is gone by the time the rest is torn down.
    void TearDown() override
    {
        form.reset();
        CommercialFixture::TearDown();
    }
    void search(const QString &code)
    {
        // A form that already shows a record is first sent back to its search state, so the helper
        // can also be used to reload promotion 10 after its rows were changed with SQL.
        if (form->GetState() != 0)
            click(form->FSearchButton);
        showActive(*form);
        typeInto(form->EDT_CODIGO_PROMOCAO, code);
        QTest::keyClick(form->EDT_CODIGO_PROMOCAO, Qt::Key_Return);
        QCoreApplication::processEvents();
    }
    // Moves the goods grid to the goods `primary`.
    void goodsRow(int primary)
    {
        ASSERT_TRUE(
            form->CDS_MERC_PROMOCAO->Locate(QStringLiteral("TPED_CODIGO_PRI_FK_PK"), primary));
    }
    // Moves the units cursor. The goods prices and the kit totals follow the unit under it, so
    // price checks have to place this cursor first.
    void unitRow(int unit)
    {
        ASSERT_TRUE(form->CDS_SELECAO_UNIDADES->Locate(QStringLiteral("TUND_UNIDADE_PK"), unit));
    }
    // Returns each goods row as code, quantity, mandatory flag and base flag: "1004:2:N:N" is two
    // of goods 1004, optional and not the base item. Trailing decimal zeros are trimmed so that
    // quantities read as plain numbers. Without rows the aggregate is null, which the tests
    // compare with an empty string.
    static QString goods()
    {
        return ShellValue(QStringLiteral(
            "SELECT string_agg(tped_codigo_pri_fk_pk || ':' || trim_scale(tped_quantidade) || ':' "
            "|| tped_obrigatorio || ':' || tped_item_base, ',' ORDER BY tped_codigo_pri_fk_pk) "
            "FROM tped_prom_vda_casada_mercs WHERE tped_promocao_codigo_fk_pk = 10"));
    }
    // Lists the units of promotion 10 in ascending order, read from the table and not from the
    // form's grid.
    static QString units()
    {
        return ShellValue(QStringLiteral(
            "SELECT string_agg(tped_unidade_fk_pk::text, ',' ORDER BY tped_unidade_fk_pk) FROM "
            "tped_prom_vda_casada_unid WHERE tped_promocao_codigo_fk_pk = 10"));
    }
    // Uses the display text, so the expected values are formatted as the user sees them, with a
    // decimal comma.
    QString cell(TNQuery *q, const char *field) const
    {
        return q->FieldByName(QLatin1String(field))->DisplayText();
    }
    std::unique_ptr<TManProVendaCasada> form;
};

} // namespace

// Checks what a search shows and how the totals follow the unit: the prices change with it, and
// the percentage applies to the base item alone.
TEST_F(ManProVendaCasadaTest, SearchShowsGoodsUnitsAndKitTotalsPerUnit)
{
    search(QStringLiteral("77"));
    EXPECT_EQ(texts().value(0), QStringLiteral("O código informado não foi cadastrado."));
    search(QStringLiteral("10"));
    ASSERT_EQ(form->GetState(), 1);
    EXPECT_TRUE(form->PNL_MERCADORIAS->isVisible());
    EXPECT_TRUE(form->GRD_TOTAL->isVisible());
    EXPECT_FALSE(form->PNL_QUANTIDADE_VENDA->isEnabled());
    // The caption follows the value kind: percentage for kind B here, a plain discount value for
    // kind A in the insert test.
    EXPECT_EQ(form->LBL_VALOR_DESCONTO->text(), QStringLiteral("% sobre preço venda"));
    EXPECT_EQ(form->LBL_STATUS_MERCADORIAS->text(),
              QStringLiteral("Mercadoria 1 de 2 associadas."));
    EXPECT_FALSE(form->FPrintButton->isEnabled());

    // 10 % of the base item's price in the unit under the units cursor.
    unitRow(1);
    EXPECT_EQ(cell(form->QRY_TOTAL_MERCADORIAS, "DESCRICAO"),
              QStringLiteral("VALORES DA PROMOCAO"));
    EXPECT_EQ(cell(form->QRY_TOTAL_MERCADORIAS, "TOTAL"), QStringLiteral("119,80")); // 20 + 2×49,90
    // The discount is 10 % of the base item's 20,00 and not of the whole kit, so 119,80 less 2,00
    // gives 117,80.
    EXPECT_EQ(cell(form->QRY_TOTAL_MERCADORIAS, "Desconto"), QStringLiteral("2,00"));
    EXPECT_EQ(cell(form->QRY_TOTAL_MERCADORIAS, "ValorFinal"), QStringLiteral("117,80"));
    goodsRow(1003);
    EXPECT_EQ(cell(form->CDS_MERC_PROMOCAO, "TMER_PRECO_VENDA"), QStringLiteral("20,00"));
    // In unit 2 the base item costs 30,00, so the discount becomes 3,00. The goods row is located
    // again afterwards, so the check does not depend on where the change of unit leaves the goods
    // cursor.
    unitRow(2);
    goodsRow(1003);
    EXPECT_EQ(cell(form->CDS_MERC_PROMOCAO, "TMER_PRECO_VENDA"), QStringLiteral("30,00"));
    EXPECT_EQ(cell(form->QRY_TOTAL_MERCADORIAS, "Desconto"), QStringLiteral("3,00"));

    // Without a base item the discount is 0.
    ShellSql(QStringLiteral("UPDATE tped_prom_vda_casada_mercs SET tped_item_base = 'N'"));
    // The table was changed behind the form's back, so the goods and totals have to be loaded
    // again to see it.
    form->LoadGoods();
    EXPECT_EQ(cell(form->QRY_TOTAL_MERCADORIAS, "Desconto"), QStringLiteral("0,00"));
}

// Checks that promotion kind B cannot be combined with value kind B, and what changing the kind
// does to the panels.
TEST_F(ManProVendaCasadaTest, KindBRefusesValueKindB)
{
    search(QStringLiteral("10"));
    click(form->FEditButton);
    ASSERT_EQ(form->GetState(), 2);
    // Choosing kind B acts at once, before any save: the sale quantity can be entered and the
    // totals grid disappears.
    typeInto(form->EDT_TPED_TIPO_PROMOCAO, QStringLiteral("B"));
    EXPECT_TRUE(form->PNL_QUANTIDADE_VENDA->isEnabled());
    EXPECT_FALSE(form->GRD_TOTAL->isVisible());
    // The value kind is still the seeded B. Focusing its edit and then typing elsewhere makes the
    // focus leave it, which triggers the check; the refusal brings the focus back.
    form->EDT_TPED_TIPO_VALOR->setFocus();
    typeInto(form->EDT_TPED_VALOR_DESCONTO, QStringLiteral("5"));
    EXPECT_EQ(texts().value(0), QStringLiteral("Este tipo de valor não pode ser utilizado para "
                                               "este tipo de promoção! Verifique."));
    EXPECT_EQ(form->focusWidget(), form->EDT_TPED_TIPO_VALOR);
}

// Saves a complete new promotion and checks that the goods and units, hidden while it is new,
// appear once it has a key.
TEST_F(ManProVendaCasadaTest, InsertTakesTheNextKeyAndShowsGoodsAfterSaving)
{
    click(form->FNewButton);
    ASSERT_EQ(form->GetState(), 3);
    // Goods and units are linked by the promotion's code, which a new record does not have in the
    // database yet, so both panels stay hidden.
    EXPECT_FALSE(form->PNL_MERCADORIAS->isVisible());
    EXPECT_FALSE(form->PNL_UNIDADES->isVisible());
    typeInto(form->EDT_TPED_DESCRICAO, QStringLiteral("kit tv"));
    typeInto(form->EDT_TPED_TIPO_PROMOCAO, QStringLiteral("C"));
    typeInto(form->EDT_TPED_QUANTIDADE_VENDA, QStringLiteral("2"));
    typeInto(form->EDT_TPED_TIPO_VALOR, QStringLiteral("A"));
    typeInto(form->EDT_TPED_VALOR_DESCONTO, QStringLiteral("50"));
    typeInto(form->EDT_TPED_DATA_INICIAL, QStringLiteral("01012027"));
    typeInto(form->EDT_TPED_DATA_FINAL, QStringLiteral("31012027"));
    typeInto(form->EDT_TPED_ATIVA, QStringLiteral("S"));
    presenter->answer(QStringLiteral("Sim"));
    click(form->FApplyButton);
    ASSERT_EQ(form->GetState(), 1) << texts().join(QLatin1Char('|')).toStdString();
    // Leaving out 10 isolates the new row. Its key is 11, the next after the seeded 10, and the
    // description typed in small letters is stored in capitals.
    EXPECT_EQ(ShellValue(QStringLiteral(
                  "SELECT tped_codigo_promo_pk || '|' || tped_descricao || '|' || "
                  "tped_tipo_promocao || '|' || trim_scale(tped_quantidade_venda) || '|' || "
                  "tped_valor_desconto || '|' || tped_tipo_valor FROM tped_promocao_vda_casada "
                  "WHERE tped_codigo_promo_pk <> 10")),
              QStringLiteral("11|KIT TV|C|2|50.00|A"));
    EXPECT_EQ(form->LBL_VALOR_DESCONTO->text(), QStringLiteral("Valor do Desconto"));
    EXPECT_TRUE(form->PNL_MERCADORIAS->isVisible());
    EXPECT_FALSE(form->GRD_TOTAL->isVisible());
    // A promotion without goods is a valid state and shows 0 of 0.
    EXPECT_EQ(form->LBL_STATUS_MERCADORIAS->text(),
              QStringLiteral("Mercadoria 0 de 0 associadas."));
}

// Runs the goods buttons one after another on the same promotion; each expected string starts from
// the result of the step before.
TEST_F(ManProVendaCasadaTest, GoodsActions)
{
    // Changed to kind C before the search, so the form loads it that way and the quantity buttons
    // can be tested; the end of the test shows kind B without them.
    ShellSql(QStringLiteral("UPDATE tped_promocao_vda_casada SET tped_tipo_promocao = 'C'"));
    search(QStringLiteral("10"));
    // The base row: no delete, no base mark, no inversion.
    goodsRow(1003);
    // The base item can be neither removed nor made optional. The minus button is off too, because
    // its quantity is already 1, the lowest allowed.
    EXPECT_FALSE(form->BTN_EXCLUIR_MERCADORIA->isEnabled());
    EXPECT_FALSE(form->BTN_MARCAR_ITEM_BASE->isEnabled());
    EXPECT_FALSE(form->BTN_INVERTER_OBRIGATORIEDADE->isEnabled());
    EXPECT_FALSE(form->BTN_QUANTIDADE_MENOS->isEnabled());

    goodsRow(1004);
    // A declined question must leave the rows as they were.
    presenter->answer(QStringLiteral("Não"));
    click(form->BTN_INVERTER_OBRIGATORIEDADE);
    EXPECT_EQ(goods(), QStringLiteral("1003:1:S:S,1004:2:N:N"));
    // Two confirmed clicks turn the flag from N to S and back to N, which leaves the row as seeded
    // for the quantity steps.
    for (const char *expected : {"1003:1:S:S,1004:2:S:N", "1003:1:S:S,1004:2:N:N"}) {
        presenter->answer(QStringLiteral("Sim"));
        click(form->BTN_INVERTER_OBRIGATORIEDADE);
        EXPECT_EQ(goods(), QLatin1String(expected));
    }
    EXPECT_EQ(presenter->records().last().header, QStringLiteral("Confirmação"));

    EXPECT_TRUE(form->BTN_QUANTIDADE_MENOS->isEnabled());
    // From 2 down to 1 the minus button works and then disables itself, so the quantity cannot
    // reach 0. The plus button restores 2.
    click(form->BTN_QUANTIDADE_MENOS);
    EXPECT_EQ(goods(), QStringLiteral("1003:1:S:S,1004:1:N:N"));
    EXPECT_FALSE(form->BTN_QUANTIDADE_MENOS->isEnabled());
    click(form->BTN_QUANTIDADE_MAIS);
    EXPECT_EQ(goods(), QStringLiteral("1003:1:S:S,1004:2:N:N"));

    // Marking a new base item takes the mark from the old one, so there is still a single base
    // item. The mandatory flags do not move: 1003 keeps S and 1004 keeps N.
    goodsRow(1004);
    presenter->answer(QStringLiteral("Sim"));
    click(form->BTN_MARCAR_ITEM_BASE);
    EXPECT_EQ(goods(), QStringLiteral("1003:1:S:N,1004:2:N:S"));
    // The delete button follows the mark: 1004 is now the base item and can no longer be removed.
    EXPECT_FALSE(form->BTN_EXCLUIR_MERCADORIA->isEnabled());

    // A refusal of the procedure is shown and changes nothing.
    goodsRow(1003);
    // Removes the row in the database while the grid still shows it, so the click reaches a
    // procedure that no longer finds the goods.
    ShellSql(QStringLiteral("DELETE FROM tped_prom_vda_casada_mercs WHERE tped_codigo_pri_fk_pk "
                            "= 1003"));
    const qsizetype shown = presenter->records().size();
    presenter->answer(QStringLiteral("Sim"));
    click(form->BTN_EXCLUIR_MERCADORIA);
    EXPECT_EQ(texts().mid(shown),
              QStringList({QStringLiteral("Confirma Desassociação da mercadoria?"),
                           QStringLiteral("Mercadoria não encontrada na promoção.")}));
    EXPECT_EQ(goods(), QStringLiteral("1004:2:N:S"));

    // Kind B: no quantity buttons.
    ShellSql(QStringLiteral("UPDATE tped_promocao_vda_casada SET tped_tipo_promocao = 'B', "
                            "tped_tipo_valor = 'A'"));
    // Searching again loads the changed header. The value kind was changed along with it because
    // kind B does not go with value kind B.
    search(QStringLiteral("10"));
    EXPECT_FALSE(form->BTN_QUANTIDADE_MAIS->isEnabled());
    EXPECT_FALSE(form->BTN_QUANTIDADE_MENOS->isEnabled());
}

// Switches units singly and by group, and checks that the marks in both grids agree with the
// table.
TEST_F(ManProVendaCasadaTest, UnitAndGroupToggles)
{
    search(QStringLiteral("10"));
    // The group is marked only when all its units are in the promotion; with one of the two it
    // shows as unmarked.
    auto groupMark = [this] { return cell(form->CDS_SELECAO_GRUPO, "SEL"); };
    EXPECT_TRUE(form->PNL_GRUPOS->isVisible());
    EXPECT_EQ(groupMark(), QStringLiteral("[ ]"));

    unitRow(2);
    form->GRD_UNIDADES->setFocus();
    // Space on an unlinked unit adds it. The cursor must still be on unit 2 after the reload, or
    // repeated key presses would act on other units.
    QTest::keyClick(form->GRD_UNIDADES, Qt::Key_Space);
    EXPECT_EQ(units(), QStringLiteral("1,2"));
    EXPECT_EQ(
        form->CDS_SELECAO_UNIDADES->FieldByName(QStringLiteral("TUND_UNIDADE_PK"))->AsInteger(), 2);
    EXPECT_EQ(cell(form->CDS_SELECAO_UNIDADES, "SEL"), QStringLiteral("[X]"));
    EXPECT_EQ(groupMark(), QStringLiteral("[X]"));

    // K takes every unit of the group out; J puts the missing ones back.
    form->GRD_GRUPOS->setFocus();
    // The group is fully marked at this point, so Space removes both units and not just the one
    // added last.
    QTest::keyClick(form->GRD_GRUPOS, Qt::Key_Space);
    EXPECT_EQ(units(), QString());
    EXPECT_EQ(groupMark(), QStringLiteral("[ ]"));
    ShellSql(QStringLiteral("INSERT INTO tped_prom_vda_casada_unid VALUES (10, 2)"));
    // Loads the grids again because the unit was added with SQL. One unit out of two leaves the
    // group unmarked, so the next Space completes it instead of emptying it.
    form->LoadUnitGrids();
    EXPECT_EQ(groupMark(), QStringLiteral("[ ]"));
    QTest::keyClick(form->GRD_GRUPOS, Qt::Key_Space);
    EXPECT_EQ(units(), QStringLiteral("1,2"));
    EXPECT_EQ(groupMark(), QStringLiteral("[X]"));

    // The goods selection needs units.
    ShellSql(QStringLiteral("DELETE FROM tped_prom_vda_casada_unid"));
    // The units were deleted after the grids had been loaded with both marked, and the dialog is
    // refused all the same.
    click(form->BTN_SELECIONAR_MERCADORIAS);
    EXPECT_EQ(texts().last(), QStringLiteral("Antes da seleção das mercadorias informe para "
                                             "quais lojas estará ativada a promoção."));
}

// Uses a stand-alone procedure body that writes first and then reports an error through its output
// message. Since it raises no exception, the database would keep those writes, and the form itself
// has to roll them back.
TEST_F(ManProVendaCasadaTest, ProcedureErrorRollsBackWhatItWrote)
{
    // The procedure removes the goods or adds the unit, then reports an error.
    const ReplacedProcedure failing(
        QStringLiteral("pfat_promoca_vda_casada"),
        QStringLiteral(
            "CREATE OR REPLACE PROCEDURE pfat_promoca_vda_casada(pi_unidade integer, pi_codigo "
            "integer, pi_usuario integer, pi_codigo_pri integer, pi_codigo_sec integer, pi_tipo "
            "varchar, pi_quantidade numeric, INOUT po_mensagem varchar) LANGUAGE plpgsql AS $$ "
            "BEGIN DELETE FROM tped_prom_vda_casada_mercs WHERE tped_codigo_pri_fk_pk = "
            "pi_codigo_pri; INSERT INTO tped_prom_vda_casada_unid SELECT pi_codigo, pi_unidade "
            "WHERE pi_tipo = 'H'; po_mensagem := 'Falha no meio.'; END $$"));
    // The form is searched after the procedure has been replaced, and both actions below then run
    // against the failing body.
    search(QStringLiteral("10"));
    goodsRow(1004);
    const qsizetype shown = presenter->records().size();
    presenter->answer(QStringLiteral("Sim"));
    click(form->BTN_EXCLUIR_MERCADORIA);
    unitRow(2);
    form->GRD_UNIDADES->setFocus();
    QTest::keyClick(form->GRD_UNIDADES, Qt::Key_Space);
    // Removing goods asks first, switching a unit does not, so two failures give three texts.
    EXPECT_EQ(texts().mid(shown),
              QStringList({QStringLiteral("Confirma Desassociação da mercadoria?"),
                           QStringLiteral("Falha no meio."), QStringLiteral("Falha no meio.")}));
    EXPECT_EQ(goods(), QStringLiteral("1003:1:S:S,1004:2:N:N"));
    EXPECT_EQ(units(), QStringLiteral("1"));
    // After both failures the session must not be left inside a transaction, where later work
    // would be caught up in it.
    EXPECT_FALSE(DM_SYSTEM->DBSession.InTransaction());
}

// Covers a declined delete, one that fails at the header, and one that succeeds, in that order on
// the same promotion.
TEST_F(ManProVendaCasadaTest, DeleteTakesGoodsAndUnitsInOneTransaction)
{
    search(QStringLiteral("10"));
    // Declining must also leave no statements queued in PreSQL(), or the next save would run the
    // deletes of goods and units.
    presenter->answer(QStringLiteral("Não"));
    click(form->FDeleteButton);
    EXPECT_TRUE(form->PreSQL().isEmpty());
    // A later save does not remove them.
    click(form->FEditButton);
    presenter->answer(QStringLiteral("Sim"));
    click(form->FApplyButton);
    EXPECT_EQ(goods(), QStringLiteral("1003:1:S:S,1004:2:N:N"));
    EXPECT_EQ(units(), QStringLiteral("1"));

    // A failing header delete keeps the goods and units.
    ShellSql(QStringLiteral(
        "CREATE FUNCTION test_block() RETURNS trigger LANGUAGE plpgsql AS $$ BEGIN "
        "RAISE EXCEPTION 'blocked'; END $$; CREATE TRIGGER test_block BEFORE DELETE ON "
        "tped_promocao_vda_casada FOR EACH ROW EXECUTE FUNCTION test_block()"));
    // The trigger blocks the header row, so the deletes of goods and units belonging to the same
    // action must be undone with it.
    presenter->answer(QStringLiteral("Sim"));
    click(form->FDeleteButton);
    EXPECT_EQ(goods(), QStringLiteral("1003:1:S:S,1004:2:N:N"));
    EXPECT_EQ(units(), QStringLiteral("1"));
    ShellSql(QStringLiteral("DROP TRIGGER test_block ON tped_promocao_vda_casada; "
                            "DROP FUNCTION test_block()"));

    // Loads the promotion afresh after the failed attempt, now that nothing blocks the delete.
    search(QStringLiteral("10"));
    presenter->answer(QStringLiteral("Sim"));
    click(form->FDeleteButton);
    EXPECT_EQ(ShellValue(QStringLiteral("SELECT count(*) FROM tped_promocao_vda_casada")),
              QStringLiteral("0"));
    EXPECT_EQ(goods(), QString());
    EXPECT_EQ(units(), QString());
    // Two audit rows are expected: A for the save in the middle of the test and E for the final
    // delete; the blocked attempt leaves none. The row position settles the order should both have
    // the same time.
    EXPECT_EQ(ShellValue(QStringLiteral("SELECT string_agg(tsys_tipo || '|' || tsys_codigo || '|' "
                                        "|| tsys_objeto || '|' || tsys_modulo, ';' ORDER BY "
                                        "tsys_data_hora, ctid) FROM "
                                        "tsys_usuario_audit")),
              QStringLiteral("A|Código: 10, Descriçao: KIT HDMI, Tipo: A|PROMOCAO VENDA "
                             "CASADA|Faturamento;E|Código: 10, Descriçao: KIT HDMI, Tipo: "
                             "A|PROMOCAO VENDA CASADA|Faturamento"));
}

// A plain test without form or database: the function works on the two list texts alone.
TEST(ManProVendaCasadaUnits, CoversComparesWholeCodes)
{
    struct Case
    {
        const char *promotion, *goods;
        bool covers;
    };
    // The goods list may hold more units than the promotion, but not fewer. Unit 1 is not found in
    // "(11,21)" although the digit occurs there, so whole codes are compared and not pieces of
    // text. An empty list on either side never covers.
    const Case cases[] = {{"(1,2)", "(1,2,3)", true}, {"(1,2)", "(1)", false},
                          {"(1)", "(11,21)", false},  {"", "(1)", false},
                          {"(1)", "", false},         {"(12)", "(1,12)", true}};
    for (const Case &c : cases)
        EXPECT_EQ(UnitListCovers(QLatin1String(c.promotion), QLatin1String(c.goods)), c.covers)
            << c.promotion << " in " << c.goods;
}

namespace {

// The goods selection of promotion 10, opened by "Selecionar Mercadorias"; each test scripts
// the dialog through the presenter.
class ManPromoVendaCasadaSelMercTest : public ManProVendaCasadaTest
{
protected:
    using Dialog = TManPromoVendaCasada_SelMerc;
    // Opens the dialog and runs `step` on it; the dialog closes afterwards if still open.
    void runDialog(const std::function<void(Dialog &)> &step)
    {
        // Searches only if the promotion is not already on display, so a second call in the same
        // test opens the dialog from the form as the first one left it.
        if (form->GetState() != 1)
            search(QStringLiteral("10"));
        // The step is copied into the script, which runs inside the click below. A failed
        // assertion there leaves the script but not the test, so the checks after runDialog() are
        // still carried out.
        presenter->push([step](QWidget &window) {
            auto *dialog = dynamic_cast<Dialog *>(&window);
            ASSERT_NE(dialog, nullptr);
            step(*dialog);
        });
        click(form->BTN_SELECIONAR_MERCADORIAS);
    }
    // Collects the first seven characters of each code, enough to tell the goods apart; shorter
    // values such as packing quantities are returned whole. The walk leaves the dataset at its
    // end, so callers locate a row again before acting on one.
    static QStringList codes(TNQuery *q, const char *field = "TMER_CODIGO_CALC")
    {
        QStringList list;
        for (q->First(); !q->Eof(); q->Next())
            list << q->FieldByName(QLatin1String(field))->AsString().left(7);
        return list;
    }
    // Tab moves the focus out of the edit, which is what makes the dialog check and accept the
    // typed code.
    static void leave(QWidget *edit) { QTest::keyClick(edit, Qt::Key_Tab); }
};

} // namespace

// Typed goods are accepted only if they are linked to all the promotion's units, and only once.
TEST_F(ManPromoVendaCasadaSelMercTest, TypedGoodsMustCoverThePromotionUnits)
{
    // Added before the form loads the promotion, which now asks for units 1 and 2, so goods
    // stocked in unit 1 alone fall short.
    ShellSql(QStringLiteral("INSERT INTO tped_prom_vda_casada_unid VALUES (10, 2)"));
    runDialog([this](Dialog &d) {
        EXPECT_EQ(d.LBL_SEQUENCIA->text(), QStringLiteral("10"));
        EXPECT_EQ(d.LBL_DESCRICAO->text(), QStringLiteral("KIT HDMI"));
        // S limits the search to the goods typed in and enables the panel for typing them.
        typeInto(d.EDT_SELECAO_MERC, QStringLiteral("S"));
        EXPECT_TRUE(d.PNL_MERCADORIA->isEnabled());
        typeInto(d.EDT_MERCADORIA, QStringLiteral("000200200000")); // stocked in unit 1 only
        leave(d.EDT_MERCADORIA);
        EXPECT_EQ(texts().last(),
                  QStringLiteral("A mercadoria precisa estar vinculada a todas as lojas "
                                 "selecionadas!\r\r Lojas Selecionadas (1,2)\r Vínculo "
                                 "Mercadoria (1)"));
        // The same code is entered twice: the first entry is accepted, the second is refused as
        // already selected, and the list still holds one row.
        typeInto(d.EDT_MERCADORIA, QStringLiteral("000100500000"));
        leave(d.EDT_MERCADORIA);
        typeInto(d.EDT_MERCADORIA, QStringLiteral("000100500000"));
        leave(d.EDT_MERCADORIA);
        EXPECT_EQ(texts().last(), QStringLiteral("Mercadoria já selecionada! Verifique."));
        EXPECT_EQ(codes(d.QRY_MERC_DIGITADAS), QStringList{QStringLiteral("0001005")});
        // Only the typed goods are searched.
        click(d.BTN_BUSCAR);
        EXPECT_EQ(codes(d.CDS_MERCADORIAS), QStringList{QStringLiteral("0001005")});
    });
}

// Works through the dialog's filters: an excluded group, a chosen packing quantity, clearing the
// selection, and a filter that was switched on but left empty.
TEST_F(ManPromoVendaCasadaSelMercTest, ExcludedGroupLeavesTheGoodsLookup)
{
    runDialog([this](Dialog &d) {
        // E turns the group list into an exclusion, so goods of the typed group must vanish from
        // the goods lookup.
        typeInto(d.EDT_SELECAO_GRUPO, QStringLiteral("E"));
        typeInto(d.EDT_CODIGO_GRUPO, QStringLiteral("CEL"));
        leave(d.EDT_CODIGO_GRUPO);
        ASSERT_FALSE(d.DBS_GRUPOS->IsEmpty());
        // The lookup is run again so that it takes the new exclusion into account.
        d.KP_MERCADORIA->Refresh();
        QStringList offered = codes(d.QS_MERCADORIA);
        // Without this check an empty lookup would pass the loop below, which then has nothing to
        // compare.
        EXPECT_FALSE(offered.isEmpty());
        for (const QString &code : offered)
            EXPECT_FALSE(code.startsWith(QLatin1String("0002"))) << code.toStdString();
        // Expedition units: the lookup lists each once; the search keeps those of 12.
        typeInto(d.EDT_SELECIONA_UNID_EXPEDICAO, QStringLiteral("S"));
        typeInto(d.EDT_CODIGO_UNID_EXPEDICAO, QStringLiteral("12"));
        leave(d.EDT_CODIGO_UNID_EXPEDICAO);
        d.KP_UNID_EXPEDICAO->Refresh();
        EXPECT_EQ(codes(d.QS_UNID_EXPEDICAO, "TMER_QTDE_EMB_VENDA"),
                  QStringList({QStringLiteral("1"), QStringLiteral("6"), QStringLiteral("12")}));
        // Both filters apply together: the three goods found are outside the excluded group and
        // have the packing quantity 12.
        click(d.BTN_BUSCAR);
        EXPECT_EQ(codes(d.CDS_MERCADORIAS),
                  QStringList({QStringLiteral("0001003"), QStringLiteral("0001004"),
                               QStringLiteral("0001005")}));
        // Clearing also closes the result list and empties the typed packing quantities, so the
        // next check starts without old filters.
        click(d.BTN_LIMPAR_SELECAO);
        EXPECT_FALSE(d.CDS_MERCADORIAS->Active());
        EXPECT_TRUE(d.DBS_CODIGO_UNID_EXPEDICAO->IsEmpty());
        // The search checks, in order.
        typeInto(d.EDT_SELECAO_SUBGRUPO, QStringLiteral("S"));
        // The subgroup filter is on but no subgroup was entered; the search is refused and the
        // focus goes to the edit that needs a value.
        click(d.BTN_BUSCAR);
        EXPECT_EQ(texts().last(), QStringLiteral("Nenhum SubGrupo de Mercadoria foi Selecionado."));
        EXPECT_EQ(d.focusWidget(), d.EDT_CODIGO_SUBGRUPO);
    });
}

// Moves goods between the found and the selected list, closes the dialog without confirming, then
// opens it again and confirms what was kept.
TEST_F(ManPromoVendaCasadaSelMercTest, SearchAllAssociateAndPrivateWorkList)
{
    runDialog([this](Dialog &d) {
        // Passing the last filter asks; "Sim" searches everything of own origin with stock.
        d.EDT_SELECAO_MERC->setFocus();
        // Queued before Tab, because leaving the last filter edit asks whether to search without
        // restrictions.
        presenter->answer(QStringLiteral("Sim"));
        leave(d.EDT_SELECAO_MERC);
        EXPECT_EQ(presenter->records().last().header, QStringLiteral("Responda"));
        EXPECT_EQ(d.CDS_MERCADORIAS->RecordCount(), 12);
        EXPECT_FALSE(d.BTN_BUSCAR->isEnabled());
        // "Todos" leaves the goods of the current promotion 10 behind.
        click(d.BTN_TODOS);
        // Of the 12 goods found, 10 move over; 1003 and 1004 stay because they already belong to
        // promotion 10.
        EXPECT_EQ(codes(d.CDS_MERCADORIAS),
                  QStringList({QStringLiteral("0001003"), QStringLiteral("0001004")}));
        EXPECT_EQ(d.CDS_SELECIONADOS->RecordCount(), 10);
        // Adding one of the two that are left is refused with a message, where the button for all
        // had passed over them silently.
        click(d.BTN_ADICIONAR);
        EXPECT_EQ(texts().last(),
                  QStringLiteral("Esta mercadoria já está associada a uma promoção."));
        click(d.BTN_LIMPAR);
        EXPECT_EQ(d.CDS_MERCADORIAS->RecordCount(), 12);
        // One item is moved with the button and one with Space, to show that both ways lead to the
        // same list. The row is located each time because the lists were walked or changed before.
        d.CDS_MERCADORIAS->Locate(QStringLiteral("TMER_CODIGO_PRI_PK"), 1005);
        click(d.BTN_ADICIONAR);
        d.CDS_MERCADORIAS->Locate(QStringLiteral("TMER_CODIGO_PRI_PK"), 1006);
        d.GRD_MERCADORIAS->setFocus();
        QTest::keyClick(d.GRD_MERCADORIAS, Qt::Key_Space);
        EXPECT_EQ(codes(d.CDS_SELECIONADOS),
                  QStringList({QStringLiteral("0001005"), QStringLiteral("0001006")}));
        EXPECT_EQ(d.LBL_STATUS_SELECIONADOS->text(),
                  QStringLiteral("Mercadorias 2 de 2 a Associar."));
    });
    // Closed without confirming: the work list stays in this session only.
    auto mainCount = [this] {
        return SelectValue(System().DBSession, QStringLiteral("RLOG_AUDIT_SEL_MERC"),
                           QStringLiteral("COUNT(*)"), QString());
    };
    // The count through the form's own session sees the two selected goods, while ShellValue()
    // sees none: the rows are private to the session and outlive the dialog.
    EXPECT_EQ(mainCount(), QStringLiteral("2"));
    EXPECT_EQ(ShellValue(QStringLiteral("SELECT count(*) FROM work.rlog_audit_sel_merc")),
              QStringLiteral("0"));

    runDialog([this](Dialog &d) {
        click(d.BTN_BUSCAR);
        // The selection of the closed dialog is offered again, without having to pick the goods a
        // second time.
        EXPECT_EQ(codes(d.CDS_SELECIONADOS),
                  QStringList({QStringLiteral("0001005"), QStringLiteral("0001006")}));
        presenter->answer(QStringLiteral("Sim"));
        click(d.BTN_CONFIRMAR_ASSOCIACAO);
        EXPECT_EQ(presenter->records().last().header, QStringLiteral("Confirmação"));
        EXPECT_FALSE(d.isVisible());
    });
    // Goods added through the dialog get quantity 1, are mandatory and are not the base item; the
    // existing rows keep their values.
    EXPECT_EQ(goods(), QStringLiteral("1003:1:S:S,1004:2:N:N,1005:1:S:N,1006:1:S:N"));
    // Confirming empties the work list, so the next opening starts with nothing selected.
    EXPECT_EQ(mainCount(), QStringLiteral("0"));
    // Two goods before and two added make 4, read from the form's own dataset to show that it was
    // reloaded after the dialog.
    EXPECT_EQ(form->CDS_MERC_PROMOCAO->RecordCount(), 4);
}

// Checks what the user sees when the procedure rejects a confirmed action: the reason is displayed
// and the dialog still closes.
TEST_F(ManPromoVendaCasadaSelMercTest, RefusedConfirmationIsShownAndClosesTheDialog)
{
    runDialog([this](Dialog &d) {
        click(d.BTN_BUSCAR);
        d.CDS_MERCADORIAS->Locate(QStringLiteral("TMER_CODIGO_PRI_PK"), 1003);
        d.GRD_MERCADORIAS->setFocus();
        QTest::keyClick(d.GRD_MERCADORIAS, Qt::Key_Space); // moves it despite its promotion
        ASSERT_EQ(codes(d.CDS_SELECIONADOS), QStringList{QStringLiteral("0001003")});
        // The promotion disappears meanwhile: the procedure refuses.
        ShellSql(QStringLiteral("DELETE FROM tped_prom_vda_casada_mercs; DELETE FROM "
                                "tped_prom_vda_casada_unid; DELETE FROM tped_promocao_vda_casada"));
        presenter->answer(QStringLiteral("Sim"));
        click(d.BTN_CONFIRMAR_DESSASSOCIACAO);
        // Only the last two texts are compared, the question and the reason given by the
        // procedure.
        EXPECT_EQ(texts().mid(texts().size() - 2),
                  QStringList({QStringLiteral("Confirma dessassociação das mercadorias?"),
                               QStringLiteral("Promoção 10 não encontrada.")}));
        EXPECT_FALSE(d.isVisible());
    });
}

// The period is checked again at Gravar: a start typed after the end, once the end was left,
// is refused there and nothing is stored.
TEST_F(ManProVendaCasadaTest, SaveRefusesAStartAfterTheEnd)
{
    // The end date is entered first, while the start is still empty, and the later start of 1 June
    // 2028 comes after it. The end of 31 December 2027 was therefore left without anything to
    // compare it with, and the save has to find the conflict.
    click(form->FNewButton);
    ASSERT_EQ(form->GetState(), 3);
    typeInto(form->EDT_TPED_DESCRICAO, QStringLiteral("kit tv"));
    typeInto(form->EDT_TPED_TIPO_PROMOCAO, QStringLiteral("C"));
    typeInto(form->EDT_TPED_QUANTIDADE_VENDA, QStringLiteral("2"));
    typeInto(form->EDT_TPED_TIPO_VALOR, QStringLiteral("A"));
    typeInto(form->EDT_TPED_VALOR_DESCONTO, QStringLiteral("50"));
    typeInto(form->EDT_TPED_DATA_FINAL, QStringLiteral("31122027"));
    typeInto(form->EDT_TPED_DATA_INICIAL, QStringLiteral("01062028"));
    typeInto(form->EDT_TPED_ATIVA, QStringLiteral("S"));
    const qsizetype shown = texts().size();
    presenter->answer(QStringLiteral("Sim"));
    click(form->FApplyButton);
    // The form stays in insert, so the typed data is not lost and the dates can be corrected.
    EXPECT_EQ(form->GetState(), 3);
    // Makes sure the save itself added a text, since last() could otherwise return something shown
    // earlier.
    ASSERT_GT(texts().size(), shown);
    EXPECT_EQ(texts().last(), DBValidTexts().SInvalidDateRange);
    // The one remaining row is the seeded promotion 10.
    EXPECT_EQ(ShellValue(QStringLiteral("SELECT count(*) FROM tped_promocao_vda_casada")),
              QStringLiteral("1"));
}
