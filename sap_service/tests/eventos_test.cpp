// The store event flows row by row: a row that cannot be copied is set aside without stopping its
// flow, values keep what the store holds, and two workers over the same rows never collide.
#include "sap_service/dtmparametros.h"
#include "sap_service/dtmtransacaoloja.h"
#include "sap_service/tests/sapfixture.h"
#include "sap_service/tests/vendaloja.h"
#include "testsupport/centraldb.h"
#include "testsupport/storedb.h"

#include <QDate>
#include <QFile>
#include <QProcess>
#include <QScopeGuard>
#include <QSqlQuery>
#include <QTemporaryDir>

#include <csignal>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

using namespace SapFixture;

namespace {

// Fills a fresh store database with rows, runs the real copying code over it and compares three
// things: the central rows, the flags in the store and the log text. SetUp leaves the central
// database with this one store registered, and configurar() writes the settings that modulo()
// needs. A test then adds rows through pdv(), operacao() and evento(), runs passes, and reads
// results back with valor() from the central side and loja() from the store side. The central
// database outlives a test, so triggers that a test puts there are dropped both before and after
// it.
class Eventos : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // A fatal failure here keeps the test body from running, but TearDown still runs.
        ASSERT_TRUE(m_dir.isValid());
        limparVendasCentrais();
        // The triggers are dropped here as well as in TearDown, because a run that was killed
        // leaves them behind and they would block or refuse inserts of the next test. Emptying
        // tloja_sap first makes this store the sole registered one, so a daemon started by a test
        // finds no other. It starts in 'F' mode as store 1021 with unit 21, the same unit the row
        // builders below write.
        sqlCentral(
            QStringLiteral("DROP TRIGGER IF EXISTS tr_teste_portao ON tfis_evento_nfce; "
                           "DROP TRIGGER IF EXISTS tr_teste_venda_falha ON ttransacao; "
                           "DELETE FROM tloja_sap; "
                           "INSERT INTO tloja_sap (loja_sap_pk, loja_zemora_uk, host_servidor, "
                           "ativa_transacao, "
                           "tipo_extracao, assinatura) VALUES (1021, 21, '%1', 'S', 'F', 'a')")
                .arg(m_loja.connectionString()));
        configurar(QString());
    }
    void TearDown() override
    {
        // The handle is let go here while m_loja still exists, since members are destroyed after
        // TearDown.
        m_verificacao = QSqlDatabase();
        m_parametros.reset();
        sqlCentral(QStringLiteral("DROP TRIGGER IF EXISTS tr_teste_portao ON tfis_evento_nfce; "
                                  "DROP TRIGGER IF EXISTS tr_teste_venda_falha ON ttransacao"));
    }

    // The extra text lands after the [Loja] section, so a key without its own section header would
    // belong to [Loja]. Tests also call this while a module from modulo() is alive, and expect
    // that module's next pass to follow the new settings.
    void configurar(const QString &extra)
    {
        configurarParametros(m_dir.path(), secaoOracle() + "[Loja]\nAtivaTransacao=1\n" + extra,
                             m_parametros);
    }
    // The module works on *m_parametros and writes to m_log, so it must not outlive the fixture's
    // members. Modules from several calls share both. executarPasso() can be called on the result
    // directly; a test that calls a single flow opens the connections first with abrirConexoes().
    std::unique_ptr<TdtmTransacaoLoja> modulo()
    {
        auto dm = std::make_unique<TdtmTransacaoLoja>(*m_parametros, m_log.escrita());
        dm->setInfoLoja(1021, 77);
        return dm;
    }

    // The query runs in a session apart from the workers' own, so it sees just what they have
    // committed. Trimming removes the line end, which lets a single value be compared as plain
    // text.
    static QString valor(const QString &sql)
    {
        return QString::fromUtf8(CentralDb::instance().psql(sql).trimmed());
    }
    QString loja(const QString &sql)
    {
        // Opened at the first check and then reused for the rest of the test.
        if (!m_verificacao.isOpen())
            m_verificacao = m_loja.open(QStringLiteral("verificacao_eventos"));
        QSqlQuery q(m_verificacao);
        // A failed query or an empty result gives "?", which no expectation uses, so it cannot
        // pass for an empty value.
        if (!q.exec(sql) || !q.next())
            return QStringLiteral("?");
        return q.value(0).toString().trimmed();
    }

    static QString hoje() { return QDate::currentDate().toString(QStringLiteral("yyyy-MM-dd")); }
    // The till number fills %1 twice, as the number and inside the serial, and the three-argument
    // call then fills %2 to %4 in one go. pdv(2, "09:00:00", "1") gives till 2, today at 09:00:00,
    // serial 'SV2' and series '1'. Rows of different tills therefore differ in serial too.
    static QString pdv(int caixa, const QString &hora, const QString &serie)
    {
        return QStringLiteral("INSERT INTO TFIS_PDV_EVENTOS (TFIS_UNIDADE, TFIS_CNPJ, TFIS_CAIXA, "
                              "TFIS_MOVIMENTO, TFIS_SERIAL_VIRTUAL, TFIS_NFE_SERIE, "
                              "TFIS_NFE_MODELO) VALUES (21, '12345678000199', %1, '%2 %3', "
                              "'SV%1', '%4', '65');")
            .arg(caixa)
            .arg(hoje(), hora, serie);
    }
    // The time and coupon are fixed, so operations of one till differ just by id and value. The
    // value goes into the SQL unquoted and must be a numeric literal. The time of day sits in
    // TLOG_HORA_PK, apart from the date in TLOG_DATA_PK, and tests change the two separately.
    static QString operacao(int id, int caixa, const QString &valor)
    {
        return QStringLiteral("INSERT INTO TLOG_OPERACOES_FISCAL (ID_SEQUENCIAL_QUARVEL, "
                              "TLOG_SEQUENCIA_PK, TLOG_NUMERO_CUPOM_PK, TLOG_CAIXA_FK_PK, "
                              "TLOG_SERIAL_ECF_FK_PK, TLOG_DATA_PK, TLOG_HORA_PK, "
                              "TLOG_TIPO_OPER_PK, TLOG_VALOR) VALUES (%1, 1, 500, %2, 'SER001', "
                              "'%3', '08:00:00', 'ABG', %4);")
            .arg(id)
            .arg(caixa)
            .arg(hoje(), valor);
    }
    // One number gives the note number, the access key and the COO: evento(700) has key 'CH700'.
    // Series, serial and till are the same for all, so the note number is what tells these events
    // apart.
    static QString evento(int numero)
    {
        return QStringLiteral(
                   "INSERT INTO TFIS_EVENTO_NFCE (TFIS_UNIDADE_FK_PK, TFIS_SERIAL_VECF_PK, "
                   "TFIS_SERIE_NOTA_PK, TFIS_NUMERO_NOTA_PK, TFIS_STATUS_SEFAZ_PK, "
                   "TFIS_CHAVE_ACESSO, TFIS_CAIXA, TFIS_DATA, TFIS_COO, TFIS_VERSAO_XML, "
                   "TFIS_HORA) VALUES (21, 'SER001', '1', %1, 100, 'CH%1', 2, '%2', %1, '4.00', "
                   "'10:00:00');")
            .arg(numero)
            .arg(hoje());
    }

    QTemporaryDir m_dir;
    StoreDb m_loja;
    std::unique_ptr<TdtmParametros> m_parametros;
    // Entries pile up over the whole test, so a count that stays the same after another pass means
    // that the pass logged nothing new.
    LogMemoria m_log;
    QSqlDatabase m_verificacao;
};

} // namespace

