/*
 * Drives the cascade promotion form through simulated typing, clicks and key presses, then checks
 * both the screen and the rows left in PostgreSQL. The fixture seeds promotion 20 and opens the
 * form anew for a test; the tests reach the form through small helpers that search, save, add a
 * code and read a list back. Two views of a selection are compared throughout: the form's
 * in-memory lists, read by listCodes, and the stored rows, read by selection. They may differ
 * while a record is being edited and must agree after a successful save. The expected GetState
 * values are 0 before a search, 1 with a record on screen, 2 while editing and 3 while inserting.
 */
#include "commercial/man_promocao_venda_cascata.h"
#include "commercial/tests/commercialfixture.h"
#include "core/db/ndataset.h"
#include "core/validation/ntagprovider.h"
#include "ui/edits/ndateedit.h"
#include "ui/edits/ndbctrls.h"
#include "ui/edits/nfloatedit.h"
#include "ui/edits/nkeyctrls.h"
#include "ui/edits/nmercedit.h"
#include "ui/edits/ntagctrls.h"
#include "ui/graphics/nbuttons.h"
#include "ui/grids/ndbgrids.h"

#include <QLabel>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>

namespace {

// Promotion 20: kind A; units chosen ("S": unit 1), goods chosen ("S": 1003), the rest "T".
const char *const Promotion =
    "DELETE FROM tped_promo_casca_sel; DELETE FROM tped_promocao_cascata;"
    "TRUNCATE tsys_usuario_audit;"
    "INSERT INTO tped_promocao_cascata (tped_codigo_pk, tped_descricao, tped_tipo_prom, "
    "tped_data_inicio, tped_data_fim, tped_ativa, tped_qtd_base, tped_percentual, "
    "tped_sele_unidade, tped_sele_mercs, tped_sele_cartao, tped_sele_grupo, tped_sele_subgrupo, "
    "tped_sele_tipo, tped_sele_forn, tped_sele_linha_venda, tped_base_valor_itens, "
    "tped_cupom_brinde, tped_qtde_por_venda, tped_valor_desconto) VALUES (20, 'LEVE 3', 'A', "
    "DATE '2027-01-01', DATE '2027-01-31', 'S', 3, 10, 'S', 'S', 'T', 'T', 'T', 'T', 'T', 'T', "
    "'A', 'A', 1, 0);"
    "INSERT INTO tped_promo_casca_sel VALUES (20, 'A', 1, NULL, NULL), (20, 'E', 1003, 0, NULL)";

// Owns the form and the seeded promotion. Questions the form asks are answered through the
// presenter, and the answer has to be queued before the click that raises the question.
class ManProVendaCascataTest : public CommercialFixture
{
protected:
    // The base fixture comes first, because the seed and the form both rely on what it prepares.
    // The seed also empties the audit table, so a test can compare its whole content. If the form
    // does not open, the fatal assertion here makes GoogleTest skip the test body.
    void SetUp() override
    {
        CommercialFixture::SetUp();
        ShellSql(QLatin1String(Promotion));
        form = openRegistered<TManProVendaCascata>(QStringLiteral("TManProVendaCascata"));
        ASSERT_NE(form, nullptr);
    }
    // Releases the form before the base fixture is torn down, the reverse of SetUp. This also runs
    // after a failed SetUp, where resetting an empty pointer does nothing.
    void TearDown() override
    {
        form.reset();
        CommercialFixture::TearDown();
    }
    // Loads a promotion by its code. A form that is not in state 0 is sent back there first, since
    // the code is typed as a search key; Return starts the search and the pending events are
    // processed before the caller looks at the result.
    void search(const QString &code)
    {
        if (form->GetState() != 0)
            click(form->FSearchButton);
        showActive(*form);
        typeInto(form->EDT_CODIGO_PROMOCAO, code);
        QTest::keyClick(form->EDT_CODIGO_PROMOCAO, Qt::Key_Return);
        QCoreApplication::processEvents();
    }
    // Saves with "Sim" queued for the confirmation. The helper does not check the outcome: after a
    // refused save the form stays in edit or insert, so callers test GetState, the last message or
    // the stored rows themselves.
    void apply()
    {
        presenter->answer(QStringLiteral("Sim"));
        click(form->FApplyButton);
        showActive(*form);
    }
    // Reads the stored selection as sorted "kind:code" pairs, so promotion 20 starts as
    // "A:1,E:1003". Concatenating a NULL number with '' gives NULL, which lets coalesce fall back
    // to the text code. With no rows string_agg yields NULL, which callers compare with an empty
    // QString.
    static QString selection(int code)
    {
        return ShellValue(
            QStringLiteral("SELECT string_agg(tped_id_sel || ':' || coalesce(tped_codigo_num_fkn "
                           "|| '', tped_codigo_var_fkn), ',' ORDER BY tped_id_sel, "
                           "tped_codigo_num_fkn, tped_codigo_var_fkn) FROM tped_promo_casca_sel "
                           "WHERE tped_codigo_fk_pk = %1")
                .arg(code));
    }
    // Walks the list itself, not a copy, so its cursor ends past the last row. Code that needs a
    // current row afterwards has to position the list again.
    QStringList listCodes(TManProVendaCascata::TSelection &s)
    {
        QStringList codes;
        for (s.List->First(); !s.List->Eof(); s.List->Next())
            codes << s.List->FieldByName(QStringLiteral("CODIGO"))->AsString();
        return codes;
    }
    // Types `code` into the selection's code field and leaves it.
    void add(TManProVendaCascata::TSelection &s, const QString &code)
    {
        // Leaving the field with Tab is what makes the form check and add the code. After a
        // refusal the tests clear the field before they go on, so the rejected text does not get
        // in the way.
        typeInto(s.Code, code);
        QTest::keyClick(s.Code, Qt::Key_Tab);
    }
    std::unique_ptr<TManProVendaCascata> form;
};

} // namespace

