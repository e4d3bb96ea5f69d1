/*
 * Takes the DOTZ promotion form from insert to search: refused values keep it in insert mode and
 * leave the table alone, a valid record is stored with an audit row, and stored codes can be
 * looked up again. The fixture starts each test with one promotion, code 10, so a count of 1 after
 * a save means that nothing was added. fill types a whole record and needs the form in insert
 * mode, so the new button is pressed first.
 */
#include "commercial/man_promocao_dotz.h"
#include "commercial/tests/commercialfixture.h"
#include "ui/edits/ndateedit.h"
#include "ui/edits/ndbctrls.h"
#include "ui/edits/nfloatedit.h"
#include "ui/edits/nkeyctrls.h"
#include "ui/graphics/nbuttons.h"

#include <QLabel>
#include <QTest>

namespace {

class ManPromocaoDotzTest : public CommercialFixture
{
protected:
    void SetUp() override
    {
        CommercialFixture::SetUp();
        // The goods' references are cleared before the promotions they name are deleted. The audit
        // table is emptied so that the insert test can read its row without a WHERE clause.
        ShellSql(QStringLiteral(
            "UPDATE tmer_estoque SET tmer_promocao_dotz_pk = NULL; DELETE FROM tmer_promocao_dotz; "
            "INSERT INTO tmer_promocao_dotz VALUES (10, 'DEZ', 1.5, 100, 2, '2026-01-01', "
            "'2026-01-31'); TRUNCATE tsys_usuario_audit"));
        form = openRegistered<TManPromocaoDOTZ>(QStringLiteral("TManPromocaoDOTZ"));
        ASSERT_NE(form, nullptr);
    }
    void TearDown() override
    {
        form.reset();
        ShellSql(QStringLiteral("DELETE FROM tmer_promocao_dotz"));
        CommercialFixture::TearDown();
    }
    QString status() const { return form->FStatusValueLabel->text(); }
    void fill(const QString &code, const QString &extra)
    {
        typeInto(form->EDT_TMER_PROMOCAO_DOTZ_PK, code);
        // Typed in lower case on purpose of comparison: the stored text and the audit row have it
        // as DOBRO DE PONTOS.
        typeInto(form->EDT_TMER_DESCRICAO, QStringLiteral("dobro de pontos"));
        typeInto(form->EDT_TMER_FATOR_BONIFICACAO, QStringLiteral("2,25"));
        typeInto(form->EDT_TMER_BONIFICACAO_EXTRA, extra);
        typeInto(form->EDT_TMER_QTDE_BONIFICAO_EXTRA, QStringLiteral("3"));
        typeInto(form->EDT_TMER_DATA_INICIO, QStringLiteral("01/02/2026"));
        typeInto(form->EDT_TMER_DATA_FIM, QStringLiteral("28/02/2026"));
    }
    int stored() const
    {
        return ShellValue(QStringLiteral("SELECT count(*) FROM tmer_promocao_dotz")).toInt();
    }
    std::unique_ptr<TManPromocaoDOTZ> form;
};

} // namespace

