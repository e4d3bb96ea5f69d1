/*
 * Exercises the form for a promotion's goods: price and discount bands, copying an item to its
 * family, suggested prices, the list filter and changes to items included in bulk. The fixture
 * stores promotion 50; a test calls open, enters values with type and saves with apply, and both
 * return the messages shown meanwhile. value reads the form's dataset, while items reads what
 * reached the table. Items that the form should list from the start are written before open.
 */
#include "commercial/man_promocao_itens.h"
#include "commercial/tests/commercialfixture.h"
#include "core/db/ndataset.h"
#include "ui/edits/nctrls.h"
#include "ui/edits/nfloatedit.h"
#include "ui/edits/nmercedit.h"
#include "ui/graphics/nbuttons.h"

#include <QApplication>
#include <QTest>

namespace {

const QString SAtencao = QStringLiteral("Atenção");

class ManPromocaoItensTest : public PromotionFixture
{
protected:
    void SetUp() override
    {
        PromotionFixture::SetUp();
        ShellSql(QStringLiteral(
            "INSERT INTO tped_promocao VALUES (1, 50, 'QUEIMA', DATE '2026-03-01', "
            "DATE '2026-03-31', 1, 0, 'N', 'S', 'N', 'N', 'PR', 'N', 'A', 'N', 'N', 'N', 'N', "
            "'N', 'N', 'N', 'N', 'N', 'N', 'N')"));
    }
    void TearDown() override
    {
        form.reset();
        PromotionFixture::TearDown();
    }
    // The type and the suggestion flag reach the form as arguments, so a test can open it as "DS"
    // although the stored row has 'PR'. "PR" shows the price bands and "DS" the discount bands.
    void open(const QString &type = QStringLiteral("PR"),
              const QString &suggest = QStringLiteral("N"))
    {
        // make_unique runs only the constructor, so AfterConstruction is called by hand, and
        // before the detail is opened.
        form = std::make_unique<TManPromocaoItens>();
        form->AfterConstruction();
        form->resize(900, 700);
        form->OpenDetail(QVariantList{50, 1},
                         {QStringLiteral("50"), QStringLiteral("QUEIMA"), QStringLiteral("S"),
                          QStringLiteral("1"), type, suggest});
        showActive(*form);
    }
    static void leave(QWidget *edit)
    {
        // Leaving an edit is what sets off its checks. The events are then processed, so that
        // messages from queued work are recorded before the caller reads them.
        QTest::keyClick(edit, Qt::Key_Tab);
        QCoreApplication::processEvents();
    }
    // Types `text` into `edit` and leaves it; the messages shown meanwhile.
    QStringList type(QWidget *edit, const QString &text)
    {
        // The count before typing marks where this edit's messages start. It is also used as an
        // index into texts(), which therefore needs one entry for each record.
        const qsizetype shown = presenter->records().size();
        QApplication::setActiveWindow(form.get()); // back from a message box
        typeInto(edit, text);
        leave(edit);
        return texts().mid(shown);
    }
    QStringList apply()
    {
        const qsizetype shown = presenter->records().size();
        click(form->FApplyButton);
        QStringList now = texts().mid(shown);
        // A window without message text, such as the ManPromocaoItensInfo list, also leaves a
        // record. Dropping the empty texts makes an empty result mean that no message was shown.
        now.removeAll(QString());
        return now;
    }
    QString value(const char *field) const
    {
        // The text has three decimals, a decimal comma and no thousands separator: 1 gives "1,000"
        // and 999999999 gives "999999999,000".
        return form->FQD_->FieldByName(QLatin1String(field))->AsCurrency().ToText(3, false);
    }
    TManPromocaoItens::TBandSection &prices() { return form->PNL_PRECO; }
    QString items() const
    {
        // Each entry is code, band 1 price, family and package quantity, as in
        // "1003:25.00:1:12.000", with '-' for NULL. Without coalesce a single NULL would make the
        // entry NULL, and string_agg would leave the item out.
        return ShellValue(QStringLiteral(
            "SELECT string_agg(tped_codigo_pri_fk_pk || ':' || coalesce(tped_preco_faixa1::text, "
            "'-') || ':' || coalesce(tped_familia_fkn::text, '-') || ':' || "
            "coalesce(tped_qtde_emb_venda::text, '-'), ',' ORDER BY tped_codigo_pri_fk_pk) FROM "
            "tped_promocao_item WHERE tped_promocao_item_fk_pk = 50"));
    }
    std::unique_ptr<TManPromocaoItens> form;
};

} // namespace

