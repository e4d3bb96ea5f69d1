/*
 * Checks how printer day-closes are copied from a store database to the central PostgreSQL tables
 * treducaoz (headers) and treducaoz_item (tax lines). A typical test seeds the store with
 * sqlDia(), runs one or more passes with executarPasso(), then compares three things: the central
 * rows, the TFIS_INTEGRADO flags left in the store, and the entries in m_log. Repeated passes
 * matter as much as the first, since a day-close must be neither copied twice nor reported again
 * for the same cause. The fixture prepares the central rows and the parameters before it builds
 * the object under test, and takes things down in the reverse order.
 */
#include "sap_service/dtmparametros.h"
#include "sap_service/dtmreducaozloja.h"
#include "sap_service/logarquivo.h"
#include "sap_service/tests/sapfixture.h"
#include "testsupport/centraldb.h"
#include "testsupport/storedb.h"
#include "testsupport/testenv.h"

#include <QSqlQuery>
#include <QTemporaryDir>

#include <latch>
#include <thread>

#include <gtest/gtest.h>

using namespace SapFixture;

namespace {

// A day-close of one printer: a 60M row, its 60A totalizers (dated `dia60A`, by default `dia`).
QString sqlDia(const QString &serie, double bruta,
               const QList<QPair<QString, double>> &totalizadores,
               const QString &dia = QStringLiteral("2026-03-05"), QString dia60A = {},
               int contador = 100)
{
    // A separate 60A date lets a test give the totalizers another time of day than their header.
    if (dia60A.isEmpty())
        dia60A = dia;
    // Unit 21, printer 3 and cash register 2 are the same in every row, so the serial, the day and
    // the counter are what tell day-closes apart. The row is dated `dia`, but its reduction is
    // stamped 2026-03-06 at 22:10:05, which lets a test see which of the two dates reaches the
    // central table.
    QString sql = QStringLiteral("INSERT INTO TFIS_REGISTRO60M (TFIS_UNIDADE_FK_PK, "
                                 "TFIS_DATA_EMISSAO_PK, TFIS_NUMERO_SERIE_PK, "
                                 "TFIS_NUMERO_MAQUINA_PK, TFIS_CONTADOR_REDUCAO_Z, "
                                 "TFIS_CAIXA_FK_PK, TFIS_PRIMEIRO_DOCUMENTO, "
                                 "TFIS_ULTIMO_DOCUMENTO, TFIS_CONTADOR_REINICIO, TFIS_VENDA_BRUTA, "
                                 "TFIS_VALOR_TOTALIZADOR, "
                                 "TFIS_VALOR_ACRESCIMO, TFIS_DATA_EMISSAO_RZ, "
                                 "TFIS_HORA_EMISSAO_RZ) VALUES (21, '%1', '%2', 3, %4, 2, 10, 50, "
                                 "1, %3, 5000, 0, '2026-03-06', '22:10:05');\n")
                      .arg(dia, serie, QString::number(bruta, 'f', 4))
                      .arg(contador);
    // An empty list writes the header alone. The counter here stays 100 whatever `contador` says,
    // so these rows go with their header by serial and day.
    for (const auto &t : totalizadores)
        sql += QStringLiteral("INSERT INTO TFIS_REGISTRO60A (TFIS_UNIDADE_FK_PK, "
                              "TFIS_DATA_EMISSAO_PK, TFIS_NUMERO_SERIE_PK, "
                              "TFIS_SITUACAO_TRIBUTARIA_PK, TFIS_TOTALIZADOR_PARCIAL, "
                              "TFIS_CONTADOR_REDUCAO_Z) VALUES "
                              "(21, '%1', '%2', '%3', %4, 100);\n")
                   .arg(dia60A, serie, t.first, QString::number(t.second, 'f', 4));
    return sql;
}

// Gives each test a clean central database, a store database of its own and a copier set up for
// store 1021, which is unit 21 in the store's tables.
class ReducaoZ : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_dir.isValid());
        // The one tax row left is what a "1700" totalizer, read as 17.00%, resolves to: ICM1, D1
        // and T17. Any other rate finds no tax code here.
        sqlCentral(QStringLiteral(
            "DELETE FROM treducaoz_item; DELETE FROM treducaoz; DELETE FROM tloja_sap; "
            "DELETE FROM ttransacao_item_imposto; "
            "INSERT INTO ttransacao_item_imposto (situacao_tributaria_zemora, aliquota, "
            "codigo_imposto, "
            "situacao_icms, situacao_tributaria) VALUES ('T', 17.00, 'ICM1', 'D1', 'T17')"));
        // Created before definirLoja(), which writes this database's connection string into the
        // store's central row.
        m_loja = std::make_unique<StoreDb>();
        // m_parametros does not exist yet, so this call only writes the row; later calls also
        // reload the parameters.
        definirLoja(QStringLiteral("F"));
        escreverArquivo(m_dir.path() + "/ParametrosSistema.ini",
                        (secaoOracle() + "[Loja]\nAtivaReducaoZ=1\n").toUtf8());
        TdtmParametros::Opcoes o;
        o.pasta = m_dir.path();
        o.timer = false;
        m_parametros = std::make_unique<TdtmParametros>(o);
        // Thread 55 and store 1021 are the numbers that the log entries are later expected to
        // carry.
        m_dm = std::make_unique<TdtmReducaoZLoja>(*m_parametros, 55, 1021, m_log.escrita());
    }
    void TearDown() override
    {
        // The copier goes first because it was built on *m_parametros and works on the store
        // database; then the checking connection is let go, and the store database goes last, when
        // nothing here uses it any more.
        m_dm.reset();
        m_verificacao = QSqlDatabase();
        m_parametros.reset();
        m_loja.reset();
    }
    void definirLoja(const QString &tipo)
    {
        // The old row is deleted first, so the store has exactly one. `tipo` picks the extraction
        // mode: the tests use "F", which goes by the store's flags, and "D", which goes by the
        // date range, here the whole of March 2026.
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
        // Opened on the first check and kept for the rest of the test, apart from the connection
        // that the copier uses.
        if (!m_verificacao.isOpen())
            m_verificacao = m_loja->open(QStringLiteral("verificacaoRZ"));
        QSqlQuery q(m_verificacao);
        // A query that fails or finds no row gives "?", which matches none of the expected values,
        // so the mistake shows up as a failed comparison.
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
    // ECF1 adds up, 60 + 30 + 4 + 6 = 100, while ECF2 has 49 against a gross sale of 50. Of the
    // cash operations, types 3 and 4 of register 2 make the withdrawals, 15 + 5 = 20, and type 2
    // makes the supply of 50. The 100 of register 9 and the 7 dated one second into the next day
    // must stay out.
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
    // The opening total is the closing one less the gross sale: 5000 - 100 = 4900. The movement
    // takes its day from the 60M date and only its time from the reduction, hence March 5 and not
    // March 6. Discounts and cancellations come from DESC and CANC.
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
    // Only the tax situations become lines: "1700" is the rate 17.0000 with its tax codes, and "F"
    // is a line at rate zero with no codes. DESC and CANC went to the header instead.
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

    // Puts the flag back by hand, as if the first pass had copied the day and not flagged it. The
    // next pass must find the header already there, add nothing and flag the row again.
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
    // Both days add up, so the amounts do not hold them back: ECF3 fails only on "XX", which is no
    // tax situation, and ECF4 reaches 12 with its surcharge, 10 + 2.
    m_loja->isql(sqlDia(QStringLiteral("ECF3"), 10, {{"XX", 10}}) +
                 sqlDia(QStringLiteral("ECF4"), 12, {{"1700", 10}, {"ACRE", 2}},
                        QStringLiteral("2026-03-07")));
    m_dm->executarPasso();
    // ECF3 comes first by date and leaves no header behind, so its failure undid what it had begun
    // without stopping ECF4.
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
    // ECF1 falls inside the configured range; ECF5 is dated one day after its end, March 31.
    m_loja->isql(sqlDia(QStringLiteral("ECF1"), 100, {{"1700", 100}}) +
                 sqlDia(QStringLiteral("ECF5"), 1, {{"N", 1}}, QStringLiteral("2026-04-01")));
    // The flags stay 'N' in this mode, so in the second pass only the header already in the
    // central table prevents another copy; a repeat would read "ECF1,ECF1" below.
    m_dm->executarPasso();
    m_dm->executarPasso();
    EXPECT_EQ(valor("SELECT string_agg(numero_serie_impressora_uk, ',') FROM treducaoz"),
              QStringLiteral("ECF1"));
    EXPECT_EQ(loja("SELECT LIST(TFIS_INTEGRADO) FROM TFIS_REGISTRO60M"), QStringLiteral("N,N"));
}