// The oversized operation has id 2, between two good ones, so the arrival of operation 3 shows
// that the flow went on past it. The first pass sets it aside, the second must stay silent about
// it, and the third copies it once its value fits.
TEST_F(Eventos, ARowThatCannotBeCopiedIsSetAsideLoggedOnceAndTheRestOfItsFlowGoesOn)
{
    // Among good rows: an empty series (a key column), a time with fractions of a second and an
    // operation worth more than the central column holds.
    m_loja.isql(pdv(2, "09:00:00", "1") + pdv(4, "09:00:00", "") + pdv(5, "10:11:12.6789", "1") +
                pdv(6, "09:00:00", "1") + operacao(1, 2, "12.5") +
                operacao(2, 2, "123456789012.50") + operacao(3, 2, "7.25"));
    auto dm = modulo();
    const char *erro = "Erro ao tentar enviar operação para o Oracle.";
    dm->executarPasso();
    QByteArray log = m_log.texto();
    EXPECT_EQ(log.count(erro), 1) << log.toStdString();
    EXPECT_TRUE(log.contains("TOPERACAO_NFISCAL SEQUENCIA=2")) << log.toStdString();
    EXPECT_EQ(log.count("Erro ao tentar"), 1) << log.toStdString();
    // The brackets make an empty series visible as []. Had it been stored as null, the
    // concatenation would be null and string_agg would drop till 4 from the list. to_char cuts
    // fractions of a second, so 10:11:12.6789 shows as 10:11:12 whatever precision the column
    // keeps.
    EXPECT_EQ(valor("SELECT string_agg(tfis_caixa || ':' || to_char(tfis_movimento, 'HH24:MI:SS') "
                    "|| ':[' || tfis_nfe_serie || ']', ',' ORDER BY tfis_caixa) "
                    "FROM tfis_pdv_eventos"),
              QStringLiteral("2:09:00:00:[1],4:09:00:00:[],5:10:11:12:[1],6:09:00:00:[1]"));
    EXPECT_EQ(valor("SELECT string_agg(sequencia || ':' || valor, ',' ORDER BY sequencia) FROM "
                    "toperacao_nfiscal"),
              QStringLiteral("1:12.5000,3:7.2500"));
    // The copied rows are flagged, the rounded time and the empty series included.
    EXPECT_EQ(loja("SELECT LIST(TFIS_INTEGRADO) FROM TFIS_PDV_EVENTOS"), QStringLiteral("S,S,S,S"));
    // The inner query orders by id because the order of LIST follows the rows it reads. The middle
    // N is operation 2, which must stay pending to be picked up again.
    EXPECT_EQ(loja("SELECT LIST(TLOG_INTEGRADO) FROM (SELECT TLOG_INTEGRADO FROM "
                   "TLOG_OPERACOES_FISCAL ORDER BY ID_SEQUENCIAL_QUARVEL)"),
              QStringLiteral("S,N,S"));

    // The row is tried again on every pass, logged again only when its cause changes.
    dm->executarPasso();
    EXPECT_EQ(m_log.texto().count("Erro ao tentar"), 1) << m_log.texto().toStdString();
    EXPECT_EQ(valor("SELECT count(*) FROM tfis_pdv_eventos"), QStringLiteral("4"));
    m_loja.isql(QStringLiteral(
        "UPDATE TLOG_OPERACOES_FISCAL SET TLOG_VALOR = 99.5 WHERE ID_SEQUENCIAL_QUARVEL = 2;"));
    // The value is now 99.5, so the pending row goes through with no help beyond the corrected
    // store value.
    dm->executarPasso();
    EXPECT_EQ(valor("SELECT string_agg(sequencia || ':' || valor, ',' ORDER BY sequencia) FROM "
                    "toperacao_nfiscal"),
              QStringLiteral("1:12.5000,2:99.5000,3:7.2500"));
    EXPECT_EQ(loja("SELECT LIST(TLOG_INTEGRADO) FROM TLOG_OPERACOES_FISCAL"),
              QStringLiteral("S,S,S"));
    EXPECT_EQ(m_log.texto().count("Erro ao tentar"), 1) << m_log.texto().toStdString();
}

