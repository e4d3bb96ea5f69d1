#include "sap_service/dtmparametros.h"
#include "sap_service/dtmtransacaoloja.h"
#include "sap_service/leituraloja.h"
#include "sap_service/logarquivo.h"
#include "sap_service/tests/sapfixture.h"
#include "sap_service/tests/vendaloja.h"
#include "sap_service/transacaofirebird.h"
#include "sap_service/uutils.h"
#include "testsupport/centraldb.h"
#include "testsupport/storedb.h"

#include <QSqlError>
#include <QSqlQuery>
#include <QTemporaryDir>

#include <condition_variable>
#include <mutex>
#include <thread>

#include <gtest/gtest.h>

using namespace SapFixture;

namespace {

class Transacao : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_dir.isValid());
        limparVendasCentrais();
        sqlCentral(QStringLiteral(
            "DROP TRIGGER IF EXISTS tr_teste ON ttransacao; DELETE FROM tloja_sap; "
            "DELETE FROM ttransacao_item_imposto; DELETE FROM tcli_cliente; DROP TRIGGER IF EXISTS "
            "tr_teste_ev "
            "ON tfis_pdv_eventos; DROP TRIGGER IF EXISTS tr_teste_ev ON tfis_evento_nfce; DROP "
            "TRIGGER IF EXISTS "
            "tr_teste_ev ON tinutilizacao_nfce; DROP TRIGGER IF EXISTS tr_teste_ev ON "
            "toperacao_nfiscal"));
        m_loja = std::make_unique<StoreDb>();
        definirLoja(QStringLiteral("F"), m_loja->connectionString());
        configurar(QString());
        m_dm = std::make_unique<TdtmTransacaoLoja>(*m_parametros, m_log.escrita());
        m_dm->setInfoLoja(1021, 77);
    }
    void TearDown() override
    {
        m_dm.reset();
        m_verificacao = QSqlDatabase();
        m_parametros.reset();
        m_loja.reset();
    }

    void definirLoja(const QString &tipoExtracao, const QString &host,
                     const QString &extra = QString())
    {
        sqlCentral(
            QStringLiteral(
                "DELETE FROM tloja_sap; INSERT INTO tloja_sap (loja_sap_pk, loja_zemora_uk, "
                "host_servidor, ativa_transacao, tipo_extracao, data_inicio_extracao, "
                "data_fim_extracao, assinatura) VALUES (1021, 21, '%1', 'S', '%2', %3, 'a')")
                .arg(host, tipoExtracao, extra.isEmpty() ? QStringLiteral("NULL, NULL") : extra));
        if (m_parametros)
            m_parametros->carregarParametrosSistema();
    }
    void configurar(const QString &extra)
    {
        escreverArquivo(m_dir.path() + "/ParametrosSistema.ini",
                        (secaoOracle() + "[Loja]\nAtivaTransacao=1\n" + extra).toUtf8());
        if (m_parametros) {
            m_parametros->carregarParametrosSistema();
            return;
        }
        TdtmParametros::Opcoes o;
        o.pasta = m_dir.path();
        o.timer = false;
        m_parametros = std::make_unique<TdtmParametros>(o);
    }

    static int contar(const QString &sql)
    {
        return CentralDb::instance()
            .psql(QStringLiteral("SELECT count(*) FROM ") + sql)
            .trimmed()
            .toInt();
    }
    static QString valor(const QString &sql)
    {
        return QString::fromUtf8(CentralDb::instance().psql(sql).trimmed());
    }
    QString flagLoja(const QString &sql)
    {
        if (!m_verificacao.isOpen())
            m_verificacao = m_loja->open(QStringLiteral("verificacao"));
        QSqlQuery q(m_verificacao);
        if (!q.exec(sql) || !q.next())
            return QStringLiteral("?");
        return q.value(0).toString().trimmed();
    }
    QString flagVenda(int numero)
    {
        return flagLoja(
            QStringLiteral(
                "SELECT TPED_INTEGRADO FROM TPED_PEDIDO_VENDA WHERE TPED_NUMERO_PEDIDO_PK = %1")
                .arg(numero));
    }

public:
    void evento(int numero, int nnf, const QString &status)
    {
        sqlCentral(
            QStringLiteral(
                "INSERT INTO tfis_evento_nfce (tfis_unidade_fk_pk, tfis_serial_vecf_pk, "
                "tfis_numero_nota_pk, tfis_serie_nota_pk, tfis_status_sefaz_pk, tfis_coo, "
                "tfis_caixa, "
                "tfis_data, tfis_versao_xml, tfis_chave_acesso, tfis_protocolo, tfis_modelo) "
                "VALUES "
                "(21, 'SER001', %1, '1', '%2', %3, 2, CURRENT_DATE, '4.00', 'CHAVE%3', 'PROT', 65)")
                .arg(nnf)
                .arg(status)
                .arg(numero));
    }
    void eventoSat(int numero, const QString &op)
    {
        sqlCentral(QStringLiteral("INSERT INTO tfis_evento_sat (tfis_unidade_fk_pk, "
                                  "tfis_numero_cupom_pk, tfis_serial_pk, "
                                  "tfis_data_pk, tfis_operacao_pk, tfis_serie_sat, "
                                  "tfis_chave_acesso, tfis_numero_nota, "
                                  "tfis_hora) VALUES (21, %1, 'SER001', CURRENT_DATE, '%2', "
                                  "'SAT9', 'CFE%1', %1, '09:08:07')")
                       .arg(numero)
                       .arg(op));
    }

protected:
    QSqlDatabase m_verificacao;
    QTemporaryDir m_dir;
    std::unique_ptr<StoreDb> m_loja;
    std::unique_ptr<TdtmParametros> m_parametros;
    LogMemoria m_log;
    std::unique_ptr<TdtmTransacaoLoja> m_dm;
};

QString chaveContingencia()
{
    QString chave(44, u'1');
    chave[34] = u'9';
    return chave;
}

} // namespace

