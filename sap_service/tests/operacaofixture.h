#pragma once

// The fixture of the daemon tests: store databases enabled in TLOJA_SAP, daemons started from
// their own folders, and what the tests read of a running daemon.
#include "sap_service/conexaobanco.h"
#include "sap_service/dtmparametros.h"
#include "sap_service/dtmreducaozloja.h"
#include "sap_service/dtmtransacaoloja.h"
#include "sap_service/logarquivo.h"
#include "sap_service/tests/proxytcp.h"
#include "sap_service/tests/sapfixture.h"
#include "sap_service/tests/vendaloja.h"
#include "testsupport/centraldb.h"
#include "testsupport/storedb.h"
#include "testsupport/testenv.h"
#include "testsupport/testroles.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QScopeGuard>
#include <QSqlQuery>
#include <QTemporaryDir>

#include <algorithm>
#include <chrono>
#include <functional>
#include <memory>
#include <set>
#include <thread>
#include <vector>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <sys/syscall.h>

#include <gtest/gtest.h>

using namespace SapFixture;

class Operacao : public ::testing::Test
{
protected:
    struct Instancia
    {
        QTemporaryDir dir;
        QProcess proc;
    };

    void SetUp() override
    {
        limparVendasCentrais();
        sqlCentral(
            QStringLiteral("DELETE FROM tloja_sap; DROP TRIGGER IF EXISTS tr_teste ON ttransacao"));
    }
    void TearDown() override
    {
        for (auto &i : m_instancias) {
            if (i->proc.state() != QProcess::NotRunning) {
                i->proc.kill();
                i->proc.waitForFinished();
            }
        }
        m_instancias.clear();
        m_lojas.clear();
        sqlCentral(QStringLiteral("DROP TRIGGER IF EXISTS tr_teste ON ttransacao"));
    }

    // A store database of `vendas` coupons (numbers 1..vendas) enabled in TLOJA_SAP.
    StoreDb &loja(int sap, int unidade, int vendas)
    {
        auto &db = m_lojas.emplace_back(std::make_unique<StoreDb>());
        QVector<VendaLoja> lote;
        for (int n = 1; n <= vendas; ++n) {
            VendaLoja v = VendaLoja::cupom(n, 10 + n % 7);
            v.loja = unidade;
            lote.append(v);
            if (lote.size() == 500 || n == vendas) {
                VendaLoja::gravar(*db, lote);
                lote.clear();
            }
        }
        habilitar(QString::number(sap), QString::number(unidade),
                  u'\'' + db->connectionString() + u'\'');
        return *db;
    }
    static void habilitar(const QString &sap, const QString &unidade, const QString &host)
    {
        sqlCentral(QStringLiteral("INSERT INTO tloja_sap (loja_sap_pk, loja_zemora_uk, "
                                  "host_servidor, ativa_transacao, "
                                  "tipo_extracao, assinatura) VALUES (%1, %2, %3, 'S', 'F', 'a')")
                       .arg(sap, unidade, host));
    }

    // `tempos`: the first tick, the supervisor's interval, the pause before a restart and the
    // reload interval, in ms.
    Instancia &iniciar(const QString &ini, const QString &tempos = QStringLiteral("100,500,50,300"))
    {
        auto &i = *m_instancias.emplace_back(std::make_unique<Instancia>());
        const QString exe = i.dir.path() + QStringLiteral("/ZemoraInterfaceSAP");
        EXPECT_TRUE(QFile::copy(QStringLiteral(ZEMORA_SAP_EXE), exe));
        escreverArquivo(i.dir.path() + "/ParametrosSistema.ini", ini.toUtf8());
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("ZEMORA_SAP_TIMINGS"), tempos);
        i.proc.setProcessEnvironment(env);
        i.proc.setProcessChannelMode(QProcess::MergedChannels);
        i.proc.start(exe, {});
        EXPECT_TRUE(i.proc.waitForStarted());
        return i;
    }
    static QString ini(const QString &nome)
    {
        return secaoOracle() +
               "[Loja]\nAtivaTransacao=1\nIntervaloTransacao=1\n[Centralizador]\nNomeServico=" +
               nome + u'\n';
    }

    // The parameters of the service `nome` read in the test's process from a folder of their own,
    // loaded on the caller's thread (no reload thread).
    class ParametrosLocais
    {
    public:
        explicit ParametrosLocais(const QString &nome) : parametros(opcoes(dir, nome)) {}

        QTemporaryDir dir;
        TdtmParametros parametros;

    private:
        static TdtmParametros::Opcoes opcoes(const QTemporaryDir &dir, const QString &nome)
        {
            escreverArquivo(dir.path() + "/ParametrosSistema.ini", ini(nome).toUtf8());
            TdtmParametros::Opcoes o;
            o.pasta = dir.path();
            o.timer = false;
            return o;
        }
    };

    static int numero(const QString &sql)
    {
        return CentralDb::instance().psql(sql).trimmed().toInt();
    }
    static std::set<int> numeros(const QString &sql)
    {
        std::set<int> r;
        for (const QByteArray &l : CentralDb::instance().psql(sql).split('\n'))
            if (!l.trimmed().isEmpty())
                r.insert(l.trimmed().toInt());
        return r;
    }
    // Every store of the test has its `vendas` sales flagged as copied.
    bool todasMarcadas(int vendas) const
    {
        for (const auto &l : m_lojas)
            if (marcadas(*l).size() != std::size_t(vendas))
                return false;
        return true;
    }
    // Sale numbers of a store flagged as copied.
    static std::set<int> marcadas(StoreDb &db)
    {
        std::set<int> r;
        const QString nome = QStringLiteral("marcadas_%1").arg(quintptr(&db));
        {
            QSqlDatabase c =
                QSqlDatabase::contains(nome) ? QSqlDatabase::database(nome) : db.open(nome);
            QSqlQuery q(c);
            q.exec(QStringLiteral(
                "SELECT TPED_NUMERO_PEDIDO_PK FROM TPED_PEDIDO_VENDA WHERE TPED_INTEGRADO = 'S'"));
            while (q.next())
                r.insert(q.value(0).toInt());
            c.commit(); // ends the read transaction: the next read sees new flags
        }
        return r;
    }
    // The central insert of sale `numero` waits at `portao` (a trigger takes its lock).
    static void reterVenda(int numero, qint64 portao)
    {
        sqlCentral(QStringLiteral(
                       "CREATE OR REPLACE FUNCTION f_teste() RETURNS trigger LANGUAGE plpgsql AS "
                       "$$ BEGIN IF NEW.numero_transacao_uk = %1 THEN PERFORM "
                       "pg_advisory_xact_lock(%2); END IF; RETURN NEW; END $$; "
                       "CREATE TRIGGER tr_teste BEFORE INSERT ON ttransacao FOR EACH ROW EXECUTE "
                       "FUNCTION f_teste()")
                       .arg(numero)
                       .arg(portao));
    }
    static void pararTodos(std::vector<std::unique_ptr<Instancia>> &instancias)
    {
        for (auto &i : instancias) {
            ::kill(pid_t(i->proc.processId()), SIGTERM);
            EXPECT_TRUE(i->proc.waitForFinished(10000));
            EXPECT_EQ(i->proc.exitCode(), 0) << i->proc.readAll().toStdString();
        }
    }

    std::vector<std::unique_ptr<StoreDb>> m_lojas;
    std::vector<std::unique_ptr<Instancia>> m_instancias;
};

