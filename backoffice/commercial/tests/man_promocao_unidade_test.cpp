/*
 * Tests the form that copies a promotion to other stores. The user enters a store and a promotion,
 * marks target stores in a grid, and confirms; problems found on the way appear in a third panel.
 * The close button goes back one panel at a time and closes the form from the first. The main test
 * walks this path once, from a refused copy to a successful one, so its steps depend on the marks
 * and the cursor position left by the earlier ones.
 */
#include "commercial/man_promocao_unidade.h"
#include "commercial/tests/commercialfixture.h"
#include "core/db/ndataset.h"
#include "ui/edits/nkeyctrls.h"
#include "ui/graphics/nbuttons.h"
#include "ui/graphics/nextctrls.h"
#include "ui/grids/ndbgrids.h"

#include <QLabel>
#include <QTest>

namespace {

const QString SNaoReplica =
    QStringLiteral("Essa promoção não pode ser replicada para esta unidade, verifique");

// Fixture with one promotion that can be copied to store 2 only after its customer has been linked
// there, and with store 3 already holding a promotion of that name.
class ManPromocaoUnidadeTest : public PromotionFixture
{
protected:
    // The rows must exist before the form is opened and searched. The two promotions share the
    // name 'PROMO U' but have different codes, because the form is expected to recognise an
    // existing copy by its name.
    void SetUp() override
    {
        PromotionFixture::SetUp();
        // Promotion 70 of store 1 with a customer that store 2 lacks; store 3 holds a promotion
        // of the same name.
        ShellSql(QStringLiteral(
            "INSERT INTO tped_promocao VALUES (1, 70, 'PROMO U', DATE '2026-01-01', DATE "
            "'2026-12-31', 1, 0, 'N', 'N', 'N', 'N', 'PR', 'N', 'A', 'N', 'N', 'N', 'N', 'N', 'N', "
            "'N', 'N', 'N', 'N', 'N'), (3, 71, 'PROMO U', DATE '2026-01-01', DATE '2026-12-31', 1, "
            "0, 'N', 'N', 'N', 'N', 'PR', 'N', 'A', 'N', 'N', 'N', 'N', 'N', 'N', 'N', 'N', 'N', "
            "'N', 'N'); INSERT INTO tped_promocao_item (tped_promocao_item_fk_pk, "
            "tped_codigo_pri_fk_pk, tped_codigo_sec_fk_pk, tped_qtde_minima, tped_qtde_maxima, "
            "tped_qtde_limite_faixa1) VALUES (70, 1003, 0, 1, 10, 10); "
            "INSERT INTO tlnk_promocao_cliente VALUES (70, 10026)"));
        form = openRegistered<TManPromocaoUnidade>(QStringLiteral("TManPromocaoUnidade"));
        ASSERT_NE(form, nullptr);
        form->SetModal(true); // as the main window shows it
        showActive(*form);
    }
    // Removes the customer link that a test may have added for store 2, then the promotions with
    // their dependent rows first, so that the next test again starts with a store lacking the
    // customer.
    void TearDown() override
    {
        form.reset();
        ShellSql(
            QStringLiteral("DELETE FROM tlnk_cliente_unidade WHERE tlnk_cliente_fk_pk = 10026 AND "
                           "tlnk_unidade_fk_pk = 2; DELETE FROM tlnk_promocao_cliente; DELETE FROM "
                           "tped_promocao_item; DELETE FROM tped_promocao"));
        PromotionFixture::TearDown();
    }
    // Returns the grid as store and mark pairs, such as "2:N,3:T": N is unmarked, S is marked, and
    // T is a store that already holds the promotion. The walk moves the dataset's cursor, so the
    // position is bookmarked and restored; Space acts on the current row and would otherwise hit
    // the wrong store.
    QString marks() const
    {
        QStringList list;
        TNQuery *q = form->CDS_UNIDADES;
        const TNBookmark at = q->GetBookmark();
        for (q->First(); !q->Eof(); q->Next())
            list << q->FieldByName(QStringLiteral("TUND_UNIDADE_PK"))->AsString() +
                        QLatin1Char(':') + q->FieldByName(QStringLiteral("MARCADO"))->AsString();
        q->GotoBookmark(at);
        return list.join(QLatin1Char(','));
    }
    // Tells which store the next Space key will act on.
    int currentStore() const
    {
        return form->CDS_UNIDADES->FieldByName(QStringLiteral("TUND_UNIDADE_PK"))->AsInteger();
    }
    // Confirms with "Sim"; the message shown after the question.
    QString confirm()
    {
        // Queued before the click that asks. Taking the last record skips the question; if no
        // message followed it, the question's own text comes back and the caller's comparison
        // fails.
        presenter->answer(QStringLiteral("Sim"));
        click(form->BtnConfirmar);
        return presenter->records().last().text;
    }
    std::unique_ptr<TManPromocaoUnidade> form;
};

} // namespace