TEST_F(Transacao, EachSaleKindIsCommittedOnlyWhenItsTotalsAndFiscalEventAllowIt)
{
    struct Caso
    {
        const char *nome;
        std::function<VendaLoja()> venda;
        std::function<void(Transacao &)> eventos;
        bool copiada;
        const char *tipoCentral;
        const char *filhos; // child table expected to hold one row, or nullptr
    };
    const Caso casos[] = {
        {"P matching", [] { return VendaLoja::cupom(1, 10.5); }, nullptr, true, "P", nullptr},
        {"P item off by 0.0001",
         [] {
             auto v = VendaLoja::cupom(2, 10.5);
             v.itens[0].preco = 10.5001;
             return v;
         },
         nullptr, false, nullptr, nullptr},
        {"N without event",
         [] {
             auto v = VendaLoja::cupom(3, 7, QStringLiteral("N"));
             v.nnf = 503;
             return v;
         },
         nullptr, false, nullptr, nullptr},
        {"N authorised",
         [] {
             auto v = VendaLoja::cupom(4, 7, QStringLiteral("N"));
             v.nnf = 504;
             return v;
         },
         [](Transacao &t) { t.evento(4, 504, QStringLiteral("100")); }, true, "N",
         "ttransacao_nfce"},
        {"N voided number 102",
         [] {
             auto v = VendaLoja::cupom(5, 7, QStringLiteral("N"));
             v.nnf = 505;
             return v;
         },
         [](Transacao &t) { t.evento(5, 505, QStringLiteral("102")); }, true, "NI", nullptr},
        {"N cancelled needs 135",
         [] {
             auto v = VendaLoja::cupom(6, 7, QStringLiteral("N"));
             v.nnf = 506;
             v.integrado = QStringLiteral("S");
             v.cancelada = true;
             return v;
         },
         [](Transacao &t) {
             t.evento(6, 506, QStringLiteral("100"));
             t.evento(6, 506, QStringLiteral("135"));
         },
         true, "N", "ttransacao_nfce"},
        {"N offline contingency",
         [] {
             auto v = VendaLoja::cupom(7, 7, QStringLiteral("N"));
             v.nnf = 507;
             v.chave = chaveContingencia();
             return v;
         },
         nullptr, true, "N", nullptr},
        {"SAT authorised", [] { return VendaLoja::cupom(8, 3, QStringLiteral("S")); },
         [](Transacao &t) { t.eventoSat(8, QStringLiteral("A")); }, true, "S", "ttransacao_cfesat"},
        {"SAT cancelled",
         [] {
             auto v = VendaLoja::cupom(9, 3, QStringLiteral("S"));
             v.integrado = QStringLiteral("S");
             v.cancelada = true;
             return v;
         },
         [](Transacao &t) {
             t.eventoSat(9, QStringLiteral("A"));
             t.eventoSat(9, QStringLiteral("C"));
         },
         true, "S", "ttransacao_cfesat"},
        {"SAT voided", [] { return VendaLoja::cupom(10, 3, QStringLiteral("M")); },
         [](Transacao &t) { t.eventoSat(10, QStringLiteral("I")); }, true, "NI", nullptr},
        {"SAT without event", [] { return VendaLoja::cupom(11, 3, QStringLiteral("S")); }, nullptr,
         false, nullptr, nullptr},
        {"R wrong totals",
         [] {
             auto v = VendaLoja::cupom(12, 20, QStringLiteral("R"));
             v.itens.clear();
             v.liquido = 99;
             v.nsu = QStringLiteral("NSU-1");
             return v;
         },
         nullptr, true, "R", nullptr},
        {"SC with consumer",
         [] {
             auto v = VendaLoja::cupom(13, 50, QStringLiteral("SC"));
             v.consumidor = true;
             return v;
         },
         nullptr, true, "SC", "ttransacao_cliente_segcel"},
    };
    QVector<VendaLoja> vendas;
    for (const Caso &c : casos) {
        vendas.append(c.venda());
        if (c.eventos)
            c.eventos(*this);
    }
    VendaLoja::gravar(*m_loja, vendas);
    m_dm->executarPasso();
    for (const Caso &c : casos) {
        const int numero = c.venda().numero;
        SCOPED_TRACE(c.nome);
        const QString onde =
            QStringLiteral("ttransacao WHERE numero_transacao_uk = %1").arg(numero);
        EXPECT_EQ(contar(onde), c.copiada ? 1 : 0);
        const bool cancelada = c.venda().cancelada;
        EXPECT_EQ(cancelada ? flagLoja(QStringLiteral(
                                           "SELECT TPED_INTEGRADO FROM TPED_PEDIDOS_CANCELADOS "
                                           "WHERE TPED_NUMERO_CUPOM_PK = %1")
                                           .arg(numero))
                            : flagVenda(numero),
                  c.copiada ? QStringLiteral("S") : QStringLiteral("N"));
        if (!c.copiada)
            continue;
        EXPECT_EQ(valor(QStringLiteral("SELECT tipo FROM ") + onde),
                  QString::fromLatin1(c.tipoCentral));
        for (const char *filho :
             {"ttransacao_nfce", "ttransacao_cfesat", "ttransacao_cliente_segcel"})
            EXPECT_EQ(contar(QStringLiteral("%1 f JOIN ttransacao t ON t.id_pk = f.transacao_fk_uk "
                                            "WHERE t.numero_transacao_uk = %2")
                                 .arg(QString::fromLatin1(filho))
                                 .arg(numero)),
                      c.filhos && qstrcmp(c.filhos, filho) == 0 ? 1 : 0)
                << filho;
    }
    EXPECT_EQ(valor("SELECT nsu_servico FROM ttransacao WHERE numero_transacao_uk = 12"),
              QStringLiteral("NSU-1"));
    EXPECT_EQ(valor("SELECT nsu_servico IS NULL FROM ttransacao WHERE numero_transacao_uk = 1"),
              QStringLiteral("t"));
    EXPECT_EQ(valor("SELECT cidade || '/' || cep FROM ttransacao_cliente_segcel"),
              QStringLiteral("Recife/50000100"));
    EXPECT_EQ(
        valor("SELECT ver_nfe || '|' || cod_status_nfe FROM ttransacao_nfce n JOIN ttransacao t "
              "ON t.id_pk = n.transacao_fk_uk WHERE t.numero_transacao_uk = 6"),
        QStringLiteral("4.0000|135"));

    // No error entry for the waiting sales, one notice each, and none again the same day.
    const QByteArray log = m_log.texto();
    EXPECT_FALSE(log.contains("#1 -")) << log.toStdString();
    EXPECT_EQ(log.count("Transação ainda não integrada"), 3) << log.toStdString();
    m_dm->executarPasso();
    EXPECT_EQ(m_log.texto().count("Transação ainda não integrada"), 3);
}

TEST_F(Transacao, HeaderItemsAndPaymentsFollowTheMappings)
{
    sqlCentral(QStringLiteral(
        "INSERT INTO ttransacao_item_imposto (situacao_tributaria_zemora, aliquota, situacao_icms, "
        "situacao_ipi, cfop, situacao_tributaria) VALUES ('T', 17.00, '00', 'IP1', '5102', "
        "'T17')"));
    VendaLoja v;
    v.numero = 40;
    v.hora = QStringLiteral("9:5");
    v.bruto = 150;
    v.liquido = 150;
    v.desconto = 5;
    v.acrescimo = 2;
    v.troco = 10;
    v.origemTroco = 1;
    v.consumidor = true;
    v.documentoConsumidor = QStringLiteral("11111111111");
    VendaLoja::Item a;
    a.preco = 100;
    a.aliquota = 17;
    VendaLoja::Item b;
    b.sequencia = 2;
    b.codigo = 2000;
    b.preco = 25;
    b.quantidade = 2;
    b.situacao = QStringLiteral("X9");
    b.ean = QString();
    v.itens = {a, b};
    auto pag = [](int seq, int tipo, double valor) {
        VendaLoja::Pagamento p;
        p.sequencia = seq;
        p.tipo = tipo;
        p.valor = valor;
        return p;
    };
    VendaLoja::Pagamento cartao = pag(3, 7, 20);
    cartao.banco = QStringLiteral("1-2/345");
    cartao.agencia = QStringLiteral("33");
    cartao.conta = QStringLiteral("4111");
    VendaLoja::Pagamento tef = pag(4, 18, 20);
    tef.tefNsu = QStringLiteral("999");
    tef.tefRede = QStringLiteral("5");
    v.pagamentos = {pag(1, 1, 50), pag(2, 1, 70), cartao, tef, pag(5, 13, 5)};
    v.gravar(*m_loja);

    m_dm->executarPasso();
    ASSERT_EQ(contar("ttransacao"), 1) << m_log.texto().toStdString();
    EXPECT_EQ(valor("SELECT to_char(data_hora_transacao_uk, 'HH24:MI:SS') || '|' || valor_desconto "
                    "|| '|' || "
                    "valor_acrescimo || '|' || coalesce(documento_consumidor, '-') || '|' || "
                    "nome_consumidor || '|' || "
                    "versao_interface || '|' || integrada FROM ttransacao"),
              QStringLiteral("00:00:00|3.0000|0.0000|-|Maria|") +
                  TdtmParametros::versaoInterface() + QStringLiteral("|N"));
    EXPECT_EQ(valor("SELECT string_agg(numero_item_uk || ':' || valor_total || ':' || "
                    "coalesce(cfop, '-') || ':' || "
                    "coalesce(situacao_icms, '-') || ':' || ean, ',' ORDER BY numero_item_uk) FROM "
                    "ttransacao_item"),
              QStringLiteral("1:100.0000:5102:00:7891234567890,2:50.0000:-:-:0"));
    EXPECT_EQ(
        valor(
            "SELECT string_agg(numero_recebimento_uk || ':' || tipo_recebimento || ':' || "
            "valor_recebido || ':' "
            "|| valor_troco || ':' || coalesce(nsu, '-') || ':' || coalesce(codigo_rede, '-'), ',' "
            "ORDER BY numero_recebimento_uk) FROM ttransacao_recebimentos"),
        QStringLiteral("1:1:50.0000:0.0000:-:-,2:1:70.0000:10.0000:-:-,3:7:20.0000:0.0000:12345:33,"
                       "4:18:20.0000:0.0000:999:5,5:13:5.0000:0.0000:-:-"));
    EXPECT_EQ(flagVenda(40), QStringLiteral("S"));
}

