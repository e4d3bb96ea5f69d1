#pragma once

#include "shell/templates/tpl_detail_grid_form.h"

class QLabel;
class TNQuery;

// The units a customer is linked to: rows of TLNK_CLIENTE_UNIDADE added (a copy of the
// customer's link row of the login's unit) or deleted, never edited, written with the customer.
class TManClientesVarejoUnidade : public TTPLDetailGridForm
{
public:
    explicit TManClientesVarejoUnidade(QWidget *owner = nullptr);

    void NFormCreate() override;
    void UpdateButtons() override;
    void ExecuteAction(quint8 action) override;
    void BeforeApply(TNQuery *dataSet) override;
    // The header: the customer's code, name and nickname.
    void SetMasterKeys(const QStringList &values) override;

    TNQuery *QS_CLIENTE_UNIDADE_, *QS_UNIDADE_;
    QLabel *LBL_CODIGO_A, *LBL_NOME_A, *LBL_APELIDO_A;
};