// One continuous run through the panels, in which store 2 first fails for want of a customer and
// is then copied.
TEST_F(ManPromocaoUnidadeTest, StoresAreMarkedTestedCopiedAndClosedStepByStep)
{
    // Return accepts each code; once the promotion is accepted, the store grid replaces the entry
    // panel.
    typeInto(form->EDT_UNIDADE, QStringLiteral("1"));
    QTest::keyClick(form->EDT_UNIDADE, Qt::Key_Return);
    typeInto(form->EDT_PROMOCAO, QStringLiteral("70"));
    QTest::keyClick(form->EDT_PROMOCAO, Qt::Key_Return);
    ASSERT_TRUE(form->PNL_GRID->isVisible()) << texts().join(QLatin1Char('|')).toStdString();
    EXPECT_FALSE(form->PNL_SELECAO->isVisible());
    EXPECT_EQ(form->LBL_PROMOCAO->text(), QStringLiteral("Unidade: 1  -  Promoção: (70) PROMO U"));
    EXPECT_EQ(form->focusWidget(), form->GRD_UNIDADES);
    // Store 1 is missing from the list because it is the source of the copy.
    EXPECT_EQ(marks(), QStringLiteral("2:N,3:T"));

    // Store 3 holds the name already: Space leaves it and goes back to the first row.
    form->CDS_UNIDADES->Last();
    QTest::keyClick(form->GRD_UNIDADES, Qt::Key_Space);
    EXPECT_EQ(marks(), QStringLiteral("2:N,3:T"));
    EXPECT_EQ(currentStore(), 2);

    // Store 2 lacks the customer: the problems are shown, the store is marked all the same.
    qsizetype shown = presenter->records().size();
    // The cursor is on store 2 after the previous step, so Space marks that store and runs the
    // check.
    QTest::keyClick(form->GRD_UNIDADES, Qt::Key_Space);
    ASSERT_EQ(presenter->records().size(), shown + 1);
    EXPECT_EQ(presenter->records().last().text, SNaoReplica);
    EXPECT_EQ(presenter->records().last().header, QStringLiteral("Confirmação"));
    EXPECT_TRUE(form->PNL_ERROS->isVisible());
    EXPECT_FALSE(form->PNL_GRID->isVisible());
    // The single problem row belongs to store 2, whose missing customer 10026 is the one obstacle.
    EXPECT_EQ(form->QRY_ERROS->RecordCount(), 1);
    EXPECT_EQ(form->QRY_ERROS->FieldByName(QStringLiteral("RGER_UNIDADE"))->AsInteger(), 2);
    EXPECT_EQ(marks(), QStringLiteral("2:S,3:T"));

    // Closing steps back to the stores; confirming fails there and copies nothing.
    click(form->BtnFechar);
    ASSERT_TRUE(form->PNL_GRID->isVisible());
    // The mark survived the failed check, so confirming tries store 2 again and brings the
    // problems panel back.
    EXPECT_EQ(confirm(),
              QStringLiteral("Houve unidade onde a promoção não pôde ser duplicada, verifique"));
    EXPECT_TRUE(form->PNL_ERROS->isVisible());
    // Counts promotions of store 2 directly, to show that the failed attempt left no partly copied
    // promotion.
    EXPECT_EQ(ShellValue(QStringLiteral("SELECT count(*) FROM tped_promocao WHERE "
                                        "tped_unidade_fk = 2")),
              QStringLiteral("0"));

    // With the customer linked to store 2 the copy goes through, links and stocked items too.
    ShellSql(QStringLiteral("INSERT INTO tlnk_cliente_unidade (tlnk_cliente_fk_pk, "
                            "tlnk_unidade_fk_pk) VALUES (10026, 2)"));
    // Leaves the problems panel for the store grid, where store 2 is still marked; no new Space is
    // needed before confirming.
    click(form->BtnFechar);
    EXPECT_EQ(confirm(), QStringLiteral("Processo realizado com sucesso"));
    // A store that received its copy changes from S to T, so a second confirmation cannot copy to
    // it again.
    EXPECT_EQ(marks(), QStringLiteral("2:T,3:T"));
    // Joins name, linked customers and number of items of the copy, so one comparison covers the
    // promotion and its dependent rows: customer 10026 and one item.
    EXPECT_EQ(ShellValue(QStringLiteral(
                  "SELECT p.tped_nome || ':' || (SELECT string_agg(tlnk_cliente_fk_pk::text, ',') "
                  "FROM tlnk_promocao_cliente WHERE tlnk_promocao_fk_pk = p.tped_promocao_pk) || "
                  "':' || (SELECT count(*) FROM tped_promocao_item WHERE tped_promocao_item_fk_pk "
                  "= p.tped_promocao_pk) FROM tped_promocao p WHERE p.tped_unidade_fk = 2")),
              QStringLiteral("PROMO U:10026:1"));

    // Nothing marked any more; then back to the choice, and closed from there.
    shown = presenter->records().size();
    click(form->BtnConfirmar);
    // With nothing marked the message comes at once, without a question before it, hence exactly
    // one new record.
    ASSERT_EQ(presenter->records().size(), shown + 1);
    EXPECT_EQ(presenter->records().last().text, QStringLiteral("Não há associações pendentes"));
    // From the grid the close button returns to the entry panel and the form stays open; the
    // second click, made there, closes it.
    click(form->BtnFechar);
    EXPECT_TRUE(form->PNL_SELECAO->isVisible());
    EXPECT_TRUE(form->isVisible());
    click(form->BtnFechar);
    EXPECT_FALSE(form->isVisible());
}