TEST_F(ManPromocaoDotzTest, InsertChecksDigitsOnlyAndAudit)
{
    EXPECT_EQ(form->windowTitle(), QStringLiteral("Cadastro de Promoção DOTZ"));
    click(form->FNewButton);
    ASSERT_EQ(status(), QStringLiteral("Incluindo"));

    // The bonus edits take digits only.
    form->EDT_TMER_BONIFICACAO_EXTRA->setFocus();
    // Of the seven keys typed, the letters, the minus sign and the comma are dropped and 123
    // remains, so neither a negative nor a fractional bonus can be typed.
    QTest::keyClicks(form->EDT_TMER_BONIFICACAO_EXTRA, QStringLiteral("1a2-b,3"));
    EXPECT_EQ(form->EDT_TMER_BONIFICACAO_EXTRA->Text(), QStringLiteral("123"));

    struct Case
    {
        QString code, extra, message;
    };
    // Code 10 is taken by the fixture's row. Code 11 is free, so there the zero bonus is what gets
    // refused. An empty message asks only that something is shown, without comparing its text.
    const Case cases[] = {
        {QStringLiteral("10"), QStringLiteral("50"),
         QStringLiteral("Código de promoção já cadastrada!")},
        {QStringLiteral("11"), QStringLiteral("0"), QString()}, // the template's "not zero" text
    };
    for (const Case &c : cases) {
        fill(c.code, c.extra);
        const qsizetype shown = presenter->records().size();
        presenter->answer(QStringLiteral("Sim"));
        click(form->FApplyButton);
        ASSERT_GT(presenter->records().size(), shown) << c.code.toStdString();
        if (!c.message.isEmpty()) {
            EXPECT_EQ(texts().last(), c.message);
        }
        // The form is still inserting after a refusal, so the next case can fill it again without
        // pressing the new button.
        EXPECT_EQ(status(), QStringLiteral("Incluindo"));
        EXPECT_EQ(stored(), 1);
    }
    // The last case failed on its zero bonus, so the focus must be in that edit.
    EXPECT_EQ(form->focusWidget(), form->EDT_TMER_BONIFICACAO_EXTRA);

    // An end before the start.
    fill(QStringLiteral("11"), QStringLiteral("50"));
    // One day before the start of 01/02/2026 that fill has typed; the other values are valid, so
    // the period alone is refused.
    typeInto(form->EDT_TMER_DATA_FIM, QStringLiteral("31/01/2026"));
    presenter->answer(QStringLiteral("Sim"));
    click(form->FApplyButton);
    EXPECT_EQ(
        texts().last(),
        QStringLiteral("A data final de uma faixa precisa ser maior ou igual a data inicial."));
    EXPECT_EQ(stored(), 1);

    // Only the end date changes, and the same record is now accepted.
    typeInto(form->EDT_TMER_DATA_FIM, QStringLiteral("28/02/2026"));
    presenter->answer(QStringLiteral("Sim"));
    click(form->FApplyButton);
    EXPECT_EQ(status(), QStringLiteral("Consultando"));
    // One comparison covers six columns. A NULL in one of them would make the whole concatenation
    // NULL and fail it.
    EXPECT_EQ(ShellValue(QStringLiteral(
                  "SELECT tmer_descricao || '|' || tmer_fator_bonificacao || '|' || "
                  "tmer_bonificacao_extra || '|' || tmer_qtde_bonificao_extra || '|' || "
                  "tmer_data_inicio || '|' || tmer_data_fim FROM tmer_promocao_dotz "
                  "WHERE tmer_promocao_dotz_pk = 11")),
              QStringLiteral("DOBRO DE PONTOS|2.2500|50|3|2026-02-01|2026-02-28"));
    // The audit text keeps the form's notation: the factor stored as 2.2500 reads 2,2500, and
    // 2026-02-01 reads 01/02/2026.
    EXPECT_EQ(ShellValue(QStringLiteral("SELECT tsys_objeto || '|' || tsys_modulo || '|' || "
                                        "tsys_instancia || '|' || tsys_codigo FROM "
                                        "tsys_usuario_audit")),
              QStringLiteral("Promoção Dotz|Faturamento|Cadastro de Promoção DOTZ|Cod: 11, FB: "
                             "2,2500, BE: 50, QBE: 3, DTI: 01/02/2026, DTF: 28/02/2026, Desc: "
                             "DOBRO DE PONTOS"));
}

TEST_F(ManPromocaoDotzTest, SearchFindsOnlyStoredCodes)
{
    // The stored code goes first and the missing one second, so the last message belongs to 12.
    for (const QString &code : {QStringLiteral("10"), QStringLiteral("12")}) {
        if (form->GetState() != 0)
            click(form->FSearchButton);
        showActive(*form);
        typeInto(form->EDT_CONSULTA_PROMOCAO, code);
        QTest::keyClick(form->EDT_CONSULTA_PROMOCAO, Qt::Key_Return);
        // Work that the key press has queued runs here, before the next pass or the checks.
        QCoreApplication::processEvents();
    }
    EXPECT_EQ(texts().last(), QStringLiteral("Não foi possível abrir a manutenção"));
    EXPECT_EQ(form->EDT_CONSULTA_PROMOCAO->MaxLength(), 4);
}

TEST_F(ManPromocaoDotzTest, NewCodeIsOneTheSearchFinds)
{
    click(form->FNewButton);
    ASSERT_EQ(status(), QStringLiteral("Incluindo"));
    fill(QStringLiteral("123456789"), QStringLiteral("50"));
    // Nine digits are typed and the first four stay. That matches the search edit's limit of 4; a
    // longer code could be stored but not typed in full into the search.
    EXPECT_EQ(form->EDT_TMER_PROMOCAO_DOTZ_PK->Text(), QStringLiteral("1234"));
    presenter->answer(QStringLiteral("Sim"));
    click(form->FApplyButton);
    ASSERT_EQ(status(), QStringLiteral("Consultando"));
    // max finds the new row because 1234 is above the fixture's 10.
    ASSERT_EQ(
        ShellValue(QStringLiteral("SELECT max(tmer_promocao_dotz_pk) FROM tmer_promocao_dotz")),
        QStringLiteral("1234"));

    click(form->FSearchButton);
    showActive(*form);
    typeInto(form->EDT_CONSULTA_PROMOCAO, QStringLiteral("1234"));
    QTest::keyClick(form->EDT_CONSULTA_PROMOCAO, Qt::Key_Return);
    QCoreApplication::processEvents();
    EXPECT_EQ(form->EDT_TMER_DESCRICAO->Text(), QStringLiteral("DOBRO DE PONTOS"));
}
