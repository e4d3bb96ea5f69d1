// The store selections kept prepared on the store connection: their rows as Qt's driver reads
// them, a fresh transaction each run, prepared again after the attachment was lost.
#include "sap_service/conexaobanco.h"
#include "sap_service/dadosparametros.h"
#include "sap_service/leituraloja.h"
#include "sap_service/tests/transacaofixture.h"
#include "sap_service/transacaofirebird.h"
#include "sap_service/uutils.h"
#include "testsupport/testenv.h"

#include <QSqlField>

namespace {

// The rows of `sql` read through Qt's driver, `valores` bound by name.
QVector<QSqlRecord> linhasQt(const QSqlDatabase &db, const QString &sql,
                             const TTransacaoFirebird::Valores &valores, QString *erro = nullptr)
{
    QSqlQuery q(db);
    q.setForwardOnly(true);
    if (!q.prepare(sql)) {
        if (erro)
            *erro = q.lastError().text().trimmed();
        return {};
    }
    for (const auto &[nome, valor] : valores)
        q.bindValue(nome, valor);
    if (!q.exec()) {
        if (erro)
            *erro = q.lastError().text().trimmed();
        return {};
    }
    return LeituraLoja::todasLinhas(q);
}

QString descrever(const QVariant &v)
{
    const QString valor =
        v.typeId() == QMetaType::Double ? QString::number(v.toDouble(), 'g', 17) : v.toString();
    return QStringLiteral("%1:%2:%3")
        .arg(QString::fromLatin1(v.metaType().name()), v.isNull() ? QStringLiteral("NULL") : valor);
}

// Every row, field name, value type, NULL and value (doubles to the last bit) alike.
void compararComQt(const QVector<QSqlRecord> &qt, const QVector<QSqlRecord> &nossas)
{
    ASSERT_EQ(nossas.size(), qt.size());
    for (qsizetype l = 0; l < qt.size(); ++l) {
        ASSERT_EQ(nossas[l].count(), qt[l].count());
        for (int i = 0; i < qt[l].count(); ++i) {
            EXPECT_EQ(nossas[l].fieldName(i), qt[l].fieldName(i));
            EXPECT_EQ(descrever(nossas[l].value(i)), descrever(qt[l].value(i)))
                << "row " << l << " field " << qt[l].fieldName(i).toStdString();
        }
    }
}

RConexaoFirebird conexaoLoja(const StoreDb &loja)
{
    RConexaoFirebird c;
    c.HostFirebird = loja.connectionString();
    c.UsuarioFirebird = TestEnv::fbUser();
    c.SenhaFirebird = TestEnv::fbPassword();
    return c;
}

} // namespace