// Covers what the two code edits let through while typing and when Return is pressed.
TEST_F(ManPromocaoUnidadeTest, CodeEditsTakeDigitsAndKnownCodesOnly)
{
    // Letters are dropped and the length stops at two digits: "a1b23" would leave 123, of which 12
    // is kept.
    typeInto(form->EDT_UNIDADE, QStringLiteral("a1b23"));
    EXPECT_EQ(form->EDT_UNIDADE->Text(), QStringLiteral("12")) << "digits, two at the most";

    // A promotion the store does not hold is refused where it was typed.
    typeInto(form->EDT_UNIDADE, QStringLiteral("1"));
    QTest::keyClick(form->EDT_UNIDADE, Qt::Key_Return);
    // Promotion 71 exists, but in store 3, so the lookup has to respect the store typed before it.
    typeInto(form->EDT_PROMOCAO, QStringLiteral("71"));
    const qsizetype shown = presenter->records().size();
    QTest::keyClick(form->EDT_PROMOCAO, Qt::Key_Return);
    // One message, no change of panel and the focus still in place let the user correct the code
    // at once.
    EXPECT_EQ(presenter->records().size(), shown + 1);
    EXPECT_FALSE(form->PNL_GRID->isVisible());
    EXPECT_EQ(form->focusWidget(), form->EDT_PROMOCAO);
}
