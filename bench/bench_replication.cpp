// One POS-data pass of the service over a store database of N sales (3 items, 2 payments each)
// into an empty central database, against the floor: the same central rows written by a minimal
// loop of one transaction per sale with prepared inserts over the same driver (no store reads, no
// existence test, no write-back). Counters: sales per second of both, their ratio, and the peak
// resident memory of the pass. BM_RoundTrips runs the pass through loopback proxies that count
// the round trips to each server and can add latency to them.
#include "sap_service/dtmparametros.h"
#include "sap_service/dtmtransacaoloja.h"
#include "sap_service/logarquivo.h"
#include "sap_service/passos.h"
#include "sap_service/tests/proxytcp.h"
#include "sap_service/tests/vendaloja.h"
#include "sap_service/threadsintegracao.h"
#include "testsupport/centraldb.h"
#include "testsupport/storedb.h"
#include "testsupport/testenv.h"

#include <QElapsedTimer>
#include <QFile>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>

#include <QTemporaryDir>
#include <libpq-fe.h>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <condition_variable>
#include <ctime>
#include <iostream>
#include <map>
#include <memory>
#include <mutex>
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

// Sale kinds of BM_RoundTripsKind: a coupon, an NFC-e and a SAT coupon authorised by their
// central events, a phone insurance with its final consumer.
const char *const kTipos[] = {"P", "N", "S", "SC"};

// A store database with `n` sales of kind `tipo`, each 3 items and 2 payments, the central events
// its fiscal sales wait for, and the service settings that point at it.
struct Loja
{
    // With `portaLoja` / `portaCentral`, the settings reach the servers through 127.0.0.1 at
    // those ports.
    explicit Loja(int n, int portaLoja = 0, int portaCentral = 0,
                  const QString &tipo = QStringLiteral("P"))
    {
        QVector<VendaLoja> lote;
        for (int i = 1; i <= n; ++i) {
            VendaLoja v;
            v.numero = i;
            v.tipo = tipo;
            v.nnf = i;
            v.consumidor = tipo == u"SC";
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
        CentralDb::instance().psql(QStringLiteral(
            "DELETE FROM tfis_evento_nfce; DELETE FROM tfis_evento_sat; ANALYZE tfis_evento_nfce"));
        if (tipo == u"N")
            CentralDb::instance().psql(
                QStringLiteral("INSERT INTO tfis_evento_nfce (tfis_unidade_fk_pk, "
                               "tfis_serial_vecf_pk, tfis_numero_nota_pk, tfis_serie_nota_pk, "
                               "tfis_status_sefaz_pk, tfis_coo, tfis_caixa, tfis_data, "
                               "tfis_versao_xml, tfis_chave_acesso, tfis_protocolo, tfis_modelo) "
                               "SELECT 21, 'SER001', i, '1', '100', i, 2, CURRENT_DATE, '4.00', "
                               "'CHAVE' || i, 'PROT', 65 FROM generate_series(1, %1) i; "
                               "ANALYZE tfis_evento_nfce")
                    .arg(n));
        if (tipo == u"S")
            CentralDb::instance().psql(
                QStringLiteral("INSERT INTO tfis_evento_sat (tfis_unidade_fk_pk, "
                               "tfis_numero_cupom_pk, tfis_serial_pk, tfis_data_pk, "
                               "tfis_operacao_pk, tfis_serie_sat, tfis_chave_acesso, "
                               "tfis_numero_nota, tfis_hora) SELECT 21, i, 'SER001', CURRENT_DATE, "
                               "'A', 'SAT9', 'CFE' || i, i, '09:08:07' FROM generate_series(1, %1) "
                               "i; ANALYZE tfis_evento_sat")
                    .arg(n));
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
                                 "\nAtivaTransacao=1\nIntervaloTransacao=0\n")
                      .arg(portaCentral ? QStringLiteral("127.0.0.1") : TestEnv::pgHost())
                      .arg(portaCentral ? portaCentral : TestEnv::pgPort())
                      .arg(TestEnv::pgUser(), TestEnv::pgPassword(), CentralDb::instance().name())
                      .toUtf8());
        ini.close();
        definirPastaBaseLog(dir.path());
        TdtmParametros::Opcoes o;
        o.pasta = dir.path();
        o.timer = false;
        parametros = std::make_shared<TdtmParametros>(o);
    }
    ~Loja()
    {
        parametros.reset();
        definirPastaBaseLog(QString());
    }
    std::shared_ptr<TdtmParametros> parametros;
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