TEST_F(ManPromocaoItensTest, QuantityBands)
{
    open();
    EXPECT_EQ(form->windowTitle(), QStringLiteral("Associação das Mercadorias da Promoção"));
    // With no items stored, the form opens directly on a new row, state 3. With items it opens in
    // state 1, as in the family test.
    ASSERT_EQ(form->GetState(), 3);
    // A new row has a single band over the whole range: it starts at the minimum, 1, and its limit
    // equals the maximum. Band 2 has nothing left to cover, so its limit is 0 and its row is
    // disabled.
    EXPECT_EQ(value("TPED_QTDE_MINIMA"), QStringLiteral("1,000"));
    EXPECT_EQ(value("TPED_QTDE_MAXIMA"), QStringLiteral("999999999,000"));
    EXPECT_EQ(value("TPED_QTDE_LIMITE_FAIXA1"), QStringLiteral("999999999,000"));
    EXPECT_EQ(value("TPED_QTDE_LIMITE_FAIXA2"), QStringLiteral("0,000"));
    EXPECT_FALSE(prices().Panel->isHidden());
    EXPECT_TRUE(form->PNL_DESCONTO.Panel->isHidden());
    EXPECT_EQ(prices().Lower[0]->text(), QStringLiteral("1,000"));
    EXPECT_FALSE(prices().Row[1]->isEnabled());

    EXPECT_EQ(type(form->EDT_MERCADORIA, QStringLiteral("9999.0")),
              QStringList{QStringLiteral(
                  "O valor informado não foi cadastrado. Informe um valor válido.")});
    EXPECT_EQ(type(form->EDT_MERCADORIA, QStringLiteral("1001.0")), QStringList{});
    EXPECT_EQ(form->LBL_NOME_MERCADORIA->text(), QStringLiteral("TV LED 32 POLEGADAS"));
    EXPECT_EQ(form->EDT_PRECO_VENDA->text(), QStringLiteral("1.299,90"));
    // Prices are typed along the way: leaving a price edit requires one.
    EXPECT_EQ(type(prices().Value[0], QStringLiteral("1000")), QStringList{});

    struct Case
    {
        // Counted from 1 as in the messages; the Limit array starts at 0, hence the band - 1
        // below.
        int band;
        const char *limit;
        QString message;
    };
    // A limit of 1 equals the minimum quantity, so the boundary itself is refused: band 1 has to
    // end above the minimum.
    const Case refused[] = {
        {1, "1",
         QStringLiteral("Quantidade máxima estabelecida para a 1ª faixa deve ser maior "
                        "que o limite mínimo estabelecido para essa promoção.")},
    };
    for (const Case &c : refused) {
        SCOPED_TRACE(c.limit);
        EXPECT_EQ(type(prices().Limit[c.band - 1], QLatin1String(c.limit)), QStringList{c.message});
    }

    // Band 1 up to 10: band 2 takes the rest, from 11.
    EXPECT_EQ(type(prices().Limit[0], QStringLiteral("10")), QStringList{});
    EXPECT_EQ(value("TPED_QTDE_LIMITE_FAIXA2"), QStringLiteral("999999999,000"));
    EXPECT_EQ(prices().Lower[1]->text(), QStringLiteral("11,000"));
    EXPECT_TRUE(prices().Row[1]->isEnabled());
    EXPECT_EQ(type(prices().Value[1], QStringLiteral("900")), QStringList{});
    // 10 is band 1's own limit, so an equal limit is refused as well; 20 is accepted and leaves
    // the rest to band 3.
    EXPECT_EQ(type(prices().Limit[1], QStringLiteral("10")),
              QStringList{QStringLiteral(
                  "A quantidade desta faixa tem que ser maior que a da faixa anterior.")});
    EXPECT_EQ(type(prices().Limit[1], QStringLiteral("20")), QStringList{});
    EXPECT_EQ(value("TPED_QTDE_LIMITE_FAIXA3"), QStringLiteral("999999999,000"));
    EXPECT_EQ(type(prices().Value[2], QStringLiteral("5")), QStringList{});
    // Band 1 costs 1000, so 1100 in band 2 would make the larger quantity dearer.
    EXPECT_EQ(type(prices().Value[1], QStringLiteral("1100")),
              QStringList{
                  QStringLiteral("O Preço Promocional está maior que o preço da faixa inferior.")});
    // Band 2 up to the maximum: the later bands are dropped with their prices.
    EXPECT_EQ(type(prices().Limit[1], QStringLiteral("999999999")), QStringList{});
    EXPECT_EQ(value("TPED_QTDE_LIMITE_FAIXA2"), QStringLiteral("999999999,000"));
    EXPECT_EQ(value("TPED_QTDE_LIMITE_FAIXA3"), QStringLiteral("0,000"));
    EXPECT_EQ(value("TPED_PRECO_FAIXA3"), QStringLiteral("0,000"));

    // Brings band 2 back below band 1's 1000 after the 1100 typed above.
    EXPECT_EQ(type(prices().Value[1], QStringLiteral("900")), QStringList{});
    // A maximum typed while band 1 has no limit becomes band 1's limit.
    form->FQD_->FieldByName(QStringLiteral("TPED_QTDE_LIMITE_FAIXA1"))->SetValue(0);
    // Band 1's limit was set to 0 directly in the dataset, without passing through its edit.
    // Leaving the maximum at 500 fills it, so band 1 covers the range again.
    EXPECT_EQ(type(form->EDT_TPED_QTDE_MAXIMA, QStringLiteral("500")), QStringList{});
    EXPECT_EQ(value("TPED_QTDE_LIMITE_FAIXA1"), QStringLiteral("500,000"));

    // A price above the sale price warns and is saved.
    type(prices().Limit[0], QStringLiteral("500"));
    // Taken just before the price is typed, so at(shown) is the warning's own record. 1500 lies
    // above the sale price of 1.299,90 read earlier.
    const qsizetype shown = presenter->records().size();
    EXPECT_EQ(type(prices().Value[0], QStringLiteral("1500")),
              QStringList{QStringLiteral(
                  "O Preço Promocional esta maior que o preço de venda da mercadoria.")});
    EXPECT_EQ(presenter->records().at(shown).header, SAtencao);
    EXPECT_EQ(apply(), QStringList{});
    EXPECT_EQ(items(), QStringLiteral("1001:1500.00:-:-"));
    EXPECT_EQ(form->GetState(), 3); // the next new row
    // tsys_tipo and tsys_codigo are joined without a separator, so the "I" of this insert runs
    // straight into "Cód.".
    EXPECT_EQ(ShellValue(QStringLiteral("SELECT tsys_tipo || tsys_codigo || '|' || tsys_objeto "
                                        "FROM tsys_usuario_audit")),
              QStringLiteral("ICód.: 50, Merc.: TV LED 32 POLEGADAS|MANUTENCAO DE PROMOCAO ITENS"));
    // The same goods again is refused.
    EXPECT_EQ(type(form->EDT_MERCADORIA, QStringLiteral("1001.0")),
              QStringList{QStringLiteral("Essa mercadoria já foi associada a esta promoção.")});
}

