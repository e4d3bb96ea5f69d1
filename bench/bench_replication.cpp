// One POS-data pass of the service over a store database of N sales (3 items, 2 payments each)
// into an empty central database, against the floor: the same central rows written by a minimal
// loop of one transaction per sale with prepared inserts over the same driver (no store reads, no
// existence test, no write-back). Counters: sales per second of both, their ratio, and the peak
// resident memory of the pass. BM_RoundTrips runs the pass through loopback proxies that count
// the round trips to each server and can add latency to them.
#include "sap_service/dtmparametros.h"
#include "sap_service/dtmtransacaoloja.h"
#include "sap_service/logarquivo.h"
#include "sap_service/tests/proxytcp.h"
#include "sap_service/tests/vendaloja.h"
#include "testsupport/centraldb.h"
#include "testsupport/storedb.h"
#include "testsupport/testenv.h"

#include <QElapsedTimer>
#include <QFile>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <ctime>
#include <map>
#include <memory>
#include <vector>

namespace {

const char *const kTabelas[] = {"ttransacao", "ttransacao_item", "ttransacao_recebimentos"};

// VmHWM of this process in KiB; resetPico() starts a new peak.
long picoResidente()
{
    QFile f(QStringLiteral("/proc/self/status"));
    if (!f.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray &linha : f.readAll().split('\n'))
        if (linha.startsWith("VmHWM:"))
            return linha.mid(6).trimmed().split(' ').value(0).toLong();
    return -1;
}
void resetPico()
{
    QFile f(QStringLiteral("/proc/self/clear_refs"));
    if (f.open(QIODevice::WriteOnly))
        f.write("5");
}

// A store database with `n` sales, each 3 items and 2 payments, and the service settings that
// point at it.
struct Loja
{
    // With `portaLoja` / `portaCentral`, the settings reach the servers through 127.0.0.1 at
    // those ports.
    explicit Loja(int n, int portaLoja = 0, int portaCentral = 0)
    {
        QVector<VendaLoja> lote;
        for (int i = 1; i <= n; ++i) {
            VendaLoja v;
            v.numero = i;
            v.bruto = v.liquido = 6;
            for (int s = 1; s <= 3; ++s) {
                VendaLoja::Item item;
                item.sequencia = s;
                item.codigo = 1000 + s;
                item.preco = s;
                v.itens.append(item);
            }
            VendaLoja::Pagamento a, b;
            a.valor = 2;
            b.sequencia = 2;
            b.valor = 4;
            b.tefNsu = QStringLiteral("000123");
            v.pagamentos = {a, b};
            lote.append(v);
            if (lote.size() == 500 || i == n) {
                VendaLoja::gravar(store, lote);
                lote.clear();
            }
        }
        CentralDb::instance().psql(
            QStringLiteral("DELETE FROM tloja_sap; INSERT INTO tloja_sap "
                           "(loja_sap_pk, loja_zemora_uk, host_servidor, "
                           "ativa_transacao, tipo_extracao, assinatura) "
                           "VALUES (1021, 21, '%1', 'S', 'F', 'a')")
                .arg(portaLoja ? QStringLiteral("127.0.0.1/%1:%2").arg(portaLoja).arg(store.path())
                               : store.connectionString()));
        QFile ini(dir.path() + QStringLiteral("/ParametrosSistema.ini"));
        ini.open(QIODevice::WriteOnly);
        ini.write(QStringLiteral("[Oracle]\nHost=%1:%2\nUsuario=%3\nSenha=%4\nInstance=%5\n[Loja]"
                                 "\nAtivaTransacao=1\n")
                      .arg(portaCentral ? QStringLiteral("127.0.0.1") : TestEnv::pgHost())
                      .arg(portaCentral ? portaCentral : TestEnv::pgPort())
                      .arg(TestEnv::pgUser(), TestEnv::pgPassword(), CentralDb::instance().name())
                      .toUtf8());
        ini.close();
        definirPastaBaseLog(dir.path());
        TdtmParametros::Opcoes o;
        o.pasta = dir.path();
        o.timer = false;
        delete dtmParametros;
        dtmParametros = new TdtmParametros(o);
    }
    ~Loja()
    {
        delete dtmParametros;
        dtmParametros = nullptr;
        definirPastaBaseLog(QString());
    }
    void pendente()
    {
        store.isql(QStringLiteral("UPDATE TPED_PEDIDO_VENDA SET TPED_INTEGRADO = 'N';"));
    }

