#pragma once

#include "shell/templates/tpl_man_form.h"

class TNDBEdit;
class TNKeyEdit;
class TNKeyProvider;
class TNQuery;

// The card operators (card brands as the PDVs know them); the code is generated and the form
// writes its own audit entries.
class TManOperadoraCartao : public TTPLManSingleForm
{
public:
    explicit TManOperadoraCartao(QWidget *owner = nullptr);

    void NFormCreate() override;
    void ExecuteAction(quint8 action) override;
    void SearchRecord() override;
    void UpdateButtons() override;
    void BeforeApply(TNQuery *dataSet) override;
    bool FillAuditInfo(TArchLogInfo &info) override;

    TNKeyEdit *EDT_CONSULTA_OPERADORA;
    TNKeyProvider *KP_OPERADORA;
    TNQuery *QS_OPERADORA;
    TNDBEdit *EDT_TTES_OPERADORA_CARTAO_PK, *EDT_TTES_NOME;

private:
    QString m_deletedCode, m_deletedName;
};