// The central connections of process `pid`, as pg_stat_activity shows them: the backends whose
// client ports are the local ports of the process's sockets towards the central server.
inline int conexoesCentrais(qint64 pid)
{
    std::set<QByteArray> inodes;
    const QString fds = QStringLiteral("/proc/%1/fd").arg(pid);
    for (const QFileInfo &fd : QDir(fds).entryInfoList(QDir::System | QDir::NoDotAndDotDot)) {
        const QString alvo = fd.symLinkTarget().isEmpty()
                                 ? QFile::symLinkTarget(fd.absoluteFilePath())
                                 : fd.symLinkTarget();
        if (alvo.contains(QLatin1String("socket:[")))
            inodes.insert(alvo.section(u'[', 1).section(u']', 0, 0).toUtf8());
    }
    QStringList portas;
    for (const char *tabela : {"tcp", "tcp6"}) {
        const QByteArray texto = lerArquivo(QStringLiteral("/proc/%1/net/%2").arg(pid).arg(tabela));
        for (const QByteArray &linha : texto.split('\n')) {
            const QList<QByteArray> c = linha.simplified().split(' ');
            if (c.size() < 10 || !inodes.count(c[9]))
                continue;
            bool ok = false;
            if (c[2].split(':').value(1).toInt(&ok, 16) == TestEnv::pgPort() && ok)
                portas << QString::number(c[1].split(':').value(1).toInt(nullptr, 16));
        }
    }
    if (portas.isEmpty())
        return 0;
    return TestRoles::psqlAsServico(
               QStringLiteral("SELECT count(*) FROM pg_stat_activity WHERE client_port IN (%1)")
                   .arg(portas.join(u',')))
        .trimmed()
        .toInt();
}

inline std::set<QString> nomesThreads(qint64 pid)
{
    std::set<QString> nomes;
    const QString task = QStringLiteral("/proc/%1/task").arg(pid);
    for (const QString &t : QDir(task).entryList(QDir::Dirs | QDir::NoDotAndDotDot))
        nomes.insert(QString::fromUtf8(lerArquivo(task + u'/' + t + "/comm").trimmed()));
    return nomes;
}

// The threads of process `pid` whose names begin with `prefixo` and that sleep in a wait with a
// time-out (a futex call whose time-out argument is set), as a worker does in its pause.
inline int pausados(qint64 pid, const QString &prefixo)
{
    int n = 0;
    const QString task = QStringLiteral("/proc/%1/task").arg(pid);
    for (const QString &t : QDir(task).entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        if (!QString::fromUtf8(lerArquivo(task + u'/' + t + "/comm")).startsWith(prefixo))
            continue;
        const QList<QByteArray> chamada =
            lerArquivo(task + u'/' + t + "/syscall").trimmed().split(' ');
        if (chamada.size() > 4 && chamada[0] == QByteArray::number(SYS_futex) &&
            chamada[4] != "0x0")
            ++n;
    }
    return n;
}

inline int numeroThreads(qint64 pid)
{
    return int(QDir(QStringLiteral("/proc/%1/task").arg(pid))
                   .entryList(QDir::Dirs | QDir::NoDotAndDotDot)
                   .size());
}