    QTemporaryDir dir;
    StoreDb store;
};

void esvaziarCentral()
{
    CentralDb::instance().psql(
        QStringLiteral("DELETE FROM ttransacao_item; DELETE FROM ttransacao_recebimentos; "
                       "DELETE FROM ttransacao_nfce; DELETE FROM ttransacao_cfesat; "
                       "DELETE FROM ttransacao_cliente_segcel; DELETE FROM ttransacao; ANALYZE"));
}

// The rows one pass wrote, per table, grouped by sale.
struct Linhas
{
    std::map<QString, std::map<qint64, std::vector<QSqlRecord>>> porTabela;
    std::vector<qint64> vendas;
};

Linhas lerCentral(QSqlDatabase &db)
{
    Linhas l;
    for (const char *t : kTabelas) {
        const QString tabela = QString::fromLatin1(t);
        const bool cabecalho = tabela == QLatin1String("ttransacao");
        QSqlQuery q(db);
        q.setForwardOnly(true);
        q.exec(QStringLiteral("SELECT * FROM %1 ORDER BY id_pk").arg(tabela));
        while (q.next()) {
            const QSqlRecord r = q.record();
            const qint64 venda =
                r.value(cabecalho ? QStringLiteral("id_pk") : QStringLiteral("transacao_fk_uk"))
                    .toLongLong();
            l.porTabela[tabela][venda].push_back(r);
            if (cabecalho)
                l.vendas.push_back(venda);
        }
    }
    return l;
}

// Writes the same rows back: one transaction per sale, one prepared insert per table.
void piso(QSqlDatabase &db, const Linhas &l)
{
    std::map<QString, std::unique_ptr<QSqlQuery>> inserts;
    for (const char *t : kTabelas) {
        const QString tabela = QString::fromLatin1(t);
        const auto &grupos = l.porTabela.at(tabela);
        const QSqlRecord &modelo = grupos.begin()->second.front();
        QStringList colunas, marcas;
        for (int i = 0; i < modelo.count(); ++i) {
            colunas << modelo.fieldName(i);
            marcas << QStringLiteral("?");
        }
        auto q = std::make_unique<QSqlQuery>(db);
        q->prepare(QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)")
                       .arg(tabela, colunas.join(u','), marcas.join(u',')));
        inserts[tabela] = std::move(q);
    }
    for (qint64 venda : l.vendas) {
        db.transaction();
        for (const char *t : kTabelas) {
            const QString tabela = QString::fromLatin1(t);
            const auto &grupos = l.porTabela.at(tabela);
            const auto it = grupos.find(venda);
            if (it == grupos.end())
                continue;
            QSqlQuery &q = *inserts[tabela];
            for (const QSqlRecord &r : it->second) {
                for (int i = 0; i < r.count(); ++i)
                    q.bindValue(i, r.value(i));
                if (!q.exec())
                    throw std::runtime_error(q.lastError().text().toStdString());
            }
        }
        db.commit();
    }
}

// CPU time of this process in seconds.
double cpuProcesso()
{
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return t.tv_sec + t.tv_nsec / 1e9;
}

int contar(const char *sql)
{
    return CentralDb::instance().psql(QString::fromLatin1(sql)).trimmed().toInt();
}