// A value as libpq's text format; nullptr for NULL.
QByteArray textoPg(const QVariant &v)
{
    if (v.isNull())
        return QByteArray();
    switch (v.typeId()) {
    case QMetaType::QDateTime:
        return v.toDateTime().toString(Qt::ISODateWithMs).toLatin1();
    case QMetaType::QDate:
        return v.toDate().toString(Qt::ISODate).toLatin1();
    case QMetaType::QTime:
        return v.toTime().toString(Qt::ISODateWithMs).toLatin1();
    case QMetaType::Bool:
        return v.toBool() ? QByteArrayLiteral("t") : QByteArrayLiteral("f");
    case QMetaType::Double:
        return QByteArray::number(v.toDouble(), 'g', 17);
    default:
        return v.toString().toUtf8();
    }
}

// The floor with pipelining: the same rows written over libpq in pipeline mode, one transaction
// per sale whose BEGIN, inserts and COMMIT go with one sync, so one round trip per sale.
void pisoPipeline(const Linhas &l)
{
    const QByteArray conexao =
        QStringLiteral("host=%1 port=%2 user=%3 password=%4 dbname=%5")
            .arg(TestEnv::pgHost())
            .arg(TestEnv::pgPort())
            .arg(TestEnv::pgUser(), TestEnv::pgPassword(), CentralDb::instance().name())
            .toUtf8();
    std::unique_ptr<PGconn, decltype(&PQfinish)> pg(PQconnectdb(conexao.constData()), PQfinish);
    auto falha = [&](const char *onde) {
        return std::runtime_error(std::string(onde) + ": " + PQerrorMessage(pg.get()));
    };
    if (PQstatus(pg.get()) != CONNECTION_OK)
        throw falha("connect");
    for (const char *t : kTabelas) {
        const QString tabela = QString::fromLatin1(t);
        const QSqlRecord &modelo = l.porTabela.at(tabela).begin()->second.front();
        QStringList colunas, marcas;
        for (int i = 0; i < modelo.count(); ++i) {
            colunas << modelo.fieldName(i);
            marcas << QStringLiteral("$%1").arg(i + 1);
        }
        const QByteArray sql = QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)")
                                   .arg(tabela, colunas.join(u','), marcas.join(u','))
                                   .toUtf8();
        std::unique_ptr<PGresult, decltype(&PQclear)> r(
            PQprepare(pg.get(), t, sql.constData(), modelo.count(), nullptr), PQclear);
        if (PQresultStatus(r.get()) != PGRES_COMMAND_OK)
            throw falha("prepare");
    }
    if (!PQenterPipelineMode(pg.get()))
        throw falha("pipeline");
    for (qint64 venda : l.vendas) {
        int enviados = 0;
        auto enviar = [&](const char *comando) {
            if (!PQsendQueryParams(pg.get(), comando, 0, nullptr, nullptr, nullptr, nullptr, 0))
                throw falha(comando);
            ++enviados;
        };
        enviar("BEGIN");
        for (const char *t : kTabelas) {
            const auto &grupos = l.porTabela.at(QString::fromLatin1(t));
            const auto it = grupos.find(venda);
            if (it == grupos.end())
                continue;
            for (const QSqlRecord &r : it->second) {
                std::vector<QByteArray> textos;
                std::vector<const char *> valores;
                textos.reserve(std::size_t(r.count()));
                for (int i = 0; i < r.count(); ++i) {
                    textos.push_back(textoPg(r.value(i)));
                    valores.push_back(r.value(i).isNull() ? nullptr : textos.back().constData());
                }
                if (!PQsendQueryPrepared(pg.get(), t, r.count(), valores.data(), nullptr, nullptr,
                                         0))
                    throw falha("insert");
                ++enviados;
            }
        }
        enviar("COMMIT");
        if (!PQpipelineSync(pg.get()))
            throw falha("sync");
        // Each command's result then NULL; then the sync's.
        for (int i = 0; i < enviados; ++i) {
            std::unique_ptr<PGresult, decltype(&PQclear)> r(PQgetResult(pg.get()), PQclear);
            if (PQresultStatus(r.get()) != PGRES_COMMAND_OK)
                throw falha("result");
            while (PGresult *resto = PQgetResult(pg.get()))
                PQclear(resto);
        }
        std::unique_ptr<PGresult, decltype(&PQclear)> sync(PQgetResult(pg.get()), PQclear);
        if (PQresultStatus(sync.get()) != PGRES_PIPELINE_SYNC)
            throw falha("sync result");
    }
    PQexitPipelineMode(pg.get());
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
    double taxaPasso = 0, taxaPiso = 0, taxaPipeline = 0, cpuPasso = 0, cpuPiso = 0;
    long pico = 0;
    for (auto _ : state) {
        esvaziarCentral();
        loja->pendente();
        TdtmTransacaoLoja dm(*loja->parametros, LogArquivo);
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

        esvaziarCentral();
        t.restart();
        pisoPipeline(linhas);
        taxaPipeline = n / (t.nsecsElapsed() / 1e9);
        if (contar("SELECT count(*) FROM ttransacao") != n ||
            contar("SELECT count(*) FROM ttransacao_item") != 3 * n) {
            state.SkipWithError("the pipelined floor did not write every sale");
            break;
        }
    }
    state.counters["pass_sales_per_s"] = taxaPasso;
    state.counters["floor_sales_per_s"] = taxaPiso;
    state.counters["pass_over_floor"] = taxaPiso > 0 ? taxaPasso / taxaPiso : 0;
    state.counters["pipelined_floor_sales_per_s"] = taxaPipeline;
    state.counters["pass_over_pipelined_floor"] = taxaPipeline > 0 ? taxaPasso / taxaPipeline : 0;
    state.counters["peak_rss_MiB"] = pico / 1024.0;
    // Client CPU per sale (the rest of the time is spent waiting on the servers).
    state.counters["pass_cpu_us_per_sale"] = cpuPasso * 1e6 / n;
    state.counters["floor_cpu_us_per_sale"] = cpuPiso * 1e6 / n;
    db = QSqlDatabase();
    QSqlDatabase::removeDatabase(QStringLiteral("bench_piso"));
    lojas.clear();
}

