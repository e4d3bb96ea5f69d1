#pragma once

#include "shell/templates/tpl_detail_fixed_form.h"

class QLabel;
class TNKeyDBEdit;
class TNKeyProvider;
class TNQuery;

// The card plans allowed for one goods group; a card at most once per group.
class TManGrupoParcelamento : public TTPLDetailFixedForm
{
public:
    explicit TManGrupoParcelamento(QWidget *owner = nullptr);

    void NFormCreate() override;
    void SetMasterKeys(const QStringList &values) override;
    void InitNewRecord(const QVariant &masterKey) override;
    void UpdateButtons() override;
    void BeforeApply(TNQuery *dataSet) override;
    bool FillAuditInfo(TArchLogInfo &info) override;

    TNKeyDBEdit *EDT_TLNK_CARTAO_CREDITO_FK_PK;
    TNKeyProvider *KP_CARTAO;
    TNQuery *QRY_CARTAO_, *QS_EXISTE_;
    QLabel *LBL_CODIGO, *LBL_DESCRICAO;
};
