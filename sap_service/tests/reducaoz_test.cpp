#include "sap_service/dtmparametros.h"
#include "sap_service/dtmreducaozloja.h"
#include "sap_service/logarquivo.h"
#include "sap_service/tests/sapfixture.h"
#include "testsupport/centraldb.h"
#include "testsupport/storedb.h"

#include <QSqlQuery>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace SapFixture;

namespace {

// A day-close of one printer: a 60M row, its 60A totalizers.
QString sqlDia(const QString &serie, double bruta,
               const QList<QPair<QString, double>> &totalizadores,
               const QString &dia = QStringLiteral("2026-03-05"))
{
    QString sql = QStringLiteral("INSERT INTO TFIS_REGISTRO60M (TFIS_UNIDADE_FK_PK, "
                                 "TFIS_DATA_EMISSAO_PK, TFIS_NUMERO_SERIE_PK, "
                                 "TFIS_NUMERO_MAQUINA_PK, TFIS_CONTADOR_REDUCAO_Z, "
                                 "TFIS_CAIXA_FK_PK, TFIS_PRIMEIRO_DOCUMENTO, "
                                 "TFIS_ULTIMO_DOCUMENTO, TFIS_CONTADOR_REINICIO, TFIS_VENDA_BRUTA, "
                                 "TFIS_VALOR_TOTALIZADOR, "
                                 "TFIS_VALOR_ACRESCIMO, TFIS_DATA_EMISSAO_RZ, "
                                 "TFIS_HORA_EMISSAO_RZ) VALUES (21, '%1', '%2', 3, 100, 2, 10, 50, "
                                 "1, %3, 5000, 0, '2026-03-06', '22:10:05');\n")
                      .arg(dia, serie, QString::number(bruta, 'f', 4));
    for (const auto &t : totalizadores)
        sql += QStringLiteral("INSERT INTO TFIS_REGISTRO60A (TFIS_UNIDADE_FK_PK, "
                              "TFIS_DATA_EMISSAO_PK, TFIS_NUMERO_SERIE_PK, "
                              "TFIS_SITUACAO_TRIBUTARIA_PK, TFIS_TOTALIZADOR_PARCIAL, "
                              "TFIS_CONTADOR_REDUCAO_Z) VALUES "
                              "(21, '%1', '%2', '%3', %4, 100);\n")
                   .arg(dia, serie, t.first, QString::number(t.second, 'f', 4));
    return sql;
}

class ReducaoZ : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_dir.isValid());
        sqlCentral(QStringLiteral(
            "DELETE FROM treducaoz_item; DELETE FROM treducaoz; DELETE FROM tloja_sap; "
            "DELETE FROM ttransacao_item_imposto; "
            "INSERT INTO ttransacao_item_imposto (situacao_tributaria_zemora, aliquota, "
            "codigo_imposto, "
            "situacao_icms, situacao_tributaria) VALUES ('T', 17.00, 'ICM1', 'D1', 'T17')"));
        m_loja = std::make_unique<StoreDb>();
        definirLoja(QStringLiteral("F"));
        escreverArquivo(m_dir.path() + "/ParametrosSistema.ini",
                        (secaoOracle() + "[Loja]\nAtivaReducaoZ=1\n").toUtf8());
        TdtmParametros::Opcoes o;
        o.pasta = m_dir.path();
        o.timer = false;
        m_parametros = std::make_unique<TdtmParametros>(o);
        m_dm = std::make_unique<TdtmReducaoZLoja>(*m_parametros, 55, 1021, m_log.escrita());
    }
    void TearDown() override
    {
        m_dm.reset();
        m_verificacao = QSqlDatabase();
        m_parametros.reset();
        m_loja.reset();
    }
    void definirLoja(const QString &tipo)
    {
        sqlCentral(
            QStringLiteral("DELETE FROM tloja_sap; INSERT INTO tloja_sap (loja_sap_pk, "
                           "loja_zemora_uk, host_servidor, "
                           "ativa_reducaoz, tipo_extracao, data_inicio_extracao, "
                           "data_fim_extracao, assinatura) "
                           "VALUES (1021, 21, '%1', 'S', '%2', '2026-03-01', '2026-03-31', 'a')")
                .arg(m_loja->connectionString(), tipo));
        if (m_parametros)
            m_parametros->carregarParametrosSistema();
    }
    static QString valor(const QString &sql)
    {
        return QString::fromUtf8(CentralDb::instance().psql(sql).trimmed());
    }
    QString loja(const QString &sql)
    {
        if (!m_verificacao.isOpen())
            m_verificacao = m_loja->open(QStringLiteral("verificacaoRZ"));
        QSqlQuery q(m_verificacao);
        if (!q.exec(sql) || !q.next())
            return QStringLiteral("?");
        return q.value(0).toString().trimmed();
    }

    QTemporaryDir m_dir;
    std::unique_ptr<StoreDb> m_loja;
    QSqlDatabase m_verificacao;
    std::unique_ptr<TdtmParametros> m_parametros;
    LogMemoria m_log;
    std::unique_ptr<TdtmReducaoZLoja> m_dm;
};

} // namespace