// The unit of an operation is worked out from the store's data at the time it is read, so it can
// differ between two readings of the same row. Operation 1 is first copied with unit 21 and would
// get unit 33 when read again. The copy must still be recognised, or the same operation would
// appear twice centrally.
TEST_F(Eventos, AnOperationReadAgainAfterItsPdvGainsACashOperationOfAnotherUnitIsNotCopiedTwice)
{
    // Copied with the worker's unit (the PDV has no cash operation that day).
    m_loja.isql(operacao(1, 2, "12.5") + operacao(2, 3, "3"));
    auto dm = modulo();
    dm->executarPasso();
    // Fatal on failure, as the rest of the test depends on both operations having been copied
    // under unit 21.
    ASSERT_EQ(valor("SELECT string_agg(sequencia || ':' || numero_loja_uk, ',' ORDER BY "
                    "sequencia) FROM toperacao_nfiscal"),
              QStringLiteral("1:21,2:21"));
    // A cash operation of unit 33 arrives for PDV 2; the re-integration pass reads the day again.
    m_loja.isql(QStringLiteral("INSERT INTO TCXA_OPERACAO VALUES (33, '%1 09:00:00', 2, 3, 10);")
                    .arg(hoje()));
    // Operation 1 has already been copied, so the re-integration pass is what brings it back under
    // the new cash operation. The same module is kept and takes up the changed settings.
    configurar(QStringLiteral("[Centralizador]\nIteracoesReintegracao=1\n"));
    dm->executarPasso();
    EXPECT_EQ(valor("SELECT count(*) FROM toperacao_nfiscal"), QStringLiteral("2"));
    // A new operation of that PDV takes the unit of its cash operation.
    m_loja.isql(operacao(3, 2, "1"));
    dm->executarPasso();
    // Operation 1 keeps unit 21 although its till now has a cash operation of unit 33. Operation
    // 3, first read after that, gets 33.
    EXPECT_EQ(valor("SELECT string_agg(sequencia || ':' || numero_loja_uk, ',' ORDER BY "
                    "sequencia) FROM toperacao_nfiscal"),
              QStringLiteral("1:21,2:21,3:33"));
    EXPECT_FALSE(m_log.texto().contains("Erro")) << m_log.texto().toStdString();
}

