#pragma once

#include "shell/templates/tpl_man_form.h"

class TNDBEdit;
class TNKeyEdit;
class TNKeyProvider;
class TNQuery;

// The manufacturer (brand) register: code from the generated key, description in upper case,
// audited, no report.
class TManFabricante : public TTPLManForm
{
public:
    explicit TManFabricante(QWidget *owner = nullptr);

    void NFormCreate() override;
    void SearchRecord() override;
    void UpdateButtons() override;
    void BeforeApply(TNQuery *dataSet) override;
    bool FillAuditInfo(TArchLogInfo &info) override;

    TNKeyEdit *EDT_CONSULTA_FABRICANTE;
    TNDBEdit *EDT_TBAS_CODIGO_PK, *EDT_TBAS_DESCRICAO;
    TNKeyProvider *KP_FABRICANTE;
    TNQuery *QRY_FABRICANTE;
};