TEST_F(Transacao, ItemCancellationAndSaleWithoutPaymentsGetTheirSinglePayment)
{
    VendaLoja v = VendaLoja::cupom(50, 30);
    v.integrado = QStringLiteral("S");
    VendaLoja::Item cancelado;
    cancelado.sequencia = 2;
    cancelado.preco = 4.5;
    v.itensCancelados = {cancelado};
    v.gravar(*m_loja);
    VendaLoja semPagamento = VendaLoja::cupom(51, 12);
    semPagamento.pagamentos.clear();
    semPagamento.gravar(*m_loja);

    m_dm->executarPasso();
    EXPECT_EQ(
        valor("SELECT tipo || '|' || valor_bruto FROM ttransacao WHERE numero_transacao_uk = 50"),
        QStringLiteral("IC|4.5000"));
    EXPECT_EQ(
        valor(
            "SELECT r.tipo_recebimento || '|' || r.valor_recebido || '|' || i.cancelado FROM "
            "ttransacao t "
            "JOIN ttransacao_recebimentos r ON r.transacao_fk_uk = t.id_pk JOIN ttransacao_item i "
            "ON i.transacao_fk_uk = t.id_pk WHERE t.numero_transacao_uk = 50"),
        QStringLiteral("99|4.5000|S"));
    EXPECT_EQ(flagLoja("SELECT TNOT_INTEGRADO FROM TNOT_ITEM_CANCELADO"), QStringLiteral("S"));
    EXPECT_EQ(valor("SELECT r.tipo_recebimento || '|' || r.valor_recebido FROM ttransacao t "
                    "JOIN ttransacao_recebimentos r ON r.transacao_fk_uk = t.id_pk WHERE "
                    "t.numero_transacao_uk = 51"),
              QStringLiteral("1|12.0000"));
}

// Sales sharing a number (other PDV, other day) and a sale far from the others, next to rows of a
// sale already flagged: each copy gets only its own items, payments, card data and consumer.
TEST_F(Transacao, EachSaleGetsOnlyItsOwnStoreRowsAmongSalesSharingItsNumber)
{
    auto venda = [](int numero, int pdv, int diasAtras, double valor, const QString &nsu) {
        VendaLoja v = VendaLoja::cupom(numero, valor);
        v.pdv = pdv;
        v.data = QDate::currentDate().addDays(-diasAtras);
        v.pagamentos[0].tipo = 18;
        v.pagamentos[0].tefNsu = nsu;
        return v;
    };
    VendaLoja comConsumidor = venda(7, 3, 0, 20, QStringLiteral("222"));
    comConsumidor.consumidor = true;
    VendaLoja copiada = venda(8, 2, 0, 99, QStringLiteral("888"));
    copiada.integrado = QStringLiteral("S");
    VendaLoja::gravar(*m_loja, {venda(7, 2, 0, 10, QStringLiteral("111")), comConsumidor,
                                venda(7, 2, 1, 30, QStringLiteral("333")), copiada,
                                venda(5000, 2, 0, 40, QStringLiteral("444"))});

    m_dm->executarPasso();
    EXPECT_EQ(valor("SELECT string_agg(t.numero_transacao_uk || ':' || t.numero_pdv_uk || ':' || "
                    "(current_date - t.data_hora_transacao_uk::date) || ':' || i.valor_total || "
                    "':' || r.nsu || ':' || coalesce(t.nome_consumidor, '-'), ',' ORDER BY "
                    "t.numero_transacao_uk, t.numero_pdv_uk, t.data_hora_transacao_uk) FROM "
                    "ttransacao t JOIN ttransacao_item i ON i.transacao_fk_uk = t.id_pk JOIN "
                    "ttransacao_recebimentos r ON r.transacao_fk_uk = t.id_pk"),
              QStringLiteral("7:2:1:30.0000:333:-,7:2:0:10.0000:111:-,7:3:0:20.0000:222:Maria,"
                             "5000:2:0:40.0000:444:-"))
        << m_log.texto().toStdString();
}

TEST_F(Transacao, PassesAreIdempotentInEveryExtractionMode)
{
    VendaLoja::gravar(*m_loja,
                      {VendaLoja::cupom(60, 5), VendaLoja::cupom(61, 5), VendaLoja::cupom(62, 5)});
    m_dm->executarPasso();
    ASSERT_EQ(contar("ttransacao"), 3);
    const int itens = contar("ttransacao_item");
    m_dm->executarPasso();
    EXPECT_EQ(contar("ttransacao"), 3);

    // Central already, store still 'N' (a lost write-back): only flagged.
    m_loja->isql(QStringLiteral(
        "UPDATE TPED_PEDIDO_VENDA SET TPED_INTEGRADO = 'N' WHERE TPED_NUMERO_PEDIDO_PK = 61;"));
    m_dm->executarPasso();
    EXPECT_EQ(contar("ttransacao"), 3);
    EXPECT_EQ(flagVenda(61), QStringLiteral("S"));

    // 'D' mode re-reads flagged sales of the range.
    definirLoja(QStringLiteral("D"), m_loja->connectionString(),
                QStringLiteral("CURRENT_DATE - 1, CURRENT_DATE + 1"));
    m_dm->executarPasso();
    // The re-integration pass re-reads today's sales whatever their flag.
    definirLoja(QStringLiteral("F"), m_loja->connectionString());
    configurar(QStringLiteral("[Centralizador]\nIteracoesReintegracao=1\n"));
    m_dm->executarPasso();
    EXPECT_EQ(contar("ttransacao"), 3);
    EXPECT_EQ(contar("ttransacao_item"), itens);
    EXPECT_FALSE(m_log.texto().contains("Erro"));
}

TEST_F(Transacao, ACentralErrorOnOneSaleIsLoggedAndTheNextSaleIsStillCopied)
{
    sqlCentral(QStringLiteral(
        "CREATE OR REPLACE FUNCTION f_teste() RETURNS trigger LANGUAGE plpgsql AS $$ BEGIN "
        "IF NEW.numero_transacao_uk = 70 THEN RAISE EXCEPTION 'falha forçada'; END IF; RETURN NEW; "
        "END $$; "
        "CREATE TRIGGER tr_teste BEFORE INSERT ON ttransacao FOR EACH ROW EXECUTE FUNCTION "
        "f_teste()"));
    VendaLoja::cupom(70, 5).gravar(*m_loja);
    VendaLoja::cupom(71, 5).gravar(*m_loja);
    m_dm->executarPasso();
    EXPECT_EQ(contar("ttransacao WHERE numero_transacao_uk = 71"), 1);
    EXPECT_EQ(flagVenda(70), QStringLiteral("N"));
    EXPECT_EQ(flagVenda(71), QStringLiteral("S"));
    const QString log = QString::fromUtf8(m_log.texto());
    EXPECT_TRUE(log.contains(
        QStringLiteral("Mensagem: #1 - Erro ao tentar enviar transação para o Oracle.\r\n"
                       "Mensagem de Erro: ")))
        << log.toStdString();
    EXPECT_TRUE(log.contains(QStringLiteral("falha forçada")));
    EXPECT_TRUE(log.contains(QStringLiteral("\r\nSeq1Par30 p1|F||21|70|2|SER001|") +
                             QDate::currentDate().toString(QStringLiteral("dd/MM/yyyy")) +
                             QStringLiteral("|P|N tp:P\r\n")))
        << log.toStdString();
    ASSERT_FALSE(m_log.entradas().isEmpty());
    EXPECT_EQ(m_log.entradas().value(0).loja, 1021);
    EXPECT_EQ(m_log.entradas().value(0).thread, 77);
}