TEST_F(ReducaoZ, SwitchedOffCopyStopsBeforeTheNextRecord)
{
    m_loja->isql(sqlDia(QStringLiteral("ECF1"), 100, {{"1700", 100}}));
    // The switch is turned off in the central row and takes effect through the reload, as the
    // copier reads it from m_parametros.
    sqlCentral(QStringLiteral("UPDATE tloja_sap SET ativa_reducaoz = 'N'"));
    m_parametros->carregarParametrosSistema();
    // integrarReducaoZ() is called directly here, so the connections that it works on are opened
    // first. Both calls return true: a copy that is switched off is not a failure, it just copies
    // nothing.
    EXPECT_TRUE(m_dm->AbrirConexoes());
    EXPECT_TRUE(m_dm->integrarReducaoZ());
    EXPECT_EQ(valor("SELECT count(*) FROM treducaoz"), QStringLiteral("0"));
}

// Two passes over one store at the same time (two daemons): each day-close is copied once and
// flagged, and neither pass has anything to say.
TEST_F(ReducaoZ, TwoConcurrentPassesCopyEachDayCloseOnce)
{
    const int total = 300;
    QString sql;
    // Serials run from C0000 to C0299, and each gross sale equals its single totalizer, so every
    // day-close is due exactly one header and one line.
    for (int i = 0; i < total; ++i)
        sql += sqlDia(QStringLiteral("C%1").arg(i, 4, 10, QLatin1Char('0')), 10 + i,
                      {{"1700", 10 + i}});
    m_loja->isql(sql);

    // Holds both threads until each has built its copier, so that the two passes start together
    // and compete for the same records.
    std::latch largada(2);
    auto passo = [&](std::int32_t thread) {
        // Each thread builds its own copier, because a Qt SQL connection belongs to the thread
        // that created it. The parameters and the log are shared, so an entry from either pass
        // fails the check at the end.
        TdtmReducaoZLoja dm(*m_parametros, thread, 1021, m_log.escrita());
        largada.arrive_and_wait();
        dm.executarPasso();
    };
    std::thread a(passo, 61), b(passo, 62);
    a.join();
    b.join();

    // Headers, distinct serials and lines must all be 300. A second copy of a day would raise the
    // first number above the second, and a lost or doubled line would change the third.
    EXPECT_EQ(valor("SELECT count(*) || '/' || count(DISTINCT numero_serie_impressora_uk) || '/' "
                    "|| (SELECT count(*) FROM treducaoz_item) FROM treducaoz"),
              QStringLiteral("%1/%1/%1").arg(total));
    EXPECT_EQ(loja("SELECT COUNT(*) FROM TFIS_REGISTRO60M WHERE TFIS_INTEGRADO = 'S'"),
              QString::number(total));
    EXPECT_EQ(loja("SELECT COUNT(*) FROM TFIS_REGISTRO60A WHERE TFIS_INTEGRADO = 'S'"),
              QString::number(total));
    EXPECT_TRUE(m_log.entradas().isEmpty()) << m_log.texto().toStdString();
}

