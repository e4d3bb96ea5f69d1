/*
 * Exercises the card network form with a refused insert, an accepted one and a rename, all through
 * keyboard and clicks. The fixture owns two codes, 0105 as the seeded network and 0200 as the one
 * a test adds, and removes both before and after each test. Results are read from the network
 * table and from the audit entries of one module, so other rows in those tables do not affect the
 * comparisons.
 */
#include "core/db/ndataset.h"
#include "stores_pos/man_rede_cartao.h"
#include "stores_pos/tests/storesposfixture.h"
#include "ui/edits/ndbctrls.h"
#include "ui/edits/nkeyctrls.h"
#include "ui/edits/ntagctrls.h"
#include "ui/graphics/nbuttons.h"

#include <QLabel>
#include <QTest>

namespace {

class ManRedeCartaoTest : public StoresPosFixture
{
protected:
    void SetUp() override
    {
        StoresPosFixture::SetUp();
        // The clean-up runs in the same call ahead of the insert, so a 0105 left by an interrupted
        // run does not collide with the seed.
        ShellSql(clear() + QStringLiteral("INSERT INTO ttes_rede_cartao (ttes_rede_cartao_pk, "
                                          "ttes_nome, ttes_nsu_integracao, ttes_cnpj, "
                                          "ttes_id_estabelecimento) VALUES "
                                          "('0105', 'CIELO', 'A', '11222333000181', '01');"));
        form = openRegistered<TManRedeCartao>(QStringLiteral("TManRedeCartao"));
        ASSERT_NE(form, nullptr);
    }
    void TearDown() override
    {
        form.reset();
        ShellSql(clear());
        StoresPosFixture::TearDown();
    }
    // Returns the SQL text without running it. Both statements end in a semicolon, which lets
    // SetUp append its insert directly.
    static QString clear()
    {
        return QStringLiteral("DELETE FROM ttes_rede_cartao WHERE ttes_rede_cartao_pk IN "
                              "('0105', '0200');"
                              "DELETE FROM tsys_usuario_audit WHERE tsys_modulo = "
                              "'Controle do Sistema';");
    }
    QString status() const { return form->FStatusValueLabel->text(); }
    // Outside state 0 the search button is clicked first to get back to the search edit. A freshly
    // opened form skips that click.
    void search(const QString &code)
    {
        if (form->GetState() != 0)
            click(form->FSearchButton);
        showActive(*form);
        typeInto(form->EDT_CONSULTA_REDE, code);
        QTest::keyClick(form->EDT_CONSULTA_REDE, Qt::Key_Return);
        QCoreApplication::processEvents();
    }
    void apply()
    {
        presenter->answer(QStringLiteral("Sim"));
        click(form->FApplyButton);
    }
    // Joins the fields of the two owned codes with colons. A null in any field would make that row
    // null and drop it from the result, so a missing network can also mean a missing value.
    static QString networks()
    {
        return ShellValue(QStringLiteral(
            "SELECT string_agg(ttes_rede_cartao_pk || ':' || ttes_nome || ':' || "
            "ttes_nsu_integracao || ':' || ttes_cnpj || ':' || ttes_id_estabelecimento, ',' "
            "ORDER BY 1) FROM ttes_rede_cartao WHERE ttes_rede_cartao_pk IN ('0105', '0200')"));
    }
    std::unique_ptr<TManRedeCartao> form;
};

} // namespace

// One insertion meets a used code, then a wrong CNPJ, and succeeds once both are corrected.
TEST_F(ManRedeCartaoTest, UsedCodeAndWrongCnpjAreRefusedBeforeAnythingIsWritten)
{
    click(form->FNewButton);
    ASSERT_EQ(status(), QStringLiteral("Incluindo"));
    EXPECT_FALSE(form->FPrintButton->isEnabled());
    typeInto(form->EDT_TTES_REDE_CARTAO_PK, QStringLiteral("0105"));
    QTest::keyClick(form->EDT_TTES_REDE_CARTAO_PK, Qt::Key_Tab);
    EXPECT_EQ(texts().last(), QStringLiteral("O código informa já existe. Informe outro."));
    EXPECT_EQ(form->focusWidget(), form->EDT_TTES_REDE_CARTAO_PK);

    typeInto(form->EDT_TTES_REDE_CARTAO_PK, QStringLiteral("0200"));
    typeInto(form->EDT_TTES_NOME, QStringLiteral("REDE X"));
    typeInto(form->EDT_TTES_NSU_INTEGRACAO, QStringLiteral("b"));
    // The last digit is wrong. For 1122233300018 the weighted sum is 120, which leaves 10 modulo
    // 11, so the second check digit is 11 - 10 = 1 and not 2.
    typeInto(form->EDT_TTES_CNPJ, QStringLiteral("11222333000182"));
    typeInto(form->EDT_TTES_ESTABELECIMENTO, QStringLiteral("07"));
    apply();
    EXPECT_EQ(texts().last(), QStringLiteral("CNPJ Inválido! Verifique."));
    EXPECT_EQ(form->focusWidget(), form->EDT_TTES_CNPJ);
    // Still just the seeded network: the refused save left no partial 0200 row.
    EXPECT_EQ(networks(), QStringLiteral("0105:CIELO:A:11222333000181:01"));

    // Typed with its punctuation, the CNPJ is taken whole and stored bare.
    typeInto(form->EDT_TTES_CNPJ, QStringLiteral("11.222.333/0001-81"));
    apply();
    EXPECT_EQ(status(), QStringLiteral("Consultando"));
    // The NSU value typed as "b" is stored as "B".
    EXPECT_EQ(networks(), QStringLiteral("0105:CIELO:A:11222333000181:01,"
                                         "0200:REDE X:B:11222333000181:07"));
}

TEST_F(ManRedeCartaoTest, RenameWritesOneChangeEntryWithTheNewName)
{
    // A failed search must not block the next one, so 0105 is looked up straight after it.
    search(QStringLiteral("0999"));
    EXPECT_EQ(texts().last(), QStringLiteral("Não foi possível abrir a manutenção"));
    search(QStringLiteral("0105"));
    ASSERT_EQ(status(), QStringLiteral("Consultando"));
    click(form->FEditButton);
    typeInto(form->EDT_TTES_NOME, QStringLiteral("CIELO SA"));
    apply();
    ASSERT_EQ(status(), QStringLiteral("Consultando"));
    // Entries are joined by line breaks, so a second one would show as an extra line. coalesce
    // turns nulls into empty text, which gives the two "||" gaps for the code and the previous
    // value. The object text already carries the new name, "0105 - CIELO SA".
    EXPECT_EQ(ShellValue(QStringLiteral(
                  "SELECT string_agg(tsys_tipo || '|' || tsys_objeto || '|' || "
                  "coalesce(tsys_codigo, '') || '|' || tsys_instancia || '|' || "
                  "coalesce(tsys_valor_anterior, '') || '|' || tsys_valor_atual, E'\\n') FROM "
                  "tsys_usuario_audit WHERE tsys_modulo = 'Controle do Sistema'")),
              QStringLiteral("A|dados da rede de Cartão 0105 - CIELO SA||Manutenção de Redes de "
                             "Cartões||CIELO SA"));
    // Fields that were not typed into keep their seeded values.
    EXPECT_EQ(networks(), QStringLiteral("0105:CIELO SA:A:11222333000181:01"));
}
