// The POS-data worker's event flows, its connections lost mid-pass and the store transactions it
// writes its flags in.
#include "sap_service/dtmparametros.h"
#include "sap_service/dtmtransacaoloja.h"
#include "sap_service/leituraloja.h"
#include "sap_service/logarquivo.h"
#include "sap_service/tests/sapfixture.h"
#include "sap_service/tests/transacaofixture.h"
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

TEST_F(Transacao, AFailureInEachEventFlowSetsItsRowsAsideWithOneEntryEachAndTheNextPassCopiesThem)
{
    // Every flow sets each failing row aside with an entry of its own, however many passes meet
    // it, and goes on with its other rows.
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
         sqlEventoLoja(912, 102) + sqlEventoLoja(913, 102), 2},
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
        for (int passo = 0; passo < 2; ++passo)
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

namespace {

// A full disk under `tabela` until the trigger `gatilho` is dropped: a row the server would add
// fails as it fails there (SQLSTATE 53100), while a row that meets its conflict adds nothing and
// goes through, as on a real full disk (an AFTER trigger fires only for the rows inserted).
void encherDisco(const QString &tabela, const QString &gatilho)
{
    sqlCentral(
        QStringLiteral(
            "CREATE OR REPLACE FUNCTION f_teste_disco() RETURNS trigger LANGUAGE plpgsql AS $$ "
            "BEGIN RAISE EXCEPTION USING ERRCODE = '53100', MESSAGE = 'could not extend file: "
            "No space left on device'; END $$; "
            "CREATE TRIGGER %2 AFTER INSERT ON %1 FOR EACH ROW EXECUTE FUNCTION f_teste_disco()")
            .arg(tabela, gatilho));
}

} // namespace

// A full disk under one flow's table, met by normal and re-integration passes: one entry when
// writing starts failing and one when a row is written again, however often the re-integration
// passes insert again, writing nothing, the rows the flows before it copied already.
TEST_F(Transacao, AFullDiskUnderAnyFlowsTableLogsOneEntryWhenItStartsAndOneWhenItEnds)
{
    // The flows' tables in the order of the pass.
    const struct
    {
        const char *tabela, *gatilho, *mensagem;
    } casos[] = {
        {"tfis_pdv_eventos", "tr_teste_ev", "Erro ao tentar enviar um evento NFCe para o Oracle."},
        {"tfis_evento_nfce", "tr_teste_ev", "Erro ao tentar enviar um evento NFCe para o Oracle."},
        {"tinutilizacao_nfce", "tr_teste_ev", "Erro ao tentar enviar inutilização para o Oracle."},
        {"ttransacao", "tr_teste", "#1 - Erro ao tentar enviar transação para o Oracle."},
        {"toperacao_nfiscal", "tr_teste_ev", "Erro ao tentar enviar operação para o Oracle."}};
    int lote = 0;
    // One row of every flow (two NFC-e events: an authorisation and a voided number).
    const auto novasLinhas = [&] {
        ++lote;
        m_loja->isql(sqlPdvEvento(lote) + sqlEventoLoja(2 * lote, 100) +
                     sqlEventoLoja(2 * lote + 1, 102) + sqlOperacao(lote, 2) +
                     VendaLoja::cupom(lote, 5).sql());
    };
    QString contagem = QStringLiteral("SELECT ''");
    for (const auto &c : casos)
        contagem += QStringLiteral(" || (SELECT count(*) FROM %1) || '/'").arg(c.tabela);
    // The rows of `lotes` batches in each table, of one batch less from the `cheia`th on.
    const auto esperadas = [&](int lotes, int cheia) {
        QString r;
        for (int i = 0; i < 5; ++i) {
            const int n = i < cheia ? lotes : lotes - 1;
            r += QString::number(i == 1 ? 2 * n : n) + u'/';
        }
        return r;
    };
    // With 1 every pass is a re-integration pass; with 3 the outage starts in a normal pass and
    // the re-integration pass it cuts short runs again on the passes that follow.
    for (const int iteracoes : {1, 3}) {
        configurar(QStringLiteral("[Centralizador]\nIteracoesReintegracao=%1\n").arg(iteracoes));
        for (int cheia = 0; cheia < 5; ++cheia) {
            const auto &c = casos[cheia];
            SCOPED_TRACE(QStringLiteral("%1, IteracoesReintegracao=%2")
                             .arg(QLatin1String(c.tabela))
                             .arg(iteracoes)
                             .toStdString());
            m_dm = std::make_unique<TdtmTransacaoLoja>(*m_parametros, m_log.escrita());
            m_dm->setInfoLoja(1021, 77);
            novasLinhas();
            m_dm->executarPasso();
            ASSERT_EQ(valor(contagem), esperadas(lote, 5)) << m_log.texto().toStdString();
            const qsizetype antes = m_log.entradas().size();

            novasLinhas();
            encherDisco(QString::fromLatin1(c.tabela), QString::fromLatin1(c.gatilho));
            for (int passo = 0; passo < iteracoes + 2; ++passo)
                m_dm->executarPasso();
            QList<LogMemoria::Entrada> entradas = m_log.entradas().mid(antes);
            ASSERT_EQ(entradas.size(), 1) << m_log.texto().toStdString();
            EXPECT_TRUE(entradas[0].mensagem.startsWith(QString::fromUtf8(c.mensagem)))
                << entradas[0].mensagem.toStdString();
            EXPECT_TRUE(entradas[0].mensagem.contains(QLatin1String("No space left on device")));
            // The flows before the full table copied their new rows; the pass ends there.
            EXPECT_EQ(valor(contagem), esperadas(lote, cheia));

            sqlCentral(QStringLiteral("DROP TRIGGER %1 ON %2").arg(c.gatilho, c.tabela));
            for (int passo = 0; passo < 2; ++passo)
                m_dm->executarPasso();
            entradas = m_log.entradas().mid(antes);
            ASSERT_EQ(entradas.size(), 2) << m_log.texto().toStdString();
            EXPECT_TRUE(
                entradas[1].mensagem.startsWith(QStringLiteral("Gravação restabelecida em: ")))
                << entradas[1].mensagem.toStdString();
            EXPECT_EQ(valor(contagem), esperadas(lote, 5));
            EXPECT_EQ(flagLoja(QStringLiteral(
                          "SELECT COUNT(*) FROM (SELECT TFIS_INTEGRADO F FROM TFIS_PDV_EVENTOS "
                          "UNION ALL SELECT TFIS_INTEGRADO FROM TFIS_EVENTO_NFCE UNION ALL "
                          "SELECT TLOG_INTEGRADO FROM TLOG_OPERACOES_FISCAL UNION ALL SELECT "
                          "TPED_INTEGRADO FROM TPED_PEDIDO_VENDA) WHERE F <> 'S'")),
                      QStringLiteral("0"));
        }
    }
}