// Store dates may carry a time of day: the header is committed with every line of its day,
// whether the lines carry the same time or midnight, and every store row of the day is flagged.
TEST_F(ReducaoZ, ADayCloseDatedWithATimeOfDayArrivesWhole)
{
    const QList<QPair<QString, double>> totalizadores = {
        {"1700", 60}, {"F", 30}, {"DESC", 4}, {"CANC", 6}};
    // MESMA has its lines at 10:30:00 like its header, while MEIANOITE has them at midnight of the
    // same day. Both must find their four totalizers and the same withdrawal of 15, since both
    // belong to register 2.
    m_loja->isql(
        sqlDia(QStringLiteral("MESMA"), 100, totalizadores, QStringLiteral("2026-03-05 10:30:00")) +
        sqlDia(QStringLiteral("MEIANOITE"), 100, totalizadores,
               QStringLiteral("2026-03-05 10:30:00"), QStringLiteral("2026-03-05")) +
        QStringLiteral(
            "INSERT INTO TCXA_OPERACAO VALUES (21, '2026-03-05 10:00:00', 2, 3, 15);\n"));
    // Makes sure that the column really kept the time of day. Were it cut to a date, the test
    // would pass without trying the case it is about; the four rows are those of MESMA.
    ASSERT_EQ(loja("SELECT COUNT(*) FROM TFIS_REGISTRO60A WHERE TFIS_DATA_EMISSAO_PK = "
                   "'2026-03-05 10:30:00'"),
              QStringLiteral("4")); // the fixture holds what it says

    m_dm->executarPasso();
    // The 10:30:00 of the store date does not reach the movement, which has the day and the
    // reduction's own 22:10:05. Two lines each, as DESC and CANC go into the header.
    EXPECT_EQ(valor("SELECT string_agg(numero_serie_impressora_uk || '|' || "
                    "to_char(data_hora_movimento_uk, 'YYYY-MM-DD HH24:MI:SS') || '|' || "
                    "descontos_icms || '|' || cancelamentos_icms || '|' || sangria || '|' || "
                    "(SELECT count(*) FROM treducaoz_item i WHERE i.numero_reducaoz_fk_uk = "
                    "r.id_pk), ',' ORDER BY numero_serie_impressora_uk) FROM treducaoz r"),
              QStringLiteral("MEIANOITE|2026-03-05 22:10:05|4.0000|6.0000|15.0000|2,"
                             "MESMA|2026-03-05 22:10:05|4.0000|6.0000|15.0000|2"))
        << m_log.texto().toStdString();
    // A lone "S" from LIST(DISTINCT ...) means that no row was left at "N"; a mix would list both
    // values.
    EXPECT_EQ(loja("SELECT LIST(DISTINCT TFIS_INTEGRADO) FROM TFIS_REGISTRO60M"),
              QStringLiteral("S"));
    EXPECT_EQ(loja("SELECT LIST(DISTINCT TFIS_INTEGRADO) FROM TFIS_REGISTRO60A"),
              QStringLiteral("S"));
    EXPECT_TRUE(m_log.entradas().isEmpty()) << m_log.texto().toStdString();
}