TEST_F(ManPromocaoItensTest, DiscountPromotionShowsOnlyDiscounts)
{
    open(QStringLiteral("DS"));
    EXPECT_TRUE(prices().Panel->isHidden());
    EXPECT_FALSE(form->PNL_DESCONTO.Panel->isHidden());
    EXPECT_EQ(value("TPED_DESCONTO_FAIXA1"), QStringLiteral("0,000"));
    type(form->EDT_MERCADORIA, QStringLiteral("1002.0"));
    // Zero is reported as soon as the edit is left, before a save is tried; 7 passes without a
    // message.
    EXPECT_EQ(type(form->PNL_DESCONTO.Value[0], QStringLiteral("0")),
              QStringList{QStringLiteral("O desconto promocional é zero.")});
    EXPECT_EQ(type(form->PNL_DESCONTO.Value[0], QStringLiteral("7")), QStringList{});
    EXPECT_EQ(apply(), QStringList{});
    // The price column must stay NULL, shown as '-'. A price stored as zero would read 0.00 and
    // fail.
    EXPECT_EQ(ShellValue(QStringLiteral("SELECT tped_desconto_faixa1 || ':' || "
                                        "coalesce(tped_preco_faixa1::text, '-') FROM "
                                        "tped_promocao_item")),
              QStringLiteral("7.00:-"));
}

