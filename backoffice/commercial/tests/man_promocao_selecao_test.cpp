/*
 * Runs the selection form, which turns chosen criteria into an SQL condition on goods, and the
 * bulk form it opens, which adds the goods found to promotion 90 or removes them. The forms are
 * modal, so the test steps run inside handlers queued on the presenter, nested when one form opens
 * the other. Each handler must be queued before the click that opens its window. Results are
 * checked through the filter text, the notices shown and the item rows read back from the
 * database. The last test starts one level higher, from the goods form.
 */
#include "commercial/man_promocao_agrupamento.h"
#include "commercial/man_promocao_itens.h"
#include "commercial/man_promocao_selecao.h"
#include "commercial/tests/commercialfixture.h"
#include "core/common/ncurrency.h"
#include "core/db/ndataset.h"
#include "ui/edits/nfloatedit.h"
#include "ui/edits/nkeyctrls.h"
#include "ui/edits/ntagctrls.h"
#include "ui/graphics/nbuttons.h"
#include "ui/grids/ndbgrids.h"
#include "ui/grids/ndbselection.h"

#include <QLabel>
#include <QPushButton>
#include <QTest>

#include <functional>

namespace {

class ManPromocaoSelecaoTest : public PromotionFixture
{
protected:
    void SetUp() override
    {
        PromotionFixture::SetUp();
        // The group code is A'B; the doubled quote is SQL's way of writing it. It is there to
        // check that the filter escapes codes as well.
        ShellSql(QStringLiteral(
            "INSERT INTO tped_promocao VALUES (1, 90, 'PROMO S', DATE "
            "'2026-01-01', DATE '2026-12-31', 1, 0, 'N', 'N', 'N', 'N', 'PR', 'N', 'A', 'N', 'N', "
            "'N', 'N', 'N', 'N', 'N', 'N', 'N', 'N', 'N'); INSERT INTO tmer_grupo_mercadoria "
            "(tmer_grupo_mercadoria_pk, tmer_descricao) VALUES ('A''B', 'COM ASPA')"));
    }
    void TearDown() override
    {
        // Items are removed before their promotion, and the group with the quote is taken out so
        // that the next SetUp can insert it again.
        ShellSql(QStringLiteral("DELETE FROM tped_promocao_item; DELETE FROM tped_promocao; "
                                "DELETE FROM tmer_grupo_mercadoria WHERE "
                                "tmer_grupo_mercadoria_pk = 'A''B'"));
        PromotionFixture::TearDown();
    }
    // The window is a parameter because these tests move between the selection form and the bulk
    // form. It is made active again each time, since a notice may have taken the focus. Enter is
    // what makes the field check and take its value.
    void enter(QWidget *window, QWidget *edit, const QString &text)
    {
        showActive(*window);
        typeInto(edit, text);
        QTest::keyClick(edit, Qt::Key_Return);
    }
    // The choice comes first, then the codes one at a time, each Enter adding one to the
    // criterion's list. In the cases below 'S' keeps only the listed codes and 'D' leaves them
    // out.
    void pick(QWidget *window, TTPLCriterion &c, const QString &choice, const QStringList &codes)
    {
        enter(window, c.Choice, choice);
        for (const QString &code : codes)
            enter(window, c.Edit, code);
    }
    // The selection form of promotion 90 (store 1), `step` run while it is shown.
    void onSelection(const std::function<void(TManPromocaoSelecao &)> &step)
    {
        TManPromocaoSelecao form;
        // Called by hand because the form is built directly on the stack.
        form.AfterConstruction();
        form.SetModal(true); // as the goods form creates it
        // If the form were never shown, the step and all its checks would be skipped in silence;
        // this flag turns that into a failure.
        bool ran = false;
        presenter->push([&](QWidget &) {
            ran = true;
            step(form);
        });
        // The queued step runs during this call, while `form` is still alive, so the handler can
        // hold it by reference.
        form.AbreSelecao(QStringLiteral("1"), QStringLiteral("90"));
        EXPECT_TRUE(ran);
    }
    // Puts all items of promotion 90 into one text, ordered by code: code:minimum/maximum:limit
    // 1/limit 2:discount 1/discount 2:prize 1:price 2. Quantities are cast to whole numbers, while
    // the price keeps its cents. No items gives an empty text through coalesce. An item with a
    // null in one of these columns would vanish from the text, because string_agg skips nulls.
    static QString items()
    {
        return ShellValue(QStringLiteral(
            "SELECT coalesce(string_agg(tped_codigo_pri_fk_pk || ':' || tped_qtde_minima::int || "
            "'/' || tped_qtde_maxima::int || ':' || tped_qtde_limite_faixa1::int || '/' || "
            "tped_qtde_limite_faixa2::int || ':' || tped_desconto_faixa1::int || '/' || "
            "tped_desconto_faixa2::int || ':' || tped_premio_unidade_faixa1::int || ':' || "
            "tped_preco_faixa2, ',' ORDER BY tped_codigo_pri_fk_pk), '') FROM tped_promocao_item "
            "WHERE tped_promocao_item_fk_pk = 90"));
    }
};

} // namespace

