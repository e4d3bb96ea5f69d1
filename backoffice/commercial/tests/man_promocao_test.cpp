/*
 * Drives the promotion maintenance form through its own edits and buttons, then compares the
 * messages shown, the form's status and the rows left in the database. The fixture opens a fresh
 * form for a test. Tests either seed promotions with SQL and load them with search(), or type a
 * new one with fillNew() and save it with apply(). Questions and modal windows go through the
 * shared presenter, so an answer or a window script must be queued before the click that needs it.
 * Tests note the presenter's record count first and judge what was added after it.
 */
#include "commercial/man_promocao.h"
#include "commercial/man_promocao_cartao.h"
#include "commercial/tests/commercialfixture.h"
#include "core/db/ndataset.h"
#include "ui/edits/ndateedit.h"
#include "ui/edits/ndbctrls.h"
#include "ui/edits/nfloatedit.h"
#include "ui/edits/nkeyctrls.h"
#include "ui/edits/ntagctrls.h"
#include "ui/graphics/nbuttons.h"
#include "ui/grids/ndbgrids.h"

#include <QTabWidget>

#include <QTest>

namespace {

// Expected from two places: the cards button when the period meets another card promotion's, and
// the save of a promotion that already has a card.
const QString SPeriodo = QStringLiteral("Já existe uma Promoção de Cartão neste periodo.");
const QString SConfirm = QStringLiteral("Os dados estão corretos?");

// A promotion of `unit` written directly; `card`: a card link of that store.
void seedPromotion(int unit, int code, const QString &start, const QString &end, int card = 0)
{
    // The insert names no columns, so the values depend on the table's column order and must be
    // extended when a column is added. The name is built from the code: 40 gives 'PROMO 40', which
    // the audit check of the delete test relies on.
    ShellSql(QStringLiteral(
                 "INSERT INTO tped_promocao VALUES (%1, %2, 'PROMO %2', DATE '%3', DATE '%4', 1, "
                 "0, 'N', 'N', 'N', 'N', 'PR', 'N', 'A', 'N', 'N', 'N', 'N', 'N', 'N', 'N', 'N', "
                 "'N', 'N', 'N')")
                 .arg(unit)
                 .arg(code)
                 .arg(start, end));
    // A card of 0 means no link row. The link's values are in the order promotion, store, card,
    // while the function takes the store first.
    if (card)
        ShellSql(QStringLiteral("INSERT INTO tlnk_promocao_cartao VALUES (%1, %2, %3)")
                     .arg(code)
                     .arg(unit)
                     .arg(card));
}

// Fixture holding one open promotion form per test, with helpers that work the form as a user
// would and read results from its dataset or from the presenter.
class ManPromocaoTest : public PromotionFixture
{
protected:
    // The preference row is written before the form is opened, so it is already there for anything
    // the form reads while opening. A failed assertion here keeps the test body from running, but
    // TearDown() still runs and copes with a null form.
    void SetUp() override
    {
        PromotionFixture::SetUp();
        ShellSql(QStringLiteral(
            "INSERT INTO tsys_usuario_prefs VALUES "
            "(701, 'ZEMORARETAIL', 'MANPROMOCAO', 'EDT_INFORMAR_PRECO_VENDA', 'N')"));
        form = openRegistered<TManPromocao>(QStringLiteral("TManPromocao"));
        ASSERT_NE(form, nullptr);
        ASSERT_EQ(form->CurrentPanel(), 0) << texts().join(QLatin1Char('|')).toStdString();
    }
    // The form is destroyed before the base fixture is torn down, so it does not outlive what the
    // base class set up.
    void TearDown() override
    {
        form.reset();
        PromotionFixture::TearDown();
    }
    // Reads the form's dataset rather than the edits. After a save this is how tests learn the
    // code the new promotion received.
    QString field(const char *name) const
    {
        return form->FQM_->FieldByName(QLatin1String(name))->AsString();
    }
    // Loads a promotion by store and code; Return in the code edit starts the search. The form has
    // to be back in its search state, which is why callers run ExecuteAction(1) between two
    // searches. Pending events are processed before returning so that callers can check the status
    // at once.
    void search(int unit, int code)
    {
        showActive(*form);
        typeInto(form->FEditUnit, QString::number(unit));
        typeInto(form->EDT_CONSULTA_PROMOCAO, QString::number(code));
        QTest::keyClick(form->EDT_CONSULTA_PROMOCAO, Qt::Key_Return);
        QCoreApplication::processEvents();
    }
    // New, the record's data typed; the selection type and the larger-discount flag only when
    // given.
    void fillNew(const QString &start, const QString &end, const QString &selection,
                 const QString &larger)
    {
        // Dates are typed as day, month and year digits without separators: "01032026" is 1 March
        // 2026. The minimum units and minimum value are always filled, so they don't get in the
        // way of the checks under test.
        click(form->FNewButton);
        typeInto(form->EDT_TPED_NOME, QStringLiteral("LIQUIDA"));
        typeInto(form->EDT_TPED_DATA_INICIAL, start);
        typeInto(form->EDT_TPED_DATA_FINAL, end);
        typeInto(form->EDT_TPED_UNIDADES_MINIMA_PEDIDO, QStringLiteral("1"));
        typeInto(form->EDT_TPED_VALOR_MINIMO_PEDIDO, QStringLiteral("0"));
        // An empty argument leaves the edit untouched, so the field keeps the null it has in a new
        // record and the required-field check can be provoked.
        if (!selection.isEmpty())
            typeInto(form->EDT_TPED_TIPO_SELECAO, selection);
        if (!larger.isEmpty())
            typeInto(form->EDT_TPED_DESC_PROMO_GRP_PRAZO, larger);
    }
    // "Gr&avar" answered "Sim"; the messages shown besides the question.
    QStringList apply()
    {
        // The count is taken before the click, so mid(shown) drops whatever earlier steps
        // displayed. The answer is queued first because the click does not return until the
        // question has been dealt with. An empty result means that the save raised no message.
        const qsizetype shown = presenter->records().size();
        presenter->answer(QStringLiteral("Sim"));
        click(form->FApplyButton);
        QStringList now = texts().mid(shown);
        now.removeAll(SConfirm);
        now.removeAll(QString()); // forms opened after the save
        return now;
    }
    QString status() const { return form->FStatusValueLabel->text(); }
    std::unique_ptr<TManPromocao> form;
};

} // namespace

