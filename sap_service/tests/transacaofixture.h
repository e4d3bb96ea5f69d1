/*
 * Each test gets a store database of its own, tied to the shared central one by the tloja_sap row
 * that holds the store's connection string. SetUp builds the store, then that row, the parameters
 * and last the module, which takes the parameters and the log writer; TearDown goes backwards. The
 * helpers plant event rows in the central database and read results back from either side as text
 * or counts.
 */
#pragma once

// The fixture of the POS-data worker's tests: one store database, the central tables emptied,
// the worker's module over them with its log kept in memory.
#include "sap_service/dtmparametros.h"
#include "sap_service/dtmtransacaoloja.h"
#include "sap_service/logarquivo.h"
#include "sap_service/tests/sapfixture.h"
#include "sap_service/tests/vendaloja.h"
#include "testsupport/centraldb.h"
#include "testsupport/storedb.h"

#include <QSqlError>
#include <QSqlQuery>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <memory>

using namespace SapFixture;

class Transacao : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_dir.isValid());
        limparVendasCentrais();
        // The central database outlives a test, so a trigger left by an earlier one would still
        // fire here; IF EXISTS lets the script pass when there is none.
        sqlCentral(QStringLiteral(
            "DROP TRIGGER IF EXISTS tr_teste ON ttransacao; DELETE FROM tloja_sap; "
            "DELETE FROM ttransacao_item_imposto; DELETE FROM tcli_cliente; DROP TRIGGER IF EXISTS "
            "tr_teste_ev "
            "ON tfis_pdv_eventos; DROP TRIGGER IF EXISTS tr_teste_ev ON tfis_evento_nfce; DROP "
            "TRIGGER IF EXISTS "
            "tr_teste_ev ON tinutilizacao_nfce; DROP TRIGGER IF EXISTS tr_teste_ev ON "
            "toperacao_nfiscal"));
        m_loja = std::make_unique<StoreDb>();
        // m_parametros is still null at this point, so definirLoja only writes the row; configurar
        // must follow before *m_parametros is used for the module.
        definirLoja(QStringLiteral("F"), m_loja->connectionString());
        configurar(QString());
        m_dm = std::make_unique<TdtmTransacaoLoja>(*m_parametros, m_log.escrita());
        m_dm->setInfoLoja(1021, 77);
    }
    void TearDown() override
    {
        // The module goes before the parameters it was built over, and the checking connection is
        // let go before the store database it points to.
        m_dm.reset();
        m_verificacao = QSqlDatabase();
        m_parametros.reset();
        m_loja.reset();
    }

    // `extra` is two SQL values with a comma between them, for the start and end of the
    // extraction; left empty, both become NULL. Called after SetUp, it also reloads the parameters
    // so that they follow the new row.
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
    // `extra` lands right after the [Loja] keys, so a key given without a section header belongs
    // to that section.
    void configurar(const QString &extra)
    {
        configurarParametros(m_dir.path(), secaoOracle() + "[Loja]\nAtivaTransacao=1\n" + extra,
                             m_parametros);
    }

    // `sql` continues a FROM: a table, with a WHERE if needed. Output that is no number counts as
    // 0.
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
    // The connection is opened at the first call and reused. "?" stands for a failed query or no
    // row, which keeps it apart from a NULL flag, read as empty text.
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
    // evento(3, 503, "100") writes note number 503 with status 100, while the sale number 3 goes
    // both to tfis_coo and into the key 'CHAVE3'.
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
    // `%1` is replaced wherever it stands: for 7, the coupon and note numbers are 7 and the key is
    // 'CFE7'.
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

inline QString chaveContingencia()
{
    QString chave(44, u'1');
    // Index 34 is the 35th digit, the emission type; 9 is offline contingency.
    chave[34] = u'9';
    return chave;
}