TEST_F(ManPromocaoItensTest, FamilyMembersFollowTheItem)
{
    // 1005 is already in the promotion (replaced by the copy); 1006 has another package.
    ShellSql(QStringLiteral(
        "INSERT INTO tped_promocao_item (tped_promocao_item_fk_pk, tped_codigo_pri_fk_pk, "
        "tped_codigo_sec_fk_pk, tped_qtde_minima, tped_qtde_maxima, tped_qtde_limite_faixa1, "
        "tped_preco_faixa1, tped_familia_fkn, tped_qtde_emb_venda) VALUES "
        "(50, 1005, 0, 1, 10, 10, 9, NULL, NULL), (50, 1006, 0, 1, 10, 10, 8, 1, 6)"));
    open();
    // Items exist already, so the form opens on the list and the new button has to be pressed
    // first.
    ASSERT_EQ(form->GetState(), 1);
    click(form->FNewButton);
    type(form->EDT_MERCADORIA, QStringLiteral("1003.0"));
    type(prices().Value[0], QStringLiteral("25"));
    const qsizetype shown = presenter->records().size();
    EXPECT_EQ(apply(), QStringList{});
    // apply drops records without text, so the window that lists the copied goods is recognised by
    // its object name. Exactly one such record and no message are expected.
    QStringList lists;
    for (qsizetype i = shown; i < presenter->records().size(); ++i)
        lists << presenter->records().at(i).objectName;
    EXPECT_EQ(lists, QStringList{QStringLiteral("ManPromocaoItensInfo")});
    // Saving 1003 at 25 adds 1004 and replaces the row of 1005, which had price 9 and no family.
    // 1006 belongs to family 1 too, but its package is 6 and not 12, so it keeps its 8.
    EXPECT_EQ(items(), QStringLiteral("1003:25.00:1:12.000,1004:25.00:1:12.000,"
                                      "1005:25.00:1:12.000,1006:8.00:1:6.000"));

    // A changed price reaches every member of the package.
    click(form->FCancelButton);
    // 1004 was itself created as a copy, so this shows that a change also spreads from a copied
    // member, not just from the item first entered.
    ASSERT_TRUE(form->FQD_->Locate(QStringLiteral("TPED_CODIGO_PRI_FK_PK"), 1004));
    click(form->FEditButton);
    type(prices().Value[0], QStringLiteral("20"));
    EXPECT_EQ(apply(), QStringList{});
    EXPECT_EQ(items(), QStringLiteral("1003:20.00:1:12.000,1004:20.00:1:12.000,"
                                      "1005:20.00:1:12.000,1006:8.00:1:6.000"));

    // A failing statement rolls the whole change back.
    ShellSql(QStringLiteral(
        "CREATE FUNCTION fail_item() RETURNS trigger LANGUAGE plpgsql AS $$ BEGIN IF "
        "NEW.tped_codigo_pri_fk_pk = 1005 THEN RAISE EXCEPTION 'recusado'; END IF; RETURN NEW; "
        "END $$; CREATE TRIGGER trg_fail_item BEFORE UPDATE ON tped_promocao_item FOR EACH ROW "
        "EXECUTE FUNCTION fail_item()"));
    // The trigger refuses 1005 alone, while the edit is made on 1003. The failure therefore comes
    // from the copy to a member, and 1003 still at 20.00 shows that its own update was undone with
    // it.
    ASSERT_TRUE(form->FQD_->Locate(QStringLiteral("TPED_CODIGO_PRI_FK_PK"), 1003));
    click(form->FEditButton);
    type(prices().Value[0], QStringLiteral("15"));
    apply();
    // Removed at once, because the trigger would go on refusing updates of 1005.
    ShellSql(QStringLiteral("DROP TRIGGER trg_fail_item ON tped_promocao_item; "
                            "DROP FUNCTION fail_item()"));
    EXPECT_EQ(items(), QStringLiteral("1003:20.00:1:12.000,1004:20.00:1:12.000,"
                                      "1005:20.00:1:12.000,1006:8.00:1:6.000"));
    // A failed save leaves the row in edit mode, so it has to be cancelled before the deletions.
    EXPECT_TRUE(form->FQD_->IsEditing());
    click(form->FCancelButton);

    // Deleting: "Não" keeps the members, "Sim" takes them along.
    auto remove = [&](int code, const QString &family) {
        ASSERT_TRUE(form->FQD_->Locate(QStringLiteral("TPED_CODIGO_PRI_FK_PK"), code));
        // Answers are used in the order of the questions: the one about the family comes first,
        // then the confirmation of the deletion, which is always "Sim" here.
        presenter->answer(family);
        presenter->answer(QStringLiteral("Sim"));
        click(form->FDeleteButton);
    };
    remove(1003, QStringLiteral("Não"));
    // The confirmation is the last message, so the family question is the one before it.
    EXPECT_EQ(texts().at(texts().size() - 2),
              QStringLiteral("A Promoção < 50-QUEIMA > contém outras mercadorias de mesma "
                             "família / emb. de venda que foram replicadas no processo de "
                             "inclusão. Deseja Excluir também as mercadorias replicadas?"));
    EXPECT_EQ(items(), QStringLiteral("1004:20.00:1:12.000,1005:20.00:1:12.000,1006:8.00:1:6.000"));
    remove(1004, QStringLiteral("Sim"));
    // 1005 shares family 1 and package 12 with 1004 and goes with it; 1006, in package 6, stays
    // again.
    EXPECT_EQ(items(), QStringLiteral("1006:8.00:1:6.000"));
}

