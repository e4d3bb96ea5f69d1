#include "core/db/ndataset.h"
#include "core/validation/ndbvalidtext.h"
#include "stores_pos/man_cartao_credito.h"
#include "stores_pos/tests/storesposfixture.h"
#include "ui/edits/ndbctrls.h"
#include "ui/edits/nfloatedit.h"
#include "ui/edits/nkeyctrls.h"
#include "ui/edits/ntagctrls.h"
#include "ui/graphics/nbuttons.h"
#include "ui/graphics/nextctrls.h"

#include <QLabel>
#include <QTest>

namespace {

const QString SDesconto =
    QStringLiteral("Percentual do desconto não pode ser maior ou igual a 100%. Verifique!");
const QString SCnpj = QStringLiteral("Informe um CNPJ válido para a Credenciadora de Cartão!");

class ManCartaoCreditoTest : public StoresPosFixture
{
protected:
    void SetUp() override
    {
        StoresPosFixture::SetUp();
        ShellSql(clear() + QStringLiteral("INSERT INTO ttes_operadora_cartao VALUES "
                                          "(5, 'ADM', 10053), (6, 'OUTRA', 10026);"));
        form = openRegistered<TManCartaoCredito>(QStringLiteral("TManCartaoCredito"));
        ASSERT_NE(form, nullptr);
    }
    void TearDown() override
    {
        form.reset();
        ShellSql(clear());
        StoresPosFixture::TearDown();
    }
    static QString clear()
    {
        return QStringLiteral("DELETE FROM ttes_cartao_credito WHERE ttes_cartao_credito_pk > 3;"
                              "DELETE FROM ttes_operadora_cartao;"
                              "DELETE FROM tsys_usuario_audit WHERE tsys_objeto = "
                              "'CARTAO DE CREDITO';");
    }
    QString status() const { return form->FStatusValueLabel->text(); }
    void apply()
    {
        presenter->answer(QStringLiteral("Sim"));
        click(form->FApplyButton);
    }
    // A new card with every mandatory value, without instalments and TEF.
    void newCard()
    {
        if (form->GetState() != 0)
            click(form->FSearchButton);
        click(form->FNewButton);
        ASSERT_EQ(status(), QStringLiteral("Incluindo"));
        typeInto(form->EDT_TTES_OPERADORA, QStringLiteral("5"));
        typeInto(form->EDT_TTES_CLIENTE_CENTRAL_FK, QStringLiteral("10053"));
        typeInto(form->EDT_TTES_NOME, QStringLiteral("cartao teste"));
        typeInto(form->EDT_TTES_STATUS, QStringLiteral("A"));
        typeInto(form->EDT_TTES_VENDEDOR_CENTRAL_FK, QStringLiteral("1"));
        typeInto(form->EDT_TTES_DIA_VENCIMENTO, QStringLiteral("30"));
        typeInto(form->EDT_TTES_USA_TEF, QStringLiteral("N"));
    }
    static QString saved()
    {
        return ShellValue(QStringLiteral(
            "SELECT ttes_cartao_credito_pk || '|' || ttes_unidade_fk_pk || '|' || "
            "ttes_cliente_central_fk || '|' || ttes_parcela_inicial || '|' || "
            "ttes_parcela_final || '|' || ttes_parcela_minima || '|' || ttes_parcelamento_adm "
            "|| '|' || coalesce(ttes_coeficiente_juros::text, '-') || '|' || ttes_abate_taxa_adm "
            "|| '|' || "
            "ttes_percentual_desc_promo FROM ttes_cartao_credito WHERE ttes_cartao_credito_pk "
            "> 3"));
    }
    std::unique_ptr<TManCartaoCredito> form;
};

} // namespace

