// Sales of any number of items: copied whole, in one transaction, by the sales pass.
#include "sap_service/dtmparametros.h"
#include "sap_service/dtmtransacaoloja.h"
#include "sap_service/tests/sapfixture.h"
#include "sap_service/tests/vendaloja.h"
#include "testsupport/centraldb.h"
#include "testsupport/storedb.h"

#include <QSqlQuery>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace SapFixture;

namespace {

// The parameter is the number of items in the large sale, number 2.
class VendaGrande : public ::testing::TestWithParam<int>
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_dir.isValid());
        limparVendasCentrais();
        sqlCentral(
            QStringLiteral("DELETE FROM tloja_sap; "
                           "INSERT INTO tloja_sap (loja_sap_pk, loja_zemora_uk, host_servidor, "
                           "ativa_transacao, "
                           "tipo_extracao, assinatura) VALUES (1021, 21, '%1', 'S', 'F', 'a')")
                .arg(m_loja.connectionString()));
        // The store row and the ini file are both in place before the parameters object is built
        // from that folder.
        escreverArquivo(m_dir.path() + "/ParametrosSistema.ini",
                        (secaoOracle() + "[Loja]\nAtivaTransacao=1\n").toUtf8());
        TdtmParametros::Opcoes o;
        o.pasta = m_dir.path();
        // With the timer off, the pass under test is the single one the test starts through
        // executarPasso.
        o.timer = false;
        m_parametros = std::make_unique<TdtmParametros>(o);
    }

    // psql ends its output with a line break, which is trimmed so that the text can be compared
    // whole.
    static QString valor(const QString &sql)
    {
        return QString::fromUtf8(CentralDb::instance().psql(sql).trimmed());
    }

    QTemporaryDir m_dir;
    StoreDb m_loja;
    std::unique_ptr<TdtmParametros> m_parametros;
    LogMemoria m_log;
};

} // namespace