TEST_F(Eventos, TwoWorkersInsertingTheSameEventAtOnceCopyItOnceWithoutAnError)
{
    m_loja.isql(evento(700) + evento(701));
    // Each insert waits on a lock the test holds, so both workers reach the same row's insert
    // before either has written it.
    sqlCentral(QStringLiteral(
        "CREATE OR REPLACE FUNCTION f_teste_portao() RETURNS trigger LANGUAGE plpgsql AS $$ "
        "BEGIN PERFORM pg_advisory_xact_lock(4377); RETURN NEW; END $$; "
        "CREATE TRIGGER tr_teste_portao BEFORE INSERT ON tfis_evento_nfce FOR EACH ROW "
        "EXECUTE FUNCTION f_teste_portao()"));
    // The lock is held by a session of the test's own, and it conflicts with the one the trigger
    // asks for.
    QSqlDatabase trava = CentralDb::instance().open(QStringLiteral("trava_eventos"));
    QSqlQuery q(trava);
    // This lock belongs to the session and stays until it is unlocked. The trigger's lock lasts
    // until its transaction ends, so once the gate opens the second worker gets through only after
    // the first has committed or rolled back, and then meets the row already there.
    ASSERT_TRUE(q.exec(QStringLiteral("SELECT pg_advisory_lock(4377)")));
    std::vector<std::thread> workers;
    for (int i = 0; i < 2; ++i)
        workers.emplace_back([this] {
            // The module is created inside the thread because a Qt database connection may be used
            // only by the thread that opened it.
            auto dm = modulo();
            if (dm->abrirConexoes())
                dm->eventos().integrarEventoNFCe();
        });
    const bool esperando = aguardar(
        [&] {
            // Lock requests not yet granted are counted, so 2 means both workers stand at the
            // gate. pg_locks covers the whole server, hence the filter on the current database.
            return q.exec(QStringLiteral(
                       "SELECT count(*) FROM pg_locks l JOIN pg_database d ON d.oid = l.database "
                       "WHERE l.locktype = 'advisory' AND l.objid = 4377 AND NOT l.granted AND "
                       "d.datname = current_database()")) &&
                   q.next() && q.value(0).toInt() == 2;
        },
        30000);
    // Not an ASSERT: returning here would destroy threads that are still joinable, which ends the
    // process, and would leave the gate closed.
    EXPECT_TRUE(esperando) << "the workers never met at the insert";
    // Must come before the joins, or they would wait for workers that are themselves waiting for
    // this lock.
    EXPECT_TRUE(q.exec(QStringLiteral("SELECT pg_advisory_unlock(4377)")));
    for (auto &w : workers)
        w.join();
    // The query and the handle are released first, because Qt warns when a connection is removed
    // while something still uses it.
    q = QSqlQuery();
    trava = QSqlDatabase();
    QSqlDatabase::removeDatabase(QStringLiteral("trava_eventos"));

    EXPECT_EQ(valor("SELECT string_agg(tfis_numero_nota_pk::text, ',' ORDER BY "
                    "tfis_numero_nota_pk) FROM tfis_evento_nfce"),
              QStringLiteral("700,701"));
    EXPECT_FALSE(m_log.texto().contains("Erro")) << m_log.texto().toStdString();
    // A store flag refused while the other worker held the row is set by a later pass.
    modulo()->executarPasso();
    EXPECT_EQ(loja("SELECT LIST(TFIS_INTEGRADO) FROM TFIS_EVENTO_NFCE"), QStringLiteral("S,S"));
    EXPECT_FALSE(m_log.texto().contains("Erro")) << m_log.texto().toStdString();
}