// Two day-closes of one printer and day (counters 500 and 501), at the same moment or at two times
// of the day: the central table holds one per day, the latest is copied, both store rows are
// flagged and one entry says the other was not copied.
TEST_F(ReducaoZ, TwoCountersOnOneDayLeaveNothingPending)
{
    // The 60A rows belong to the day: the second counter brings none of its own.
    const QList<QPair<QString, double>> totalizadores = {{"1700", 100}};
    const QString dia = QStringLiteral("2026-03-05");
    // JUNTAS has both counters at the same moment, SEPARADAS has the second at 18:00:00, so
    // sorting by time alone could not choose between the first pair.
    m_loja->isql(sqlDia(QStringLiteral("JUNTAS"), 100, totalizadores, dia, {}, 500) +
                 sqlDia(QStringLiteral("JUNTAS"), 100, {}, dia, {}, 501) +
                 sqlDia(QStringLiteral("SEPARADAS"), 100, totalizadores, dia, {}, 500) +
                 sqlDia(QStringLiteral("SEPARADAS"), 100, {}, QStringLiteral("2026-03-05 18:00:00"),
                        {}, 501));

    // The second pass must find nothing to do: a row left at "N" would come back in it and could
    // add another entry to the log.
    m_dm->executarPasso();
    m_dm->executarPasso();
    EXPECT_EQ(valor("SELECT string_agg(numero_serie_impressora_uk || ':' || contador_reducao_z, "
                    "',' ORDER BY numero_serie_impressora_uk) FROM treducaoz"),
              QStringLiteral("JUNTAS:501,SEPARADAS:501"));
    EXPECT_EQ(loja("SELECT COUNT(*) FROM TFIS_REGISTRO60M WHERE TFIS_INTEGRADO = 'N'"),
              QStringLiteral("0"));
    const QList<LogMemoria::Entrada> log = m_log.entradas();
    // One entry for each of the two printers, over both passes together.
    ASSERT_EQ(log.size(), 2) << m_log.texto().toStdString();
    for (const QString &serie : {QStringLiteral("JUNTAS"), QStringLiteral("SEPARADAS")}) {
        int n = 0;
        // Both texts have to be in the same entry, so a message about one printer cannot count for
        // the other.
        for (const LogMemoria::Entrada &e : log)
            n += e.mensagem.startsWith(QStringLiteral(
                     "Outra redução Z da mesma impressora e dia não foi copiada: copiado o "
                     "contador 501")) &&
                 e.mensagem.contains(QStringLiteral("série %1, dia 05/03/2026").arg(serie));
        EXPECT_EQ(n, 1) << serie.toStdString() << "\n" << m_log.texto().toStdString();
    }
}