// The peak resident memory of one pass over N pending sales (no floor); run each argument in a
// process of its own (--benchmark_filter=BM_ReplicationMemory/N) so that neither sees the
// other's heap.
void BM_ReplicationMemory(benchmark::State &state)
{
    const int n = int(state.range(0));
    Loja loja(n);
    long antes = 0, pico = 0;
    double taxa = 0;
    for (auto _ : state) {
        esvaziarCentral();
        loja.pendente();
        TdtmTransacaoLoja dm(*loja.parametros, LogArquivo);
        dm.setInfoLoja(1021, 1);
        resetPico();
        antes = picoResidente();
        QElapsedTimer t;
        t.start();
        dm.executarPasso();
        const double segundos = t.nsecsElapsed() / 1e9;
        pico = picoResidente();
        state.SetIterationTime(segundos);
        if (contar("SELECT count(*) FROM ttransacao") != n) {
            state.SkipWithError("the pass did not copy every sale");
            break;
        }
        taxa = n / segundos;
    }
    state.counters["rss_before_pass_MiB"] = antes / 1024.0;
    state.counters["peak_rss_MiB"] = pico / 1024.0;
    state.counters["pass_sales_per_s"] = taxa;
}

// The passes of one measure, run as the service runs them: by the store's POS-data worker, under
// its bound. A pass that ends early (cut by its bound, or ended by an entry of its own: the sales
// it left stay pending) is followed by the next one, as the worker's next pass would, until one
// ends whole; round trips and time count over all of them. Sales missing after a whole pass are
// a loss.
struct Passes
{
    double segundos = 0; // the passes' own time
    int passes = 0;
    int cortados = 0;
    QStringList fins; // how each pass that ended early ended
    bool inteiro = false;
};