TEST_F(ManCartaoCreditoTest, ApplyForcesInstalmentValuesAndRefusesInconsistentOnes)
{
    EXPECT_EQ(form->windowTitle(), QStringLiteral("Manutenção de Cartões de Crédito"));
    const QString notZero = DBValidTexts().SNotZero;
    struct Case
    {
        const char *what;
        std::function<void(TManCartaoCredito &)> fill;
        QString message; // empty: the card is saved
        QWidget *(*focus)(TManCartaoCredito &);
        QString row; // the saved row
    };
    const std::vector<Case> cases = {
        {"no instalments: hidden values forced",
         [](TManCartaoCredito &f) {
             typeInto(f.EDT_TTES_PARCELA_SIM_NAO, QStringLiteral("S"));
             typeInto(f.EDT_TTES_PARCELAMENTO_ADM, QStringLiteral("C"));
             typeInto(f.EDT_TTES_PARCELA_INICIAL, QStringLiteral("5"));
             typeInto(f.EDT_TTES_PARCELA_FINAL, QStringLiteral("9"));
             typeInto(f.EDT_TTES_PARCELA_MINIMA, QStringLiteral("20,00"));
             typeInto(f.EDT_TTES_PREDATA, QStringLiteral("N"));
             typeInto(f.EDT_TTES_PARCELA_SIM_NAO, QStringLiteral("N"));
         },
         {},
         nullptr,
         QStringLiteral("4|1|10053|1|1|0.00|A|-|N|0.00")},
        {"store financing without minimum",
         [](TManCartaoCredito &f) {
             typeInto(f.EDT_TTES_PARCELA_SIM_NAO, QStringLiteral("S"));
             typeInto(f.EDT_TTES_PARCELAMENTO_ADM, QStringLiteral("C"));
             typeInto(f.EDT_TTES_PARCELA_MINIMA, QStringLiteral("0"));
         },
         notZero,
         [](TManCartaoCredito &f) -> QWidget * { return f.EDT_TTES_PARCELA_MINIMA; },
         {}},
        {"administrator financing without coefficient",
         [](TManCartaoCredito &f) {
             typeInto(f.EDT_TTES_PARCELA_SIM_NAO, QStringLiteral("S"));
             typeInto(f.EDT_TTES_PARCELAMENTO_ADM, QStringLiteral("B"));
             typeInto(f.EDT_TTES_COEFICIENTE_JUROS, QString());
         },
         notZero,
         [](TManCartaoCredito &f) -> QWidget * { return f.EDT_TTES_COEFICIENTE_JUROS; },
         {}},
        {"administrator financing: minimum stored as 0",
         [](TManCartaoCredito &f) {
             typeInto(f.EDT_TTES_PARCELA_SIM_NAO, QStringLiteral("S"));
             typeInto(f.EDT_TTES_PARCELAMENTO_ADM, QStringLiteral("C"));
             typeInto(f.EDT_TTES_PARCELA_MINIMA, QStringLiteral("15,00"));
             typeInto(f.EDT_TTES_PARCELAMENTO_ADM, QStringLiteral("B"));
             typeInto(f.EDT_TTES_PARCELA_FINAL, QStringLiteral("6"));
             typeInto(f.EDT_TTES_COEFICIENTE_JUROS, QStringLiteral("1,05"));
             typeInto(f.EDT_TTES_PREDATA, QStringLiteral("N"));
             typeInto(f.EDT_TTES_CDC, QStringLiteral("N"));
         },
         {},
         nullptr,
         QStringLiteral("4|1|10053|1|6|0.00|B|1.05000000|N|0.00")},
        {"discount 100",
         [](TManCartaoCredito &f) { typeInto(f.EDT_TTES_PERC_DESC_PROMO, QStringLiteral("100")); },
         SDesconto,
         [](TManCartaoCredito &f) -> QWidget * { return f.EDT_TTES_PERC_DESC_PROMO; },
         {}},
        {"discount 99,40",
         [](TManCartaoCredito &f) {
             typeInto(f.EDT_TTES_PERC_DESC_PROMO, QStringLiteral("99,40"));
         },
         {},
         nullptr,
         QStringLiteral("4|1|10053|1|1|0.00|A|-|N|99.40")},
        {"no fees: empty deduction stored as N",
         [](TManCartaoCredito &f) { typeInto(f.EDT_ABATE_TAXA_ADM, QString()); },
         {},
         nullptr,
         QStringLiteral("4|1|10053|1|1|0.00|A|-|N|0.00")},
        {"TEF with a wrong CNPJ",
         [](TManCartaoCredito &f) {
             typeInto(f.EDT_TTES_USA_TEF, QStringLiteral("S"));
             typeInto(f.EDT_TTES_CNPJ_CREDENCIADORA, QStringLiteral("11222333000182"));
         },
         SCnpj,
         [](TManCartaoCredito &f) -> QWidget * { return f.EDT_TTES_CNPJ_CREDENCIADORA; },
         {}},
        {"TEF without CNPJ",
         [](TManCartaoCredito &f) { typeInto(f.EDT_TTES_USA_TEF, QStringLiteral("S")); },
         {},
         nullptr,
         QStringLiteral("4|1|10053|1|1|0.00|A|-|N|0.00")},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        newCard();
        c.fill(*form);
        const qsizetype shown = texts().size();
        apply();
        if (c.message.isEmpty()) {
            EXPECT_EQ(texts().mid(shown), QStringList{QStringLiteral("Os dados estão corretos?")})
                << form->focusWidget()->objectName().toStdString();
            EXPECT_EQ(status(), QStringLiteral("Consultando"));
            EXPECT_EQ(saved(), c.row);
        } else {
            ASSERT_GT(texts().size(), shown);
            EXPECT_EQ(texts().last(), c.message);
            EXPECT_EQ(form->focusWidget(), c.focus(*form))
                << form->focusWidget()->objectName().toStdString();
            EXPECT_EQ(status(), QStringLiteral("Incluindo"));
            EXPECT_EQ(saved(), QString());
            presenter->answer(QStringLiteral("Sim"));
            click(form->FCancelButton);
        }
        ShellSql(
            QStringLiteral("DELETE FROM ttes_cartao_credito WHERE ttes_cartao_credito_pk > 3"));
    }
}

