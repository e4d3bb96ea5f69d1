#pragma once

#include <QObject>

class TDM_SYSTEM;
class TNQuery;

// The parameters data module: the per-unit parameter rows; forms open the queries for the current
// unit (parameter TPAR_UNIDADE_FK_PK) and read them.
class TDM_PARAMS : public QObject
{
public:
    explicit TDM_PARAMS(TDM_SYSTEM &system, QObject *owner = nullptr);
    ~TDM_PARAMS() override;

    TNQuery *QRY_GERAL_EMPRESA_;
    TNQuery *QRY_FATURAMENTO_ATACADO_;
};

extern TDM_PARAMS *DM_PARAMS;