TEST_F(Transacao, PreparedSelectionsReadRowsExactlyAsQtsDriverDoes)
{
    m_loja->isql(QStringLiteral(
        "CREATE TABLE TESTE_VALORES (ID INTEGER, C CHAR(6), V VARCHAR(20), N9 NUMERIC(9,2), "
        "N15 NUMERIC(15,4), D DATE, S SMALLINT, DP DOUBLE PRECISION, F FLOAT);\nCOMMIT;\n"
        "INSERT INTO TESTE_VALORES VALUES (1, 'ação', 'Mãe d''água ', 1234567.89, "
        "12345678901.2345, '2024-03-05 13:14:15', -7, 0.1, 1.5);\n"
        "INSERT INTO TESTE_VALORES (ID) VALUES (2);\n"
        "INSERT INTO TESTE_VALORES VALUES (3, '', '', 0, -0.0001, '1899-12-30 00:00:00', 0, "
        "1e300, 0);\n"
        "INSERT INTO TESTE_VALORES VALUES (4, 'ABCDEF', 'x   ', -9999999.99, "
        "-99999999999.9999, '2000-02-29 23:59:59', 32767, -2.5e-7, -3.25);"));
    VendaLoja::gravar(*m_loja, {VendaLoja::cupom(150, 12.34), VendaLoja::cupom(151, 99999.99)});
    TConexaoBanco conexao(QStringLiteral("selecao"));
    ASSERT_TRUE(conexao.abrirLoja(conexaoLoja(*m_loja)));
    const QSqlDatabase db = conexao.db();

    const QString tipos = QStringLiteral(
        "SELECT ID, C, V, N9, N15, D, S, DP, F, CAST(N15 AS DOUBLE PRECISION) AS N15D, "
        "C || '|' AS CC, CAST(D AS TIMESTAMP) AS TS, CAST(NULL AS INTEGER) AS NI "
        "FROM TESTE_VALORES WHERE ID >= :MINIMO ORDER BY ID");
    const TTransacaoFirebird::Valores minimo{{QStringLiteral(":MINIMO"), 1}};
    const QDateTime dia(QDate::currentDate(), QTime(0, 0));
    const TTransacaoFirebird::Valores vendas{
        {QStringLiteral(":DATA_INICIAL_N"), QDateTime(QDate(1899, 12, 30), QTime(0, 0))},
        {QStringLiteral(":TIPO_EXTRACAO"), QStringLiteral("F")},
        {QStringLiteral(":DATA_INICIAL"), dia},
        {QStringLiteral(":DATA_FINAL_SEGUINTE"), dia.addDays(1)},
        {QStringLiteral(":VALOR_MAXIMO_CUPOM"), 100000.0}};
    for (const auto &[sql, valores] :
         {std::pair{tipos, minimo}, std::pair{LeituraLoja::sqlTransacaoLoja(), vendas}}) {
        SCOPED_TRACE(sql.left(60).toStdString());
        const QVector<QSqlRecord> qt = linhasQt(db, sql, valores);
        ASSERT_FALSE(qt.isEmpty());
        for (int vez = 0; vez < 2; ++vez) // the first run prepares, the second reuses
            compararComQt(qt, LeituraLoja::linhasLoja(conexao.selecoes(), db, sql, valores));
    }

    // What the pass reads from them: CHAR trimmed, big NUMERIC to four decimals, DATE with time.
    const QVector<QSqlRecord> linhas =
        LeituraLoja::linhasLoja(conexao.selecoes(), db, tipos, minimo);
    ASSERT_EQ(linhas.size(), 4);
    EXPECT_EQ(LeituraLoja::str(linhas[0], "C"), QStringLiteral("ação"));
    EXPECT_EQ(LeituraLoja::str(linhas[0], "V"), QStringLiteral("Mãe d'água"));
    EXPECT_EQ(LeituraLoja::moeda(linhas[0], "N15").ToSqlText(), QStringLiteral("12345678901.2345"));
    EXPECT_EQ(LeituraLoja::moeda(linhas[3], "N9").ToSqlText(), QStringLiteral("-9999999.9900"));
    EXPECT_EQ(LeituraLoja::dataHora(linhas[0], "D").toDateTime(),
              QDateTime(QDate(2024, 3, 5), QTime(13, 14, 15)));
    EXPECT_TRUE(LeituraLoja::txt(linhas[1], "C").isNull());
    EXPECT_TRUE(LeituraLoja::inteiro(linhas[1], "S").isNull());

    // A statement the server refuses fails with the text Qt's driver gives.
    const QString errada = QStringLiteral("SELECT NADA FROM TABELA_QUE_NAO_HA");
    QString erroQt;
    EXPECT_TRUE(linhasQt(db, errada, {}, &erroQt).isEmpty());
    ASSERT_FALSE(erroQt.isEmpty());
    try {
        LeituraLoja::linhasLoja(conexao.selecoes(), db, errada, {});
        ADD_FAILURE() << "no error";
    } catch (const EServico &e) {
        EXPECT_EQ(QString::fromUtf8(e.what()), erroQt);
    }
}