// Saves one new promotion per kind and compares the stored row with the values that kind forces or
// defaults.
TEST_F(ManProVendaCascataTest, NewPromotionDefaultsPerKind)
{
    struct Case
    {
        // An empty limit or benefit means the field is not typed and the form's default is
        // expected. The stored text joins kind, quantity, percentage, limit, benefit, value base,
        // discount value and four selection choices; the discount and those four are never typed.
        // For kind C the typed quantity 5 becomes 1, for kind D the typed 7 percent becomes 0.00,
        // and kind A keeps both and gets limit 1 and benefit A.
        const char *kind, *quantity, *percent, *limit, *benefit, *stored;
    };
    // Quantity and percentage are typed while the kind is still A, then the kind changes.
    const Case cases[] = {
        {"C", "5", "10", "0", "B", "C|1|10.00|0|B|A|0.00|T|T|T|T"},
        {"D", "3", "7", "2", "A", "D|3|0.00|2|A|A|0.00|T|T|T|T"},
        {"A", "2", "5", "", "", "A|2|5.00|1|A|A|0.00|T|T|T|T"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.kind);
        // From the second case on, the form still shows the promotion just saved, so it goes back
        // to state 0 before "Novo".
        if (form->GetState() != 0)
            click(form->FSearchButton);
        click(form->FNewButton);
        ASSERT_EQ(form->GetState(), 3);
        typeInto(form->EDT_TPED_DESCRICAO, QStringLiteral("NOVA"));
        typeInto(form->EDT_TPED_TIPO_PROM, QStringLiteral("A"));
        typeInto(form->EDT_TPED_DATA_INICIO, QStringLiteral("01022027"));
        typeInto(form->EDT_TPED_DATA_FIM, QStringLiteral("28022027"));
        typeInto(form->EDT_TPED_ATIVA, QStringLiteral("S"));
        typeInto(form->EDT_TPED_QTD_BASE, QLatin1String(c.quantity));
        typeInto(form->EDT_TPED_PERCENTUAL, QLatin1String(c.percent));
        typeInto(form->EDT_TPED_BASE_VALOR_ITENS, QStringLiteral("A"));
        // With "T" in these choices no item has to be listed, so the save is not refused for an
        // empty selection.
        for (TNTagDBEdit *e : {form->EDT_TPED_SELE_UNIDADE, form->EDT_TPED_SELE_GRUPO,
                               form->EDT_TPED_SELE_SUBGRUPO, form->EDT_TPED_SELE_MERCS})
            typeInto(e, QStringLiteral("T"));
        // The kind changes after quantity and percentage are filled, which proves that the change
        // overwrites values already typed. Limit and benefit follow it, so what is typed there is
        // what gets stored.
        typeInto(form->EDT_TPED_TIPO_PROM, QLatin1String(c.kind));
        if (*c.limit)
            typeInto(form->EDT_TPED_QTDE_POR_VENDA, QLatin1String(c.limit));
        if (*c.benefit)
            typeInto(form->EDT_TPED_CUPOM_BRINDE, QLatin1String(c.benefit));
        apply();
        ASSERT_EQ(form->GetState(), 1) << texts().join(QLatin1Char('|')).toStdString();
        // The row just inserted is the one with the highest code. trim_scale drops trailing zeros
        // from the quantity, so 5.000 would read as 5, while the percentage keeps its two
        // decimals.
        EXPECT_EQ(ShellValue(QStringLiteral(
                      "SELECT tped_tipo_prom || '|' || trim_scale(tped_qtd_base) || '|' || "
                      "tped_percentual || '|' || tped_qtde_por_venda || '|' || tped_cupom_brinde "
                      "|| '|' || tped_base_valor_itens || '|' || tped_valor_desconto || '|' || "
                      "tped_sele_cartao || '|' || tped_sele_tipo || '|' || tped_sele_forn || '|' "
                      "|| tped_sele_linha_venda FROM tped_promocao_cascata WHERE "
                      "tped_codigo_pk = (SELECT max(tped_codigo_pk) FROM tped_promocao_cascata)")),
                  QLatin1String(c.stored));
    }
    // The new codes continue from the seeded 20. The seed was inserted by plain SQL and leaves no
    // audit entry, so exactly three are expected; ctid settles the order if two share a timestamp.
    EXPECT_EQ(ShellValue(QStringLiteral("SELECT string_agg(tsys_tipo || tsys_codigo, ';' ORDER BY "
                                        "tsys_data_hora, ctid) FROM tsys_usuario_audit")),
              QStringLiteral("ICódigo: 21, Descriçao: NOVA, Tipo: C;ICódigo: 22, Descriçao: NOVA, "
                             "Tipo: D;ICódigo: 23, Descriçao: NOVA, Tipo: A"));
}