// A sale another instance wrote meanwhile (the existence test misses its central copy of
// another kind, the natural key holds it) is settled without a write: it ends no outage.
TEST_F(Transacao, ASaleAnotherInstanceWroteEndsNoOutageOfWriting)
{
    VendaLoja::cupom(95, 5).gravar(*m_loja);
    m_dm->executarPasso();
    ASSERT_EQ(contar("ttransacao"), 1);
    sqlCentral(QStringLiteral("UPDATE ttransacao SET tipo = 'R'"));
    m_loja->isql(sqlOperacao(1, 2));
    encherDisco(QStringLiteral("toperacao_nfiscal"), QStringLiteral("tr_teste_ev"));
    // Every pass a re-integration pass: the sale is read and written again each time.
    configurar(QStringLiteral("[Centralizador]\nIteracoesReintegracao=1\n"));
    const auto entradas = [&](const char *texto) { return m_log.texto().count(texto); };
    for (int passo = 0; passo < 3; ++passo)
        m_dm->executarPasso();
    EXPECT_EQ(entradas("No space left on device"), 1) << m_log.texto().toStdString();
    EXPECT_EQ(entradas("Gravação restabelecida em: "), 0) << m_log.texto().toStdString();
    EXPECT_EQ(contar("ttransacao"), 1);
    EXPECT_EQ(contar("toperacao_nfiscal"), 0);

    sqlCentral(QStringLiteral("DROP TRIGGER tr_teste_ev ON toperacao_nfiscal"));
    m_dm->executarPasso();
    EXPECT_EQ(entradas("Gravação restabelecida em: "), 1) << m_log.texto().toStdString();
    EXPECT_EQ(entradas("No space left on device"), 1);
    EXPECT_EQ(contar("toperacao_nfiscal"), 1);
    EXPECT_EQ(flagLoja(QStringLiteral("SELECT TLOG_INTEGRADO FROM TLOG_OPERACOES_FISCAL")),
              QStringLiteral("S"));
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
