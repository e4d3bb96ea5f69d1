#pragma once

#include <QObject>
#include <QString>

class QWidget;
class TDM_SYSTEM;
class TNKeyProvider;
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

// A form's own query "QS_CIDADE_CEP" of the cities by CEP: code, city and state, captioned.
TNQuery *NewCepQuery(QObject *owner);
// The lookup "KP_CIDADE_CEP" of a city by its CEP on `query`: the code and the city as keys, the
// code searched, the city's name shown beside the edit when `withCity`.
TNKeyProvider *NewCepLookup(QObject *owner, TNQuery *query, bool withCity);
