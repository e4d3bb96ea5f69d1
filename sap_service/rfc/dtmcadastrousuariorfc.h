#pragma once

#include "sap_service/rfc/rfcsender.h"

class QSqlRecord;

// Sends the changed PDV operators of TCADASTRO_USUARIO with their store links to SAP
// (ZPDV_RFC_I001), one call per operator, stores both documents on the row and clears ALTERADO
// once SAP gave its verdict (a response of the function, accepted or not).
// Runs on the user-registration sender thread, which owns it.
class TdtmCadastroUsuarioRFC : public RfcSender
{
public:
    static constexpr int LogNumberConnection = 777;
    static constexpr int LogNumberOperator = 0;
    static constexpr int LogNumberPass = 555;

    explicit TdtmCadastroUsuarioRFC(RfcSenderEnv env);

    bool abrirConexaoIntegracaoOracle();
    // One sending pass over every changed operator.
    void integrarUsuario();
    void executarPasso() override { integrarUsuario(); }
    // Stores both documents and, with `limpar`, clears ALTERADO unless the row changed since
    // `versao` was read (then it stays pending and is sent again). Returns whether ALTERADO was
    // cleared.
    bool atualizarUsuario(qint64 id, const QString &versao, const QByteArray &xmlEnvio,
                          const QByteArray &xmlRetorno, bool limpar = true);

private:
    void enviarUsuario(const QSqlRecord &row, const RConexaoRFC &settings);
    void falha(const QSqlRecord &row, const QString &causa);
};
