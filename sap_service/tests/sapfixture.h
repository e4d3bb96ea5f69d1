#pragma once

#include "sap_service/dadosparametros.h"

#include <QByteArray>
#include <QDateTime>
#include <QString>
#include <QStringList>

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

// Runs SQL on the central database (psql); throws on error.
void sqlCentral(const QString &sql);

// Waits up to `ms` for `cond`, processing nothing else.
bool aguardar(const std::function<bool()> &cond, int ms);

} // namespace SapFixture
