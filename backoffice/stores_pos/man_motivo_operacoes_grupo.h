#pragma once

#include "shell/templates/tpl_detail_fixed_form.h"

class QLabel;
class TNKeyDBEdit;
class TNKeyProvider;
class TNQuery;

// The goods groups of one operation reason, one row per group.
class TManMotivoOperacoesGrupo : public TTPLDetailFixedForm
{
public:
    explicit TManMotivoOperacoesGrupo(QWidget *owner = nullptr);

    void NFormCreate() override;
    void SetMasterKeys(const QStringList &values) override;
    void InitNewRecord(const QVariant &masterKey) override;
    void BeforeApply(TNQuery *dataSet) override;
    void SetMode(quint8 mode) override;

    TNKeyProvider *KP_GRUPO_MER_;
    TNQuery *QS_GRUPO_MER_, *QS_VALIDA_;
    TNKeyDBEdit *EDT_TLNK_GRUPO_MERCADORIA_FK_PK;
    QLabel *LBL_CODIGO, *LBL_DESCRICAO;

private:
    QString FStoredGroup; // the group of the row being edited, empty on insert
};