// The script that makes the identity unique, on a database that already holds two headers of one
// identity: it stops, names them and deletes nothing; once they are resolved it applies the key.
TEST_F(ReducaoZ, UniqueIdentityScriptNamesExistingDuplicatesAndDeletesNothing)
{
    const QString script =
        TestEnv::sourceDir() + QStringLiteral("/db/central/153_reducaoz_identidade.sql");
    const auto aplicar = [&script](QByteArray *saida) {
        return CentralDb::runPsql(CentralDb::instance().name(), {QStringLiteral("-f"), script},
                                  saida);
    };
    // Whatever happens below, the table leaves this test empty and with its unique key.
    struct Restaura
    {
        // Runs also when an ASSERT returns early or a call throws, so later tests find the table
        // as they expect it. The rows are deleted before the index is built because duplicates
        // would make a unique index fail.
        ~Restaura()
        {
            // An exception that left a destructor would end the whole test program, so it is
            // reported as a test failure instead.
            try {
                sqlCentral(QStringLiteral(
                    "DELETE FROM treducaoz; DROP INDEX IF EXISTS treducaoz_identidade; CREATE "
                    "UNIQUE "
                    "INDEX IF NOT EXISTS treducaoz_identidade_uk ON treducaoz (numero_loja_uk, "
                    "numero_impressora_uk, numero_serie_impressora_uk, "
                    "(data_hora_movimento_uk::date))"));
            } catch (const std::exception &e) {
                ADD_FAILURE() << e.what();
            }
        }
    } restaura;
    // The database as it was before the script: the identity indexed, not unique.
    sqlCentral(QStringLiteral(
        "DROP INDEX treducaoz_identidade_uk; CREATE INDEX treducaoz_identidade ON treducaoz "
        "(numero_loja_uk, numero_impressora_uk, numero_serie_impressora_uk, "
        "(data_hora_movimento_uk::date)); "
        "INSERT INTO treducaoz (id_pk, numero_loja_uk, numero_impressora_uk, "
        "numero_serie_impressora_uk, data_hora_movimento_uk) VALUES "
        "(71, 21, 3, 'ECF1', '2026-03-05 22:10:05'), (72, 21, 3, 'ECF1', '2026-03-05 08:00:00'), "
        "(73, 21, 3, 'ECF1', '2026-03-06 22:10:05'), (74, 21, 4, 'ECF1', '2026-03-05 22:10:05')"));
    QByteArray saida;
    // Rows 71 and 72 share store, printer, serial and day and differ only in the hour, so they are
    // one identity twice. Row 73 is on the next day and row 74 on another printer, so neither may
    // be named as a duplicate.
    EXPECT_NE(aplicar(&saida), 0);
    const QString texto = QString::fromUtf8(saida);
    EXPECT_TRUE(texto.contains(
        QStringLiteral("loja 21, impressora 3, série ECF1, dia 05/03/2026: ID_PK 71, 72")))
        << texto.toStdString();
    EXPECT_FALSE(texto.contains(QStringLiteral("ID_PK 73"))) << texto.toStdString();
    EXPECT_EQ(valor("SELECT string_agg(id_pk::text, ',' ORDER BY id_pk) FROM treducaoz"),
              QStringLiteral("71,72,73,74"));
    // The old index is still there alone, so the refused script left no change half made.
    EXPECT_EQ(valor("SELECT string_agg(indexname, ',' ORDER BY indexname) FROM pg_indexes WHERE "
                    "tablename = 'treducaoz' AND indexname LIKE 'treducaoz_identidade%'"),
              QStringLiteral("treducaoz_identidade"));

    sqlCentral(QStringLiteral("DELETE FROM treducaoz WHERE id_pk = 72"));
    ASSERT_EQ(aplicar(&saida), 0) << saida.toStdString();
    EXPECT_EQ(valor("SELECT string_agg(indexname, ',' ORDER BY indexname) FROM pg_indexes WHERE "
                    "tablename = 'treducaoz' AND indexname LIKE 'treducaoz_identidade%'"),
              QStringLiteral("treducaoz_identidade_uk"));
    // Row 75 has another hour than row 71 but the same day, which shows that the key goes by the
    // day and not by the moment.
    EXPECT_THROW(sqlCentral(QStringLiteral(
                     "INSERT INTO treducaoz (id_pk, numero_loja_uk, numero_impressora_uk, "
                     "numero_serie_impressora_uk, data_hora_movimento_uk) VALUES "
                     "(75, 21, 3, 'ECF1', '2026-03-05 23:00:00')")),
                 std::runtime_error);
}

