#pragma once

#include "shell/templates/tpl_modal_data_form.h"

class QLabel;
class TNDBGrid;
class TNQuery;
class TNSpeedButton;

// Copies a unit's card-operator link to the units marked in the list (those that do not have
// the operator yet), one procedure call per unit, each committed on its own.
class TManDuplicaOperCartao : public TTPLModalDataForm
{
public:
    TManDuplicaOperCartao(const QString &unit, const QString &operatorCode,
                          const QString &operatorName, const QString &network, const QString &brand,
                          QWidget *owner = nullptr);

    void NFormShow() override;

    // Refills the list of units without the operator, each marked 'N'.
    void LoadUnits();
    // Marks the current unit 'S' or back 'N'.
    void ToggleCurrent();
    void Confirm();

    QLabel *LBL_CABECALHO, *LBL_OBSERVACAO;
    TNQuery *CDS_UNIDADES;
    TNDBGrid *GRD_UNIDADES;
    TNSpeedButton *BTN_CONFIRMAR;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QString FUnit, FOperator, FNetwork, FBrand;
};
