/*
 * Checks two rules that the database itself keeps, by sending plain SQL through the shell helpers:
 * the calculated goods code is built from the two key columns on insert and on update, and a row
 * still in use cannot be deleted. The expected values rely on rows that no test here inserts, such
 * as goods 1001/1 and supplier 12345, so they must already be in the database.
 */
#include "commercial/tests/commercialfixture.h"

#include <QString>

namespace {

using CommercialSchemaTest = CommercialFixture;

QString calcCode(int primary, int secondary)
{
    return ShellValue(QStringLiteral("SELECT tmer_codigo_calc FROM tmer_mercadoria "
                                     "WHERE tmer_codigo_pri_pk = %1 AND tmer_codigo_sec_pk = %2")
                          .arg(primary)
                          .arg(secondary));
}

} // namespace

TEST_F(CommercialSchemaTest, GoodsCalculatedCodeFollowsTheCodes)
{
    EXPECT_EQ(calcCode(1001, 1), QStringLiteral("0001001.00001"));

    // A writer's own text is replaced; a change of the codes recalculates it.
    ShellSql(QStringLiteral("INSERT INTO tmer_mercadoria (tmer_codigo_pri_pk, tmer_codigo_sec_pk, "
                            "tmer_codigo_calc, tmer_nome) VALUES (7, 12, '7.12', 'TESTE')"));
    EXPECT_EQ(calcCode(7, 12), QStringLiteral("0000007.00012"));
    // Only the primary code changes: 1234567 fills all seven places, while the secondary part
    // stays at 00012.
    ShellSql(QStringLiteral("UPDATE tmer_mercadoria SET tmer_codigo_pri_pk = 1234567 "
                            "WHERE tmer_codigo_pri_pk = 7"));
    EXPECT_EQ(calcCode(1234567, 12), QStringLiteral("1234567.00012"));
}

TEST_F(CommercialSchemaTest, RegistersInUseRefuseDeletion)
{
    struct Case
    {
        const char *table;
        const char *where;
    };
    const Case cases[] = {
        {"tfor_fornecedor", "tfor_fornecedor_pk = 12345"},             // main supplier of stock
        {"tmer_mercadoria", "tmer_codigo_pri_pk = 2002"},              // stocked in unit 1
        {"tmer_grupo_mercadoria", "tmer_grupo_mercadoria_pk = 'CEL'"}, // group of goods
        {"tmer_familia", "tmer_familia_pk = 1"},                       // family of stock rows
        {"tvnd_vendedor", "tvnd_vendedor_pk = 3"},                     // default seller
        {"tcli_cliente", "tcli_cliente_pk = 10035"},                   // linked to unit 2
        {"tcli_cliente", "tcli_cliente_pk = 10053"},                   // card administrator
        {"tped_condicao_venda", "tped_condicao_venda_pk = 5"},         // instalments, customers
        {"tund_grupos_unidade", "tund_grupo_unidade_pk = 1"},          // units of the group
        {"tbas_rota_entrega", "tbas_rota_pk = 'R002'"},                // a customer's route
    };
    for (const Case &c : cases) {
        // All cases share the same two assertions, so the trace tells which row failed.
        SCOPED_TRACE(c.where);
        const QString where = QString::fromLatin1(c.where);
        const QString table = QString::fromLatin1(c.table);
        EXPECT_ANY_THROW(ShellSql(QStringLiteral("DELETE FROM %1 WHERE %2").arg(table, where)));
        // A count of 1 shows that the row existed and survived the refused deletion, so each
        // condition has to match exactly one row.
        EXPECT_EQ(ShellValue(QStringLiteral("SELECT count(*) FROM %1 WHERE %2").arg(table, where)),
                  QStringLiteral("1"));
    }
}