// Runs two real processes, since driver warnings go to a process's console and not to the service
// log. The two outputs are checked separately, and the bad rows keep failing throughout so that
// error handling and competition between the daemons overlap.
TEST_F(Eventos, TwoDaemonsOverOneStoreWithFailingRowsPrintNoTransactionWarningsNorCollisions)
{
    QString dados;
    // Gives events 801 to 840 and tills 11 to 50, 40 of each, which is what the wait below counts.
    for (int n = 1; n <= 40; ++n)
        dados += evento(800 + n) + pdv(10 + n, "09:00:00", "1");
    // Operation 1 is too large to be copied and operation 2 is good, so the central table must end
    // up with 2 alone.
    m_loja.isql(dados + operacao(1, 2, "123456789012.50") + operacao(2, 2, "1"));
    VendaLoja::gravar(m_loja,
                      {VendaLoja::cupom(1, 5), VendaLoja::cupom(2, 6), VendaLoja::cupom(3, 7)});
    // Sale 2 fails at the central database every time.
    sqlCentral(QStringLiteral(
        "CREATE OR REPLACE FUNCTION f_teste_venda_falha() RETURNS trigger LANGUAGE plpgsql AS $$ "
        "BEGIN IF NEW.numero_transacao_uk = 2 THEN RAISE EXCEPTION 'venda recusada'; END IF; "
        "RETURN NEW; END $$; CREATE TRIGGER tr_teste_venda_falha BEFORE INSERT ON ttransacao "
        "FOR EACH ROW EXECUTE FUNCTION f_teste_venda_falha()"));

    // The process is declared after the directory and so is destroyed before it, while its files
    // still exist.
    struct Daemon
    {
        QTemporaryDir dir;
        QProcess proc;
    };
    Daemon daemons[2];
    for (Daemon &d : daemons) {
        ASSERT_TRUE(d.dir.isValid());
        // Each daemon runs from its own copy of the executable, with its INI and its log in the
        // same directory, so the logs can be read apart.
        const QString exe = d.dir.path() + QStringLiteral("/ZemoraInterfaceSAP");
        ASSERT_TRUE(QFile::copy(QStringLiteral(ZEMORA_SAP_EXE), exe));
        escreverArquivo(
            d.dir.path() + "/ParametrosSistema.ini",
            (secaoOracle() + "[Loja]\nAtivaTransacao=1\nIntervaloTransacao=1\n").toUtf8());
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("ZEMORA_SAP_TIMINGS"), QStringLiteral("100,300,50,300"));
        d.proc.setProcessEnvironment(env);
        // Standard error is merged in, so warnings printed there are part of what readAll()
        // returns.
        d.proc.setProcessChannelMode(QProcess::MergedChannels);
        d.proc.start(exe, {});
        ASSERT_TRUE(d.proc.waitForStarted());
    }
    // Ends a daemon that is still running when the test is left, whether by a fatal failure or
    // because it did not stop on SIGTERM in time.
    const auto parar = qScopeGuard([&] {
        for (Daemon &d : daemons)
            if (d.proc.state() != QProcess::NotRunning) {
                d.proc.kill();
                d.proc.waitForFinished();
            }
    });
    // Both have been through the failures: each logged the sale and the operation.
    const bool passaram = aguardar(
        [&] {
            for (Daemon &d : daemons) {
                const QByteArray log = logCompleto(d.dir.path());
                // Both messages are required from both daemons. Without this the test could pass
                // although one of them had never met a failing row.
                if (!log.contains("venda recusada") || !log.contains("SEQUENCIA=1"))
                    return false;
            }
            return valor("SELECT count(*) FROM tfis_evento_nfce") == u"40" &&
                   valor("SELECT count(*) FROM tfis_pdv_eventos") == u"40";
        },
        120000);
    EXPECT_TRUE(passaram) << logCompleto(daemons[0].dir.path()).right(3000).toStdString();
    QByteArray console, shutdown, logs;
    for (Daemon &d : daemons) {
        // What the daemon printed so far, read without waiting.
        while (d.proc.waitForReadyRead(0))
            continue;
        // Read before SIGTERM is sent, to keep what was printed while working apart from what is
        // printed while stopping. The statement warning is checked in the first part alone.
        console += d.proc.readAll();
        ::kill(pid_t(d.proc.processId()), SIGTERM);
        EXPECT_TRUE(d.proc.waitForFinished(30000));
        shutdown += d.proc.readAll();
        // Read after the process has ended, so entries written during shutdown are included.
        logs += logCompleto(d.dir.path());
    }
    for (const char *texto : {"no transaction in progress", "Unable to free statement",
                              "current transaction is aborted"})
        EXPECT_FALSE(console.contains(texto)) << texto << "\n" << console.toStdString();
    // SIGTERM cuts the connections of passes still running: their statements can no longer be
    // freed on the server (they ended with its session), which the driver prints.
    for (const char *texto : {"no transaction in progress", "current transaction is aborted"})
        EXPECT_FALSE(shutdown.contains(texto)) << texto << "\n" << shutdown.toStdString();
    // The event flows log no collision. (A flag batch of non-fiscal operations that meets the
    // other daemon's is still rolled back and logged, and flagged on a later pass.)
    for (const char *texto : {"duplicate key", "Erro ao tentar enviar um evento"})
        EXPECT_FALSE(logs.contains(texto)) << texto << "\n" << logs.toStdString();
    // The list is not made distinct, so a sale copied by both daemons would show up as a repeated
    // number.
    EXPECT_EQ(valor("SELECT string_agg(numero_transacao_uk::text, ',' ORDER BY "
                    "numero_transacao_uk) FROM ttransacao"),
              QStringLiteral("1,3"));
    EXPECT_EQ(valor("SELECT string_agg(sequencia::text, ',') FROM toperacao_nfiscal"),
              QStringLiteral("2"));
}

