#pragma once

#include "sap_service/dadosparametros.h"
#include "sap_service/dtmparametros.h"
#include "sap_service/logarquivo.h"

#include <QByteArray>
#include <QDateTime>
#include <QSqlDatabase>
#include <QString>
#include <QStringList>

#include <memory>
#include <mutex>

// Small helpers of the service's tests.
namespace SapFixture {

// The [Oracle] section that reaches this test binary's central database.
QString secaoOracle();
// The same through `host` ("address:port").
QString secaoOracle(const QString &host);
RConexaoOracle conexaoOracle();

void escreverArquivo(const QString &caminho, const QByteArray &conteudo);
QByteArray lerArquivo(const QString &caminho);

// The parameters of the ParametrosSistema.ini in `pasta`, loaded on the caller's thread (no
// reload timer); failed loads go to `log` (none: not logged).
std::unique_ptr<TdtmParametros> parametrosDaPasta(const QString &pasta, TEscritaLog log = {});
// Writes `ini` as the ParametrosSistema.ini of `pasta` and reloads `parametros` from it; the
// first time, loads them there.
template <class Ponteiro>
void configurarParametros(const QString &pasta, const QString &ini, Ponteiro &parametros)
{
    escreverArquivo(pasta + "/ParametrosSistema.ini", ini.toUtf8());
    if (parametros)
        parametros->carregarParametrosSistema();
    else
        parametros = parametrosDaPasta(pasta);
}

// Every log file under <pasta>/Log, name -> content.
QStringList arquivosLog(const QString &pasta);
QByteArray logCompleto(const QString &pasta); // all files concatenated

// A log kept in memory, handed to a worker under test in place of the service's file log.
class LogMemoria
{
public:
    struct Entrada
    {
        QString mensagem;
        std::int32_t loja = 0; // the store's SAP number
        std::int32_t thread = 0;
    };

    // The writer to hand; it may outlive this object (its entries are then dropped).
    TEscritaLog escrita() const;
    QList<Entrada> entradas() const;
    // Every message as its entry's line in the file log, one after the other.
    QByteArray texto() const;

private:
    struct Dados
    {
        std::mutex mutex;
        QList<Entrada> entradas;
    };
    std::shared_ptr<Dados> m_dados = std::make_shared<Dados>();
};

// Runs SQL on the central database (psql); throws on error.
void sqlCentral(const QString &sql);
// Empties the central tables the store flows write (sales with every table that refers to them,
// fiscal events, number voids, non-fiscal operations), whatever rows earlier tests left.
void limparVendasCentrais();

// Waits up to `ms` for `cond`, processing nothing else.
bool aguardar(const std::function<bool()> &cond, int ms);

// A gate in the central database: a session of its own holds pg_advisory_lock(chave), so SQL that
// takes pg_advisory_xact_lock(chave) (a test's trigger, say) waits there until liberar().
class Portao
{
public:
    explicit Portao(qint64 chave);
    ~Portao();
    Portao(const Portao &) = delete;
    Portao &operator=(const Portao &) = delete;

    // The backends that wait on the gate (pg_locks, not granted).
    QList<qint64> esperando();
    // Waits up to `ms` until `quantos` backends wait on the gate.
    bool aguardarEsperando(int ms, int quantos = 1);
    void liberar();

private:
    QString m_conexao;
    qint64 m_chave;
    bool m_fechado = true;
};

// Takes TFIS_PDV_EVENTOS exclusively in a transaction opened on `db` (left open for the caller
// to end) and waits up to `ms` until `sessoes` other sessions wait for it; false when the lock
// was not taken or fewer sessions waited.
bool travarEventos(QSqlDatabase &db, int sessoes, int ms);

// Waits up to `ms` until `trabalhadores` POS-data workers have each run `passos` whole passes that
// began after the call. Every pass prepares its statements over TFIS_PDV_EVENTOS on its central
// connection before its other steps, so a lock held on that table stops each worker there, seen
// waiting in pg_locks: between two such stops a worker ran one whole pass.
bool aguardarPassos(int trabalhadores, int passos, int ms);

// Whether the backend `pid` still runs.
bool backendVivo(qint64 pid);

} // namespace SapFixture
