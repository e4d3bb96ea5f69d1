#pragma once

#include "sap_service/rfc/rfcsender.h"

class QSqlRecord;

// Sends the pending day-close records of TREDUCAOZ with their tax lines to SAP (ZFISCS_RFC_I004),
// one call per record, and records SAP's answer on the row. Runs on the day-close sender thread,
// which owns it.
class TdtmReducaoZRFC : public RfcSender
{
public:
    static constexpr int LogNumberConnection = 888;
    static constexpr int LogNumber = 0;

    explicit TdtmReducaoZRFC(RfcSenderEnv env);

    bool abrirConexaoIntegracaoOracle();
    // One sending pass over every pending row.
    void integrarReducoesZ();
    void executarPasso() override { integrarReducoesZ(); }
    // Records the outcome of one call on the row (its own transaction).
    void atualizarReducaoZ(qint64 id, bool aceito, const QString &observacao,
                           const QByteArray &xmlEnvio, const QByteArray &xmlRetorno,
                           int codigoMensagem);

private:
    void enviarReducaoZ(const QSqlRecord &row, const RConexaoRFC &settings);
    void falha(const QSqlRecord &row, const QString &causa);
};