// A time of the reduction that does not read is its record's error, set aside with one entry over
// several passes, never midnight; the good day-close beside it is copied.
TEST_F(ReducaoZ, ATimeThatDoesNotReadSetsItsDayCloseAsideWithOneEntryNotMidnight)
{
    // One time far out of range and two just past the last valid second, 23:59:59, which a lenient
    // reader could roll over into midnight of the next day.
    const QStringList ruins{QStringLiteral("25:61:00"), QStringLiteral("24:00:00"),
                            QStringLiteral("23:59:60")};
    QString sql = sqlDia(QStringLiteral("ECF0"), 10, {{"1700", 10}});
    // sqlDia() always writes 22:10:05, so the bad time is put in afterwards. The serials are ECF1
    // to ECF3, leaving ECF0 as the good one.
    for (qsizetype i = 0; i < ruins.size(); ++i)
        sql += sqlDia(QStringLiteral("ECF%1").arg(i + 1), 10, {{"1700", 10}}) +
               QStringLiteral("UPDATE TFIS_REGISTRO60M SET TFIS_HORA_EMISSAO_RZ = '%1' WHERE "
                              "TFIS_NUMERO_SERIE_PK = 'ECF%2';\n")
                   .arg(ruins[i])
                   .arg(i + 1);
    m_loja->isql(sql);
    // The bad records stay at "N" and are met again in each pass, yet three passes must leave
    // three error entries, not nine.
    for (int passo = 0; passo < 3; ++passo)
        m_dm->executarPasso();
    EXPECT_EQ(valor("SELECT string_agg(numero_serie_impressora_uk || ' ' || "
                    "to_char(data_hora_movimento_uk, 'HH24:MI:SS'), ',') FROM treducaoz"),
              QStringLiteral("ECF0 22:10:05"));
    const QString log = QString::fromUtf8(m_log.texto());
    EXPECT_EQ(log.count(QStringLiteral("Erro ao tentar enviar redução Z para o Oracle.")),
              ruins.size())
        << log.toStdString();
    for (qsizetype i = 0; i < ruins.size(); ++i) {
        SCOPED_TRACE(ruins[i].toStdString());
        EXPECT_EQ(log.count(QStringLiteral("TFIS_HORA_EMISSAO_RZ: '%1'").arg(ruins[i])), 1);
        EXPECT_EQ(log.count(QStringLiteral("TFIS_NUMERO_SERIE_PK=ECF%1,").arg(i + 1)), 1);
        EXPECT_EQ(loja(QStringLiteral("SELECT TFIS_INTEGRADO FROM TFIS_REGISTRO60M WHERE "
                                      "TFIS_NUMERO_SERIE_PK = 'ECF%1'")
                           .arg(i + 1)),
                  QStringLiteral("N"));
    }
}