// Follows one edit from the loaded lists to the save: changes stay in the form's lists, and the
// stored rows move only when the save succeeds.
TEST_F(ManProVendaCascataTest, SelectionEditedInWorkTableAndCopiedOnSave)
{
    search(QStringLiteral("20"));
    ASSERT_EQ(form->GetState(), 1);
    EXPECT_EQ(listCodes(form->Units), QStringList{QStringLiteral("1")});
    EXPECT_EQ(listCodes(form->Goods), QStringList{QStringLiteral("1003")});
    EXPECT_TRUE(form->Units.Code->isReadOnly());
    EXPECT_EQ(form->LBL_PERCENTUAL->text(), QStringLiteral("% de desconto"));

    click(form->FEditButton);
    EXPECT_FALSE(form->Units.Code->isReadOnly());
    // The first entry is accepted and the second refused as a duplicate, so the list below holds 2
    // only once.
    add(form->Units, QStringLiteral("2"));
    add(form->Units, QStringLiteral("2"));
    EXPECT_EQ(texts().last(), QStringLiteral("Unidade já selecionada! Verifique."));
    form->Units.Code->clear();
    EXPECT_EQ(listCodes(form->Units), QStringList({QStringLiteral("1"), QStringLiteral("2")}));
    // Goods stocked only in unit 1 cannot join a promotion of units 1 and 2.
    add(form->Goods, QStringLiteral("000200200000"));
    EXPECT_EQ(texts().last(), QStringLiteral("A mercadoria precisa estar vinculada a todas as "
                                             "lojas selecionadas!\r\r Lojas Selecionadas (1,2)\r "
                                             "Vínculo Mercadoria (1)"));
    form->Goods.Code->clear();
    add(form->Goods, QStringLiteral("000200400000")); // not of own origin
    EXPECT_EQ(texts().last(), QStringLiteral("O código informado não foi cadastrado."));
    form->Goods.Code->clear();
    // The typed 000100500000 appears in the list as code 1005. It is accepted while units 1 and 2
    // are both selected, unlike the goods refused above.
    add(form->Goods, QStringLiteral("000100500000"));
    EXPECT_EQ(listCodes(form->Goods),
              QStringList({QStringLiteral("1003"), QStringLiteral("1005")}));
    // Delete removes the current goods; "T" drops the kind at once.
    form->Goods.List->Locate(QStringLiteral("CODIGO"), 1003);
    form->Goods.Grid->setFocus();
    QTest::keyClick(form->Goods.Grid, Qt::Key_Delete);
    EXPECT_EQ(listCodes(form->Goods), QStringList{QStringLiteral("1005")});
    typeInto(form->EDT_TPED_SELE_GRUPO, QStringLiteral("S"));
    add(form->Groups, QStringLiteral("ELE"));
    EXPECT_EQ(listCodes(form->Groups), QStringList{QStringLiteral("ELE")});
    typeInto(form->EDT_TPED_SELE_GRUPO, QStringLiteral("T"));
    EXPECT_TRUE(form->Groups.List->IsEmpty());
    EXPECT_EQ(selection(20), QStringLiteral("A:1,E:1003")); // nothing stored yet

    apply();
    ASSERT_EQ(form->GetState(), 1) << texts().join(QLatin1Char('|')).toStdString();
    // One save applies the whole difference: unit 2 added, 1003 removed and 1005 added. The group
    // that was added and dropped again leaves no row.
    EXPECT_EQ(selection(20), QStringLiteral("A:1,A:2,E:1005"));

    // The choice "S" without items is refused.
    click(form->FEditButton);
    typeInto(form->EDT_TPED_SELE_SUBGRUPO, QStringLiteral("S"));
    apply();
    EXPECT_EQ(texts().last(),
              QStringLiteral("Nenhum Subgrupo de Mercadoria foi selecionado! Verifique."));
    // The refusal also moves the focus to the code field of the empty selection, where the user
    // can fill it at once.
    EXPECT_EQ(form->focusWidget(), form->Subgroups.Code);
}