// The statement's rows are accepted but its commit fails: the sale is neither central nor flagged.
TEST_F(Transacao, ASaleWhoseCommitFailsIsLoggedAndNotFlagged)
{
    sqlCentral(QStringLiteral(
        "CREATE OR REPLACE FUNCTION f_teste() RETURNS trigger LANGUAGE plpgsql AS $$ BEGIN "
        "IF NEW.numero_transacao_uk = 72 THEN RAISE EXCEPTION 'falha no commit'; END IF; "
        "RETURN NULL; END $$; "
        "CREATE CONSTRAINT TRIGGER tr_teste AFTER INSERT ON ttransacao DEFERRABLE INITIALLY "
        "DEFERRED FOR EACH ROW EXECUTE FUNCTION f_teste()"));
    for (int numero : {72, 73, 74})
        VendaLoja::cupom(numero, 5).gravar(*m_loja);
    m_dm->executarPasso();
    EXPECT_EQ(contar("ttransacao WHERE numero_transacao_uk = 72"), 0);
    EXPECT_EQ(flagVenda(72), QStringLiteral("N"));
    for (int numero : {73, 74}) {
        EXPECT_EQ(contar(QStringLiteral("ttransacao WHERE numero_transacao_uk = %1").arg(numero)),
                  1);
        EXPECT_EQ(flagVenda(numero), QStringLiteral("S"));
    }
    const QString log = QString::fromUtf8(m_log.texto());
    EXPECT_EQ(log.count(QStringLiteral("#1 - Erro ao tentar enviar transação")), 1)
        << log.toStdString();
    EXPECT_TRUE(log.contains(QStringLiteral("falha no commit")));
    EXPECT_TRUE(log.contains(QStringLiteral("|21|72|2|SER001|"))) << log.toStdString();
}

TEST_F(Transacao, GrossAboveTheMaximumAndAnUnreachableStoreCopyNothing)
{
    configurar(QStringLiteral("[Centralizador]\nValorMaximoCupom=100,00\n"));
    VendaLoja::cupom(80, 100.01).gravar(*m_loja);
    VendaLoja::cupom(81, 100).gravar(*m_loja);
    m_dm->executarPasso();
    EXPECT_EQ(contar("ttransacao WHERE numero_transacao_uk = 80"), 0);
    EXPECT_EQ(flagVenda(80), QStringLiteral("N"));
    EXPECT_EQ(contar("ttransacao WHERE numero_transacao_uk = 81"), 1);

    VendaLoja::cupom(82, 1).gravar(*m_loja);
    definirLoja(QStringLiteral("F"), QStringLiteral("127.0.0.1/1:/nada.gdb"));
    auto outro = std::make_unique<TdtmTransacaoLoja>(*m_parametros, m_log.escrita());
    outro->setInfoLoja(1021, 78);
    EXPECT_FALSE(outro->abrirConexoes());
    outro->executarPasso();
    EXPECT_EQ(contar("ttransacao WHERE numero_transacao_uk = 82"), 0);
    // The unreachable server is logged once, however often it was tried.
    ASSERT_EQ(m_log.entradas().size(), 1) << m_log.texto().toStdString();
    EXPECT_TRUE(m_log.entradas()[0].mensagem.startsWith(
        "Erro ao tentar conectar em: 127.0.0.1/1:/nada.gdb\r\nMensagem de Erro: O servidor "
        "127.0.0.1 não pôde ser alcançado na porta 1"))
        << m_log.texto().toStdString();
}

// Two workers side by side in one process, each on its own configuration and log: each selects
// by its own settings and its entries go to its own log only.
TEST_F(Transacao, TwoWorkersSideBySideUseTheirOwnConfigurationAndLog)
{
    StoreDb outra;
    sqlCentral(
        QStringLiteral(
            "INSERT INTO tloja_sap (loja_sap_pk, loja_zemora_uk, host_servidor, ativa_transacao, "
            "tipo_extracao, assinatura) VALUES (1022, 22, '%1', 'S', 'F', 'b')")
            .arg(outra.connectionString()));
    sqlCentral(QStringLiteral(
        "CREATE OR REPLACE FUNCTION f_teste() RETURNS trigger LANGUAGE plpgsql AS $$ BEGIN "
        "IF NEW.numero_transacao_uk = 70 THEN RAISE EXCEPTION 'falha forçada'; END IF; RETURN NEW; "
        "END $$; "
        "CREATE TRIGGER tr_teste BEFORE INSERT ON ttransacao FOR EACH ROW EXECUTE FUNCTION "
        "f_teste()"));
    for (const auto &[banco, loja] : {std::pair{m_loja.get(), 21}, std::pair{&outra, 22}}) {
        for (const auto &[numero, total] : {std::pair{70, 5.0}, std::pair{71, 150.0}}) {
            VendaLoja v = VendaLoja::cupom(numero, total);
            v.loja = loja;
            v.gravar(*banco);
        }
    }
    // The second worker's configuration caps the coupon at 100.
    QTemporaryDir pasta;
    escreverArquivo(pasta.path() + "/ParametrosSistema.ini",
                    (secaoOracle() + "[Loja]\nAtivaTransacao=1\n[Centralizador]\n"
                                     "ValorMaximoCupom=100,00\n")
                        .toUtf8());
    TdtmParametros::Opcoes o;
    o.pasta = pasta.path();
    o.timer = false;
    const TdtmParametros limitada(o);
    LogMemoria outroLog;

    std::thread primeiro([&] {
        TdtmTransacaoLoja dm(*m_parametros, m_log.escrita());
        dm.setInfoLoja(1021, 1);
        dm.executarPasso();
    });
    std::thread segundo([&] {
        TdtmTransacaoLoja dm(limitada, outroLog.escrita());
        dm.setInfoLoja(1022, 2);
        dm.executarPasso();
    });
    primeiro.join();
    segundo.join();

    EXPECT_EQ(valor("SELECT string_agg(numero_loja_uk || ':' || numero_transacao_uk, ',' "
                    "ORDER BY numero_loja_uk) FROM ttransacao"),
              QStringLiteral("21:71"));
    const struct
    {
        const LogMemoria &log;
        std::int32_t loja, thread;
        const char *venda;
    } casos[] = {{m_log, 1021, 1, "||21|70|"}, {outroLog, 1022, 2, "||22|70|"}};
    for (const auto &c : casos) {
        SCOPED_TRACE(c.loja);
        const QByteArray texto = c.log.texto();
        EXPECT_EQ(texto.count("#1 - Erro ao tentar enviar"), 1) << texto.data();
        EXPECT_TRUE(texto.contains(c.venda)) << texto.data();
        for (const LogMemoria::Entrada &e : c.log.entradas()) {
            EXPECT_EQ(e.loja, c.loja);
            EXPECT_EQ(e.thread, c.thread);
        }
    }
}

