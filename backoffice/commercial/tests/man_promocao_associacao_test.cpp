/*
 * Drives the promotion form's customer and condition association dialogs with simulated typing and
 * clicks, then compares the link tables with what was chosen. The fixture stores promotion 60,
 * opens the main form and looks the promotion up, so a test starts with it loaded. onForm opens a
 * dialog from its button and runs the test's step inside it; pick fills a criterion, and linked
 * reads back the stored keys. The answer to a confirmation question has to be queued before the
 * click or key press that raises it.
 */
#include "commercial/man_promocao.h"
#include "commercial/man_promocao_cliente_associacao.h"
#include "commercial/man_promocao_condicao_associacao.h"
#include "commercial/tests/commercialfixture.h"
#include "core/db/ndataset.h"
#include "ui/edits/nkeyctrls.h"
#include "ui/edits/ntagctrls.h"
#include "ui/graphics/nbuttons.h"
#include "ui/grids/ndbselection.h"

#include <QTest>

#include <functional>

namespace {

const QString SCorretos = QStringLiteral("Os dados estão corretos?");

class ManPromocaoAssociacaoTest : public PromotionFixture
{
protected:
    void SetUp() override
    {
        PromotionFixture::SetUp();
        // The first two values are unit 1 and promotion 60, the ones typed into the form below;
        // the lookup finds the row only while they agree.
        ShellSql(QStringLiteral(
            "INSERT INTO tped_promocao VALUES (1, 60, 'PROMO 60', DATE "
            "'2026-01-01', DATE '2026-12-31', 1, 0, 'N', 'N', 'N', 'N', 'PR', 'N', 'A', 'N', 'N', "
            "'N', 'N', 'N', 'N', 'N', 'N', 'N', 'N', 'N'); INSERT "
            "INTO "
            "tsys_usuario_prefs VALUES (701, 'ZEMORARETAIL', 'MANPROMOCAO', "
            "'EDT_INFORMAR_PRECO_VENDA', 'N')"));
        form = openRegistered<TManPromocao>(QStringLiteral("TManPromocao"));
        ASSERT_NE(form, nullptr);
        showActive(*form);
        typeInto(form->FEditUnit, QStringLiteral("1"));
        typeInto(form->EDT_CONSULTA_PROMOCAO, QStringLiteral("60"));
        QTest::keyClick(form->EDT_CONSULTA_PROMOCAO, Qt::Key_Return);
        // Enter in the code edit runs the lookup, and the name in the dataset proves that the row
        // was loaded. A fatal failure here in SetUp keeps the test body from running without a
        // promotion.
        ASSERT_EQ(form->FQM_->FieldByName(QStringLiteral("TPED_NOME"))->AsString(),
                  QStringLiteral("PROMO 60"));
    }
    void TearDown() override
    {
        // The form must be gone before the base fixture takes down what it works on.
        form.reset();
        PromotionFixture::TearDown();
    }
    // Opens the form of `button`, runs `step` on it and closes it.
    template <class F> void onForm(TNSpeedButton *button, const std::function<void(F &)> &step)
    {
        // ASSERT_NE returns only from the lambda, so a wrong dialog leaves ran false. The check
        // after the click therefore catches both a button that opens nothing and one that opens
        // another form.
        bool ran = false;
        presenter->push([&](QWidget &window) {
            auto *child = dynamic_cast<F *>(&window);
            ASSERT_NE(child, nullptr);
            ran = true;
            step(*child);
        });
        click(button);
        EXPECT_TRUE(ran);
    }
    // Chooses "S" and adds `codes` to the criterion's list through its code edit.
    static void pick(TTPLCriterion &c, const QStringList &codes)
    {
        typeInto(c.Choice, QStringLiteral("S"));
        // Enter is what adds a code to the list, so it follows each one; two codes give a
        // criterion with two values.
        for (const QString &code : codes) {
            typeInto(c.Edit, code);
            QTest::keyClick(c.Edit, Qt::Key_Return);
        }
    }
    static QString linked(const char *table, const char *column)
    {
        // Sorting by the column itself gives a fixed order, so the keys compare as one string.
        // string_agg returns NULL when there are no rows, and coalesce turns that into an empty
        // string.
        return ShellValue(QStringLiteral("SELECT coalesce(string_agg(%2::text, ',' ORDER BY %2), "
                                         "'') FROM %1 WHERE tlnk_promocao_fk_pk = 60")
                              .arg(QLatin1String(table), QLatin1String(column)));
    }
    std::unique_ptr<TManPromocao> form;
};

} // namespace