TEST_F(ManPromocaoItensTest, SuggestedSalePriceAndFilterOfTheList)
{
    // "Sugerir preço de venda": the goods' sale price in every band, again at the save.
    open(QStringLiteral("PR"), QStringLiteral("S"));
    type(form->EDT_MERCADORIA, QStringLiteral("1007.0"));
    // Bands 1 and 5 already have the sale price right after the goods are chosen, with no price
    // typed.
    EXPECT_EQ(value("TPED_PRECO_FAIXA1"), QStringLiteral("199,900"));
    EXPECT_EQ(value("TPED_PRECO_FAIXA5"), QStringLiteral("199,900"));
    // This price does not last: the save puts the sale price back, so 199.90 is stored and not
    // 150.
    type(form->PNL_PRECO.Value[0], QStringLiteral("150"));
    EXPECT_EQ(apply(), QStringList{});
    EXPECT_EQ(items(), QStringLiteral("1007:199.90:-:-"));
    // A second item gives the filter two rows to tell apart. It needs no typed price, as the
    // suggestion supplies one.
    type(form->EDT_MERCADORIA, QStringLiteral("1008.0"));
    EXPECT_EQ(apply(), QStringList{});
    // After the save the form is on another new row; cancelling leaves the two stored items in the
    // list.
    click(form->FCancelButton);
    ASSERT_EQ(form->FQD_->RecordCount(), 2);

    // "Filtrar": the start of the code or of the name, in any case; empty shows all.
    click(form->BtnLocalizar);
    struct Case
    {
        const char *text;
        int rows;
    };
    // "10" starts both codes, 1007 and 1008, so two rows stay, while "1008" keeps one. "fone"
    // matches the start of one name although it is typed in lower case.
    for (const Case &c :
         {Case{"fone", 1}, Case{"1008", 1}, Case{"10", 2}, Case{"x", 0}, Case{"", 2}}) {
        SCOPED_TRACE(c.text);
        form->EDT_LOCALIZAR->setText(QLatin1String(c.text));
        click(form->BtnBuscar);
        EXPECT_EQ(form->FQD_->RecordCount(), c.rows);
    }
}

