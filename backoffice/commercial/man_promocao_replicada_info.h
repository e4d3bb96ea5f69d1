#pragma once

#include "shell/templates/tpl_modal_data_form.h"

class QLabel;
class TNDBGrid;
class TNQuery;
class TNSpeedButton;

// The result of a promotion copy: the rows the copying procedure left in
// RGER_PROMOCAO_REPLICADA.
class TManPromocaoReplicadaInfo : public TTPLModalDataForm
{
public:
    explicit TManPromocaoReplicadaInfo(QWidget *owner = nullptr);

    TNQuery *QRY_RESULTADO;
    QLabel *LBL_CABECALHO, *LBL_ATENCAO;
    TNDBGrid *GRD_RESULTADO;
    TNSpeedButton *BtnOk;
};

// Shows the result rows of the last copy in a dialog owned by `caller`.
void ShowReplicationResult(TTPLCustomForm *caller);
// The same; 0 without showing anything when there are no rows, else the copy's code of the
// first row, read after "&Ok".
void ShowReplicationResultCode(TTPLCustomForm *caller, int &code);