TEST_F(ReducaoZ, ADayWhoseGrossSaleMatchesItsTotalizersIsCopiedOnceWithItsCashAndTaxLines)
{
    m_loja->isql(
        sqlDia(QStringLiteral("ECF1"), 100, {{"1700", 60}, {"F", 30}, {"DESC", 4}, {"CANC", 6}}) +
        sqlDia(QStringLiteral("ECF2"), 50, {{"1700", 49}}) +
        QStringLiteral("INSERT INTO TCXA_OPERACAO VALUES (21, '2026-03-05 10:00:00', 2, 3, 15);\n"
                       "INSERT INTO TCXA_OPERACAO VALUES (21, '2026-03-05 11:00:00', 2, 4, 5);\n"
                       "INSERT INTO TCXA_OPERACAO VALUES (21, '2026-03-05 23:59:00', 2, 2, 50);\n"
                       "INSERT INTO TCXA_OPERACAO VALUES (21, '2026-03-05 12:00:00', 9, 3, 100);\n"
                       "INSERT INTO TCXA_OPERACAO VALUES (21, '2026-03-06 00:00:01', 2, 3, 7);\n"));
    m_dm->executarPasso();
    ASSERT_EQ(valor("SELECT count(*) FROM treducaoz"), QStringLiteral("1"))
        << m_log.texto().toStdString();
    EXPECT_EQ(
        valor("SELECT numero_loja_uk || '|' || numero_pdv_uk || '|' || numero_impressora_uk || '|' "
              "|| "
              "numero_serie_impressora_uk || '|' || to_char(data_hora_movimento_uk, 'YYYY-MM-DD "
              "HH24:MI:SS') || '|' || "
              "coo || '|' || coo_inicial || '|' || coo_final || '|' || gt_inicial || '|' || "
              "gt_final || '|' || "
              "valor_acumulado || '|' || descontos_icms || '|' || cancelamentos_icms || '|' || "
              "sangria || '|' || "
              "suprimento || '|' || integrado || '|' || virtual || '|' || xml_envio || '|' || "
              "coalesce(codigo_msg::text, '-') FROM treducaoz"),
        QStringLiteral(
            "21|2|3|ECF1|2026-03-05 22:10:05|50|10|50|4900.0000|5000.0000|100.0000|4.0000|6.0000|"
            "20.0000|50.0000|N|N||-"));
    EXPECT_EQ(
        valor("SELECT string_agg(sequencia_uk || ':' || coo_uk || ':' || aliquota || ':' || "
              "coalesce(codigo_imposto_sap, '-') || ':' || coalesce(direito_fiscal, '-') || ':' || "
              "coalesce(situacao_tributaria, '-') || ':' || valor_imposto, ',' ORDER BY "
              "sequencia_uk) FROM treducaoz_item"),
        QStringLiteral("1:50:17.0000:ICM1:D1:T17:60.0000,2:50:0.0000:-:-:-:30.0000"));
    EXPECT_EQ(loja("SELECT LIST(TFIS_INTEGRADO) FROM TFIS_REGISTRO60M WHERE TFIS_NUMERO_SERIE_PK = "
                   "'ECF1'"),
              QStringLiteral("S"));
    EXPECT_EQ(loja("SELECT LIST(DISTINCT TFIS_INTEGRADO) FROM TFIS_REGISTRO60A WHERE "
                   "TFIS_NUMERO_SERIE_PK = 'ECF1'"),
              QStringLiteral("S"));
    // The mismatched day is neither copied nor flagged.
    EXPECT_EQ(
        loja("SELECT TFIS_INTEGRADO FROM TFIS_REGISTRO60M WHERE TFIS_NUMERO_SERIE_PK = 'ECF2'"),
        QStringLiteral("N"));

    m_loja->isql(QStringLiteral("UPDATE TFIS_REGISTRO60M SET TFIS_INTEGRADO = 'N';"));
    m_dm->executarPasso();
    EXPECT_EQ(
        valor("SELECT count(*) || '/' || (SELECT count(*) FROM treducaoz_item) FROM treducaoz"),
        QStringLiteral("1/2"));
    EXPECT_EQ(
        loja("SELECT TFIS_INTEGRADO FROM TFIS_REGISTRO60M WHERE TFIS_NUMERO_SERIE_PK = 'ECF1'"),
        QStringLiteral("S"));
    EXPECT_TRUE(m_log.entradas().isEmpty()) << m_log.texto().toStdString();
}