void BM_ReplicationPass(benchmark::State &state)
{
    const int n = int(state.range(0));
    static std::map<int, std::unique_ptr<Loja>> lojas;
    lojas.clear(); // one store database at a time
    auto &loja = lojas[n];
    loja = std::make_unique<Loja>(n);
    QSqlDatabase db = CentralDb::instance().open(QStringLiteral("bench_piso"));
    double taxaPasso = 0, taxaPiso = 0, cpuPasso = 0, cpuPiso = 0;
    long pico = 0;
    for (auto _ : state) {
        esvaziarCentral();
        loja->pendente();
        TdtmTransacaoLoja dm;
        dm.setInfoLoja(1021, 1);
        resetPico();
        QElapsedTimer t;
        double cpu = cpuProcesso();
        t.start();
        dm.executarPasso();
        const double segundos = t.nsecsElapsed() / 1e9;
        cpuPasso = cpuProcesso() - cpu;
        state.SetIterationTime(segundos);
        pico = picoResidente();
        if (contar("SELECT count(*) FROM ttransacao") != n ||
            contar("SELECT count(*) FROM ttransacao_item") != 3 * n) {
            state.SkipWithError("the pass did not copy every sale");
            break;
        }
        taxaPasso = n / segundos;

        const Linhas linhas = lerCentral(db);
        esvaziarCentral();
        cpu = cpuProcesso();
        t.restart();
        piso(db, linhas);
        taxaPiso = n / (t.nsecsElapsed() / 1e9);
        cpuPiso = cpuProcesso() - cpu;
        if (contar("SELECT count(*) FROM ttransacao") != n) {
            state.SkipWithError("the floor did not write every sale");
            break;
        }
    }
    state.counters["pass_sales_per_s"] = taxaPasso;
    state.counters["floor_sales_per_s"] = taxaPiso;
    state.counters["pass_over_floor"] = taxaPiso > 0 ? taxaPasso / taxaPiso : 0;
    state.counters["peak_rss_MiB"] = pico / 1024.0;
    // Client CPU per sale (the rest of the time is spent waiting on the servers).
    state.counters["pass_cpu_us_per_sale"] = cpuPasso * 1e6 / n;
    state.counters["floor_cpu_us_per_sale"] = cpuPiso * 1e6 / n;
    db = QSqlDatabase();
    QSqlDatabase::removeDatabase(QStringLiteral("bench_piso"));
    lojas.clear();
}

// One pass of 2,000 sales with the central and store connections through counting proxies;
// arguments: latency added per round trip to the store server and to the central server (ms).
void BM_RoundTrips(benchmark::State &state)
{
    const int n = 2000;
    ProxyTcp loja(TestEnv::fbHost().toStdString(), 3050);
    ProxyTcp central(TestEnv::pgHost().toStdString(), TestEnv::pgPort());
    Loja dados(n, loja.port(), central.port());
    double taxa = 0, idasLoja = 0, idasCentral = 0;
    for (auto _ : state) {
        esvaziarCentral();
        dados.pendente();
        TdtmTransacaoLoja dm;
        dm.setInfoLoja(1021, 1);
        loja.atrasar(int(state.range(0)));
        central.atrasar(int(state.range(1)));
        loja.zerarIdas();
        central.zerarIdas();
        QElapsedTimer t;
        t.start();
        dm.executarPasso();
        const double segundos = t.nsecsElapsed() / 1e9;
        idasLoja = double(loja.idas()) / n;
        idasCentral = double(central.idas()) / n;
        loja.atrasar(0);
        central.atrasar(0);
        state.SetIterationTime(segundos);
        if (contar("SELECT count(*) FROM ttransacao") != n) {
            state.SkipWithError("the pass did not copy every sale");
            break;
        }
        taxa = n / segundos;
    }
    state.counters["central_round_trips_per_sale"] = idasCentral;
    state.counters["store_round_trips_per_sale"] = idasLoja;
    state.counters["pass_sales_per_s"] = taxa;
}

} // namespace

BENCHMARK(BM_RoundTrips)
    ->Args({0, 0})
    ->Args({30, 1})
    ->Iterations(1)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

BENCHMARK(BM_ReplicationPass)
    ->Arg(1000)
    ->Arg(10000)
    ->Iterations(1)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);
