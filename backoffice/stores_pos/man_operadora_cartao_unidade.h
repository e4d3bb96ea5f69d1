#pragma once

#include "shell/templates/tpl_man_form.h"

class TNDBEdit;
class TNKeyDBEdit;
class TNKeyEdit;
class TNKeyProvider;
class TNQuery;
class TNSpeedButton;

// Which card operators a business unit accepts, through which network and under which brand
// code; "D&uplica" copies the current link to other units.
class TManOperadoraCartaoUnidade : public TTPLManSingleForm
{
public:
    explicit TManOperadoraCartaoUnidade(QWidget *owner = nullptr);

    void NFormCreate() override;
    void ExecuteAction(quint8 action) override;
    void SearchRecord() override;
    void UpdateButtons() override;
    void BeforeApply(TNQuery *dataSet) override;
    bool FillAuditInfo(TArchLogInfo &info) override;

    // A new link's operator: filled, found and not yet linked to the record's unit.
    void ValidateOperadora();
    void BtnDuplicaClick();

    TNKeyEdit *EDT_CONSULTA_OPERADORA;
    TNKeyProvider *KP_CONSULTA_OPERADORA, *KP_OPERADORA, *KP_REDE;
    TNQuery *QS_CONSULTA_OPERADORA, *QS_OPERADORA, *QS_REDE;
    TNKeyDBEdit *EDT_TLNK_OPERADORA_CARTAO_FK_PK, *EDT_TLNK_REDE_CARTAO_FK_PK;
    TNDBEdit *EDT_CODIGO_BANDEIRA_PK;
    TNSpeedButton *BtnDuplica;

private:
    QString m_deletedOperator, m_deletedNetwork, m_deletedBrand;
};