// Adding a fraction to a Firebird timestamp moves it by that part of a day, which takes these
// dates off midnight. A comparison with the bare date would then miss the rows. They go through
// three ways of selecting, 'D' mode, re-integration and 'F' mode, and the central result must be
// the same after each.
TEST_F(Eventos, RowsWhoseDatesCarryATimeAreCopiedOnceAndFlaggedInEveryMode)
{
    // PDV data at 14:30, an NFC-e event at 09:15, a voided number at 11:00 and an operation at
    // 16:45 (its cash operations of the day at 07:00).
    m_loja.isql(
        pdv(2, "14:30:00", "1") + evento(700) + evento(701) +
        QStringLiteral("UPDATE TFIS_EVENTO_NFCE SET TFIS_DATA = TFIS_DATA + 9.25 / 24 WHERE "
                       "TFIS_NUMERO_NOTA_PK = 700; UPDATE TFIS_EVENTO_NFCE SET TFIS_DATA = "
                       "TFIS_DATA + 11.0 / 24, TFIS_STATUS_SEFAZ_PK = 102 WHERE "
                       "TFIS_NUMERO_NOTA_PK = 701;") +
        operacao(1, 2, "4.5") +
        QStringLiteral("UPDATE TLOG_OPERACOES_FISCAL SET TLOG_DATA_PK = TLOG_DATA_PK + 16.75 / 24; "
                       "INSERT INTO TCXA_OPERACAO VALUES (33, '%1 07:00:00', 2, 3, 10);")
            .arg(hoje()));
    // In "1,2,1,1:33:08:00" the parts are one PDV row, two events, one voided number, and
    // operation 1 with unit 33 at 08:00. Event 701, with status 102, counts both as an event and
    // as a voided number. The 08:00 comes from TLOG_HORA_PK, not from the time added to the date,
    // and unit 33 shows that the cash operation was matched by day.
    const QString contagens = QStringLiteral(
        "SELECT (SELECT count(*) FROM tfis_pdv_eventos) || ',' || (SELECT count(*) FROM "
        "tfis_evento_nfce) || ',' || (SELECT count(*) FROM tinutilizacao_nfce) || ',' || (SELECT "
        "string_agg(sequencia || ':' || numero_loja_uk || ':' || to_char(data_hora_transacao_uk, "
        "'HH24:MI'), ',') FROM toperacao_nfiscal)");
    // Gives four flags: the PDV row, the two events and the operation. RDB$DATABASE has a single
    // row, so the query returns one line.
    const QString flags = QStringLiteral(
        "SELECT (SELECT LIST(TFIS_INTEGRADO) FROM TFIS_PDV_EVENTOS) || ',' || (SELECT "
        "LIST(TFIS_INTEGRADO) FROM TFIS_EVENTO_NFCE) || ',' || (SELECT LIST(TLOG_INTEGRADO) FROM "
        "TLOG_OPERACOES_FISCAL) FROM RDB$DATABASE");
    auto dm = modulo();
    // 'D' mode over today alone selects them (flags are set in 'F' mode and re-integration only).
    sqlCentral(QStringLiteral("UPDATE tloja_sap SET tipo_extracao = 'D', data_inicio_extracao = "
                              "CURRENT_DATE, data_fim_extracao = CURRENT_DATE"));
    // The mode was changed in the central table and reaches the module only through the
    // parameters, so they are loaded again.
    m_parametros->carregarParametrosSistema();
    dm->executarPasso();
    EXPECT_EQ(valor(contagens), QStringLiteral("1,2,1,1:33:08:00"));
    EXPECT_EQ(loja(flags), QStringLiteral("N,N,N,N"));
    // The re-integration pass (today) flags them, without copying twice; so does 'F' mode.
    configurar(QStringLiteral("[Centralizador]\nIteracoesReintegracao=1\n"));
    // The store is still in 'D' mode here, so the flags come from re-integration.
    dm->executarPasso();
    EXPECT_EQ(valor(contagens), QStringLiteral("1,2,1,1:33:08:00"));
    EXPECT_EQ(loja(flags), QStringLiteral("S,S,S,S"));
    // The central copy of the voided number has a flag of its own, which must be set too.
    EXPECT_EQ(valor("SELECT tfis_integrado FROM tfis_evento_nfce WHERE tfis_numero_nota_pk = 701"),
              QStringLiteral("S"));
    // Makes the rows pending again while their central copies stay, so 'F' mode has to recognise
    // the copies and just set the flags.
    m_loja.isql(QStringLiteral("UPDATE TFIS_PDV_EVENTOS SET TFIS_INTEGRADO = 'N'; UPDATE "
                               "TFIS_EVENTO_NFCE SET TFIS_INTEGRADO = 'N'; UPDATE "
                               "TLOG_OPERACOES_FISCAL SET TLOG_INTEGRADO = 'N';"));
    sqlCentral(QStringLiteral("UPDATE tloja_sap SET tipo_extracao = 'F'"));
    m_parametros->carregarParametrosSistema();
    // Takes the re-integration setting out again, so that the last pass tests 'F' mode by itself.
    configurar(QString());
    dm->executarPasso();
    EXPECT_EQ(valor(contagens), QStringLiteral("1,2,1,1:33:08:00"));
    EXPECT_EQ(loja(flags), QStringLiteral("S,S,S,S"));
    EXPECT_FALSE(m_log.texto().contains("Erro")) << m_log.texto().toStdString();
}

