#pragma once

#include <QString>

#include <cstdint>
#include <functional>

struct RDadosLoja;

enum class TTipoLog { tlGeral, tlDepuracao, tlOutros };
enum class TTipoMensagem { teSistema, teConexao, teOutros };

// Appends one entry to Log/<prefix>dd_mm_yyyy_Loja<NumeroSAP>_Thread_<Thread>.txt in the log
// folder. Never throws.
void LogArquivo(TTipoLog TipoLog, TTipoMensagem TipoMensagem, const QString &Mensagem,
                const RDadosLoja &Loja, std::int32_t Thread);

// The log a worker is handed: where its entries go (LogArquivo in the service).
using TEscritaLog =
    std::function<void(TTipoLog, TTipoMensagem, const QString &, const RDadosLoja &, std::int32_t)>;

// The folder that holds the folder Log: by default the executable's folder.
QString pastaBaseLog();
void definirPastaBaseLog(const QString &pasta);

// The folder of the running executable.
QString pastaExecutavel();

// The calling thread's OS thread identifier (what store workers log as their thread number).
std::int32_t idThreadAtual();