// A 60A tax situation that is neither F, I, N nor a rate, and a serial holding a NUL: each record
// is set aside with one entry naming it, its column and the cause over several passes, logged
// again only when its cause changes; the good day-closes around them are copied.
TEST_F(ReducaoZ, TwoBadDayClosesAreSetAsideWithOneEntryEachUntilTheirCauseChanges)
{
    // The gross sales match their totalizers, so only the bad values can hold a record back. ECNUL
    // is inserted under a plain serial and then renamed in both tables to one with a zero byte in
    // the middle, which keeps the header and its totalizer together.
    m_loja->isql(
        sqlDia(QStringLiteral("ECF1"), 10, {{"1700", 10}}) +
        sqlDia(QStringLiteral("ECFX"), 10, {{"FX", 10}}) +
        sqlDia(QStringLiteral("ECNUL"), 10, {{"1700", 10}}) +
        sqlDia(QStringLiteral("ECF2"), 20, {{"1200", 20}}) +
        QStringLiteral("UPDATE TFIS_REGISTRO60M SET TFIS_NUMERO_SERIE_PK = _OCTETS x'45430046' "
                       "WHERE TFIS_NUMERO_SERIE_PK = 'ECNUL';\n"
                       "UPDATE TFIS_REGISTRO60A SET TFIS_NUMERO_SERIE_PK = _OCTETS x'45430046' "
                       "WHERE TFIS_NUMERO_SERIE_PK = 'ECNUL';\n"));
    // Counts over the whole log since the start of the test, so the numbers below add up from one
    // group of passes to the next.
    const auto entradas = [&](const QString &texto) {
        return QString::fromUtf8(m_log.texto()).count(texto);
    };
    const QString erro = QStringLiteral("Erro ao tentar enviar redução Z para o Oracle.");
    for (int passo = 0; passo < 3; ++passo)
        m_dm->executarPasso();
    EXPECT_EQ(valor("SELECT string_agg(numero_serie_impressora_uk, ',' ORDER BY 1) FROM treducaoz"),
              QStringLiteral("ECF1,ECF2"));
    for (const char *serie : {"ECF1", "ECF2"})
        EXPECT_EQ(loja(QStringLiteral("SELECT TFIS_INTEGRADO FROM TFIS_REGISTRO60M WHERE "
                                      "TFIS_NUMERO_SERIE_PK = '%1'")
                           .arg(QLatin1String(serie))),
                  QStringLiteral("S"));
    EXPECT_EQ(entradas(erro), 2) << m_log.texto().toStdString();
    EXPECT_EQ(entradas(QStringLiteral("TFIS_REGISTRO60A.TFIS_SITUACAO_TRIBUTARIA_PK: 'FX'")), 1);
    EXPECT_EQ(entradas(QStringLiteral("TFIS_NUMERO_SERIE_PK=ECFX,")), 1);
    // PostgreSQL text cannot hold a NUL, so the serial is refused with its column named and does
    // not arrive cut short at "EC".
    EXPECT_EQ(entradas(QStringLiteral("A coluna TFIS_REGISTRO60M.TFIS_NUMERO_SERIE_PK não aceita "
                                      "o texto lido: ele contém o caractere nulo")),
              1);
    EXPECT_EQ(entradas(QStringLiteral("TFIS_NUMERO_SERIE_PK=EC\\x00F,")), 1);
    EXPECT_FALSE(m_log.texto().contains('\0')) << "the entry names the serial legibly";

    // Another cause: one entry more; corrected: copied.
    m_loja->isql(QStringLiteral("UPDATE TFIS_REGISTRO60A SET TFIS_SITUACAO_TRIBUTARIA_PK = 'FY' "
                                "WHERE TFIS_NUMERO_SERIE_PK = 'ECFX';"));
    // The first pass logs the new cause and the second keeps quiet about it, so the total goes
    // from 2 to 3.
    for (int passo = 0; passo < 2; ++passo)
        m_dm->executarPasso();
    EXPECT_EQ(entradas(erro), 3) << m_log.texto().toStdString();
    EXPECT_EQ(entradas(QStringLiteral("TFIS_REGISTRO60A.TFIS_SITUACAO_TRIBUTARIA_PK: 'FY'")), 1);
    m_loja->isql(QStringLiteral("UPDATE TFIS_REGISTRO60A SET TFIS_SITUACAO_TRIBUTARIA_PK = '1700' "
                                "WHERE TFIS_NUMERO_SERIE_PK = 'ECFX';"));
    // With a valid rate the record is copied on the next pass, with no restart in between. The
    // total stays at 3: success adds no error, and the serial with the NUL still has its old
    // cause.
    m_dm->executarPasso();
    EXPECT_EQ(valor("SELECT string_agg(numero_serie_impressora_uk, ',' ORDER BY 1) FROM treducaoz"),
              QStringLiteral("ECF1,ECF2,ECFX"));
    EXPECT_EQ(entradas(erro), 3) << m_log.texto().toStdString();
}