TEST_F(Transacao, SwitchingTheStoreOffBetweenTwoSalesEndsThePass)
{
    // Sale 90's insert waits on an advisory lock this test holds: the store is switched off while
    // the pass is inside sale 90, and only then is the lock released.
    QSqlDatabase trava = CentralDb::instance().open(QStringLiteral("trava"));
    QSqlQuery q(trava);
    ASSERT_TRUE(q.exec(QStringLiteral("SELECT pg_advisory_lock(4290)")));
    sqlCentral(QStringLiteral(
        "CREATE OR REPLACE FUNCTION f_teste() RETURNS trigger LANGUAGE plpgsql AS $$ BEGIN "
        "IF NEW.numero_transacao_uk = 90 THEN PERFORM pg_advisory_xact_lock(4290); END IF; "
        "RETURN NEW; END $$; "
        "CREATE TRIGGER tr_teste BEFORE INSERT ON ttransacao FOR EACH ROW EXECUTE FUNCTION "
        "f_teste()"));
    VendaLoja::cupom(90, 5).gravar(*m_loja);
    VendaLoja::cupom(91, 5).gravar(*m_loja);
    std::thread passo([&] {
        m_dm->executarPasso();
        m_dm.reset(); // its connections belong to this thread
    });
    const bool esperando = aguardar(
        [&] {
            return q.exec(QStringLiteral(
                       "SELECT 1 FROM pg_locks l JOIN pg_database d ON d.oid = l.database "
                       "WHERE l.locktype = 'advisory' AND l.objid = 4290 AND NOT l.granted "
                       "AND d.datname = current_database()")) &&
                   q.next();
        },
        20000);
    EXPECT_TRUE(esperando) << "the pass never reached sale 90";
    sqlCentral(QStringLiteral("UPDATE tloja_sap SET ativa_transacao = 'N'"));
    m_parametros->carregarParametrosSistema();
    EXPECT_TRUE(q.exec(QStringLiteral("SELECT pg_advisory_unlock(4290)")));
    passo.join();
    q = QSqlQuery();
    trava = QSqlDatabase();
    QSqlDatabase::removeDatabase(QStringLiteral("trava"));
    EXPECT_EQ(contar("ttransacao WHERE numero_transacao_uk = 90"), 1);
    EXPECT_EQ(contar("ttransacao WHERE numero_transacao_uk = 91"), 0);
    EXPECT_EQ(flagVenda(91), QStringLiteral("N"));
}

TEST(TransacaoUtil, DigitsOfATextFormTheNumber)
{
    EXPECT_EQ(TdtmTransacaoLoja::somenteDigitos(QStringLiteral("1-2/345")), 12345);
    EXPECT_EQ(TdtmTransacaoLoja::somenteDigitos(QStringLiteral("abc")), 0);
}

// ---- store event flows ------------------------------------------------------------------------

namespace {

QString hojeFb()
{
    return QDate::currentDate().toString(QStringLiteral("yyyy-MM-dd"));
}

QString sqlPdvEvento(int caixa)
{
    return QStringLiteral(
               "INSERT INTO TFIS_PDV_EVENTOS (TFIS_UNIDADE, TFIS_CNPJ, TFIS_CAIXA, TFIS_MOVIMENTO, "
               "TFIS_SERIAL_VIRTUAL, TFIS_NFE_SERIE, TFIS_NFE_MODELO) VALUES (21, "
               "'12345678000199', %1, '%2', "
               "'SV%1', '1', '65');")
        .arg(caixa)
        .arg(hojeFb());
}
QString sqlEventoLoja(int numero, int status)
{
    return QStringLiteral("INSERT INTO TFIS_EVENTO_NFCE (TFIS_UNIDADE_FK_PK, TFIS_SERIAL_VECF_PK, "
                          "TFIS_SERIE_NOTA_PK, "
                          "TFIS_NUMERO_NOTA_PK, TFIS_STATUS_SEFAZ_PK, TFIS_CHAVE_ACESSO, "
                          "TFIS_CAIXA, TFIS_DATA, TFIS_COO, "
                          "TFIS_VERSAO_XML, TFIS_HORA) VALUES (21, 'SER001', '1', %1, %2, 'CH%1', "
                          "2, '%3', %1, '4.00', "
                          "'10:00:00');")
        .arg(numero)
        .arg(status)
        .arg(hojeFb());
}
QString sqlOperacao(int id, int caixa)
{
    return QStringLiteral(
               "INSERT INTO TLOG_OPERACOES_FISCAL (ID_SEQUENCIAL_QUARVEL, TLOG_SEQUENCIA_PK, "
               "TLOG_NUMERO_CUPOM_PK, "
               "TLOG_CAIXA_FK_PK, TLOG_SERIAL_ECF_FK_PK, TLOG_DATA_PK, TLOG_HORA_PK, "
               "TLOG_TIPO_OPER_PK, "
               "TLOG_VALOR) VALUES (%1, 1, 500, %2, 'SER001', '%3', '8:00', 'ABG', 12.5);")
        .arg(id)
        .arg(caixa)
        .arg(hojeFb());
}

} // namespace

TEST_F(Transacao, EventFlowsCopyOnceAndFlagTheStoreOnlyInIncrementalOrReintegrationPasses)
{
    // Three rows of a flow: every statement of a pass flags in the store's current transaction.
    m_loja->isql(sqlPdvEvento(2) + sqlPdvEvento(3) + sqlPdvEvento(4) + sqlEventoLoja(900, 100) +
                 sqlEventoLoja(901, 102) + sqlOperacao(1, 2) + sqlOperacao(2, 5) +
                 sqlOperacao(3, 2) +
                 QStringLiteral("INSERT INTO TCXA_OPERACAO VALUES (33, '%1 09:00:00', 2, 3, 10);")
                     .arg(hojeFb()));
    const auto contagens = [&] {
        return QStringLiteral("%1/%2/%3/%4")
            .arg(contar("tfis_pdv_eventos"))
            .arg(contar("tfis_evento_nfce"))
            .arg(contar("tinutilizacao_nfce"))
            .arg(contar("toperacao_nfiscal"));
    };
    const auto flags = [&] {
        return flagLoja(
            "SELECT LIST(TFIS_INTEGRADO) FROM (SELECT TFIS_INTEGRADO FROM TFIS_PDV_EVENTOS "
            "UNION ALL SELECT TFIS_INTEGRADO FROM TFIS_EVENTO_NFCE "
            "UNION ALL SELECT TLOG_INTEGRADO FROM TLOG_OPERACOES_FISCAL)");
    };

    // 'D' mode: copied, nothing flagged; a second pass doubles nothing.
    definirLoja(QStringLiteral("D"), m_loja->connectionString(),
                QStringLiteral("CURRENT_DATE - 1, CURRENT_DATE + 1"));
    m_dm->executarPasso();
    m_dm->executarPasso();
    EXPECT_EQ(contagens(), QStringLiteral("3/2/1/3")) << m_log.texto().toStdString();
    EXPECT_EQ(flags(), QStringLiteral("N,N,N,N,N,N,N,N"));
    // The PDV without cash operations that day gets the worker's own unit number, so a repeated
    // pass finds it; the other takes the unit of its cash operation.
    EXPECT_EQ(
        valor("SELECT string_agg(sequencia || ':' || numero_loja_uk || ':' || "
              "to_char(data_hora_transacao_uk, 'HH24:MI') || ':' || valor, ',' ORDER BY sequencia) "
              "FROM toperacao_nfiscal"),
        QStringLiteral("1:33:00:00:12.5000,2:21:00:00:12.5000,3:33:00:00:12.5000"));
    // The voided number's central event is flagged always.
    EXPECT_EQ(valor("SELECT tfis_integrado FROM tfis_evento_nfce WHERE tfis_status_sefaz_pk = 102"),
              QStringLiteral("S"));
    EXPECT_EQ(valor("SELECT chave || '|' || integrado FROM tinutilizacao_nfce"),
              QStringLiteral("CH901|N"));

    // The re-integration pass flags in 'D' mode too.
    configurar(QStringLiteral("[Centralizador]\nIteracoesReintegracao=1\n"));
    m_dm->executarPasso();
    EXPECT_EQ(flags(), QStringLiteral("S,S,S,S,S,S,S,S"));
    EXPECT_EQ(contagens(), QStringLiteral("3/2/1/3"));
    EXPECT_FALSE(m_log.texto().contains("Erro")) << m_log.texto().toStdString();
}