TEST_F(ManPromocaoSelecaoTest, CriteriaBecomeTheGoodsFilter)
{
    // Each case names its criteria and the exact text expected, spaces included. The fragments
    // begin with AND, so they can be appended to an existing condition, and no criteria gives an
    // empty text.
    const struct
    {
        const char *name;
        std::function<void(TManPromocaoSelecao &)> choose;
        QString filter;
    } cases[] = {
        {"suppliers chosen",
         [this](TManPromocaoSelecao &f) {
             // Supplier codes are numbers and go into the IN list without quotes, in the order in
             // which they were entered.
             pick(&f, f.Fornecedor, QStringLiteral("S"),
                  {QStringLiteral("100"), QStringLiteral("200")});
         },
         QStringLiteral(" AND TMER_ESTOQUE.TMER_FORNECEDOR_PRINCIPAL_FK IN (100,200)")},
        {"group left out",
         [this](TManPromocaoSelecao &f) {
             // Group codes are text, so they are quoted, and 'D' turns IN into NOT IN.
             pick(&f, f.Grupo, QStringLiteral("D"), {QStringLiteral("ELE")});
         },
         QStringLiteral(" AND TMER_MERCADORIA.TMER_GRUPO_MERCADORIA_FK NOT IN ('ELE')")},
        {"group code with a quote",
         [this](TManPromocaoSelecao &f) {
             pick(&f, f.Grupo, QStringLiteral("S"), {QStringLiteral("A'B")});
         },
         QStringLiteral(" AND TMER_MERCADORIA.TMER_GRUPO_MERCADORIA_FK IN ('A''B')")},
        {"two goods",
         [this](TManPromocaoSelecao &f) {
             // A goods code has two parts: 1001.1 becomes primary code 1001 and secondary code 1.
             // AND binds tighter than OR, so the pairs need no brackets of their own, but the
             // outer pair keeps the ORs from spilling into the conditions before it.
             pick(&f, f.Mercadoria, QStringLiteral("S"),
                  {QStringLiteral("1001.1"), QStringLiteral("1003.0")});
         },
         QStringLiteral(" AND ( (TMER_MERCADORIA.TMER_CODIGO_PRI_PK = 1001) AND "
                        "(TMER_MERCADORIA.TMER_CODIGO_SEC_PK = 1) OR "
                        "(TMER_MERCADORIA.TMER_CODIGO_PRI_PK = 1003) AND "
                        "(TMER_MERCADORIA.TMER_CODIGO_SEC_PK = 0)) ")},
        {"goods left out",
         [this](TManPromocaoSelecao &f) {
             // The exclusion negates the whole bracket, so it would hold for several goods too.
             pick(&f, f.Mercadoria, QStringLiteral("D"), {QStringLiteral("1002.0")});
         },
         QStringLiteral(" AND  not ( (TMER_MERCADORIA.TMER_CODIGO_PRI_PK = 1002) AND "
                        "(TMER_MERCADORIA.TMER_CODIGO_SEC_PK = 0)) ")},
        {"everything T", [](TManPromocaoSelecao &) {}, QString()},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // The last case expects an empty text. Starting from a different one shows that
        // GetProcFilter really cleared it.
        QString filter = QStringLiteral("not built");
        onSelection([&](TManPromocaoSelecao &f) {
            c.choose(f);
            f.GetProcFilter(filter);
        });
        EXPECT_EQ(filter, c.filter) << texts().join(QLatin1Char('|')).toStdString();
    }
}