// An id that is already in the central database does not prove that the store row is the one
// copied earlier. Flagging such a row would mark data as copied that the central side does not
// have, so the contents must be compared as well.
TEST_F(Eventos, AStoreRestoredFromAnOlderCopyReusingIdsHasThoseRowsSetAsideNotFlagged)
{
    QString sql;
    for (int id = 1; id <= 20; ++id)
        sql += operacao(id, 2, QString::number(id));
    m_loja.isql(sql + evento(700) + evento(701) + pdv(2, "09:00:00", "1"));
    auto dm = modulo();
    dm->executarPasso();
    const QString centrais = QStringLiteral(
        "SELECT (SELECT string_agg(sequencia || ':' || to_char(data_hora_transacao_uk, 'HH24:MI') "
        "|| ':' || valor, ',' ORDER BY sequencia) FROM toperacao_nfiscal) || '|' || (SELECT "
        "string_agg(tfis_numero_nota_pk || ':' || tfis_chave_acesso, ',' ORDER BY "
        "tfis_numero_nota_pk) FROM tfis_evento_nfce)");
    const QString antes = valor(centrais);
    // Makes sure the reference text holds real rows. Two empty results would otherwise compare as
    // equal below.
    ASSERT_TRUE(antes.startsWith(QStringLiteral("1:08:00:1.0000,"))) << antes.toStdString();

    // The older copy: operations 16 to 20 again with other times and texts, event 701 again
    // under another access key, the PDV data as they were; then new operations 21 and 22.
    m_loja.isql(QStringLiteral(
                    "DELETE FROM TLOG_OPERACOES_FISCAL WHERE ID_SEQUENCIAL_QUARVEL >= 16; DELETE "
                    "FROM TFIS_EVENTO_NFCE WHERE TFIS_NUMERO_NOTA_PK = 701; UPDATE "
                    "TFIS_PDV_EVENTOS SET TFIS_INTEGRADO = 'N';") +
                [&] {
                    QString novas;
                    // Ids 16 to 20 meet central rows with other contents, while 21 and 22 are new.
                    // The values are 116 to 122, so a central row overwritten by its newcomer
                    // would show: operation 16 must still be worth 16, not 116.
                    for (int id = 16; id <= 22; ++id)
                        novas += operacao(id, 2, QString::number(100 + id));
                    return novas;
                }() +
                evento(701) +
                QStringLiteral("UPDATE TLOG_OPERACOES_FISCAL SET TLOG_HORA_PK = '15:30:00', "
                               "TLOG_DESCRICAO = 'outra' WHERE ID_SEQUENCIAL_QUARVEL >= 16; "
                               "UPDATE TFIS_EVENTO_NFCE SET TFIS_CHAVE_ACESSO = 'OUTRA701' "
                               "WHERE TFIS_NUMERO_NOTA_PK = 701;"));
    // The second round checks that the outcome is stable: nothing more is copied, flagged or
    // logged.
    for (int passo = 0; passo < 2; ++passo) {
        // The comparison below cuts operations 21 and 22 out of the text, and what remains must
        // equal the state before the restore.
        dm->executarPasso();
        // The central rows stay; the new operations join them.
        EXPECT_EQ(valor(centrais).replace(QStringLiteral(",21:15:30:121.0000,22:15:30:122.0000"),
                                          QString()),
                  antes);
        EXPECT_EQ(valor("SELECT count(*) FROM toperacao_nfiscal"), QStringLiteral("22"));
        // Nothing flagged that the central database does not hold.
        EXPECT_EQ(loja("SELECT LIST(ID_SEQUENCIAL_QUARVEL) FROM TLOG_OPERACOES_FISCAL WHERE "
                       "TLOG_INTEGRADO = 'N'"),
                  QStringLiteral("16,17,18,19,20"));
        EXPECT_EQ(loja("SELECT LIST(TFIS_NUMERO_NOTA_PK || TFIS_INTEGRADO) FROM "
                       "TFIS_EVENTO_NFCE"),
                  QStringLiteral("700S,701N"));
        // This row was made pending again but is otherwise unchanged, so it matches its central
        // copy and is flagged rather than set aside.
        EXPECT_EQ(loja("SELECT TFIS_INTEGRADO FROM TFIS_PDV_EVENTOS"), QStringLiteral("S"));
        // One entry per row set aside, naming the central row it met.
        const QByteArray log = m_log.texto();
        // Six is the five operations 16 to 20 plus event 701. The log is cumulative, so the same
        // number in the second round means no row was logged again.
        EXPECT_EQ(log.count("outro registro com a mesma identidade"), 6) << log.toStdString();
        EXPECT_EQ(log.count("Erro ao tentar"), 6) << log.toStdString();
        EXPECT_TRUE(log.contains("Registro: TOPERACAO_NFISCAL SEQUENCIA=16")) << log.toStdString();
        EXPECT_TRUE(log.contains("DATA_HORA_TRANSACAO_UK: ")) << log.toStdString();
        // The central value comes first and the store's second, which tells the operator what
        // differs between the two records.
        EXPECT_TRUE(log.contains("TFIS_CHAVE_ACESSO: CH701 / OUTRA701")) << log.toStdString();
    }
}