TEST_F(Transacao, IncrementalModeFlagsRecordsAlreadyCentralWithoutASecondInsert)
{
    m_loja->isql(sqlPdvEvento(2) + sqlEventoLoja(902, 150));
    sqlCentral(QStringLiteral("INSERT INTO tfis_pdv_eventos VALUES (21, '12345678000199', 2, "
                              "CURRENT_DATE, 'SV2', '1', '65', 'N')"));
    m_dm->executarPasso();
    EXPECT_EQ(contar("tfis_pdv_eventos"), 1);
    EXPECT_EQ(contar("tfis_evento_nfce"), 1);
    EXPECT_EQ(flagLoja("SELECT TFIS_INTEGRADO FROM TFIS_PDV_EVENTOS"), QStringLiteral("S"));
    EXPECT_EQ(flagLoja("SELECT TFIS_INTEGRADO FROM TFIS_EVENTO_NFCE"), QStringLiteral("S"));
}

TEST_F(Transacao, AnEventCopiedEarlyInThePassLetsTheSameSaleCommit)
{
    VendaLoja v = VendaLoja::cupom(903, 7, QStringLiteral("N"));
    v.nnf = 903;
    v.gravar(*m_loja);
    m_loja->isql(sqlEventoLoja(903, 100));
    m_dm->executarPasso();
    EXPECT_EQ(contar("ttransacao_nfce"), 1);
    EXPECT_EQ(flagVenda(903), QStringLiteral("S"));
}

TEST_F(Transacao, AVoidedNumberWhoseKeyExistsOnlyFlagsTheEventAndStoresNeverMix)
{
    const auto evento102 = [](int loja, int numero, const QString &chave) {
        sqlCentral(QStringLiteral(
                       "INSERT INTO tfis_evento_nfce (tfis_unidade_fk_pk, tfis_serial_vecf_pk, "
                       "tfis_numero_nota_pk, tfis_serie_nota_pk, tfis_status_sefaz_pk, tfis_data, "
                       "tfis_chave_acesso, tfis_integrado) VALUES (%1, 'S', %2, '1', 102, "
                       "CURRENT_DATE, %3, 'N')")
                       .arg(loja)
                       .arg(numero)
                       .arg(chave.isNull() ? QStringLiteral("NULL") : u'\'' + chave + u'\''));
    };
    sqlCentral(QStringLiteral("INSERT INTO tinutilizacao_nfce (id_pk, chave) VALUES "
                              "(nextval('seq_inutilizacao_nfce'), 'K1')"));
    evento102(21, 1, QStringLiteral("K1"));
    evento102(21, 2, QStringLiteral("K2"));
    evento102(21, 3, QString());
    evento102(22, 4, QStringLiteral("K4"));
    m_dm->executarPasso();
    EXPECT_EQ(valor("SELECT string_agg(chave, ',' ORDER BY chave) FROM tinutilizacao_nfce"),
              QStringLiteral("K1,K2"));
    EXPECT_EQ(valor("SELECT string_agg(tfis_numero_nota_pk || tfis_integrado, ',' ORDER BY "
                    "tfis_numero_nota_pk) "
                    "FROM tfis_evento_nfce"),
              QStringLiteral("1S,2S,3N,4N"));
    EXPECT_EQ(m_log.texto().count("Inutilização sem chave de acesso ignorada"), 1);

    // Two stores' workers at once, sharing one key: no key twice, each takes its own events.
    sqlCentral(
        QStringLiteral(
            "INSERT INTO tloja_sap (loja_sap_pk, loja_zemora_uk, host_servidor, ativa_transacao, "
            "tipo_extracao, assinatura) VALUES (1022, 22, '%1', 'S', 'F', 'b')")
            .arg(m_loja->connectionString()));
    m_parametros->carregarParametrosSistema();
    for (int n = 10; n < 40; ++n) {
        evento102(21, n, QStringLiteral("A%1").arg(n));
        evento102(22, n, QStringLiteral("A%1").arg(n % 2 ? n : n + 1000));
    }
    const auto rodarJuntos = [this] {
        std::vector<std::thread> workers;
        for (int loja : {1021, 1022})
            workers.emplace_back([this, loja] {
                TdtmTransacaoLoja dm(*m_parametros, m_log.escrita());
                dm.setInfoLoja(loja, loja);
                if (dm.abrirConexoes())
                    dm.eventos().integrarInutilizacaoNFCe();
            });
        for (auto &w : workers)
            w.join();
    };
    rodarJuntos();
    EXPECT_EQ(valor("SELECT count(*) - count(DISTINCT chave) FROM tinutilizacao_nfce"),
              QStringLiteral("0"));
    // A key inserted by the other worker in the same instant fails that pass cleanly; the next
    // pass completes.
    rodarJuntos();
    EXPECT_EQ(valor("SELECT count(*) - count(DISTINCT chave) FROM tinutilizacao_nfce"),
              QStringLiteral("0"));
    EXPECT_EQ(contar("tinutilizacao_nfce WHERE chave LIKE 'A%'"), 45);
    EXPECT_EQ(valor("SELECT string_agg(DISTINCT numero_loja_fk::text, ',') FROM tinutilizacao_nfce "
                    "WHERE chave LIKE 'A1___'"),
              QStringLiteral("22"));
}

TEST_F(Transacao, AFailureInEachEventPassLogsOnceEndsThatPassAndTheNextPassRuns)
{
    // `entradas`: the flows that copy store rows set each failing row aside with an entry of its
    // own; the voided numbers' pass ends at its first error.
    const struct
    {
        const char *tabela;
        const char *mensagem;
        QString dados;
        int entradas;
    } casos[] = {
        {"tfis_pdv_eventos", "Erro ao tentar enviar um evento NFCe para o Oracle.",
         sqlPdvEvento(2) + sqlPdvEvento(3), 2},
        {"tfis_evento_nfce", "Erro ao tentar enviar um evento NFCe para o Oracle.",
         sqlEventoLoja(910, 100) + sqlEventoLoja(911, 100), 2},
        {"tinutilizacao_nfce", "Erro ao tentar enviar inutilização para o Oracle.",
         sqlEventoLoja(912, 102) + sqlEventoLoja(913, 102), 1},
        {"toperacao_nfiscal", "Erro ao tentar enviar operação para o Oracle.",
         sqlOperacao(3, 2) + sqlOperacao(4, 2), 2},
    };
    sqlCentral(QStringLiteral(
        "CREATE OR REPLACE FUNCTION f_teste_ev() RETURNS trigger LANGUAGE plpgsql AS $$ "
        "BEGIN RAISE EXCEPTION 'falha do teste'; END $$"));
    for (const auto &c : casos) {
        SCOPED_TRACE(c.tabela);
        const QString tabela = QString::fromLatin1(c.tabela);
        m_loja->isql(c.dados);
        sqlCentral(QStringLiteral("CREATE TRIGGER tr_teste_ev BEFORE INSERT ON %1 FOR EACH ROW "
                                  "EXECUTE FUNCTION f_teste_ev()")
                       .arg(tabela));
        const qsizetype antes = m_log.texto().count(c.mensagem);
        const int linhasAntes = contar(tabela);
        m_dm->executarPasso();
        const QByteArray log = m_log.texto();
        EXPECT_EQ(log.count(c.mensagem), antes + c.entradas) << log.toStdString();
        EXPECT_TRUE(log.contains("falha do teste"));
        EXPECT_EQ(contar(tabela), linhasAntes);
        sqlCentral(QStringLiteral("DROP TRIGGER tr_teste_ev ON %1").arg(tabela));
        m_dm->executarPasso();
        EXPECT_EQ(contar(tabela), linhasAntes + 2);
        EXPECT_EQ(m_log.texto().count(c.mensagem), antes + c.entradas);
    }
}