// What a measure may change in the worker's passes: a bound of its own, an account of the
// worker thread's time in place of the kernel's, and calls around each pass (numbered from 1,
// on the worker's thread).
struct Interferencia
{
    std::chrono::milliseconds limite{0}; // 0: the configuration's
    std::function<RTempoThread(std::int32_t)> tempoThread;
    std::function<void(int)> antes, depois;
};

// `aoTerminar` runs on the worker's thread as soon as the last pass returned.
Passes passarComoServico(Loja &dados, const std::function<void()> &aoTerminar,
                         const Interferencia &x = {})
{
    constexpr int kMaximo = 5;
    struct Estado
    {
        std::mutex mutex;
        std::condition_variable cv;
        QStringList entradas; // of the pass under way
        bool cortado = false; // the pass that ended early and is not described yet
        bool pendente = false;
        Passes r;
        bool fim = false;
    };
    auto e = std::make_shared<Estado>();
    const TEscritaLog escrita = [e](TTipoLog, TTipoMensagem, const QString &mensagem,
                                    const RDadosLoja &, std::int32_t) {
        std::lock_guard lock(e->mutex);
        e->entradas << mensagem;
    };
    // Under e->mutex, once the entries of a pass that ended early are in (a cut's is written
    // after the pass returned).
    const auto descrever = [e] {
        if (!std::exchange(e->pendente, false))
            return;
        const QStringList entradas = std::exchange(e->entradas, {});
        QString fim = e->cortado ? QStringLiteral("cut") : QStringLiteral("ended by its entry");
        for (const QString &m : entradas) {
            if (m.contains(QStringLiteral("sem resposta do servidor")))
                fim = QStringLiteral("cut: waiting for a server");
            else if (m.contains(QStringLiteral("ocupado com o próprio processamento")))
                fim = QStringLiteral("cut: busy with its own work");
        }
        e->r.fins << fim;
        std::cerr << "pass " << e->r.passes << ' ' << fim.toStdString() << ": "
                  << entradas.join(QStringLiteral(" | ")).toStdString() << '\n';
    };
    TWorkerHooks hooks = passosServico().transacao;
    hooks.limiteEspera = x.limite;
    if (x.tempoThread)
        hooks.tempoThread = x.tempoThread;
    const auto executar = hooks.executarPasso;
    hooks.executarPasso = [e, executar, descrever, &aoTerminar, &x](TWorkerDataModule &dm,
                                                                    const TContextoPasso &ctx) {
        {
            std::unique_lock lock(e->mutex);
            descrever();
            if (!e->fim && e->r.passes == kMaximo) {
                aoTerminar();
                e->fim = true;
                e->cv.notify_all();
            }
            if (e->fim) {
                lock.unlock();
                std::condition_variable_any cv;
                std::mutex m;
                std::unique_lock espera(m);
                cv.wait(espera, ctx.Parada, [] { return false; }); // until the worker stops
                return;
            }
            ++e->r.passes;
        }
        const int passo = e->r.passes; // written by this thread only
        if (x.antes)
            x.antes(passo);
        QElapsedTimer t;
        t.start();
        executar(dm, ctx);
        const double segundos = t.nsecsElapsed() / 1e9;
        if (x.depois)
            x.depois(passo);
        std::lock_guard lock(e->mutex);
        e->r.segundos += segundos;
        e->cortado = dm.passoCortado();
        e->r.cortados += e->cortado ? 1 : 0;
        // A connection's return is news of a pass that went on, not its end.
        const bool semFim =
            std::all_of(e->entradas.cbegin(), e->entradas.cend(), [](const QString &m) {
                return m.startsWith(QStringLiteral("Conexão restabelecida"));
            });
        if (!e->cortado && semFim) {
            e->entradas.clear();
            e->r.inteiro = true;
            aoTerminar();
            e->fim = true;
            e->cv.notify_all();
        } else {
            e->pendente = true;
        }
    };
    {
        TThreadTransacaoLoja worker(1021, hooks, {dados.parametros, escrita});
        std::unique_lock lock(e->mutex);
        e->cv.wait(lock, [&] { return e->fim; });
        lock.unlock();
        worker.Terminate();
        worker.waitFor(std::chrono::minutes(5));
    }
    std::lock_guard lock(e->mutex);
    descrever();
    return e->r;
}