TEST_F(ManPromocaoAssociacaoTest, CustomerCriteriaBecomeTheFilterAndLinkExactlyTheirCustomers)
{
    // Each case holds the criteria, the exact SQL condition they must build and the customers that
    // must end up linked. Values of one criterion are joined by OR, different criteria by AND;
    // text keys are quoted, the seller's number is not. The last case chooses nothing, so its
    // filter is empty and four customers are linked.
    const struct
    {
        const char *name;
        std::function<void(TManPromocaoClienteAssociacao &)> choose;
        QString filter, customers;
    } cases[] = {
        {"two cities",
         [](TManPromocaoClienteAssociacao &f) {
             pick(f.Cidade, {QStringLiteral("01000000"), QStringLiteral("13000000")});
         },
         QStringLiteral(" AND ((TCLI_CLIENTE.TCLI_CIDADE_CEP_FK = '01000000') OR "
                        "(TCLI_CLIENTE.TCLI_CIDADE_CEP_FK = '13000000'))"),
         QStringLiteral("10026,10053,1234567893")},
        {"a route",
         [](TManPromocaoClienteAssociacao &f) { pick(f.Rota, {QStringLiteral("R001")}); },
         QStringLiteral(" AND (TLNK_CLIENTE_ROTA.TLNK_ROTA_FK_PK = 'R001')"),
         QStringLiteral("10017,1234567893")},
        {"a seller and a region",
         [](TManPromocaoClienteAssociacao &f) {
             pick(f.Vendedor, {QStringLiteral("2")});
             // The two criteria narrow each other: 10026 is the one customer expected to meet
             // both.
             pick(f.Regiao, {QStringLiteral("002")});
         },
         QStringLiteral(" AND (TLNK_CLIENTE_VENDEDOR.TLNK_VENDEDOR_FK_PK = 2) AND "
                        "(TLNK_CLIENTE_UNIDADE.TLNK_REGIAO_FK = '002')"),
         QStringLiteral("10026")},
        {"everything T", [](TManPromocaoClienteAssociacao &) {}, QString(),
         QStringLiteral("10017,10026,10053,1234567893")},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // The cases share one database and one promotion, so links left by the previous case could
        // show up in this one's result.
        ShellSql(QStringLiteral("DELETE FROM tlnk_promocao_cliente"));
        QString filter;
        // No case expects -1, so a step that did not run also fails the count below.
        int associated = -1;
        onForm<TManPromocaoClienteAssociacao>(
            form->BtnClientes, [&](TManPromocaoClienteAssociacao &f) {
                EXPECT_EQ(f.LBL_CODIGO->text(), QStringLiteral("Código da Promoção: 60"));
                c.choose(f);
                // f is in reach only inside the step, so the filter and the row count are copied
                // out for the checks after it.
                filter = f.CustomerFilter();
                presenter->answer(QStringLiteral("Sim"));
                click(f.BtnGravar);
                associated = f.QRY_ASSOCIADOS->RecordCount();
            });
        EXPECT_EQ(filter, c.filter);
        EXPECT_EQ(linked("tlnk_promocao_cliente", "tlnk_cliente_fk_pk"), c.customers);
        // The number of keys is the number of commas plus one: "10026,10053,1234567893" has two
        // commas, so three rows. This needs a non-empty list, as an empty string would also count
        // as one.
        EXPECT_EQ(associated, int(c.customers.count(QLatin1Char(','))) + 1);
    }
}