// A selection run in the transaction of an open cursor reads that cursor's snapshot (a row
// committed since it opened is not there), and its end leaves that cursor reading: the stretch
// reads of a pass see the store as the pass's selection does.
TEST_F(Transacao, ASelectionInAnOpenCursorsTransactionSharesItsSnapshotAndLeavesItOpen)
{
    m_loja->isql(QStringLiteral("CREATE TABLE TESTE_JUNTO (ID INTEGER);\nCOMMIT;\n"
                                "INSERT INTO TESTE_JUNTO VALUES (1);\n"
                                "INSERT INTO TESTE_JUNTO VALUES (2);"));
    TConexaoBanco conexao(QStringLiteral("junto"));
    ASSERT_TRUE(conexao.abrirLoja(conexaoLoja(*m_loja)));
    const QSqlDatabase db = conexao.db();
    const QString todas = QStringLiteral("SELECT ID FROM TESTE_JUNTO ORDER BY ID");
    const QString contagem = QStringLiteral("SELECT COUNT(*) AS N FROM TESTE_JUNTO WHERE ID > :DE");

    const std::unique_ptr<TCursorFirebird> selecao = conexao.selecoes().abrir(db, todas, {});
    QSqlRecord linha;
    ASSERT_TRUE(selecao->proxima(&linha));
    EXPECT_EQ(linha.value(0).toInt(), 1);
    m_loja->isql(QStringLiteral("INSERT INTO TESTE_JUNTO VALUES (3);"));

    for (int vez = 0; vez < 2; ++vez) {
        const QVector<QSqlRecord> junto = LeituraLoja::linhasLoja(
            conexao.selecoes(), db, contagem, {{QStringLiteral(":DE"), 0}}, selecao.get());
        ASSERT_EQ(junto.size(), 1);
        EXPECT_EQ(junto[0].value(0).toInt(), 2) << "run " << vez;
    }
    // In a transaction of its own the row committed meanwhile is there.
    const QVector<QSqlRecord> propria =
        LeituraLoja::linhasLoja(conexao.selecoes(), db, contagem, {{QStringLiteral(":DE"), 0}});
    ASSERT_EQ(propria.size(), 1);
    EXPECT_EQ(propria[0].value(0).toInt(), 3);

    ASSERT_TRUE(selecao->proxima(&linha));
    EXPECT_EQ(linha.value(0).toInt(), 2);
    EXPECT_FALSE(selecao->proxima(&linha));
}

namespace {

const char kSelecaoVendas[] = "SELECT * FROM (SELECT IC.TNOT_UNIDADE_FK_PK";
const char kVerificacaoOciosa[] = "SELECT CASE WHEN EXISTS (SELECT 1 FROM TPED_PEDIDO_VENDA";

// The attachment and id the store server gives the prepared statement of another attachment
// whose text holds `inicio` (a selection whose texts are read as octets is prepared inside one
// that casts them); empty when none is prepared, "several" when more than one is.
QString selecaoNoServidor(StoreDb &loja, const char *inicio = kSelecaoVendas)
{
    static int n = 0;
    QSqlDatabase db = loja.open(QStringLiteral("monitor%1").arg(++n));
    QSqlQuery q(db);
    if (!q.exec(QStringLiteral("SELECT MON$ATTACHMENT_ID || ':' || MON$STATEMENT_ID FROM "
                               "MON$STATEMENTS WHERE MON$ATTACHMENT_ID <> "
                               "CURRENT_CONNECTION AND MON$SQL_TEXT CONTAINING '") +
                QLatin1String(inicio) + u'\''))
        return q.lastError().text();
    QStringList ids;
    while (q.next())
        ids << q.value(0).toString();
    return ids.size() > 1 ? QStringLiteral("several") : ids.value(0);
}

} // namespace

TEST_F(Transacao, TheSalesSelectionStaysPreparedAcrossPassesAndIsPreparedAgainAfterALostAttachment)
{
    VendaLoja::cupom(160, 5).gravar(*m_loja);
    m_dm->executarPasso();
    ASSERT_EQ(contar("ttransacao WHERE numero_transacao_uk = 160"), 1)
        << m_log.texto().toStdString();
    const QString preparada = selecaoNoServidor(*m_loja);
    ASSERT_FALSE(preparada.isEmpty());
    ASSERT_NE(preparada, QStringLiteral("several"));

    // Committed after the first pass: the second pass's transaction sees it, on the same
    // prepared statement.
    VendaLoja::cupom(161, 6).gravar(*m_loja);
    m_dm->executarPasso();
    EXPECT_EQ(contar("ttransacao WHERE numero_transacao_uk = 161"), 1)
        << m_log.texto().toStdString();
    EXPECT_EQ(selecaoNoServidor(*m_loja), preparada);

    // The store server ends the service's attachment: the next pass attaches again, prepares
    // again and copies.
    m_loja->isql(QStringLiteral(
        "DELETE FROM MON$ATTACHMENTS WHERE MON$ATTACHMENT_ID <> CURRENT_CONNECTION;"));
    VendaLoja::cupom(162, 7).gravar(*m_loja);
    m_dm->executarPasso();
    EXPECT_EQ(contar("ttransacao WHERE numero_transacao_uk = 162"), 1)
        << m_log.texto().toStdString();
    const QString outra = selecaoNoServidor(*m_loja);
    EXPECT_FALSE(outra.isEmpty());
    EXPECT_NE(outra, preparada);
    EXPECT_FALSE(m_log.texto().contains("Erro")) << m_log.texto().toStdString();
}

