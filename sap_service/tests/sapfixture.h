#pragma once

#include "sap_service/dadosparametros.h"
#include "sap_service/logarquivo.h"

#include <QByteArray>
#include <QDateTime>
#include <QString>
#include <QStringList>

#include <memory>
#include <mutex>

// Small helpers of the service's tests.
namespace SapFixture {

// The [Oracle] section that reaches this test binary's central database.
QString secaoOracle();
RConexaoOracle conexaoOracle();

void escreverArquivo(const QString &caminho, const QByteArray &conteudo);
QByteArray lerArquivo(const QString &caminho);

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

// Waits up to `ms` for `cond`, processing nothing else.
bool aguardar(const std::function<bool()> &cond, int ms);

} // namespace SapFixture
