#pragma once

#include "shell/templates/tpl_man_form.h"

class TNDBEdit;
class TNKeyEdit;
class TNKeyProvider;
class TNQuery;

// The digital wallets of the TEF provider with the SAP codes of each; the code is typed.
class TManCarteiraDigital : public TTPLManForm
{
public:
    explicit TManCarteiraDigital(QWidget *owner = nullptr);

    void NFormCreate() override;
    void SearchRecord() override;
    void UpdateButtons() override;
    void BeforeApply(TNQuery *dataSet) override;
    bool FillAuditInfo(TArchLogInfo &info) override;

    // Filled; on insert not used by another wallet.
    void ValidateCodigo(QWidget *edit);

    TNKeyEdit *EDT_CONSULTA_CARTEIRA_DIGITAL;
    TNKeyProvider *KP_CONSULTA_CARTEIRA_DIGITAL_;
    TNQuery *QS_CONSULTA_CARTEIRA_DIGITAL_, *QRY_EXISTE_;
    TNDBEdit *EDT_TTES_CODIGO_PK, *EDT_TTES_DESCRICAO, *EDT_TTES_FINALIZADORA_SAP,
        *EDT_TTES_INSTITUICAO_SAP, *EDT_TTES_COD_PAGTO_APLI_SAP;
};