// Says how the passes went; false (and the measure's error) when every pass ended early.
bool relatarPasses(benchmark::State &state, const Passes &p, QString rotulo = {})
{
    state.counters["passes"] = p.passes;
    state.counters["cut_passes"] = p.cortados;
    if (!p.fins.isEmpty())
        rotulo += (rotulo.isEmpty() ? QString() : QStringLiteral(", ")) +
                  QStringLiteral("%1 pass(es) ended early (%2), the next one ran")
                      .arg(p.fins.size())
                      .arg(p.fins.join(QStringLiteral("; ")));
    state.SetLabel(rotulo.toStdString());
    if (!p.inteiro) {
        state.SkipWithError("no pass ended whole");
        return false;
    }
    return true;
}

// A pass of 2,000 sales with the central and store connections through counting proxies, run by
// the store's worker (passarComoServico); arguments: latency added per round trip to the store
// server and to the central server (ms).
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
        loja.atrasar(int(state.range(0)));
        central.atrasar(int(state.range(1)));
        loja.zerarIdas();
        central.zerarIdas();
        const Passes p = passarComoServico(dados, [&] {
            idasLoja = double(loja.idas()) / n;
            idasCentral = double(central.idas()) / n;
        });
        loja.atrasar(0);
        central.atrasar(0);
        state.SetIterationTime(p.segundos);
        if (!relatarPasses(state, p))
            break;
        if (contar("SELECT count(*) FROM ttransacao") != n) {
            state.SkipWithError("a whole pass left sales uncopied");
            break;
        }
        taxa = n / p.segundos;
    }
    state.counters["central_round_trips_per_sale"] = idasCentral;
    state.counters["store_round_trips_per_sale"] = idasLoja;
    state.counters["pass_sales_per_s"] = taxa;
}

// BM_RoundTrips over 2,000 sales of one kind (kTipos[argument 0]), without added latency and
// with the given latency (ms) on the store and central connections (arguments 1 and 2).
void BM_RoundTripsKind(benchmark::State &state)
{
    const int n = 2000;
    const QString tipo = QString::fromLatin1(kTipos[state.range(0)]);
    ProxyTcp loja(TestEnv::fbHost().toStdString(), 3050);
    ProxyTcp central(TestEnv::pgHost().toStdString(), TestEnv::pgPort());
    Loja dados(n, loja.port(), central.port(), tipo);
    double taxa = 0, idasLoja = 0, idasCentral = 0;
    for (auto _ : state) {
        esvaziarCentral();
        dados.pendente();
        loja.atrasar(int(state.range(1)));
        central.atrasar(int(state.range(2)));
        loja.zerarIdas();
        central.zerarIdas();
        const Passes p = passarComoServico(dados, [&] {
            idasLoja = double(loja.idas()) / n;
            idasCentral = double(central.idas()) / n;
        });
        loja.atrasar(0);
        central.atrasar(0);
        state.SetIterationTime(p.segundos);
        if (!relatarPasses(state, p, tipo))
            break;
        if (contar("SELECT count(*) FROM ttransacao") != n) {
            state.SkipWithError("a whole pass left sales uncopied");
            break;
        }
        taxa = n / p.segundos;
    }
    state.counters["central_round_trips_per_sale"] = idasCentral;
    state.counters["store_round_trips_per_sale"] = idasLoja;
    state.counters["pass_sales_per_s"] = taxa;
}