// Covers the ways an edit can end without being stored, by cancel or by a database error, and then
// the removal of the whole promotion.
TEST_F(ManProVendaCascataTest, CancelRestoresSavedListAndFailedCopyChangesNothing)
{
    search(QStringLiteral("20"));
    click(form->FEditButton);
    add(form->Units, QStringLiteral("2"));
    typeInto(form->EDT_TPED_SELE_MERCS, QStringLiteral("T"));
    EXPECT_TRUE(form->Goods.List->IsEmpty());
    // Cancel asks for confirmation too, so its answer is queued first.
    presenter->answer(QStringLiteral("Sim"));
    click(form->FCancelButton);
    ASSERT_EQ(form->GetState(), 1);
    EXPECT_EQ(listCodes(form->Units), QStringList{QStringLiteral("1")});
    EXPECT_EQ(listCodes(form->Goods), QStringList{QStringLiteral("1003")});
    // A save after the cancel keeps the stored selection.
    click(form->FEditButton);
    apply();
    EXPECT_EQ(selection(20), QStringLiteral("A:1,E:1003"));

    // The copy fails: header and selection stay as they were, the record stays in edit.
    ShellSql(QStringLiteral(
        "CREATE FUNCTION test_block() RETURNS trigger LANGUAGE plpgsql AS $$ BEGIN "
        "RAISE EXCEPTION 'blocked'; END $$; CREATE TRIGGER test_block BEFORE INSERT ON "
        "tped_promo_casca_sel FOR EACH ROW EXECUTE FUNCTION test_block()"));
    click(form->FEditButton);
    typeInto(form->EDT_TPED_DESCRICAO, QStringLiteral("LEVE 4"));
    add(form->Units, QStringLiteral("2"));
    EXPECT_EQ(listCodes(form->Units), QStringList({QStringLiteral("1"), QStringLiteral("2")}))
        << texts().join(QLatin1Char('|')).toStdString();
    apply();
    EXPECT_EQ(form->GetState(), 2);
    // The edited list outlives the failure, so the same save can be repeated without entering unit
    // 2 again.
    EXPECT_EQ(listCodes(form->Units), QStringList({QStringLiteral("1"), QStringLiteral("2")}));
    EXPECT_EQ(ShellValue(QStringLiteral("SELECT tped_descricao FROM tped_promocao_cascata")),
              QStringLiteral("LEVE 3"));
    EXPECT_EQ(selection(20), QStringLiteral("A:1,E:1003"));
    // The trigger goes before the function it depends on. The checks since its creation are
    // EXPECTs, because a failed ASSERT would leave the test before this cleanup.
    ShellSql(QStringLiteral("DROP TRIGGER test_block ON tped_promo_casca_sel; "
                            "DROP FUNCTION test_block()"));
    apply();
    EXPECT_EQ(form->GetState(), 1);
    EXPECT_EQ(selection(20), QStringLiteral("A:1,A:2,E:1003"));

    // Delete takes the selection with the header; "Não" keeps both.
    presenter->answer(QStringLiteral("Não"));
    click(form->FDeleteButton);
    EXPECT_EQ(selection(20), QStringLiteral("A:1,A:2,E:1003"));
    presenter->answer(QStringLiteral("Sim"));
    click(form->FDeleteButton);
    // No selection rows remain, so the aggregate is NULL and reads as an empty string.
    EXPECT_EQ(selection(20), QString());
    EXPECT_EQ(ShellValue(QStringLiteral("SELECT count(*) FROM tped_promocao_cascata")),
              QStringLiteral("0"));
}

