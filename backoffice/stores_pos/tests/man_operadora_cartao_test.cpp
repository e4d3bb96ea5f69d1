/*
 * Drives the card operator form the way a user would, through keys and button clicks, and then
 * reads the database directly to see what was stored. The fixture starts each test with operators
 * 3 and 7 and an open form, and removes the rows again afterwards. Form actions that ask a
 * question take their reply from the presenter, so the reply has to be given before the click. The
 * form's own status label shows whether it is inserting or back to consulting, and the audit rows
 * written along the way are compared as a whole.
 */
#include "core/db/ndataset.h"
#include "stores_pos/man_operadora_cartao.h"
#include "stores_pos/tests/storesposfixture.h"
#include "ui/edits/ndbctrls.h"
#include "ui/edits/nkeyctrls.h"
#include "ui/graphics/nbuttons.h"

#include <QLabel>
#include <QTest>

namespace {

class ManOperadoraCartaoTest : public StoresPosFixture
{
protected:
    void SetUp() override
    {
        StoresPosFixture::SetUp();
        // Clearing first keeps rows left by an interrupted run from colliding with these keys. The
        // INSERT names no columns, so it depends on the table having these three in this order.
        ShellSql(clear() + QStringLiteral("INSERT INTO ttes_operadora_cartao VALUES "
                                          "(3, 'VISA', NULL), (7, 'MASTER', NULL);"));
        form = openRegistered<TManOperadoraCartao>(QStringLiteral("TManOperadoraCartao"));
        // A fatal failure here makes GoogleTest skip the test body, so the tests can use the form
        // without checking the pointer again.
        ASSERT_NE(form, nullptr);
    }
    void TearDown() override
    {
        // The form goes before its rows are deleted and before the base fixture is torn down.
        form.reset();
        ShellSql(clear());
        StoresPosFixture::TearDown();
    }
    static QString clear()
    {
        return QStringLiteral("DELETE FROM ttes_operadora_cartao;"
                              "DELETE FROM tsys_usuario_audit WHERE tsys_modulo = "
                              "'Controle do Sistema';");
    }
    QString status() const { return form->FStatusValueLabel->text(); }
    void search(const QString &code)
    {
        // Any state other than 0 needs the search button first, to bring the form back to where a
        // code can be typed. This lets a test call search() whatever it did before.
        if (form->GetState() != 0)
            click(form->FSearchButton);
        showActive(*form);
        typeInto(form->EDT_CONSULTA_OPERADORA, code);
        QTest::keyClick(form->EDT_CONSULTA_OPERADORA, Qt::Key_Return);
        QCoreApplication::processEvents();
    }
    void apply()
    {
        // The question comes up inside the click, so the reply must already be waiting.
        presenter->answer(QStringLiteral("Sim"));
        click(form->FApplyButton);
    }
    static QString operators()
    {
        return ShellValue(QStringLiteral(
            "SELECT string_agg(ttes_operadora_cartao_pk || ':' || ttes_nome, ',' ORDER BY 1) "
            "FROM ttes_operadora_cartao"));
    }
    static QString audit()
    {
        // In SQL, joining NULL with || gives NULL, and string_agg skips NULL values. Without
        // coalesce, an entry lacking a code or a value would vanish from the result instead of
        // showing an empty part.
        return ShellValue(QStringLiteral(
            "SELECT string_agg(tsys_tipo || '|' || tsys_objeto || '|' || coalesce(tsys_codigo, "
            "'') || '|' || tsys_instancia || '|' || coalesce(tsys_valor_anterior, '') || '|' || "
            "coalesce(tsys_valor_atual, ''), E'\\n' ORDER BY tsys_usuario_audit_pk) FROM "
            "tsys_usuario_audit WHERE tsys_modulo = 'Controle do Sistema'"));
    }
    std::unique_ptr<TManOperadoraCartao> form;
};

} // namespace

TEST_F(ManOperadoraCartaoTest, NewOperatorTakesNextCodeAndEachSaveWritesItsOwnAudit)
{
    // Code 5 lies between the seeded 3 and 7 and belongs to no operator, so the search fails and
    // the focus stays in the code edit.
    search(QStringLiteral("5"));
    EXPECT_EQ(texts().last(), QStringLiteral("Não foi possível abrir a manutenção"));
    EXPECT_EQ(form->focusWidget(), form->EDT_CONSULTA_OPERADORA);

    click(form->FSearchButton);
    click(form->FNewButton);
    ASSERT_EQ(status(), QStringLiteral("Incluindo"));
    EXPECT_FALSE(form->FPrintButton->isEnabled());
    apply();
    EXPECT_EQ(texts().last(), QStringLiteral("O preenchimento deste campo é obrigatório."));
    EXPECT_EQ(form->focusWidget(), form->EDT_TTES_NOME);
    typeInto(form->EDT_TTES_NOME, QStringLiteral("ELO"));
    apply();
    ASSERT_EQ(status(), QStringLiteral("Consultando"));
    // The new code is 8, one above the highest existing code 7; the gap after 3 is not filled.
    EXPECT_EQ(operators(), QStringLiteral("3:VISA,7:MASTER,8:ELO"));

    // A change tells itself apart from the insert and carries the new name.
    click(form->FEditButton);
    typeInto(form->EDT_TTES_NOME, QStringLiteral("ELO CARD"));
    apply();
    ASSERT_EQ(status(), QStringLiteral("Consultando"));

    presenter->answer(QStringLiteral("Sim"));
    click(form->FDeleteButton);
    EXPECT_EQ(operators(), QStringLiteral("3:VISA,7:MASTER"));
    const QString caption = QStringLiteral("Manutenção de Operadoras de Cartão");
    // Each entry reads type|object|code|instance|old value|new value. The insert leaves both
    // values empty, the change fills only the new one and the deletion only the old one. Exactly
    // three entries also show that the save refused for its blank name wrote none.
    EXPECT_EQ(audit(),
              QStringList({QStringLiteral("I|dados da operadora de Cartão 8 - ELO||") + caption +
                               QStringLiteral("||"),
                           QStringLiteral("A|dados da operadora de Cartão 8 - ELO CARD||") +
                               caption + QStringLiteral("||ELO CARD"),
                           QStringLiteral("E|dados referente a operadora de cartão 8 - : ELO "
                                          "CARD||") +
                               caption + QStringLiteral("|8 - ELO CARD|")})
                  .join(QLatin1Char('\n')));
}