TEST_F(Transacao, ASaleWrittenMeanwhileByAnotherInstanceIsSettledAndFlaggedWithoutAnError)
{
    // Central rows that the existence test misses (another kind) but the natural key holds: what
    // a second instance leaves between this one's existence test and its insert.
    VendaLoja::cupom(80, 5).gravar(*m_loja);
    m_dm->executarPasso();
    ASSERT_EQ(contar("ttransacao"), 1);
    sqlCentral(QStringLiteral(
        "CREATE TEMP TABLE x AS SELECT * FROM ttransacao WHERE numero_transacao_uk = 80; "
        "UPDATE x SET id_pk = nextval('seq_transacao'), numero_transacao_uk = 81; "
        "INSERT INTO ttransacao SELECT * FROM x; UPDATE ttransacao SET tipo = 'R'"));
    m_loja->isql(QStringLiteral("UPDATE TPED_PEDIDO_VENDA SET TPED_INTEGRADO = 'N';"));
    VendaLoja::cupom(81, 5, QStringLiteral("N")).gravar(*m_loja);
    m_dm->executarPasso();
    EXPECT_EQ(contar("ttransacao"), 2);
    EXPECT_EQ(contar("ttransacao_item"), 1);
    for (int numero : {80, 81}) // one statement per sale / a header alone before the NFC-e event
        EXPECT_EQ(flagVenda(numero), QStringLiteral("S")) << numero;
    EXPECT_FALSE(m_log.texto().contains("Erro")) << m_log.texto().data();
}

TEST_F(Transacao, TheWriterRefusesADuplicateThroughTheUniqueKeyAndTheStoreFlagIsSetOnce)
{
    // Every flag write of a store sale is counted.
    m_loja->isql(
        QStringLiteral("CREATE TABLE FLAGS_VENDA (NUMERO INTEGER); COMMIT; SET TERM ^ ; "
                       "CREATE TRIGGER TR_FLAGS_VENDA FOR TPED_PEDIDO_VENDA AFTER UPDATE AS BEGIN "
                       "IF (NEW.TPED_INTEGRADO = 'S') THEN INSERT INTO FLAGS_VENDA VALUES "
                       "(NEW.TPED_NUMERO_PEDIDO_PK); END ^ SET TERM ; ^"));
    VendaLoja::cupom(90, 5).gravar(*m_loja);
    m_dm->executarPasso();
    ASSERT_EQ(contar("ttransacao"), 1);
    // The central sale under another kind: the existence test misses it, its natural key holds it.
    sqlCentral(QStringLiteral("UPDATE ttransacao SET tipo = 'R'"));
    m_loja->isql(QStringLiteral(
        "UPDATE TPED_PEDIDO_VENDA SET TPED_INTEGRADO = 'N'; DELETE FROM FLAGS_VENDA;"));
    m_dm->executarPasso();
    m_dm->executarPasso();
    EXPECT_EQ(contar("ttransacao"), 1);
    EXPECT_EQ(contar("ttransacao_item"), 1);
    EXPECT_EQ(contar("ttransacao_recebimentos"), 1);
    EXPECT_EQ(flagVenda(90), QStringLiteral("S"));
    EXPECT_EQ(flagLoja(QStringLiteral("SELECT COUNT(*) FROM FLAGS_VENDA WHERE NUMERO = 90")),
              QStringLiteral("1"));
    EXPECT_FALSE(m_log.texto().contains("Erro")) << m_log.texto().data();
}

TEST_F(Transacao, ACentralConnectionDroppedMidPassLogsOnceAndTheNextPassCopiesTheRest)
{
    sqlCentral(QStringLiteral(
        "CREATE OR REPLACE FUNCTION f_teste() RETURNS trigger LANGUAGE plpgsql AS $$ BEGIN "
        "IF NEW.numero_transacao_uk = 92 THEN PERFORM pg_terminate_backend(pg_backend_pid()); "
        "END IF; RETURN NEW; END $$; "
        "CREATE TRIGGER tr_teste BEFORE INSERT ON ttransacao FOR EACH ROW EXECUTE FUNCTION "
        "f_teste()"));
    QVector<VendaLoja> vendas;
    for (int n = 90; n < 100; ++n)
        vendas.append(VendaLoja::cupom(n, 5));
    VendaLoja::gravar(*m_loja, vendas);
    m_dm->executarPasso();
    EXPECT_EQ(contar("ttransacao"), 2);
    const QByteArray log = m_log.texto();
    EXPECT_EQ(log.count("Mensagem de Erro"), 1) << log.data();
    sqlCentral(QStringLiteral("DROP TRIGGER tr_teste ON ttransacao"));
    m_dm->executarPasso();
    EXPECT_EQ(contar("ttransacao"), 10);
    EXPECT_EQ(flagVenda(99), QStringLiteral("S"));
    EXPECT_EQ(m_log.texto().count("Mensagem de Erro"), 1);
}

namespace {

// Another store transaction that runs `sql` and stays open until encerrar() (or `ms` have passed,
// so that a pass waiting on its lock still ends), then rolls back. Its own thread and connection.
class TransacaoAberta
{
public:
    TransacaoAberta(StoreDb &loja, const QString &sql, int ms)
        : m_thread([this, &loja, sql, ms](std::stop_token parar) {
              const QString nome = QStringLiteral("transacao_aberta");
              {
                  QSqlDatabase db = loja.open(nome);
                  const bool iniciada = db.transaction();
                  QSqlQuery q(db);
                  const bool ok = iniciada && q.exec(sql);
                  {
                      std::lock_guard lock(m_mutex);
                      m_pronta = true;
                      m_ok = ok;
                      m_erro = q.lastError().text();
                  }
                  m_cv.notify_all();
                  std::unique_lock lock(m_mutex);
                  m_cv.wait_for(lock, parar, std::chrono::milliseconds(ms), [] { return false; });
                  lock.unlock();
                  q.finish();
                  db.rollback();
                  db.close();
              }
              QSqlDatabase::removeDatabase(nome);
          })
    {
        std::unique_lock lock(m_mutex);
        m_cv.wait(lock, [this] { return m_pronta; });
    }
    bool ok() const { return m_ok; }
    QString erro() const { return m_erro; }
    void encerrar()
    {
        m_thread.request_stop();
        m_thread.join();
    }

private:
    std::mutex m_mutex;
    std::condition_variable_any m_cv;
    bool m_pronta = false;
    bool m_ok = false;
    QString m_erro;
    std::jthread m_thread;
};

} // namespace