// Builds a promotion of kind F step by step, meeting its refusals on the way, and checks that
// promotion 20 is not touched.
TEST_F(ManProVendaCascataTest, NewFixedDiscountNeedsValueAndCardsAndStartsEmpty)
{
    // "Novo" while promotion 20 is on screen starts with empty lists.
    search(QStringLiteral("20"));
    click(form->FNewButton);
    ASSERT_EQ(form->GetState(), 3);
    for (TManProVendaCascata::TSelection *s :
         {&form->Units, &form->Groups, &form->Subgroups, &form->Goods, &form->Cards})
        EXPECT_TRUE(s->List->IsEmpty()) << s->Id.toStdString();

    typeInto(form->EDT_TPED_DESCRICAO, QStringLiteral("DESCONTO FIXO"));
    typeInto(form->EDT_TPED_TIPO_PROM, QStringLiteral("F"));
    EXPECT_EQ(form->LBL_PERCENTUAL->text(), QStringLiteral("Valor Base"));
    // Index 2 is the third choice of the value base. QStringList::value returns an empty string
    // when the list is shorter, so a missing entry fails the comparison instead of reading out of
    // range.
    EXPECT_EQ(form->TAG_VALOR_BASE->TagList().Strings().value(2),
              QStringLiteral("C - Base Formada pelo valor pago no cartão."));
    typeInto(form->EDT_TPED_DATA_INICIO, QStringLiteral("01022027"));
    typeInto(form->EDT_TPED_DATA_FIM, QStringLiteral("28022027"));
    typeInto(form->EDT_TPED_ATIVA, QStringLiteral("S"));
    typeInto(form->EDT_TPED_QTD_BASE, QStringLiteral("2"));
    typeInto(form->EDT_TPED_PERCENTUAL, QStringLiteral("100"));
    typeInto(form->EDT_TPED_BASE_VALOR_ITENS, QStringLiteral("C"));
    typeInto(form->EDT_TPED_QTDE_POR_VENDA, QStringLiteral("1"));
    typeInto(form->EDT_TPED_SELE_UNIDADE, QStringLiteral("S"));
    add(form->Units, QStringLiteral("3")); // no SAP link
    EXPECT_EQ(texts().last(), QStringLiteral("O código informado não foi cadastrado."));
    form->Units.Code->clear();
    add(form->Units, QStringLiteral("1"));
    for (TNTagDBEdit *e :
         {form->EDT_TPED_SELE_GRUPO, form->EDT_TPED_SELE_SUBGRUPO, form->EDT_TPED_SELE_MERCS})
        typeInto(e, QStringLiteral("T"));
    typeInto(form->EDT_TPED_SELE_CARTAO, QStringLiteral("S"));
    typeInto(form->EDT_TPED_VALOR_DESCONTO, QStringLiteral("0"));
    // Two things are wrong in this save: the discount is zero and no card is listed. The value is
    // reported first, and the card message appears only once 15 is entered.
    apply();
    EXPECT_EQ(texts().last(),
              QStringLiteral("O valor informado precisa ser um número maior que zero."));
    EXPECT_EQ(form->focusWidget(), form->EDT_TPED_VALOR_DESCONTO);
    typeInto(form->EDT_TPED_VALOR_DESCONTO, QStringLiteral("15"));
    apply();
    EXPECT_EQ(texts().last(), QStringLiteral("Nenhum Cartao foi selecionado! Verifique."));
    add(form->Cards, QStringLiteral("3")); // not active
    EXPECT_EQ(texts().last(), QStringLiteral("O código informado não foi cadastrado."));
    form->Cards.Code->clear();
    add(form->Cards, QStringLiteral("1"));
    apply();
    ASSERT_EQ(form->GetState(), 1) << texts().join(QLatin1Char('|')).toStdString();
    EXPECT_EQ(selection(21), QStringLiteral("A:1,H:1"));
    EXPECT_EQ(selection(20), QStringLiteral("A:1,E:1003"));
    EXPECT_EQ(ShellValue(QStringLiteral("SELECT tped_valor_desconto || '|' || tped_sele_cartao "
                                        "FROM tped_promocao_cascata WHERE tped_codigo_pk = 21")),
              QStringLiteral("15.00|S"));
}