// Follows one promotion from the defaults of a new record through two refused saves, the first
// successful save and a later edit. The steps build on each other, so their order matters.
TEST_F(ManPromocaoTest, NewPromotionDefaultsChecksAndAllCustomersLinked)
{
    EXPECT_EQ(form->windowTitle(), QStringLiteral("Manutenção de Promoção"));
    EXPECT_EQ(form->FPageControl->tabText(0), QStringLiteral("Página (A)"));
    EXPECT_EQ(form->FPageControl->tabText(1), QStringLiteral("Página (B)"));
    click(form->FNewButton);
    EXPECT_EQ(field("TPED_TIPO_PROMOCAO"), QStringLiteral("PR"));
    EXPECT_EQ(field("TPED_UNIDADE_FK"), QStringLiteral("1"));
    // These flags start at "N", whereas the selection type and the larger-discount flag below
    // start as null. That difference lets the form demand a deliberate choice for those two.
    for (const char *flag :
         {"TPED_VARIACOES_COND_VENDA", "TPED_PAGAMENTO_PREMIACAO", "TPED_TODOS_CLIENTES",
          "TPED_VENDA_INTERNA_WEB", "TPED_VENDA_BALCAO_ATACADO"})
        EXPECT_EQ(field(flag), QStringLiteral("N")) << flag;
    EXPECT_TRUE(form->FQM_->FieldByName(QStringLiteral("TPED_TIPO_SELECAO"))->IsNull());
    EXPECT_TRUE(form->FQM_->FieldByName(QStringLiteral("TPED_DESC_PROMO_GRP_PRAZO"))->IsNull());
    // Goods, cards and replication stay disabled while the promotion is unsaved; the goods button
    // is found enabled further down, once the record exists.
    for (TNSpeedButton *b : {form->BtnMercadorias, form->BtnCartoes, form->BtnReplica})
        EXPECT_FALSE(b->isEnabled()) << b->objectName().toStdString();
    presenter->answer(QStringLiteral("Sim"));
    click(form->FCancelButton);

    // Page A refuses a missing selection type, then a missing larger-discount flag.
    const QString required = QStringLiteral("O preenchimento deste campo é obrigatório.");
    fillNew(QStringLiteral("01032026"), QStringLiteral("31032026"), QString(), QString());
    EXPECT_EQ(apply(), QStringList{required});
    // The refusal also moves the focus to the edit at fault, so the test can type the missing
    // value and go on with the same record.
    EXPECT_EQ(form->focusWidget(), form->EDT_TPED_TIPO_SELECAO);
    typeInto(form->EDT_TPED_TIPO_SELECAO, QStringLiteral("A"));
    const QStringList second = apply();
    // The text of the second refusal is left open; its number and the focused edit identify it.
    ASSERT_EQ(second.size(), 1);
    EXPECT_EQ(form->focusWidget(), form->EDT_TPED_DESC_PROMO_GRP_PRAZO);
    // Neither refused save may have written a promotion.
    EXPECT_EQ(ShellValue(QStringLiteral("SELECT count(*) FROM tped_promocao")),
              QStringLiteral("0"));

    // Saved with all customers: every customer of store 1 linked, the goods form opened.
    typeInto(form->EDT_TPED_DESC_PROMO_GRP_PRAZO, QStringLiteral("N"));
    typeInto(form->EDT_TPED_TODOS_CLIENTES, QStringLiteral("S"));
    // Remembered separately because apply() returns texts only, while the check for the opened
    // goods window below needs the presenter's records themselves.
    const qsizetype before = presenter->records().size();
    EXPECT_EQ(apply(), QStringList{}) << texts().join(QLatin1Char('|')).toStdString();
    EXPECT_EQ(status(), QStringLiteral("Consultando"));
    // The code is assigned by the save, so it is read back and used in the queries below instead
    // of a fixed number.
    const QString code = field("TPED_PROMOCAO_PK");
    EXPECT_EQ(ShellValue(QStringLiteral("SELECT tped_unidade_fk || ':' || tped_tipo_promocao || "
                                        "':' || tped_tipo_selecao || ':' || tped_todos_clientes "
                                        "FROM tped_promocao WHERE tped_promocao_pk = ") +
                         code),
              QStringLiteral("1:PR:A:S"));
    // The list is ordered by customer number before being joined, so the expected string does not
    // depend on insertion order.
    EXPECT_EQ(ShellValue(QStringLiteral("SELECT string_agg(tlnk_cliente_fk_pk::text, ',' ORDER BY "
                                        "tlnk_cliente_fk_pk) FROM tlnk_promocao_cliente WHERE "
                                        "tlnk_promocao_fk_pk = ") +
                         code),
              QStringLiteral("10017,10026,10053,1234567893"));
    // All customers were asked for but not all sale conditions, so no condition link may appear
    // yet.
    EXPECT_EQ(ShellValue(QStringLiteral("SELECT count(*) FROM tlnk_promocao_condicao")),
              QStringLiteral("0"));
    // The save leaves several records, the question among them, so the goods window is looked for
    // by object name at any position after the mark.
    bool itemsShown = false;
    for (qsizetype i = before; i < presenter->records().size(); ++i)
        itemsShown = itemsShown ||
                     presenter->records().at(i).objectName == QLatin1String("ManPromocaoItens");
    EXPECT_TRUE(itemsShown);
    EXPECT_EQ(ShellValue(QStringLiteral("SELECT tsys_tipo || ',' || tsys_codigo || ',' || "
                                        "tsys_objeto || ',' || tsys_modulo FROM "
                                        "tsys_usuario_audit")),
              QStringLiteral("I,Código: %1, Promoção: LIQUIDA,MANUTENCAO DE PROMOCAO,Faturamento")
                  .arg(code));

    // Store and type are fixed after the first save; all conditions linked by the next save.
    click(form->FEditButton);
    EXPECT_FALSE(form->FManEditUnit->isEnabled());
    EXPECT_FALSE(form->EDT_TPED_TIPO_PROMOCAO->isEnabled());
    EXPECT_TRUE(form->BtnMercadorias->isEnabled());
    typeInto(form->EDT_TPED_TODAS_CONDICOES_VENDA, QStringLiteral("S"));
    EXPECT_EQ(apply(), QStringList{});
    // Setting the flag in a later edit links the conditions just as the customer flag did at the
    // first save; 1 and 2 are the conditions expected from the test data.
    EXPECT_EQ(ShellValue(QStringLiteral("SELECT string_agg(tlnk_condicao_fk_pk::text, ',' ORDER "
                                        "BY tlnk_condicao_fk_pk) FROM tlnk_promocao_condicao")),
              QStringLiteral("1,2"));
}