TEST_F(ManPromocaoSelecaoTest, GoodsEntriesAndEmptyListsAreRefused)
{
    onSelection([&](TManPromocaoSelecao &f) {
        pick(&f, f.Mercadoria, QStringLiteral("S"), {QStringLiteral("1003.0")});
        // The first code does not exist and the second is already in the list; each must raise
        // exactly one notice.
        for (const char *code : {"9999.0", "1003.0"}) {
            const qsizetype shown = presenter->records().size();
            enter(&f, f.Mercadoria.Edit, QLatin1String(code));
            ASSERT_EQ(presenter->records().size(), shown + 1) << code;
        }
        const QList<Zemora::ModalRecord> &seen = presenter->records();
        // The loop added two records, so the one before last belongs to 9999.0 and the last to
        // 1003.0.
        EXPECT_EQ(seen.at(seen.size() - 2).text,
                  QStringLiteral("Registro não encontrado. Informe um valor válido!"));
        EXPECT_EQ(seen.last().text, QStringLiteral("O valor informado já existe na grade."));
        // Still one row: neither refused entry got into the list.
        EXPECT_EQ(f.Mercadoria.List->GetRecordCount(), 1);

        // A chosen criterion without codes stops "A&grupamento" in the checks' order.
        enter(&f, f.LinhaVenda.Choice, QStringLiteral("D"));
        // The sales line was chosen first, yet the notice is about the subgroup. The form's order
        // of checks decides, not the order of entry.
        enter(&f, f.Subgrupo.Choice, QStringLiteral("S"));
        const qsizetype shown = presenter->records().size();
        click(f.FConfirmButton);
        // One notice only: the first empty list ends the checks, and the sales line is not
        // reported as well.
        ASSERT_EQ(presenter->records().size(), shown + 1);
        EXPECT_EQ(presenter->records().last().text,
                  QStringLiteral("Nenhum Subgrupo de Mercadoria foi selecionado."));
    });
}

TEST_F(ManPromocaoSelecaoTest, BulkInclusionWithoutTheDroppedGoodsThenExclusion)
{
    // Supplier 200's goods in store 1: 1003 to 1006; 1003 (first by name) dropped.
    int listed = -1, afterDrop = -1;
    QString title;
    // Starts at the opposite of what is expected, as the -1 counts do, so a handler that never ran
    // cannot pass. The values are copied out because the bulk form is only at hand while it is
    // shown.
    bool prizesEnabled = true;
    onSelection([&](TManPromocaoSelecao &f) {
        pick(&f, f.Fornecedor, QStringLiteral("S"), {QStringLiteral("200")});
        // Queued before the confirm click below, which opens the bulk form and comes back only
        // when that form is done.
        presenter->push([&](QWidget &window) {
            auto *bulk = dynamic_cast<TManPromocaoAgrupamento *>(&window);
            ASSERT_NE(bulk, nullptr);
            listed = bulk->QRY_MERCADORIAS->RecordCount();
            title = bulk->LBL_DESCONTO->text();
            // Delete acts on the current row, so the query is first placed on 1003.
            bulk->QRY_MERCADORIAS->First();
            showActive(*bulk);
            bulk->GRD_MERCADORIAS->setFocus();
            // Dropping a row asks for confirmation, so the answer has to be waiting before the key
            // is sent.
            presenter->answer(QStringLiteral("Sim"));
            QTest::keyClick(bulk->GRD_MERCADORIAS, Qt::Key_Delete);
            afterDrop = bulk->QRY_MERCADORIAS->RecordCount();

            // Unlocks the fields for the quantities and bands; the next test shows the minimum
            // disabled until this click.
            click(bulk->BtnAssociar);
            prizesEnabled = bulk->EDT_PREMIO_N[0]->isEnabled();
            enter(bulk, bulk->EDT_QTDE_MIN, QStringLiteral("2"));
            enter(bulk, bulk->EDT_QTDE_MAX, QStringLiteral("100"));
            enter(bulk, bulk->EDT_QTDE_MAX_N[0], QStringLiteral("10"));
            // Band 1 ends at 10, below the maximum of 100, so a second band is needed. It starts
            // one unit higher, 10 + 1 = 11, shown with a decimal comma and three places.
            EXPECT_TRUE(bulk->PNL_FAIXA_N[1]->isVisibleTo(bulk));
            EXPECT_EQ(bulk->LBL_MINIMO_N[1]->text(), QStringLiteral("11,000"));
            enter(bulk, bulk->EDT_DESCONTO_N[0], QStringLiteral("5"));
            // This is the 10% behind the prices checked at the end: 44.91, for example, is 49.90
            // less 4.99.
            enter(bulk, bulk->EDT_DESCONTO_N[1], QStringLiteral("10"));
            presenter->answer(QStringLiteral("Sim"));
            click(bulk->BtnConfirmar);
        });
        click(f.FConfirmButton);
    });
    EXPECT_EQ(listed, 4) << texts().join(QLatin1Char('|')).toStdString();
    // Dropping takes the goods out of this list only; the item rows below confirm that 1003 was
    // not written.
    EXPECT_EQ(afterDrop, 3);
    EXPECT_EQ(title, QStringLiteral("Desconto s/ Prc.Venda"));
    EXPECT_FALSE(prizesEnabled);
    // Bands 10 and 100, discounts 5 and 10, no prize; band 2's price is the sale price less 10%.
    EXPECT_EQ(items(), QStringLiteral("1004:2/100:10/100:5/10:0:44.91,1005:2/100:10/100:5/10:0:"
                                      "35.91,1006:2/100:10/100:5/10:0:49.41"))
        << texts().join(QLatin1Char('|')).toStdString();

    // "E&xcluir" takes the supplier's goods out again.
    onSelection([&](TManPromocaoSelecao &f) {
        // The same criterion covers 1003, which was never included, so the exclusion also has to
        // cope with goods that are not in the promotion.
        pick(&f, f.Fornecedor, QStringLiteral("S"), {QStringLiteral("200")});
        presenter->push([&](QWidget &window) {
            auto *bulk = dynamic_cast<TManPromocaoAgrupamento *>(&window);
            ASSERT_NE(bulk, nullptr);
            presenter->answer(QStringLiteral("Sim"));
            click(bulk->BtnExcluir);
        });
        click(f.FConfirmButton);
    });
    EXPECT_EQ(items(), QString());
}

