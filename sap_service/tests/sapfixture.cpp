/*
 * Supplies the service's tests with settings, files, logs and locks they can control. Connection
 * settings come from TestEnv, TestRoles and CentralDb, so an INI text and a connection record
 * built here lead to the same central database. The waiting helpers share one polling loop with a
 * deadline. The lock helpers combine it with pg_locks: a test holds a lock, sees from the server
 * that another session is blocked on it, and then lets it go. Named Qt connections opened here
 * must have lost their last handle before they are removed.
 */
#include "sap_service/tests/sapfixture.h"

#include "testsupport/centraldb.h"
#include "testsupport/testenv.h"
#include "testsupport/testroles.h"

#include <QDir>
#include <QFile>
#include <QSqlError>
#include <QSqlQuery>

#include <algorithm>
#include <chrono>
#include <stdexcept>
#include <thread>

namespace SapFixture {

QString secaoOracle()
{
    return secaoOracle(QStringLiteral("%1:%2").arg(TestEnv::pgHost()).arg(TestEnv::pgPort()));
}

QString secaoOracle(const QString &host)
{
    // The four-argument arg() replaces its places in one pass, so a password that holds "%1" is
    // not expanded again.
    return QStringLiteral("[Oracle]\nHost=%1\nUsuario=%2\nSenha=%3\nInstance=%4\n")
        .arg(host, TestRoles::servicoUser(), TestRoles::servicoPassword(),
             CentralDb::instance().name());
}

RConexaoOracle conexaoOracle()
{
    RConexaoOracle c;
    c.HostOracle = QStringLiteral("%1:%2").arg(TestEnv::pgHost()).arg(TestEnv::pgPort());
    // The service logs in under its own role, as an installation's does.
    c.UsuarioOracle = TestRoles::servicoUser();
    c.SenhaOracle = TestRoles::servicoPassword();
    c.InstanceOracle = CentralDb::instance().name();
    return c;
}

void escreverArquivo(const QString &caminho, const QByteArray &conteudo)
{
    QFile f(caminho);
    // A short write throws like a failed open, so a test does not go on with half a file.
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate) || f.write(conteudo) != conteudo.size())
        throw std::runtime_error("cannot write " + caminho.toStdString());
}

std::unique_ptr<TdtmParametros> parametrosDaPasta(const QString &pasta, TEscritaLog log)
{
    TdtmParametros::Opcoes o;
    o.pasta = pasta;
    o.timer = false;
    o.log = std::move(log);
    return std::make_unique<TdtmParametros>(o);
}

