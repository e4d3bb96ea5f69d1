#pragma once

#include "shell/templates/tpl_man_form.h"

class TNDBEdit;
class TNFloatDBEdit;
class TNKeyEdit;
class TNKeyProvider;
class TNQuery;
class TNTagDBEdit;
class TNTagProvider;

// The extended-warranty classification table: one row per plan and term (typed key, not scoped
// by store, no audit) with its band of goods values, premium, cover and category.
class TManTabelaEnquadramento : public TTPLManSingleForm
{
public:
    explicit TManTabelaEnquadramento(QWidget *owner = nullptr);

    void NFormCreate() override;
    void SearchRecord() override;
    void BeforeApply(TNQuery *dataSet) override;
    bool FillAuditInfo(TArchLogInfo &info) override;

    TNKeyEdit *EDT_CONSULTA_PLANO, *EDT_CONSULTA_PRAZO;
    TNDBEdit *EDT_TBAS_ENQUADRAMENTO_PLANO, *EDT_TBAS_ENQUADRAMENTO_PRAZO;
    TNFloatDBEdit *EDT_TBAS_ENQUADRAMENTO_FAIXA_INI, *EDT_TBAS_ENQUADRAMENTO_FAIXA_FIM,
        *EDT_TBAS_ENQUADRAMENTO_VALOR_PREMIO;
    TNTagDBEdit *EDT_TBAS_ENQUADRAMENTO_COBERTURA, *EDT_TBAS_ENQUADRAMENTO_CATEGORIA;
    TNKeyProvider *KP_PLANO, *KP_PRAZO;
    TNQuery *QS_PLANO, *QS_PRAZO;
    TNTagProvider *TAG_COBERTURA, *TAG_CATEGORIA;

protected:
    void showEvent(QShowEvent *event) override;
};