// The selection lists' keys: Delete removes the current item while editing, but not a card (the
// cards go only with their choice); PageDown in a list scrolls the record box one step, as from
// any other field.
TEST_F(ManProVendaCascataTest, SelectionListKeys)
{
    // The record is turned into kind F with one card before the search, so the form loads it that
    // way.
    ShellSql(QStringLiteral("UPDATE tped_promocao_cascata SET tped_tipo_prom = 'F', "
                            "tped_sele_cartao = 'S', tped_valor_desconto = 5;"
                            "INSERT INTO tped_promo_casca_sel VALUES (20, 'H', 1, NULL, NULL)"));
    search(QStringLiteral("20"));
    ASSERT_EQ(form->GetState(), 1);
    click(form->FEditButton);
    ASSERT_TRUE(form->Cards.Grid->isVisible());
    form->Cards.Grid->setFocus();
    QTest::keyClick(form->Cards.Grid, Qt::Key_Delete);
    EXPECT_EQ(listCodes(form->Cards), QStringList{QStringLiteral("1")});
    form->Units.Grid->setFocus();
    QTest::keyClick(form->Units.Grid, Qt::Key_Delete);
    EXPECT_TRUE(form->Units.List->IsEmpty());

    // A low window forces the record box to scroll. The range must exceed 100 so that a page step
    // has room to show.
    form->resize(form->width(), 300);
    QCoreApplication::processEvents();
    QScrollBar *bar = form->FManScrollBox->verticalScrollBar();
    ASSERT_GT(bar->maximum(), 100);
    // Focus is set before the bar returns to 0, so any scrolling caused by the focus change is
    // undone and both measurements start from the same position.
    auto pageDown = [bar](QWidget *from) {
        from->setFocus();
        bar->setValue(0);
        QTest::keyClick(from, Qt::Key_PageDown);
        return bar->value();
    };
    // The step from an ordinary field serves as the reference, so no pixel count is fixed here.
    const int step = pageDown(form->EDT_TPED_DESCRICAO);
    EXPECT_GT(step, 0);
    EXPECT_EQ(pageDown(form->Goods.Grid), step);
}