// Checks that a store's card promotions may not overlap in time, first when the cards window is
// opened and then when a promotion with a card is saved.
TEST_F(ManPromocaoTest, CardPeriodsOfAStoreMayNotMeet)
{
    // Promotion 10 is the one the cases collide with. Promotion 11 has the same period and card
    // but belongs to store 2.
    seedPromotion(1, 10, QStringLiteral("2026-03-01"), QStringLiteral("2026-03-31"), 1);
    seedPromotion(2, 11, QStringLiteral("2026-03-01"), QStringLiteral("2026-03-31"), 1);
    struct Case
    {
        const char *start, *end;
        bool refused;
    };
    // Both ends of a period count as part of it: a promotion ending on 2026-03-01 meets one
    // starting that day, while one starting on 2026-04-01 is clear of an end on 2026-03-31.
    const Case cases[] = {
        {"2026-03-15", "2026-04-10", true},  // the start inside the other period
        {"2026-02-01", "2026-03-01", true},  // the end on its first day
        {"2026-02-01", "2026-04-30", true},  // enclosing the other period
        {"2026-03-10", "2026-03-20", true},  // inside it
        {"2026-04-01", "2026-04-30", false}, // after it
    };
    // The cases get codes 21 to 25 and no card of their own. So the last one, 1 to 30 April, is
    // accepted although it overlaps the first case, which runs until 10 April: promotions without
    // a card do not block others.
    int code = 20;
    for (const Case &c : cases) {
        // Adds the dates to a failure message, since the same assertions run for all the cases.
        SCOPED_TRACE(std::string(c.start) + " " + c.end);
        seedPromotion(1, ++code, QLatin1String(c.start), QLatin1String(c.end));
        search(1, code);
        ASSERT_EQ(status(), QStringLiteral("Consultando"));
        const qsizetype shown = presenter->records().size();
        click(form->BtnCartoes);
        const QStringList now = texts().mid(shown);
        if (c.refused) {
            EXPECT_EQ(now, QStringList{SPeriodo});
        } else {
            // An accepted click shows exactly one thing, the cards window itself, and no message
            // beside it.
            ASSERT_EQ(presenter->records().size(), shown + 1);
            EXPECT_EQ(presenter->records().last().objectName, QStringLiteral("ManPromocaoCartao"));
        }
        // Returns the form to its search state; without this the next search() could not type a
        // new key.
        form->ExecuteAction(1);
    }

    // An unknown promotion is not opened.
    const qsizetype shown = presenter->records().size();
    search(1, 999);
    EXPECT_EQ(texts().mid(shown),
              QStringList{QStringLiteral("Não foi possível abrir a manutenção")});

    // A promotion without cards saves with dates that meet a card promotion's.
    fillNew(QStringLiteral("15032026"), QStringLiteral("10042026"), QStringLiteral("A"),
            QStringLiteral("N"));
    EXPECT_EQ(apply(), QStringList{});
    EXPECT_EQ(status(), QStringLiteral("Consultando"));

    // With a card it is checked at apply too.
    ShellSql(QStringLiteral("INSERT INTO tlnk_promocao_cartao VALUES (%1, 1, 2)")
                 .arg(field("TPED_PROMOCAO_PK")));
    // The card just linked is card 2, while promotion 10 has card 1, so the refusal below depends
    // on store and dates and not on sharing a card. Nothing is changed in the edit; the save alone
    // triggers the check.
    click(form->FEditButton);
    EXPECT_EQ(apply(), QStringList{SPeriodo});
    // A refused save leaves the record in edit, so the user can correct the dates.
    EXPECT_EQ(status(), QStringLiteral("Editando"));
}

