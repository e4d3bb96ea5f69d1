#pragma once

#include <QObject>
#include <QString>

class QWidget;
class TDM_SYSTEM;
class TNQuery;

// Result of a postal-code completion.
struct TInfoCidadeCEP
{
    QString CEP;
    QString UF;
    QString Cidade;
    QString Pais;
};

// The search data module: shared lookup queries that key providers and forms bind, and the
// postal-code completion of CEP edits.
class TDM_SEARCH : public QObject
{
public:
    explicit TDM_SEARCH(TDM_SYSTEM &system, QObject *owner = nullptr);
    ~TDM_SEARCH() override;

    TNQuery *QRY_USUARIO_UNIDADE;
    TNQuery *QRY_CIDADE_CEP;
    TNQuery *QRY_UNIDADE;
    TNQuery *QRY_UNIDADE_EX_;
    TNQuery *QRY_VENDEDOR;
    TNQuery *QRY_ROTA_ENTREGA;
    TNQuery *QRY_CLIENTE;
    TNQuery *QRY_COND_VENDA;
    TNQuery *QRY_CONDIC_COMPRA;
    TNQuery *QRY_GRUPO_COMISSAO_MERCADORIA;
    TNQuery *QRY_GRUPO_BLOQUEIO_MERCADORIA;
    TNQuery *QRY_GRUPO_COMISSAO_CLIENTE;
    TNQuery *QRY_GRUPO_BLOQUEIO_CLIENTE;
    TNQuery *QRY_CIDADE_CEP_EX_;
    TNQuery *QRY_CIDADE_CEP_SEARCH_EX_;
    TNQuery *QRY_USUARIO_EX_;

    // True when the code was found; raises what the procedure raises.
    bool CompleteCEP(const QString &cep, TInfoCidadeCEP &info);
    // OnRequestInfo of postal-code key edits: city, state and country of the typed code in the
    // edit's info text, cleared when the code is not found.
    void CEPRequestInfo(QWidget *edit);

private:
    TNQuery *query(const char *name, const QString &sql);

    TDM_SYSTEM &m_system;
};

extern TDM_SEARCH *DM_SEARCH;