TEST_F(ManPromocaoItensTest, BulkItemsShareChangesOnlyWithinAPriceSharingFamily)
{
    // Band 1 up to 10 at 10% off, band 2 up to 100 at 20% off, bands 3 to 5 unused.
    ShellSql(QStringLiteral(
        "UPDATE tmer_estoque SET tmer_preco_venda = CASE tmer_codigo_pri_fk_pk WHEN 1003 THEN "
        "29.90 WHEN 1004 THEN 49.90 WHEN 1007 THEN 199.90 ELSE 349.90 END WHERE "
        "tmer_unidade_fk_pk = 1 AND tmer_codigo_pri_fk_pk IN (1003, 1004, 1007, 1008)"));
    // The sale prices must be set before this call, which works out the band prices from them: for
    // 1003, 29.90 less 10% is 26.91 and less 20% is 23.92.
    ShellSql(QStringLiteral(
        "CALL pger_associa_itens_promocao(50, 'A', ' AND TMER_MERCADORIA.TMER_CODIGO_PRI_PK IN "
        "(1003, 1004, 1007, 1008)', 1, 100, 10, 100, 0, 0, 0, 10, 20, 0, 0, 0, 0, 0, 0, 0, 0)"));
    // Each entry shows bands 1, 2, 3 and 5. The first two have no coalesce because they must have
    // a price here: a NULL would drop the item from the list and fail the comparison. Bands 3 and
    // 5 are unused and appear as '-'.
    const auto bands = [] {
        return ShellValue(QStringLiteral(
            "SELECT string_agg(tped_codigo_pri_fk_pk || ':' || tped_preco_faixa1 || '/' || "
            "tped_preco_faixa2 || '/' || coalesce(tped_preco_faixa3::text, '-') || '/' || "
            "coalesce(tped_preco_faixa5::text, '-') || ':' || coalesce(tped_familia_fkn::text, "
            "'-') || ':' || coalesce(tped_qtde_emb_venda::text, '-'), ',' ORDER BY "
            "tped_codigo_pri_fk_pk) FROM tped_promocao_item WHERE tped_promocao_item_fk_pk = 50"));
    };
    // Family 1 shares promotional prices, family 2 does not; an unused band has no price.
    EXPECT_EQ(bands(), QStringLiteral("1003:26.91/23.92/-/-:1:12.000,1004:44.91/39.92/-/-:1:12.000,"
                                      "1007:179.91/159.92/-/-:-:-,1008:314.91/279.92/-/-:-:-"));

    struct Case
    {
        const char *what;
        const char *before; // run before the form opens
        int edited;
        const char *price; // below the sale price, above band 2's
        QString after;
    };
    // The new prices raise no warning: 25 lies between 1003's band 2 price of 23.92 and its sale
    // price of 29.90, and 170 between 159.92 and 199.90 for 1007. In the first case 1004 takes the
    // 25 as well; in the other two 1008 keeps its 314.91.
    const Case cases[] = {
        {"family sharing prices", "", 1003, "25",
         QStringLiteral("1003:25.00,1004:25.00,1007:179.91,1008:314.91")},
        {"stamped by the bulk inclusion, not sharing", "", 1007, "170",
         QStringLiteral("1003:26.91,1004:44.91,1007:170.00,1008:314.91")},
        // Rows written with the family of a family that does not share prices.
        {"stamped by hand, not sharing",
         "UPDATE tped_promocao_item SET tped_familia_fkn = 2, tped_qtde_emb_venda = 1 WHERE "
         "tped_codigo_pri_fk_pk IN (1007, 1008)",
         1007, "170", QStringLiteral("1003:26.91,1004:44.91,1007:170.00,1008:314.91")},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        // The cases work on the same rows, so the band 1 prices changed by the previous one are
        // restored. The family and package are not, which is why the case that stamps them by hand
        // has to stay last.
        ShellSql(QStringLiteral("UPDATE tped_promocao_item SET tped_preco_faixa1 = CASE "
                                "tped_codigo_pri_fk_pk WHEN 1003 THEN 26.91 WHEN 1004 THEN 44.91 "
                                "WHEN 1007 THEN 179.91 ELSE 314.91 END"));
        // Tests the first character, so an empty string means there is nothing to run.
        if (*c.before)
            ShellSql(QLatin1String(c.before));
        open();
        ASSERT_TRUE(form->FQD_->Locate(QStringLiteral("TPED_CODIGO_PRI_FK_PK"), c.edited));
        click(form->FEditButton);
        type(prices().Value[0], QLatin1String(c.price));
        EXPECT_EQ(apply(), QStringList{});
        EXPECT_EQ(ShellValue(QStringLiteral(
                      "SELECT string_agg(tped_codigo_pri_fk_pk || ':' || tped_preco_faixa1, ',' "
                      "ORDER BY tped_codigo_pri_fk_pk) FROM tped_promocao_item")),
                  c.after);
        // The form goes before the next pass rewrites the rows, so that the next open reads them
        // afresh.
        form.reset();
    }
}