// Shows that card rows are validated inside the cards window, kept in memory when it closes, and
// written together with the promotion.
TEST_F(ManPromocaoTest, CardRowsAreCheckedAndReachTheDatabaseWithTheSave)
{
    // Card 7 exists for store 2 alone, so entering it for store 1 has to fail.
    ShellSql(QStringLiteral("INSERT INTO ttes_cartao_credito (ttes_cartao_credito_pk, "
                            "ttes_unidade_fk_pk, ttes_nome) VALUES (7, 2, 'SO NA LOJA 2')"));
    seedPromotion(1, 30, QStringLiteral("2026-05-01"), QStringLiteral("2026-05-31"));
    search(1, 30);
    QStringList inForm;
    // The script is only queued here and runs while the click on the cards button further down has
    // the window open. It can capture local variables by reference because that click returns
    // before they go out of scope. A window of another type makes the reference cast throw.
    presenter->push([&](QWidget &window) {
        auto &cards = dynamic_cast<TManPromocaoCartao &>(window);
        EXPECT_EQ(cards.LBL_CODIGO_PROMOCAO->text(), QStringLiteral("30"));
        EXPECT_FALSE(cards.FEditButton->isEnabled());
        ASSERT_EQ(cards.GetState(), 3); // no card yet: a new row at once
        const qsizetype shown = presenter->records().size();
        // Fills in store and card and applies the row. A refused row stays open, so the following
        // call types over it.
        auto add = [&](const QString &unit, const QString &card) {
            typeInto(cards.FManEditUnit, unit);
            typeInto(cards.EDT_TLNK_CARTAO_CREDITO_FK_PK, card);
            click(cards.FApplyButton);
        };
        add(QStringLiteral("1"), QStringLiteral("7")); // a card of store 2 only
        typeInto(cards.EDT_TLNK_CARTAO_CREDITO_FK_PK, QStringLiteral("1"));
        click(cards.FApplyButton);
        EXPECT_EQ(cards.GetState(), 3);                // the next new row at once
        add(QStringLiteral("1"), QStringLiteral("1")); // again
        add(QStringLiteral("2"), QStringLiteral("1")); // another store
        // Captured before cancelling, so it holds the messages of the four attempts alone: card 7
        // refused, card 1 accepted silently, card 1 again refused as a duplicate, and card 1 for
        // store 2 refused as unknown.
        inForm = texts().mid(shown);
        click(cards.FCancelButton);
        // Cancelling drops the open new row; of the four attempts one accepted row is left.
        EXPECT_EQ(cards.FQD_->RecordCount(), 1);
        const qsizetype before = presenter->records().size();
        cards.FGrid->setFocus();
        QTest::keyClick(cards.FGrid, Qt::Key_Delete);
        EXPECT_EQ(texts().mid(before),
                  QStringList{QStringLiteral("Este ítem não pode ser excluído.")});
        // Closing the window ends the modal call and lets the test continue after the click that
        // opened it.
        click(cards.BtnFechar);
    });
    click(form->BtnCartoes);
    const QString notFound = QStringLiteral("O código informado não foi cadastrado.");
    EXPECT_EQ(inForm.mid(0, 3),
              (QStringList{notFound,
                           QStringLiteral("O cartão de crédito que você está tentando "
                                          "inserir já foi informado."),
                           notFound}));
    // The row waits for the promotion's save, which the new row put in edit.
    EXPECT_EQ(ShellValue(QStringLiteral("SELECT count(*) FROM tlnk_promocao_cartao")),
              QStringLiteral("0"));
    EXPECT_EQ(status(), QStringLiteral("Editando"));
    EXPECT_EQ(apply(), QStringList{});
    // Joined as promotion, store and card, so "30:1:1" is card 1 of store 1 in promotion 30.
    EXPECT_EQ(ShellValue(QStringLiteral("SELECT string_agg(tlnk_promocao_fk_pk || ':' || "
                                        "tlnk_unidade_fk_pk || ':' || tlnk_cartao_credito_fk_pk, "
                                        "',') FROM tlnk_promocao_cartao")),
              QStringLiteral("30:1:1"));

    // A new promotion's cards take its new code at the save.
    form->ExecuteAction(1);
    fillNew(QStringLiteral("01062026"), QStringLiteral("30062026"), QStringLiteral("B"),
            QStringLiteral("N"));
    presenter->push([&](QWidget &window) {
        auto &cards = dynamic_cast<TManPromocaoCartao &>(window);
        typeInto(cards.FManEditUnit, QStringLiteral("1"));
        typeInto(cards.EDT_TLNK_CARTAO_CREDITO_FK_PK, QStringLiteral("2"));
        click(cards.FApplyButton);
        click(cards.FCancelButton);
        click(cards.BtnFechar);
    });
    // Called directly because the cards button is disabled for an unsaved promotion and a click on
    // it would do nothing. The card row is thus entered before the promotion has its final code.
    form->BtnCartoesClick();
    EXPECT_EQ(apply(), QStringList{});
    EXPECT_EQ(ShellValue(QStringLiteral("SELECT string_agg(tlnk_promocao_fk_pk || ':' || "
                                        "tlnk_cartao_credito_fk_pk, ',' ORDER BY 1) FROM "
                                        "tlnk_promocao_cartao")),
              QStringLiteral("30:1,%1:2").arg(field("TPED_PROMOCAO_PK")));
}