TEST_F(ManPromocaoAssociacaoTest, CustomerSaveChecksListsAsksAndAnswersTheKeys)
{
    onForm<TManPromocaoClienteAssociacao>(form->BtnClientes, [&](TManPromocaoClienteAssociacao &f) {
        // A chosen criterion without codes; the checks go rede, cliente, vendedor, estado...
        typeInto(f.Estado.Choice, QStringLiteral("S"));
        typeInto(f.Vendedor.Choice, QStringLiteral("S"));
        qsizetype shown = presenter->records().size();
        click(f.BtnGravar);
        // Two criteria lack codes but one message appears, so the checks stop at the first
        // failure. Estado was chosen first, yet the message names the seller: the order of the
        // checks decides, not the order of typing.
        ASSERT_EQ(presenter->records().size(), shown + 1);
        EXPECT_EQ(presenter->records().last().text,
                  QStringLiteral(" Nenhum Vendedor foi selecionado!"));
        EXPECT_EQ(f.focusWidget(), f.Vendedor.Edit);

        // "Não" to the question writes nothing.
        typeInto(f.Vendedor.Choice, QStringLiteral("T"));
        // At "T" a criterion needs no codes, so the save now gets as far as the question.
        typeInto(f.Estado.Choice, QStringLiteral("T"));
        shown = presenter->records().size();
        presenter->answer(QStringLiteral("Não"));
        click(f.BtnGravar);
        ASSERT_EQ(presenter->records().size(), shown + 1);
        EXPECT_EQ(presenter->records().last().text, SCorretos);
        EXPECT_EQ(presenter->records().last().header, QStringLiteral("Responda"));
        EXPECT_EQ(linked("tlnk_promocao_cliente", "tlnk_cliente_fk_pk"), QString());

        // Tab in the last choice at "T" goes to the first; Enter there saves.
        f.Estado.Choice->setFocus();
        QTest::keyClick(f.Estado.Choice, Qt::Key_Tab);
        EXPECT_EQ(f.focusWidget(), f.Rede.Choice);
        // Tab has moved the focus to the first choice; it must come back before Enter is tried in
        // the last one.
        f.Estado.Choice->setFocus();
        presenter->answer(QStringLiteral("Sim"));
        QTest::keyClick(f.Estado.Choice, Qt::Key_Return);
        EXPECT_EQ(presenter->records().last().text, SCorretos);
    });
    EXPECT_EQ(linked("tlnk_promocao_cliente", "tlnk_cliente_fk_pk"),
              QStringLiteral("10017,10026,10053,1234567893"));
}

TEST_F(ManPromocaoAssociacaoTest, ConditionsChosenOrAllOfTheStore)
{
    onForm<TManPromocaoCondicaoAssociacao>(
        form->BtnCondicao, [&](TManPromocaoCondicaoAssociacao &f) {
            typeInto(f.Condicao.Choice, QStringLiteral("S"));
            click(f.BtnGravar);
            EXPECT_EQ(presenter->records().last().text,
                      QStringLiteral(" Nenhuma condição de venda foi selecionada!"));
            // A condition of another store or an inactive one is not offered.
            for (const char *code : {"4", "3"}) {
                // Counted afresh for each code, so that each refusal has to raise exactly one
                // message of its own.
                const qsizetype shown = presenter->records().size();
                typeInto(f.Condicao.Edit, QLatin1String(code));
                QTest::keyClick(f.Condicao.Edit, Qt::Key_Return);
                EXPECT_EQ(presenter->records().size(), shown + 1) << code;
            }
            // The filter that follows names code 2 alone, which shows that the refused 4 and 3 did
            // not enter the list.
            pick(f.Condicao, {QStringLiteral("2")});
            EXPECT_EQ(f.ConditionFilter(),
                      QStringLiteral("(TPED_CONDICAO_VENDA.TPED_CONDICAO_VENDA_PK = 2)"));
            presenter->answer(QStringLiteral("Sim"));
            click(f.BtnGravar);
            EXPECT_EQ(linked("tlnk_promocao_condicao", "tlnk_condicao_fk_pk"), QStringLiteral("2"));
            EXPECT_EQ(f.QRY_ASSOCIADOS->RecordCount(), 1);

            // Code 2 was picked earlier, but at "T" the filter ignores the list and is empty.
            typeInto(f.Condicao.Choice, QStringLiteral("T"));
            EXPECT_EQ(f.ConditionFilter(), QString());
            presenter->answer(QStringLiteral("Sim"));
            QTest::keyClick(f.Condicao.Choice, Qt::Key_Return);
            // Condition 2 was already linked by the first save; the second one still ends with one
            // row for each condition.
            EXPECT_EQ(linked("tlnk_promocao_condicao", "tlnk_condicao_fk_pk"),
                      QStringLiteral("1,2"));
            EXPECT_EQ(f.QRY_ASSOCIADOS->RecordCount(), 2);
        });
}