QByteArray lerArquivo(const QString &caminho)
{
    QFile f(caminho);
    // A file that cannot be opened reads as empty, which lets pollers ask for it before it exists.
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

TEscritaLog LogMemoria::escrita() const
{
    return [dados = std::weak_ptr<Dados>(m_dados)](TTipoLog, TTipoMensagem, const QString &mensagem,
                                                   const RDadosLoja &loja, std::int32_t thread) {
        // The locked pointer keeps the entries alive until the append is done, even if the
        // LogMemoria goes away meanwhile on another thread.
        if (const auto d = dados.lock()) {
            std::lock_guard lock(d->mutex);
            d->entradas.append({mensagem, loja.NumeroSAP, thread});
        }
    };
}

QList<LogMemoria::Entrada> LogMemoria::entradas() const
{
    std::lock_guard lock(m_dados->mutex);
    return m_dados->entradas;
}

QByteArray LogMemoria::texto() const
{
    QByteArray tudo;
    for (const Entrada &e : entradas())
        tudo += "Mensagem: " + e.mensagem.toUtf8() + "\r\n";
    return tudo;
}

QStringList arquivosLog(const QString &pasta)
{
    return QDir(pasta + QStringLiteral("/Log")).entryList(QDir::Files, QDir::Name);
}

QByteArray logCompleto(const QString &pasta)
{
    QByteArray tudo;
    // Files are joined in name order, the order arquivosLog() lists them in.
    for (const QString &nome : arquivosLog(pasta))
        tudo += lerArquivo(pasta + QStringLiteral("/Log/") + nome);
    return tudo;
}

void sqlCentral(const QString &sql)
{
    CentralDb::instance().psql(sql);
}

void limparVendasCentrais()
{
    sqlCentral(QStringLiteral("TRUNCATE ttransacao, tfis_pdv_eventos, tfis_evento_nfce, "
                              "tfis_evento_sat, tinutilizacao_nfce, toperacao_nfiscal CASCADE"));
}

bool aguardar(const std::function<bool()> &cond, int ms)
{
    // The steady clock keeps the limit right when the system time is changed. The condition is
    // tested before the deadline, so it runs once even with `ms` = 0.
    const auto fim = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    while (!cond()) {
        if (std::chrono::steady_clock::now() >= fim)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return true;
}

Portao::Portao(qint64 chave) : m_conexao(QStringLiteral("portao_%1").arg(chave)), m_chave(chave)
{
    QSqlDatabase db = CentralDb::instance().open(m_conexao);
    QSqlQuery q(db);
    if (!q.exec(QStringLiteral("SELECT pg_advisory_lock(%1)").arg(chave)))
        throw std::runtime_error("cannot take the gate's lock: " +
                                 q.lastError().text().toStdString());
    m_fechado = true;
}

Portao::~Portao()
{
    liberar();
    // An advisory lock of this kind belongs to the session, so closing the connection would drop
    // it as well. The handle used here is a temporary and is gone before removeDatabase().
    QSqlDatabase::database(m_conexao).close();
    QSqlDatabase::removeDatabase(m_conexao);
}

QList<qint64> Portao::esperando()
{
    QList<qint64> pids;
    QSqlQuery q(QSqlDatabase::database(m_conexao));
    // PostgreSQL shows the low 32 bits of a bigint advisory key as objid: the waiters of key 4304
    // have objid 4304.
    if (q.exec(QStringLiteral("SELECT l.pid FROM pg_locks l JOIN pg_database d ON d.oid = "
                              "l.database WHERE l.locktype = 'advisory' AND l.objid = %1 AND "
                              "NOT l.granted AND d.datname = current_database()")
                   .arg(m_chave)))
        while (q.next())
            pids.append(q.value(0).toLongLong());
    return pids;
}

bool Portao::aguardarEsperando(int ms, int quantos)
{
    return aguardar([&] { return esperando().size() >= quantos; }, ms);
}

void Portao::liberar()
{
    // The destructor calls this again after a test's own call; the second unlock is skipped.
    if (!m_fechado)
        return;
    QSqlQuery q(QSqlDatabase::database(m_conexao));
    q.exec(QStringLiteral("SELECT pg_advisory_unlock(%1)").arg(m_chave));
    m_fechado = false;
}

bool travarEventos(QSqlDatabase &db, int sessoes, int ms)
{
    QSqlQuery q(db);
    if (!db.transaction() ||
        !q.exec(QStringLiteral("LOCK TABLE tfis_pdv_eventos IN ACCESS EXCLUSIVE MODE")))
        return false;
    const bool esperam = aguardar(
        [&] {
            // pg_locks shows the lock table as it is now, not as of the transaction's start, so
            // repeating the query here sees new waiters. This session's own lock is granted and is
            // not counted.
            return q.exec(QStringLiteral("SELECT count(DISTINCT pid) FROM pg_locks WHERE "
                                         "relation = 'tfis_pdv_eventos'::regclass AND NOT "
                                         "granted")) &&
                   q.next() && q.value(0).toInt() >= sessoes;
        },
        ms);
    q.finish();
    return esperam;
}

bool aguardarPassos(int trabalhadores, int passos, int ms)
{
    const QString nome = QStringLiteral("passos");
    const auto fim = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    bool ok = true;
    {
        QSqlDatabase db = CentralDb::instance().open(nome);
        // A stop, released, then as many stops as whole passes wanted.
        for (int parada = 0; ok && parada <= passos; ++parada) {
            // One deadline covers the whole loop. With `passos` = 2 there are three stops, and
            // each gets what the earlier ones left of `ms`.
            const int resta = int(std::chrono::duration_cast<std::chrono::milliseconds>(
                                      fim - std::chrono::steady_clock::now())
                                      .count());
            ok = travarEventos(db, trabalhadores, std::max(resta, 0));
            // Ends the transaction whether or not the lock was taken, and lets the waiting workers
            // run on to the next stop.
            db.rollback();
        }
    }
    // The block above has ended, so no handle to the connection is left when it is removed.
    QSqlDatabase::removeDatabase(nome);
    return ok;
}

bool backendVivo(qint64 pid)
{
    return CentralDb::instance()
               .psql(
                   QStringLiteral("SELECT count(*) FROM pg_stat_activity WHERE pid = %1").arg(pid))
               .trimmed() != "0";
}

} // namespace SapFixture
