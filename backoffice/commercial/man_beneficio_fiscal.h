#pragma once

#include "shell/templates/tpl_man_form.h"

class TNDBEdit;
class TNDateDBEdit;
class TNKeyEdit;
class TNKeyProvider;
class TNQuery;

// The fiscal benefit codes with their validity: code typed (unique), audited, no report; a code
// that a stock row holds cannot be deleted.
class TManBeneficioFical : public TTPLManForm
{
public:
    explicit TManBeneficioFical(QWidget *owner = nullptr);

    void NFormCreate() override;
    void SearchRecord() override;
    void UpdateButtons() override;
    void BeforeApply(TNQuery *dataSet) override;
    void ExecuteAction(quint8 action) override;
    bool FillAuditInfo(TArchLogInfo &info) override;

    void EDT_TBAS_CODIGO_BENEFICO_PKValidate(QWidget *edit);

    TNKeyEdit *EDT_CONSULTA_BENEFICIO;
    TNDBEdit *EDT_TBAS_CODIGO_BENEFICO_PK, *EDT_TBAS_DESCRICAO;
    TNDateDBEdit *EDT_TBAS_INICIO_VIGENCIA, *EDT_TBAS_FINAL_VIGENCIA;
    TNKeyProvider *KP_BENEFICIO_;
    TNQuery *QRY_BENEFICIO_FISCAL_, *QS_VALIDA_, *QS_ASSOCIACAO_;
};
