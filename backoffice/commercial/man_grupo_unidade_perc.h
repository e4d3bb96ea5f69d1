#pragma once

#include "shell/templates/tpl_detail_fixed_form.h"

class QLabel;
class TNFloatDBEdit;
class TNQuery;

// The card-activation discount of one goods group per unit; a unit at most once per group.
class TManGrupoUnidadePerc : public TTPLDetailFixedForm
{
public:
    explicit TManGrupoUnidadePerc(QWidget *owner = nullptr);

    void NFormCreate() override;
    void SetMasterKeys(const QStringList &values) override;
    void InitNewRecord(const QVariant &masterKey) override;
    void UpdateButtons() override;
    void BeforeApply(TNQuery *dataSet) override;
    bool FillAuditInfo(TArchLogInfo &info) override;

    TNFloatDBEdit *EDT_TLNK_DESC_ATV_CARTAO;
    TNQuery *QS_EXISTE_;
    QLabel *LBL_CODIGO, *LBL_DESCRICAO;
};
