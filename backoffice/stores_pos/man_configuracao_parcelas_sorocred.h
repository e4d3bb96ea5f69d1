#pragma once

#include "shell/templates/tpl_man_form.h"

class TNDBEdit;
class TNKeyEdit;
class TNKeyProvider;
class TNQuery;
class TNTagDBEdit;
class TNTagProvider;

// The texts of the PDV's Sorocred instalment screen: a single row.
class TManConfiguracaoParcelasSorocred : public TTPLManForm
{
public:
    explicit TManConfiguracaoParcelasSorocred(QWidget *owner = nullptr);

    void NFormCreate() override;
    void ExecuteAction(quint8 action) override;
    void SearchRecord() override;
    void UpdateButtons() override;
    void BeforeApply(TNQuery *dataSet) override;
    bool FillAuditInfo(TArchLogInfo &info) override;

    TNKeyEdit *EDT_CONSULTA_CONFIGURACAO;
    TNKeyProvider *KP_CONSULTA_CONFIGURACAO_;
    TNQuery *QS_CONSULTA_CONFIGURACAO_;
    TNTagProvider *TAG_DESTAQUE_PARCELA;
    TNDBEdit *EDT_TTES_CODIGO_PK;
    // Title, message and footer of the fixed, with-interest and without-interest kinds.
    TNDBEdit *EDT_TEXTOS[9];
    TNTagDBEdit *EDT_TTES_DESTAQUE;
};