TEST_F(ReducaoZ, ABadTaxCodeFailsTheRecordWithoutLeavingAHeaderAndTheNextDayGoesOn)
{
    m_loja->isql(sqlDia(QStringLiteral("ECF3"), 10, {{"XX", 10}}) +
                 sqlDia(QStringLiteral("ECF4"), 12, {{"1700", 10}, {"ACRE", 2}},
                        QStringLiteral("2026-03-07")));
    m_dm->executarPasso();
    EXPECT_EQ(valor("SELECT string_agg(numero_serie_impressora_uk, ',') FROM treducaoz"),
              QStringLiteral("ECF4"));
    EXPECT_EQ(
        loja("SELECT TFIS_INTEGRADO FROM TFIS_REGISTRO60M WHERE TFIS_NUMERO_SERIE_PK = 'ECF3'"),
        QStringLiteral("N"));
    const QString log = QString::fromUtf8(m_log.texto());
    EXPECT_EQ(log.count(QStringLiteral(
                  "Erro ao tentar enviar redução Z para o Oracle.\r\nMensagem de Erro: ")),
              1)
        << log.toStdString();
    // The surcharge day was copied by its totalizers; the sender will refuse it: logged once.
    EXPECT_EQ(log.count(QStringLiteral(
                  "não será enviada ao SAP: venda bruta 12.0000, soma das alíquotas, descontos e "
                  "cancelamentos 10.0000")),
              1)
        << log.toStdString();
    ASSERT_FALSE(m_log.entradas().isEmpty());
    EXPECT_EQ(m_log.entradas().value(0).loja, 1021);
    EXPECT_EQ(m_log.entradas().value(0).thread, 55);
}

TEST_F(ReducaoZ, DateRangeModeCopiesMissingDaysAndNeverFlags)
{
    definirLoja(QStringLiteral("D"));
    m_loja->isql(sqlDia(QStringLiteral("ECF1"), 100, {{"1700", 100}}) +
                 sqlDia(QStringLiteral("ECF5"), 1, {{"N", 1}}, QStringLiteral("2026-04-01")));
    m_dm->executarPasso();
    m_dm->executarPasso();
    EXPECT_EQ(valor("SELECT string_agg(numero_serie_impressora_uk, ',') FROM treducaoz"),
              QStringLiteral("ECF1"));
    EXPECT_EQ(loja("SELECT LIST(TFIS_INTEGRADO) FROM TFIS_REGISTRO60M"), QStringLiteral("N,N"));
}

TEST_F(ReducaoZ, SwitchedOffCopyStopsBeforeTheNextRecord)
{
    m_loja->isql(sqlDia(QStringLiteral("ECF1"), 100, {{"1700", 100}}));
    sqlCentral(QStringLiteral("UPDATE tloja_sap SET ativa_reducaoz = 'N'"));
    m_parametros->carregarParametrosSistema();
    EXPECT_TRUE(m_dm->AbrirConexoes());
    EXPECT_TRUE(m_dm->integrarReducaoZ());
    EXPECT_EQ(valor("SELECT count(*) FROM treducaoz"), QStringLiteral("0"));
}