// The large sale sits between two ordinary ones, so a pass that stopped at it, or skipped it,
// would show in the list of copied sales.
TEST_P(VendaGrande, ASaleOfThatManyItemsIsCopiedWholeBetweenOrdinarySales)
{
    const int itens = GetParam();
    // Item n costs 1 to 10 cents (within the largest coupon value copied): the sale's total tells
    // a lost or doubled item. The store writes items 2..n from item 1 itself (one statement).
    const auto preco = [](int n) { return (n % 10 + 1) / 100.0; };
    // The zero is only a placeholder: cupom still creates the one item and the one payment, whose
    // amounts are filled in below.
    VendaLoja grande = VendaLoja::cupom(2, 0);
    // The code follows the rule the block below uses for the other items, 1000 plus the remainder
    // of n by 50, which is 1001 for item 1.
    grande.itens[0].codigo = 1001;
    grande.itens[0].preco = preco(1);
    // Ten items in a row add up to 0.55, so 1500 items make 82.50 and 20000 make 1100.00.
    double total = 0;
    for (int n = 1; n <= itens; ++n)
        total += preco(n);
    // Gross, net and payment are set to the same total, so the sale balances without discount,
    // surcharge or change.
    grande.bruto = grande.liquido = grande.pagamentos[0].valor = total;
    VendaLoja::gravar(m_loja, {VendaLoja::cupom(1, 5), grande, VendaLoja::cupom(3, 7)});
    // SET TERM moves the terminator to ^, because isql would otherwise cut the block at its first
    // inner semicolon. N starts at 2, as sequence 1 was written by gravar, and each turn adds the
    // item to both item tables. The price formula must stay in step with `preco`, or the expected
    // total no longer fits.
    m_loja.isql(QStringLiteral(
                    "SET TERM ^ ;\n"
                    "EXECUTE BLOCK AS DECLARE N INTEGER = 2; BEGIN WHILE (N <= %1) DO BEGIN "
                    "INSERT INTO TPED_PEDIDO_VENDA_ITEM (TPED_UNIDADE_FK_PK, "
                    "TPED_NUMERO_PEDIDO_FK_PK, TPED_CAIXA_FK_PK, TPED_SERIAL_ECF_FK_PK, "
                    "TPED_DATA_PEDIDO_FK_PK, TPED_SEQUENCIA_ITEM_PK, TPED_CODIGO_PRIMARIO_FK_PK, "
                    "TPED_CODIGO_SECUNDARIO_FK_PK, TPED_CODIGO_BARRAS, TPED_SITUACAO_TRIBUTARIA, "
                    "TPED_QUANTIDADE, TPED_PRECO_VENDA, TPED_VALOR_TOTAL_ITEM) VALUES (%2, 2, %3, "
                    "'%4', '%5', :N, 1000 + MOD(:N, 50), 0, '%6', 'T', 1, (MOD(:N, 10) + 1) / "
                    "100.0, (MOD(:N, 10) + 1) / 100.0); "
                    "INSERT INTO TNOT_ECF_ITEM (TNOT_UNIDADE_FK_PK, TNOT_NUMERO_CUPOM_FK_PK, "
                    "TNOT_CAIXA_FK_PK, TNOT_NUMERO_SERIE_FK_PK, TNOT_DATA_EMISSAO, "
                    "TNOT_SEQUENCIA_PK, TNOT_CODIGO_PRIMARIO_PK, TNOT_CODIGO_SECUNDARIO_PK, "
                    "TNOT_ALIQUOTA_ICMS) VALUES (%2, 2, %3, '%4', '%5', :N, 1000 + MOD(:N, 50), "
                    "0, 0); N = N + 1; END END^\nSET TERM ; ^\n")
                    .arg(itens)
                    .arg(grande.loja)
                    .arg(grande.pdv)
                    .arg(grande.serie, grande.data.toString(QStringLiteral("yyyy-MM-dd")),
                         grande.itens[0].ean));

    TdtmTransacaoLoja dm(*m_parametros, m_log.escrita());
    dm.setInfoLoja(1021, 77);
    dm.executarPasso();

    // Only the first 2000 bytes of the log are printed, to keep a failure readable.
    EXPECT_FALSE(m_log.texto().contains("Erro")) << m_log.texto().left(2000).toStdString();
    // The list would also show a sale copied twice, as its number would appear again.
    EXPECT_EQ(valor("SELECT string_agg(numero_transacao_uk::text, ',' ORDER BY "
                    "numero_transacao_uk) FROM ttransacao"),
              QStringLiteral("1,2,3"));
    const QString filhos =
        QStringLiteral("FROM ttransacao_item i JOIN ttransacao t ON t.id_pk = i.transacao_fk_uk "
                       "WHERE t.numero_transacao_uk = 2");
    // For 1500 items the expected text is "1500:1:1500:82.5000". The distinct count with the
    // lowest and highest number rules out a gap, and the sum catches a doubled item. Formatting to
    // four decimals drops the error gathered while adding doubles.
    EXPECT_EQ(valor("SELECT count(DISTINCT numero_item_uk) || ':' || min(numero_item_uk) || ':' "
                    "|| max(numero_item_uk) || ':' || sum(valor_total) " +
                    filhos),
              QStringLiteral("%1:1:%1:%2").arg(itens).arg(QString::number(total, 'f', 4)));
    // Keys drawn in the order of the items.
    EXPECT_EQ(valor("SELECT count(*) FROM (SELECT row_number() OVER (ORDER BY i.id_pk) AS a, "
                    "row_number() OVER (ORDER BY i.numero_item_uk) AS b " +
                    filhos + ") x WHERE a <> b"),
              QStringLiteral("0"));
    // One payment for each of the three sales, whatever the number of items.
    EXPECT_EQ(valor("SELECT count(*) FROM ttransacao_recebimentos"), QStringLiteral("3"));

    // The inner block ends the query's life, and the handle is then cleared, because Qt warns that
    // a connection is still in use if either is alive at removeDatabase.
    QSqlDatabase db = m_loja.open(QStringLiteral("verificacao_grande"));
    {
        QSqlQuery q(db);
        ASSERT_TRUE(q.exec(QStringLiteral("SELECT LIST(TPED_INTEGRADO) FROM (SELECT "
                                          "TPED_INTEGRADO FROM TPED_PEDIDO_VENDA ORDER BY "
                                          "TPED_NUMERO_PEDIDO_PK)")));
        ASSERT_TRUE(q.next());
        // The pass has to mark each sale in the store as integrated, the large one included.
        EXPECT_EQ(q.value(0).toString(), QStringLiteral("S,S,S"));
    }
    db = QSqlDatabase();
    QSqlDatabase::removeDatabase(QStringLiteral("verificacao_grande"));
}

// Both sizes are multiples of ten, though the total is computed item by item and would fit other
// sizes as well.
INSTANTIATE_TEST_SUITE_P(Itens, VendaGrande, ::testing::Values(1500, 20000));
