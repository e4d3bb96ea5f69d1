// The daemon over many stores on one host: N loopback store databases of 100 pending sales each
// (one item, one payment), one daemon process with its default bound on central connections.
// Counters: the time from the daemon's start until every sale is central, sales per second,
// the peak of the daemon's central connections (pg_stat_activity, sampled every 50 ms by its
// application name in its own central database: another bench's daemon may run meanwhile) and
// its peak resident memory (VmHWM).
#include "sap_service/tests/vendaloja.h"
#include "testsupport/centraldb.h"
#include "testsupport/storedb.h"
#include "testsupport/testenv.h"

#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QSqlQuery>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include <csignal>

namespace {

// Used both to seed each store and to compute the expected total, so BM_ServiceStores waits for
// exactly as many sales as were written: 20 stores make 2000.
constexpr int kVendasPorLoja = 100;

// VmHWM of process `pid` in KiB.
long picoResidenteDe(qint64 pid)
{
    QFile f(QStringLiteral("/proc/%1/status").arg(pid));
    // -1 stands for "not known" and is returned rather than thrown, so a missing reading does not
    // stop the bench.
    if (!f.open(QIODevice::ReadOnly))
        return -1;
    // A line such as "VmHWM:    20480 kB" loses its six-character label through mid(6) and its
    // padding through trimmed(); the first word left, 20480, is the value.
    for (const QByteArray &linha : f.readAll().split('\n'))
        if (linha.startsWith("VmHWM:"))
            return linha.mid(6).trimmed().split(' ').value(0).toLong();
    // Reached when the status has no VmHWM line, as with a process that has ended but was not yet
    // waited for.
    return -1;
}

// `n` store databases of kVendasPorLoja coupons each, created four at a time.
std::vector<std::unique_ptr<StoreDb>> criarLojas(int n, std::string *erro)
{
    // Both vectors get their full size before a thread starts, so each thread writes only its own
    // element and no lock is needed.
    std::vector<std::unique_ptr<StoreDb>> lojas(n);
    std::vector<std::string> falhas(n);
    // A group is joined before the next begins, which keeps at most four creations running at
    // once. std::min cuts a last group short: for n = 6 the groups are 0-3 and 4-5.
    for (int primeira = 0; primeira < n; primeira += 4) {
        std::vector<std::thread> criacao;
        for (int i = primeira; i < std::min(primeira + 4, n); ++i)
            criacao.emplace_back([&lojas, &falhas, i] {
                // An exception leaving a thread's function would end the whole process, so its
                // text is carried out through falhas.
                try {
                    lojas[i] = std::make_unique<StoreDb>();
                    QVector<VendaLoja> vendas;
                    for (int v = 1; v <= kVendasPorLoja; ++v) {
                        // The second argument runs through 10 to 16: v = 1 gives 11, v = 7 gives
                        // 10 again.
                        vendas.append(VendaLoja::cupom(v, 10 + v % 7));
                        // The same 100 + i goes into this store's tloja_sap row as loja_zemora_uk,
                        // so the two must change together.
                        vendas.back().loja = 100 + i;
                    }
                    VendaLoja::gravar(*lojas[i], vendas);
                } catch (const std::exception &e) {
                    falhas[i] = e.what();
                }
            });
        for (auto &t : criacao)
            t.join();
    }
    // Read only after every thread was joined. With several failures the last one in store order
    // is reported.
    for (const std::string &f : falhas)
        if (!f.empty())
            *erro = f;
    return lojas;
}

// Seeds the stores, registers them in the central database, then times one daemon process until
// ttransacao holds every sale. Only the wait for the sales is timed; creating the stores and
// stopping the daemon are not.
void BM_ServiceStores(benchmark::State &state)
{
    const int n = int(state.range(0));
    const qint64 total = qint64(n) * kVendasPorLoja;
    std::string erro;
    auto lojas = criarLojas(n, &erro);
    if (!erro.empty()) {
        state.SkipWithError(erro.c_str());
        return;
    }
    CentralDb &central = CentralDb::instance();
    QString valores;
    // Builds one row per store for the INSERT below: (3000, 100, ...) first, then ", (3001, 101,
    // ...)". The connection string is put in by the last arg(), so a percent sign in it is not
    // taken for a place marker.
    for (int i = 0; i < n; ++i)
        valores += QStringLiteral("%1(%2, %3, '%4', 'S', 'F', 'a')")
                       .arg(i ? QStringLiteral(", ") : QString())
                       .arg(3000 + i)
                       .arg(100 + i)
                       .arg(lojas[i]->connectionString());
    // The loop counts all rows of ttransacao, so sales left by an earlier run would be taken for
    // copied ones; the tables are emptied first.
    central.psql(
        QStringLiteral(
            "DELETE FROM ttransacao_item; DELETE FROM ttransacao_recebimentos; DELETE FROM "
            "ttransacao_nfce; DELETE FROM ttransacao_cfesat; DELETE FROM "
            "ttransacao_cliente_segcel; "
            "DELETE FROM ttransacao; DELETE FROM tloja_sap; INSERT INTO tloja_sap (loja_sap_pk, "
            "loja_zemora_uk, host_servidor, ativa_transacao, tipo_extracao, assinatura) VALUES ") +
        valores + QStringLiteral("; ANALYZE"));

    QTemporaryDir dir;

    const QString exe = dir.path() + QStringLiteral("/ZemoraInterfaceSAP");
    QFile::copy(QStringLiteral(ZEMORA_SAP_EXE), exe);
    QFile ini(dir.path() + QStringLiteral("/ParametrosSistema.ini"));
    ini.open(QIODevice::WriteOnly);
    // NomeServico=Bench reappears in the application name that sqlConexoes looks for. User,
    // password and database name go in with one arg() call, so a percent sign in one of them is
    // not replaced by the next.
    ini.write(QStringLiteral("[Oracle]\nHost=%1:%2\nUsuario=%3\nSenha=%4\nInstance=%5\n[Loja]\n"
                             "AtivaTransacao=1\nIntervaloTransacao=1\n[Centralizador]\n"
                             "NomeServico=Bench\n")
                  .arg(TestEnv::pgHost())
                  .arg(TestEnv::pgPort())
                  .arg(TestEnv::pgUser(), TestEnv::pgPassword(), central.name())
                  .toUtf8());
    // Closing writes out the buffered text before the daemon is started.
    ini.close();

    const QString nomeConexao = QStringLiteral("bench_lojas");
    QSqlDatabase db = central.open(nomeConexao);
    QSqlQuery q(db);
    // A failed query gives -1, which never equals the total and cannot raise a peak.
    const auto contar = [&q](const QString &sql) {
        return q.exec(sql) && q.next() ? q.value(0).toLongLong() : -1;
    };
    const QString sqlConexoes =
        QStringLiteral("SELECT count(*) FROM pg_stat_activity WHERE application_name = "
                       "'srvInterfaceSAP_Bench' AND datname = current_database()");

    double segundos = 0;
    long picoConexoes = 0, picoMemoria = 0;
    for (auto _ : state) {
        QProcess daemon;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("ZEMORA_SAP_TIMINGS"), QStringLiteral("100,60000,5000,180000"));
        daemon.setProcessEnvironment(env);
        daemon.setProcessChannelMode(QProcess::ForwardedChannels);
        QElapsedTimer t;
        t.start();
        daemon.start(exe, {});
        if (!daemon.waitForStarted()) {
            state.SkipWithError("the daemon did not start");
            break;
        }
        qint64 copiadas = 0;
        // Generous: the 200-store run takes about a minute on a shared 8-core machine.
        while (copiadas < total && t.elapsed() < 1800000 && daemon.state() == QProcess::Running) {
            // Sampled before the sales are counted, so even the pass that finds the last sale adds
            // a connection sample.
            picoConexoes = std::max(picoConexoes, long(contar(sqlConexoes)));
            copiadas = contar(QStringLiteral("SELECT count(*) FROM ttransacao"));
            std::this_thread::sleep_for(std::chrono::milliseconds(50)); // the sampling period
        }
        // Taken before the daemon is stopped, so its shutdown is not measured; the pause after the
        // final count is included.
        segundos = t.nsecsElapsed() / 1e9;
        // The kernel keeps this peak itself, so one reading is enough, but it has to come before
        // the signal, while the process still has its memory.
        picoMemoria = picoResidenteDe(daemon.processId());
        ::kill(pid_t(daemon.processId()), SIGTERM);
        daemon.waitForFinished(30000);
        state.SetIterationTime(segundos);
        // Also catches a wait that ran into the limit of 1800000 ms, that is 30 minutes.
        if (copiadas != total) {
            state.SkipWithError("the daemon did not copy every sale");
            break;
        }
    }
    state.counters["stores"] = n;
    state.counters["sales"] = double(total);
    state.counters["seconds"] = segundos;
    // segundos stays 0 when the daemon did not start; the test avoids dividing by it.
    state.counters["sales_per_s"] = segundos > 0 ? total / segundos : 0;
    state.counters["peak_central_connections"] = double(picoConexoes);
    state.counters["peak_rss_MiB"] = picoMemoria / 1024.0;
    state.counters["cores"] = std::thread::hardware_concurrency();
    // The query and the connection handle are let go first, because Qt wants no user of a
    // connection left when removeDatabase is called.
    q = QSqlQuery();
    db = QSqlDatabase();
    QSqlDatabase::removeDatabase(nomeConexao);
    central.psql(QStringLiteral("DELETE FROM tloja_sap"));
}

} // namespace

// One iteration only, since the sales are cleared outside the timed loop and a second pass would
// find them already copied. The runs expect 2000, 10000 and 20000 sales.
BENCHMARK(BM_ServiceStores)
    ->Arg(20)
    ->Arg(100)
    ->Arg(200)
    ->Iterations(1)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);
