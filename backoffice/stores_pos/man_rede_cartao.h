#pragma once

#include "shell/templates/tpl_man_form.h"

class TNDBEdit;
class TNKeyEdit;
class TNKeyProvider;
class TNQuery;
class TNSpeedButton;
class TNTagDBEdit;
class TNTagProvider;

// The card networks (acquirers); the code is typed on insert and the form writes its own audit
// entries.
class TManRedeCartao : public TTPLManSingleForm
{
public:
    explicit TManRedeCartao(QWidget *owner = nullptr);

    void NFormCreate() override;
    void ExecuteAction(quint8 action) override;
    void SearchRecord() override;
    void UpdateButtons() override;
    void BeforeApply(TNQuery *dataSet) override;
    bool FillAuditInfo(TArchLogInfo &info) override;

    // A new network's code: filled and not yet used.
    void ValidateCodigo();
    // The MFE request keys of the networks per unit.
    void BtnChaveMfeClick();

    TNKeyEdit *EDT_CONSULTA_REDE;
    TNKeyProvider *KP_REDE;
    TNQuery *QS_REDE;
    TNTagProvider *TAG_NSU_INTEGRACAO;
    TNDBEdit *EDT_TTES_REDE_CARTAO_PK, *EDT_TTES_NOME, *EDT_TTES_CNPJ, *EDT_TTES_ESTABELECIMENTO;
    TNTagDBEdit *EDT_TTES_NSU_INTEGRACAO;
    TNSpeedButton *BtnChaveMfe;

private:
    QString m_deletedCode, m_deletedName;
};