// The quantity takes no more integer digits than its column holds (numeric(12,3)): the typed
// "123456789012345" keeps its first nine digits and is stored without an error. A quantity the
// server still refuses (put into the row past the edit) is the form's message naming the field,
// the form still inserting and nothing stored; corrected, the same insert is stored.
TEST_F(ManProVendaCascataTest, QuantityTakesNoMoreThanItsColumnHolds)
{
    // Fills a valid kind A promotion and enters the quantity last. A failed ASSERT inside a lambda
    // leaves only the lambda, not the test.
    const auto fill = [this](const QString &quantity) {
        if (form->GetState() != 0)
            click(form->FSearchButton);
        click(form->FNewButton);
        ASSERT_EQ(form->GetState(), 3);
        typeInto(form->EDT_TPED_DESCRICAO, QStringLiteral("GRANDE"));
        typeInto(form->EDT_TPED_TIPO_PROM, QStringLiteral("A"));
        typeInto(form->EDT_TPED_DATA_INICIO, QStringLiteral("01022027"));
        typeInto(form->EDT_TPED_DATA_FIM, QStringLiteral("28022027"));
        typeInto(form->EDT_TPED_ATIVA, QStringLiteral("S"));
        typeInto(form->EDT_TPED_PERCENTUAL, QStringLiteral("5"));
        typeInto(form->EDT_TPED_BASE_VALOR_ITENS, QStringLiteral("A"));
        for (TNTagDBEdit *e : {form->EDT_TPED_SELE_UNIDADE, form->EDT_TPED_SELE_GRUPO,
                               form->EDT_TPED_SELE_SUBGRUPO, form->EDT_TPED_SELE_MERCS})
            typeInto(e, QStringLiteral("T"));
        typeInto(form->EDT_TPED_QTD_BASE, quantity);
        QCoreApplication::processEvents();
    };
    // Lists the quantities in code order, so the seeded promotion's 3 comes first.
    const auto stored = [] {
        return ShellValue(QStringLiteral("SELECT string_agg(trim_scale(tped_qtd_base)::text, ',' "
                                         "ORDER BY tped_codigo_pk) FROM tped_promocao_cascata"));
    };

    fill(QStringLiteral("123456789012345"));
    // Counts the messages of a single save: one is the confirmation alone, two are the
    // confirmation and an error.
    qsizetype before = presenter->records().size();
    apply();
    EXPECT_EQ(presenter->records().size() - before, 1) << texts().join(u'|').toStdString();
    ASSERT_EQ(form->GetState(), 1) << texts().join(u'|').toStdString();
    EXPECT_EQ(stored(), QStringLiteral("3,123456789"));

    fill(QStringLiteral("4"));
    TNField *quantity = form->FQM_->FieldByName(QStringLiteral("TPED_QTD_BASE"));
    // Setting the field directly bypasses the edit's digit limit. The value has 13 integer digits,
    // while numeric(12,3) leaves room for 12 - 3 = 9, so the server refuses it.
    quantity->SetValue(1234567890123.0);
    before = presenter->records().size();
    apply();
    ASSERT_EQ(presenter->records().size() - before, 2) << texts().join(u'|').toStdString();
    EXPECT_EQ(texts().last(), QStringLiteral("O valor informado em \"Quantidade de Venda\" é "
                                             "maior do que o campo comporta."));
    EXPECT_EQ(form->focusWidget(), form->EDT_TPED_QTD_BASE);
    EXPECT_EQ(form->GetState(), 3);
    EXPECT_EQ(stored(), QStringLiteral("3,123456789"));

    // Only the quantity is retyped. The other fields must have survived the refusal for this save
    // to succeed.
    typeInto(form->EDT_TPED_QTD_BASE, QStringLiteral("4"));
    apply();
    ASSERT_EQ(form->GetState(), 1) << texts().join(u'|').toStdString();
    EXPECT_EQ(stored(), QStringLiteral("3,123456789,4"));
}