TEST_F(ManCartaoCreditoTest, CodeIsTheTableMaximumPlusOneAndOperatorBringsItsCustomer)
{
    click(form->FNewButton);
    typeInto(form->EDT_TTES_OPERADORA, QStringLiteral("5"));
    typeInto(form->EDT_TTES_NOME, QStringLiteral("cartao teste"));
    EXPECT_EQ(form->EDT_TTES_CLIENTE_CENTRAL_FK->Text(), QStringLiteral("10053"));
    typeInto(form->EDT_TTES_STATUS, QStringLiteral("A"));
    typeInto(form->EDT_TTES_DIA_VENCIMENTO, QStringLiteral("30"));
    typeInto(form->EDT_TTES_USA_TEF, QStringLiteral("N"));
    // Another operator overwrites the customer; the record moves to unit 2, whose own highest
    // card is 2.
    typeInto(form->FManEditUnit, QStringLiteral("2"));
    typeInto(form->EDT_TTES_OPERADORA, QStringLiteral("6"));
    QTest::keyClick(form->EDT_TTES_OPERADORA, Qt::Key_Tab);
    EXPECT_EQ(form->EDT_TTES_CLIENTE_CENTRAL_FK->Text(), QStringLiteral("10026"));
    typeInto(form->EDT_TTES_OPERADORA, QStringLiteral("5"));
    QTest::keyClick(form->EDT_TTES_OPERADORA, Qt::Key_Tab);
    typeInto(form->EDT_TTES_VENDEDOR_CENTRAL_FK, QStringLiteral("2"));
    // The last instalment below the first is refused on leaving its edit.
    typeInto(form->EDT_TTES_PARCELA_SIM_NAO, QStringLiteral("S"));
    typeInto(form->EDT_TTES_PARCELA_INICIAL, QStringLiteral("3"));
    typeInto(form->EDT_TTES_PARCELA_FINAL, QStringLiteral("2"));
    QTest::keyClick(form->EDT_TTES_PARCELA_FINAL, Qt::Key_Tab);
    EXPECT_EQ(texts().last(),
              QStringLiteral("A parcela final não pode ser menor que a parcela inicial! "
                             "Verifique."));
    EXPECT_EQ(form->focusWidget(), form->EDT_TTES_PARCELA_FINAL);
    typeInto(form->EDT_TTES_PARCELA_SIM_NAO, QStringLiteral("N"));
    apply();
    ASSERT_EQ(status(), QStringLiteral("Consultando")) << texts().join('|').toStdString();
    EXPECT_EQ(saved(), QStringLiteral("4|2|10053|1|1|0.00|A|-|N|0.00"));
    EXPECT_EQ(ShellValue(QStringLiteral("SELECT tsys_tipo || '|' || tsys_modulo || '|' || "
                                        "tsys_instancia FROM tsys_usuario_audit WHERE "
                                        "tsys_objeto = 'CARTAO DE CREDITO'")),
              QStringLiteral("I|Faturamento|Manutenção de Cartões de Crédito"));
}