// Deletes three promotions with the same dependent rows: one freely, one held by a card link, and
// one whose delete fails halfway. The refused ones must keep all their rows.
TEST_F(ManPromocaoTest, DeleteTakesItemsAndLinksAlongOrNothing)
{
    seedPromotion(1, 40, QStringLiteral("2026-07-01"), QStringLiteral("2026-07-31"));
    seedPromotion(1, 41, QStringLiteral("2026-07-01"), QStringLiteral("2026-07-31"), 1);
    seedPromotion(1, 42, QStringLiteral("2026-07-01"), QStringLiteral("2026-07-31"));
    // Gives each promotion exactly one item, one customer and one condition, so a single digit per
    // table tells whether its row survived.
    for (int code : {40, 41, 42})
        ShellSql(QStringLiteral(
                     "INSERT INTO tped_promocao_item (tped_promocao_item_fk_pk, "
                     "tped_codigo_pri_fk_pk, tped_codigo_sec_fk_pk, tped_qtde_minima, "
                     "tped_qtde_maxima, tped_qtde_limite_faixa1) VALUES (%1, 1001, 0, 1, 10, 10);"
                     "INSERT INTO tlnk_promocao_cliente VALUES (%1, 10017);"
                     "INSERT INTO tlnk_promocao_condicao VALUES (%1, 1)")
                     .arg(code));
    // Returns four digits in the order promotion, items, customers, conditions: "1111" means
    // everything is still there, "0000" that all is gone. The cast of the first count to text
    // makes the operator join digits.
    auto rows = [](int code) {
        return ShellValue(
            QStringLiteral("SELECT (SELECT count(*) FROM tped_promocao WHERE tped_promocao_pk = "
                           "%1)::text || (SELECT count(*) FROM tped_promocao_item WHERE "
                           "tped_promocao_item_fk_pk = %1) || (SELECT count(*) FROM "
                           "tlnk_promocao_cliente WHERE tlnk_promocao_fk_pk = %1) || (SELECT "
                           "count(*) FROM tlnk_promocao_condicao WHERE tlnk_promocao_fk_pk = %1)")
                .arg(code));
    };
    // Loads and deletes one promotion and returns the messages other than the question. An empty
    // list means that the delete went through.
    auto remove = [&](int code) {
        search(1, code);
        EXPECT_EQ(status(), QStringLiteral("Consultando"));
        const qsizetype shown = presenter->records().size();
        presenter->answer(QStringLiteral("Sim"));
        click(form->FDeleteButton);
        QStringList now = texts().mid(shown);
        now.removeAll(QStringLiteral("Confirmar a exclusão?"));
        // A refused delete leaves the record on display, so the form is taken back to its search
        // state for the next call.
        if (form->GetState() != 0)
            form->ExecuteAction(1);
        return now;
    };
    const QString inUse =
        QStringLiteral("Este registro já está sendo usado pelo sistema e não pode ser excluído.");
    EXPECT_EQ(remove(40), QStringList{});
    EXPECT_EQ(rows(40), QStringLiteral("0000"));
    EXPECT_EQ(remove(41), QStringList{inUse});
    EXPECT_EQ(rows(41), QStringLiteral("1111"));
    // The trigger makes the delete fail at the condition links. Whatever was removed before that
    // point must come back, which the "1111" below confirms, and the user sees the same message as
    // for a promotion in use.
    ShellSql(QStringLiteral(
        "CREATE FUNCTION fail_delete() RETURNS trigger LANGUAGE plpgsql AS $$ BEGIN "
        "RAISE EXCEPTION 'recusado'; END $$; CREATE TRIGGER trg_fail BEFORE DELETE ON "
        "tlnk_promocao_condicao FOR EACH ROW EXECUTE FUNCTION fail_delete()"));
    EXPECT_EQ(remove(42), QStringList{inUse});
    // Dropped straight away, because while it exists it refuses any delete of a condition link.
    ShellSql(QStringLiteral("DROP TRIGGER trg_fail ON tlnk_promocao_condicao; "
                            "DROP FUNCTION fail_delete()"));
    EXPECT_EQ(rows(42), QStringLiteral("1111"));
    // Only the delete that succeeded is audited, with type E; the two refused ones leave no row.
    EXPECT_EQ(ShellValue(QStringLiteral("SELECT string_agg(tsys_tipo || tsys_codigo, ';') FROM "
                                        "tsys_usuario_audit")),
              QStringLiteral("ECódigo: 40, Promoção: PROMO 40"));
}

// Checks that both buttons open their window modally and keep no pointer to it once it has closed.
TEST_F(ManPromocaoTest, TieInAndCascadeOpenTheirRegisteredFormsModally)
{
    for (TNSpeedButton *b : {form->BtnCasada, form->BtnCascata}) {
        const qsizetype shown = presenter->records().size();
        click(b);
        // Exactly one record means the window opened without a message before it, so last() below
        // is that window.
        ASSERT_EQ(presenter->records().size(), shown + 1);
        EXPECT_EQ(presenter->records().last().objectName,
                  b == form->BtnCasada ? QStringLiteral("ManProVendaCasada")
                                       : QStringLiteral("ManProVendaCascata"));
        EXPECT_EQ(form->FCasada, nullptr);
        EXPECT_EQ(form->FCascata, nullptr);
    }
}