// The cut path of BM_RoundTrips, shown on a pass that is cut for sure: the first pass's central
// link freezes at its 400th round trip, holding the request, until the pass returns; the bound
// of 3 s then cuts it. The next pass runs whole, and round trips and time count over both.
// Argument: the cut's verdict, 1 as the kernel's account of the worker thread gives it (a wait
// for a server), 2 with an account that has the thread on a processor all the time (busy with
// its own work).
void BM_RoundTripsCut(benchmark::State &state)
{
    const int n = 2000;
    const bool ocupado = state.range(0) == 2;
    ProxyTcp loja(TestEnv::fbHost().toStdString(), 3050);
    ProxyTcp central(TestEnv::pgHost().toStdString(), TestEnv::pgPort());
    Loja dados(n, loja.port(), central.port());
    Interferencia x;
    x.limite = std::chrono::seconds(3);
    if (ocupado)
        x.tempoThread = [](std::int32_t) {
            timespec agora{};
            clock_gettime(CLOCK_MONOTONIC, &agora);
            return RTempoThread{std::int64_t(agora.tv_sec) * 1000000000 + agora.tv_nsec, 0};
        };
    x.antes = [&central](int passo) {
        if (passo == 1)
            central.congelarNaIda(central.idas() + 400);
    };
    x.depois = [&central](int passo) {
        if (passo == 1) {
            central.congelarNaIda(0);
            central.congelar(false);
        }
    };
    const QString esperado = ocupado ? QStringLiteral("cut: busy with its own work")
                                     : QStringLiteral("cut: waiting for a server");
    double taxa = 0, idasLoja = 0, idasCentral = 0;
    for (auto _ : state) {
        esvaziarCentral();
        dados.pendente();
        loja.zerarIdas();
        central.zerarIdas();
        const Passes p = passarComoServico(
            dados,
            [&] {
                idasLoja = double(loja.idas()) / n;
                idasCentral = double(central.idas()) / n;
            },
            x);
        state.SetIterationTime(p.segundos);
        if (!relatarPasses(state, p))
            break;
        if (p.cortados < 1 || p.fins.value(0) != esperado) {
            const std::string erro = "the first pass did not end " + esperado.toStdString();
            state.SkipWithError(erro.c_str());
            break;
        }
        if (contar("SELECT count(*) FROM ttransacao") != n) {
            state.SkipWithError("a whole pass left sales uncopied");
            break;
        }
        taxa = n / p.segundos;
    }
    state.counters["central_round_trips_per_sale"] = idasCentral;
    state.counters["store_round_trips_per_sale"] = idasLoja;
    state.counters["pass_sales_per_s"] = taxa;
}

} // namespace

BENCHMARK(BM_RoundTripsCut)
    ->Arg(1)
    ->Arg(2)
    ->Iterations(1)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

BENCHMARK(BM_RoundTripsKind)
    ->ArgsProduct({{1, 2, 3}, {0}, {0}})
    ->Args({1, 30, 1})
    ->Iterations(1)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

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

BENCHMARK(BM_ReplicationMemory)
    ->Arg(1000)
    ->Arg(100000)
    ->Iterations(1)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);
