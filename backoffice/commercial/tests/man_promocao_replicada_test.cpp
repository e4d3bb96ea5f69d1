/*
 * Copies a promotion of store 1 to store 2 through the form and checks what is carried over, what
 * is dropped and what the user is told. SetUp plants data that store 2 knows only in part, so each
 * kind of link has something to keep and something to lose. The steps follow the form's own order:
 * origin store, promotion, target store, the selections, then the confirm button. A second test
 * checks whether an ended promotion can be chosen, depending on a parameter.
 */
#include "commercial/man_promocao_replicada.h"
#include "commercial/man_promocao_replicada_info.h"
#include "commercial/tests/commercialfixture.h"
#include "core/db/ndataset.h"
#include "ui/edits/nkeyctrls.h"
#include "ui/edits/ntagctrls.h"
#include "ui/grids/ndbselection.h"

#include <QPushButton>
#include <QTest>

namespace {

class ManPromocaoReplicadaTest : public PromotionFixture
{
protected:
    // Customer 99001 is deleted before it is inserted, so a row left by an interrupted run cannot
    // collide with it. The preferences are emptied as well, which leaves the one inserted here as
    // the only one.
    void SetUp() override
    {
        PromotionFixture::SetUp();
        // Promotion 80 of store 1: items stocked in store 2 or not, customers known there or
        // not (99001 only here), a condition with a namesake there and one without; promotion
        // 81 ended before store 1's billing date.
        ShellSql(QStringLiteral(
            "DELETE FROM tcli_cliente WHERE tcli_cliente_pk = 99001; "
            "INSERT INTO tcli_cliente (tcli_cliente_pk, tcli_nome_razao) VALUES (99001, 'SO NA "
            "ORIGEM'); "
            "INSERT INTO tped_promocao VALUES (1, 80, 'PROMO R', DATE '2026-01-01', DATE "
            "'2026-12-31', 1, 0, 'N', 'N', 'N', 'N', 'PR', 'N', 'A', 'N', 'N', 'N', 'N', 'N', 'N', "
            "'N', 'N', 'N', 'N', 'N'), (1, 81, 'VENCIDA', DATE '2026-01-01', DATE '2026-02-01', 1, "
            "0, 'N', 'N', 'N', 'N', 'PR', 'N', 'A', 'N', 'N', 'N', 'N', 'N', 'N', 'N', 'N', 'N', "
            "'N', 'N'); "
            "INSERT INTO tped_promocao_item (tped_promocao_item_fk_pk, tped_codigo_pri_fk_pk, "
            "tped_codigo_sec_fk_pk, tped_qtde_minima, tped_qtde_maxima, tped_qtde_limite_faixa1) "
            "VALUES (80, 1003, 0, 1, 10, 10), (80, 2002, 0, 1, 10, 10); "
            "INSERT INTO tlnk_promocao_cliente VALUES (80, 10017), (80, 10026), (80, 99001); "
            "INSERT INTO tlnk_promocao_condicao VALUES (80, 1), (80, 2); "
            "DELETE FROM tsys_usuario_prefs; INSERT INTO tsys_usuario_prefs VALUES (701, "
            "'ZEMORARETAIL', 'MANPROMOCAOREPLICADA', 'EDT_PROMOCAO_VIGENTE', 'N')"));
        form = openRegistered<TManPromocaoReplicada>(QStringLiteral("TManPromocaoReplicada"));
        ASSERT_NE(form, nullptr);
        // The tests type into the first panel straight away. Stopping here with the dialog texts
        // is clearer than a later failure on a field that is not reachable.
        ASSERT_EQ(form->CurrentPanel(), 0) << texts().join(QLatin1Char('|')).toStdString();
    }
    void TearDown() override
    {
        form.reset();
        // Links and items go before the promotions they belong to, the order that foreign keys
        // would ask for. The tables are emptied whole because the copy's code is not known here.
        ShellSql(QStringLiteral("DELETE FROM tlnk_promocao_cartao; DELETE FROM "
                                "tlnk_promocao_cliente; DELETE FROM tlnk_promocao_condicao; "
                                "DELETE FROM tped_promocao_item; DELETE FROM tped_promocao; "
                                "DELETE FROM tcli_cliente WHERE tcli_cliente_pk = 99001"));
        PromotionFixture::TearDown();
    }
    // Types into `edit` of the form (active again after any dialog) and leaves it with Enter.
    void enter(QWidget *edit, const QString &text)
    {
        showActive(*form);
        typeInto(edit, text);
        QTest::keyClick(edit, Qt::Key_Return);
    }
    // Returns the first column of every row in the list, in the query's order. A list with no
    // query, or with a closed one, counts as empty. The walk leaves the query at its end.
    static QStringList rows(TNDBSelection *list)
    {
        QStringList codes;
        TNQuery *q = list->Selection();
        if (!q || !q->Active())
            return codes;
        for (q->First(); !q->Eof(); q->Next())
            codes << q->Fields(0)->AsString();
        return codes;
    }
    std::unique_ptr<TManPromocaoReplicada> form;
};

} // namespace