TEST_F(Transacao, AStoreRowLockedByAnotherTransactionFailsItsFlagAtOnceAndALaterPassFlagsIt)
{
    VendaLoja::cupom(120, 5).gravar(*m_loja);
    VendaLoja::cupom(121, 5).gravar(*m_loja);
    // A PDV keeps sale 120's header locked in an open transaction for up to a minute: a flag
    // write that waited on it would end only when it rolls back, and then set the flag.
    TransacaoAberta pdv(*m_loja,
                        QStringLiteral("UPDATE TPED_PEDIDO_VENDA SET TPED_VALOR_BRUTO_PEDIDO = "
                                       "TPED_VALOR_BRUTO_PEDIDO WHERE TPED_NUMERO_PEDIDO_PK = 120"),
                        60000);
    ASSERT_TRUE(pdv.ok()) << pdv.erro().toStdString();
    m_dm->executarPasso();
    EXPECT_EQ(contar("ttransacao"), 2);
    EXPECT_EQ(flagVenda(120), QStringLiteral("N"));
    EXPECT_EQ(flagVenda(121), QStringLiteral("S"));
    // Step 12: a failed write-back is ignored silently.
    EXPECT_FALSE(m_log.texto().contains("Erro")) << m_log.texto().data();
    pdv.encerrar();
    m_dm->executarPasso();
    EXPECT_EQ(contar("ttransacao"), 2);
    EXPECT_EQ(flagVenda(120), QStringLiteral("S"));
    EXPECT_FALSE(m_log.texto().contains("Erro"));
}

TEST_F(Transacao, AStoreTransactionReadsAndUpdatesRowsCommittedByOthersAfterItsStart)
{
    VendaLoja::cupom(130, 5).gravar(*m_loja);
    QSqlDatabase db = m_loja->open(QStringLiteral("transacao_loja"));
    TTransacaoFirebird transacao(db);
    const QString marca = QStringLiteral(
        "UPDATE TPED_PEDIDO_VENDA SET TPED_INTEGRADO = :INTEGRADO WHERE TPED_NUMERO_PEDIDO_PK = "
        ":NUMERO AND TPED_VALOR_BRUTO_PEDIDO = :BRUTO");
    // Committed by another transaction after this one started: a snapshot would neither see the
    // new value nor be allowed to update the row (update conflict).
    m_loja->isql(QStringLiteral(
        "UPDATE TPED_PEDIDO_VENDA SET TPED_VALOR_BRUTO_PEDIDO = 7 WHERE TPED_NUMERO_PEDIDO_PK = "
        "130;\nCOMMIT;"));
    transacao.executar(marca, {{QStringLiteral(":INTEGRADO"), QStringLiteral("S")},
                               {QStringLiteral(":NUMERO"), 130},
                               {QStringLiteral(":BRUTO"), 7}});
    transacao.commit();
    EXPECT_EQ(flagVenda(130), QStringLiteral("S"));
}

TEST_F(Transacao, StatementsRunTogetherKeepTheirOrderAndValuesAcrossBlocks)
{
    for (int numero : {140, 141, 142})
        VendaLoja::cupom(numero, 5).gravar(*m_loja);
    QSqlDatabase db = m_loja->open(QStringLiteral("transacao_loja"));
    const QString escreve = QStringLiteral(
        "UPDATE TPED_PEDIDO_VENDA SET TPED_OBSERVACAO = :OBS, TPED_DATA_HORA_INTEGRACAO = :QUANDO "
        "WHERE TPED_NUMERO_PEDIDO_PK = :NUMERO");
    const QString anula = QStringLiteral(
        "UPDATE TPED_PEDIDO_VENDA SET TPED_UNIDADE_FK_PK = NULL WHERE TPED_NUMERO_PEDIDO_PK = "
        ":NUMERO");
    const QDateTime quando(QDate(2026, 3, 4), QTime(5, 6, 7, 890));
    const auto observacao = [](int i) {
        return QStringLiteral("d'Ávila nº %1 ").arg(i).leftJustified(120, u'x');
    };
    // Text enough for more than one block; a NOT NULL violation among them.
    QList<std::pair<QString, TTransacaoFirebird::Valores>> comandos;
    for (int i = 0; i < 900; ++i)
        comandos.append({escreve,
                         {{QStringLiteral(":OBS"), observacao(i)},
                          {QStringLiteral(":QUANDO"), quando.addSecs(i)},
                          {QStringLiteral(":NUMERO"), 140 + i % 3}}});
    comandos.insert(450, {anula, {{QStringLiteral(":NUMERO"), 141}}});
    comandos.append({escreve,
                     {{QStringLiteral(":OBS"), LeituraLoja::kNuloTexto},
                      {QStringLiteral(":QUANDO"), LeituraLoja::kNuloData},
                      {QStringLiteral(":NUMERO"), 142}}});
    const auto ler = [&](int numero) {
        return flagLoja(QStringLiteral("SELECT COALESCE(TPED_OBSERVACAO, '<nulo>') || '|' || "
                                       "COALESCE(CAST(TPED_DATA_HORA_INTEGRACAO AS VARCHAR(30)), "
                                       "'<nulo>') FROM TPED_PEDIDO_VENDA WHERE "
                                       "TPED_NUMERO_PEDIDO_PK = %1")
                            .arg(numero));
    };
    const QString antes = ler(140);
    {
        // Without isolated errors the violation fails the call and the transaction is undone.
        TTransacaoFirebird transacao(db);
        EXPECT_THROW(transacao.executarJuntos(comandos, false), EServico);
    }
    EXPECT_EQ(ler(140), antes);
    {
        TTransacaoFirebird transacao(db);
        transacao.executarJuntos(comandos, true);
        transacao.commit();
    }
    EXPECT_EQ(ler(140), observacao(897) + QStringLiteral("|2026-03-04 05:21:04.8900"));
    EXPECT_EQ(ler(141), observacao(898) + QStringLiteral("|2026-03-04 05:21:05.8900"));
    EXPECT_EQ(ler(142), QStringLiteral("<nulo>|<nulo>"));
    EXPECT_EQ(flagLoja(QStringLiteral("SELECT COUNT(*) FROM TPED_PEDIDO_VENDA WHERE "
                                      "TPED_NUMERO_PEDIDO_PK IN (140, 141, 142) AND "
                                      "TPED_UNIDADE_FK_PK IS NOT NULL")),
              QStringLiteral("3"));
}

TEST_F(Transacao,
       AnEventRowLockedByAnotherTransactionFailsTheFlagsAtOnceLoggedOnceAndALaterPassFlags)
{
    m_loja->isql(sqlOperacao(1, 2) + sqlOperacao(2, 5));
    const auto flags = [&] {
        return flagLoja(QStringLiteral("SELECT LIST(TLOG_INTEGRADO) FROM (SELECT TLOG_INTEGRADO "
                                       "FROM TLOG_OPERACOES_FISCAL ORDER BY "
                                       "ID_SEQUENCIAL_QUARVEL)"));
    };
    const char *const mensagem = "Erro ao tentar enviar operação para o Oracle";
    TransacaoAberta pdv(*m_loja,
                        QStringLiteral("UPDATE TLOG_OPERACOES_FISCAL SET TLOG_VALOR = TLOG_VALOR "
                                       "WHERE ID_SEQUENCIAL_QUARVEL = 2"),
                        60000);
    ASSERT_TRUE(pdv.ok()) << pdv.erro().toStdString();
    m_dm->executarPasso();
    EXPECT_EQ(contar("toperacao_nfiscal"), 2);
    EXPECT_EQ(flags(), QStringLiteral("N,N")); // the flow's batch of flags is rolled back
    EXPECT_EQ(m_log.texto().count(mensagem), 1) << m_log.texto().data();
    pdv.encerrar();
    m_dm->executarPasso();
    EXPECT_EQ(contar("toperacao_nfiscal"), 2);
    EXPECT_EQ(flags(), QStringLiteral("S,S"));
    EXPECT_EQ(m_log.texto().count(mensagem), 1);
}