// While places are scarce, an idle store's pass is skipped after one statement that stays prepared
// on the store attachment: it sees rows committed after its first run, and the attachment that
// follows a lost one prepares it again.
TEST_F(Transacao, TheIdleCheckStaysPreparedAndIsPreparedAgainAfterALostAttachment)
{
    configurar(QStringLiteral("[Centralizador]\nIteracoesReintegracao=100\n"));
    m_dm->executarPasso(); // attaches the store
    ASSERT_TRUE(m_log.entradas().isEmpty()) << m_log.texto().toStdString();
    EXPECT_FALSE(m_dm->passoNecessario(true));
    const QString preparada = selecaoNoServidor(*m_loja, kVerificacaoOciosa);
    ASSERT_FALSE(preparada.isEmpty());
    ASSERT_NE(preparada, QStringLiteral("several"));

    VendaLoja::cupom(170, 5).gravar(*m_loja);
    EXPECT_TRUE(m_dm->passoNecessario(true));
    m_loja->isql(QStringLiteral("UPDATE TPED_PEDIDO_VENDA SET TPED_INTEGRADO = 'S';"));
    EXPECT_FALSE(m_dm->passoNecessario(true));
    EXPECT_EQ(selecaoNoServidor(*m_loja, kVerificacaoOciosa), preparada);

    // The store server ends the service's attachment: the check fails, so the pass runs; it
    // attaches again, and the check is prepared on the new attachment.
    m_loja->isql(QStringLiteral(
        "DELETE FROM MON$ATTACHMENTS WHERE MON$ATTACHMENT_ID <> CURRENT_CONNECTION;"));
    EXPECT_TRUE(m_dm->passoNecessario(true));
    m_dm->executarPasso();
    EXPECT_FALSE(m_dm->passoNecessario(true));
    VendaLoja::cupom(171, 6).gravar(*m_loja);
    EXPECT_TRUE(m_dm->passoNecessario(true));
    const QString outra = selecaoNoServidor(*m_loja, kVerificacaoOciosa);
    EXPECT_FALSE(outra.isEmpty());
    EXPECT_NE(outra, QStringLiteral("several"));
    EXPECT_NE(outra, preparada);
    EXPECT_FALSE(m_log.texto().contains("Erro")) << m_log.texto().toStdString();
}

// A column is added to the store's sales table while the service keeps its selections and its
// idle check prepared on the attachment: the passes that follow still copy and the check still
// sees what is pending, without an entry.
TEST_F(Transacao, SelectionsKeptPreparedOutliveAChangeOfTheStoreSchema)
{
    configurar(QStringLiteral("[Centralizador]\nIteracoesReintegracao=100\n"));
    VendaLoja::cupom(180, 5).gravar(*m_loja);
    m_dm->executarPasso();
    ASSERT_EQ(contar("ttransacao WHERE numero_transacao_uk = 180"), 1)
        << m_log.texto().toStdString();
    EXPECT_FALSE(m_dm->passoNecessario(true));

    m_loja->isql(QStringLiteral("ALTER TABLE TPED_PEDIDO_VENDA ADD TESTE_NOVA INTEGER;"));
    for (const int numero : {181, 182}) {
        SCOPED_TRACE(numero);
        VendaLoja::cupom(numero, 6).gravar(*m_loja);
        EXPECT_TRUE(m_dm->passoNecessario(true));
        m_dm->executarPasso();
        EXPECT_EQ(contar(QStringLiteral("ttransacao WHERE numero_transacao_uk = %1").arg(numero)),
                  1)
            << m_log.texto().toStdString();
        EXPECT_FALSE(m_dm->passoNecessario(true));
    }
    EXPECT_TRUE(m_log.entradas().isEmpty()) << m_log.texto().toStdString();
}