TEST_F(ManPromocaoReplicadaTest, ImportedSelectionsAreCopiedAndTheResultShown)
{
    enter(form->FEditUnit, QStringLiteral("1"));
    enter(form->EDT_PROMOCAO, QStringLiteral("80"));
    EXPECT_EQ(form->Clientes.Value(), QStringLiteral("N"));
    EXPECT_EQ(form->Condicoes.Value(), QStringLiteral("N"));
    // isVisibleTo asks whether the panel would show if the form did, so the answer does not depend
    // on the form being on screen.
    EXPECT_FALSE(form->PNL_SELECAO_CARTAO->isVisibleTo(form.get()));
    enter(form->EDT_UNIDADE_DESTINO, QStringLiteral("2"));

    // Customers: those store 2 does not know are named in the notice.
    qsizetype shown = presenter->records().size();
    presenter->answer(QStringLiteral("Sim"));
    enter(form->Clientes.Choice, QStringLiteral("N"));
    // Two dialogs are expected: the import question at index `shown`, then the notice as the last
    // one.
    ASSERT_EQ(presenter->records().size(), shown + 2);
    EXPECT_EQ(presenter->records().at(shown).text,
              QStringLiteral("Deseja Importar a Seleção de Clientes da Promoção de Origem?"));
    // The origin has customers 10017, 10026 and 99001. Store 2 knows only the first, so the other
    // two are named, joined by a slash, and the list keeps one row.
    EXPECT_EQ(presenter->records().last().text,
              QStringLiteral("Os Clientes: 10026/99001 não puderam ser inseridos por não estarem "
                             "associados a unidade de destino."));
    EXPECT_EQ(rows(form->Clientes.List), QStringList{QStringLiteral("10017")});

    // Conditions: store 2's namesake of the origin's condition.
    presenter->answer(QStringLiteral("Sim"));
    enter(form->Condicoes.Choice, QStringLiteral("N"));
    // The origin has conditions 1 and 2, yet the list holds 4. The match is made by name, so the
    // code is store 2's own, and the condition without a namesake is left out.
    EXPECT_EQ(rows(form->Condicoes.List), QStringList{QStringLiteral("4")})
        << texts().join(QLatin1Char('|')).toStdString();

    // The copy: stocked items, chosen links, one result row shown.
    QStringList result;
    // The answer and the handler are queued in the order in which their dialogs come up: first the
    // question, then the result window.
    presenter->answer(QStringLiteral("Sim"));
    presenter->push([&](QWidget &window) {
        auto *info = dynamic_cast<TManPromocaoReplicadaInfo *>(&window);
        // A failed ASSERT leaves only this lambda, not the test. The result list then stays empty
        // and the comparison below fails too.
        ASSERT_NE(info, nullptr);
        TNQuery *q = info->QRY_RESULTADO;
        for (int i = 0; i < q->FieldCount(); ++i)
            result << q->Fields(i)->AsString();
    });
    click(form->FConfirmButton);
    // The new code is found through the target store, which works as long as the copy is store 2's
    // only promotion.
    const QString copy = ShellValue(
        QStringLiteral("SELECT tped_promocao_pk FROM tped_promocao WHERE tped_unidade_fk = 2"));
    // The row starts with the origin, store 1 and promotion 80, then the target store; the fifth
    // column is the code just read from the database.
    EXPECT_EQ(result, (QStringList{QStringLiteral("1"), QStringLiteral("80"), QStringLiteral("2"),
                                   QStringLiteral("2"), copy, QStringLiteral("1")}));
    // One arg() call fills all three %1 places. The expected text reads customer 10017, condition
    // 4, item 1003; item 2002 is not stocked in store 2 and stays behind. In SQL a null part makes
    // the whole concatenation null, so a missing group of links fails the comparison as well.
    EXPECT_EQ(
        ShellValue(QStringLiteral("SELECT (SELECT string_agg(tlnk_cliente_fk_pk::text, ',') "
                                  "FROM tlnk_promocao_cliente WHERE tlnk_promocao_fk_pk = "
                                  "%1) || ':' || (SELECT string_agg(tlnk_condicao_fk_pk::text, "
                                  "',') FROM tlnk_promocao_condicao WHERE "
                                  "tlnk_promocao_fk_pk = %1) || ':' || (SELECT "
                                  "string_agg(tped_codigo_pri_fk_pk::text, ',') FROM "
                                  "tped_promocao_item WHERE tped_promocao_item_fk_pk = %1)")
                       .arg(copy)),
        QStringLiteral("10017:4:1003"));
    // The form starts over.
    EXPECT_TRUE(form->Clientes.List->IsEmpty());
    // After the import the choice stood at 'N'; an empty value shows that it was cleared and not
    // merely left with an empty list.
    EXPECT_EQ(form->Clientes.Value(), QString());
    EXPECT_EQ(form->CurrentPanel(), 0);
}

// Promotion 81 ended on 2026-02-01, before the store's billing date. With 'N' its code is
// accepted, with 'S' it is answered like a code that does not exist.
TEST_F(ManPromocaoReplicadaTest, OnlyValidPromotionsWithTheLocalParameter)
{
    const struct
    {
        const char *param;
        bool offered;
    } cases[] = {{"N", true}, {"S", false}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.param);
        // Each pass gets a new form, so nothing typed in the first can affect the second. The
        // assignment destroys the form held before.
        form = openRegistered<TManPromocaoReplicada>(QStringLiteral("TManPromocaoReplicada"));
        // Set before the promotion is typed, because the lookup runs when Enter leaves that field.
        form->EDT_PROMOCAO_VIGENTE->SetText(QLatin1String(c.param));
        enter(form->FEditUnit, QStringLiteral("1"));
        const qsizetype shown = presenter->records().size();
        enter(form->EDT_PROMOCAO, QStringLiteral("81"));
        // No dialog at all when the promotion is offered, exactly one when it is not.
        EXPECT_EQ(presenter->records().size(), shown + (c.offered ? 0 : 1));
        if (!c.offered) {
            EXPECT_EQ(presenter->records().last().text,
                      QStringLiteral("O código informado não foi cadastrado."));
        }
    }
}