// Checks the bulk form's rules on one open window: the limits, the chain of bands, then the
// discounts. The steps build on each other, since every block starts from the values the one
// before left in the fields.
TEST_F(ManPromocaoSelecaoTest, BulkLimitsAndBandsFollowTheirRules)
{
    bool shownBulk = false;
    onSelection([&](TManPromocaoSelecao &f) {
        presenter->push([&](QWidget &window) {
            auto *bulk = dynamic_cast<TManPromocaoAgrupamento *>(&window);
            ASSERT_NE(bulk, nullptr);
            shownBulk = true;
            // Every goods of store 1's stock without criteria.
            EXPECT_EQ(bulk->QRY_MERCADORIAS->RecordCount(), 13);
            EXPECT_FALSE(bulk->EDT_QTDE_MIN->isEnabled());
            click(bulk->BtnAssociar);
            // The maximum is filled in with this high default, so a promotion can be saved without
            // typing a limit.
            EXPECT_EQ(bulk->EDT_QTDE_MAX->text(), QStringLiteral("999.999.999,000"));
            enter(bulk, bulk->EDT_QTDE_MIN, QStringLiteral("10"));
            enter(bulk, bulk->EDT_QTDE_MAX, QStringLiteral("100"));
            enter(bulk, bulk->EDT_QTDE_MAX_N[0], QStringLiteral("100"));
            // A first band up to the maximum leaves no other band.
            EXPECT_FALSE(bulk->PNL_FAIXA_N[1]->isVisibleTo(bulk));

            // All four run against minimum 10 and maximum 100. The last value, 10, is within both
            // limits but is still refused: for the first band the minimum takes the place of the
            // previous band, and a band must lie above it, not level with it.
            const struct
            {
                TNFloatEdit *edit;
                const char *value, *message;
            } cases[] = {
                {bulk->EDT_QTDE_MAX, "5",
                 "A quantidade máxima está menor que a quantidade mímima."},
                {bulk->EDT_QTDE_MAX_N[0], "8",
                 "Quantidade menor que o limite mínimo estabelecido para essa promoção."},
                {bulk->EDT_QTDE_MAX_N[0], "150",
                 "Quantidade maior que o limite máximo estabelecido para essa promoção."},
                {bulk->EDT_QTDE_MAX_N[0], "10",
                 "A quantidade desta faixa tem que ser maior que a da faixa anterior."},
            };
            for (const auto &c : cases) {
                SCOPED_TRACE(c.message);
                const qsizetype shown = presenter->records().size();
                enter(bulk, c.edit, QLatin1String(c.value));
                ASSERT_EQ(presenter->records().size(), shown + 1);
                // The messages have accented letters, so they are read as UTF-8; the typed values
                // are plain digits, for which Latin-1 is enough.
                EXPECT_EQ(presenter->records().last().text, QString::fromUtf8(c.message));
                // A refused value keeps the cursor in its field.
                EXPECT_EQ(bulk->focusWidget(), c.edit);
                // Puts the valid 100 back, without Enter, so the next case is judged on its own
                // value and not on this one's leftover.
                typeInto(c.edit, QStringLiteral("100"));
            }

            // A band below the maximum opens the next one; a band equal to the previous one is
            // refused there too.
            enter(bulk, bulk->EDT_QTDE_MAX_N[0], QStringLiteral("40"));
            EXPECT_TRUE(bulk->PNL_FAIXA_N[1]->isVisibleTo(bulk));
            // The new band is offered with the whole rest of the range, up to the maximum of 100.
            EXPECT_EQ(bulk->EDT_QTDE_MAX_N[1]->text(), QStringLiteral("100,000"));
            qsizetype shown = presenter->records().size();
            // The first band ends at 40, so 40 again would leave the second one empty.
            enter(bulk, bulk->EDT_QTDE_MAX_N[1], QStringLiteral("40"));
            EXPECT_EQ(presenter->records().last().text,
                      QStringLiteral("A quantidade desta faixa tem que ser maior que a da faixa "
                                     "anterior."));
            // Back to the maximum, so no refused quantity is left over when the discounts are
            // tried.
            enter(bulk, bulk->EDT_QTDE_MAX_N[1], QStringLiteral("100"));

            // Discount notices let the value stand.
            enter(bulk, bulk->EDT_DESCONTO_N[0], QStringLiteral("10"));
            shown = presenter->records().size();
            enter(bulk, bulk->EDT_DESCONTO_N[1], QStringLiteral("5"));
            // 5 is below band 1's discount of 10, which brings a notice but no refusal.
            ASSERT_EQ(presenter->records().size(), shown + 1);
            EXPECT_EQ(presenter->records().last().text,
                      QStringLiteral("O desconto promocional está menor que o desconto da faixa "
                                     "inferior."));
            shown = presenter->records().size();
            // Zero is below 10 as well, yet only the notice about zero appears, so that check
            // comes before the comparison with the lower band or replaces it.
            enter(bulk, bulk->EDT_DESCONTO_N[1], QStringLiteral("0"));
            ASSERT_EQ(presenter->records().size(), shown + 1);
            EXPECT_EQ(presenter->records().last().text,
                      QStringLiteral("O desconto promocional é zero."));
            // A default TCurrency is zero, so the typed value was kept despite the notice.
            EXPECT_EQ(bulk->EDT_DESCONTO_N[1]->GetCurrencyValue(), TCurrency());

            // "Não" to the question writes nothing.
            presenter->answer(QStringLiteral("Não"));
            click(bulk->BtnConfirmar);
            EXPECT_EQ(presenter->records().last().text,
                      QStringLiteral("Confirma inclusão dos itens na promoção?"));
            EXPECT_EQ(presenter->records().last().header, QStringLiteral("Resultado"));
        });
        click(f.FConfirmButton);
    });
    // The empty item list below would also be found if the bulk form had never opened; this rules
    // that out.
    EXPECT_TRUE(shownBulk);
    EXPECT_EQ(items(), QString());
}

TEST_F(ManPromocaoSelecaoTest, GoodsFormRunsTheSelectionAndShowsTheNewItems)
{
    TManPromocaoItens items;
    items.AfterConstruction();
    // The key is promotion first, then store, the reverse of AbreSelecao's arguments. The texts
    // begin with the same promotion's code and name.
    items.OpenDetail(QVariantList{90, 1},
                     {QStringLiteral("90"), QStringLiteral("PROMO S"), QStringLiteral("N"),
                      QStringLiteral("1"), QStringLiteral("PR"), QStringLiteral("N")});
    showActive(items);
    bool shownBulk = false;
    presenter->push([&](QWidget &window) {
        auto *selection = dynamic_cast<TManPromocaoSelecao *>(&window);
        ASSERT_NE(selection, nullptr);
        pick(selection, selection->Mercadoria, QStringLiteral("S"), {QStringLiteral("1003.0")});
        // Queued from inside the first handler, because the bulk form opens only during the
        // selection's confirm click that follows.
        presenter->push([&](QWidget &bulkWindow) {
            auto *bulk = dynamic_cast<TManPromocaoAgrupamento *>(&bulkWindow);
            ASSERT_NE(bulk, nullptr);
            shownBulk = true;
            // Confirmed without typing any quantity: the defaults are enough for the item to be
            // written.
            click(bulk->BtnAssociar);
            presenter->answer(QStringLiteral("Sim"));
            click(bulk->BtnConfirmar);
        });
        click(selection->FConfirmButton);
        EXPECT_FALSE(selection->isVisible()); // closed with the bulk form
    });
    // Both windows open and close during this click, so the checks after it see the final state.
    click(items.BtnSelecao);
    EXPECT_TRUE(shownBulk);
    ASSERT_TRUE(items.FQD_->Active());
    // Read from the goods form's own query, not from the database, so this shows that the form
    // took in the new item by itself.
    EXPECT_EQ(items.FQD_->RecordCount(), 1);
    EXPECT_EQ(items.FQD_->FieldByName(QStringLiteral("TPED_CODIGO_PRI_FK_PK"))->AsInteger(), 1003);
}
