#pragma once

#include "shell/templates/tpl_criterion.h"
#include "shell/templates/tpl_report_select_form.h"

class TNTagProvider;

// The customer listing: one line per customer and unit of the user, for every or the chosen
// units and customers, active, inactive or both, in one of six orders.
class TRelCnfCliente : public TTPLReportSelectForm
{
public:
    explicit TRelCnfCliente(QWidget *owner = nullptr);

    void NFormCreate() override;
    void InitSelection() override;
    void ValidatePanel(int panel) override;
    void GetWhereClause(QString &text) override;
    void ControlChanged(QObject *sender) override;

    void FReportPrintHeader(TNTextReport &report);
    void FReportPrintDetail(TNTextReport &report);

    TNTagEdit *EDT_ORDEM, *EDT_ATIVO_INATIVO;
    TNPanel *PNL_TIPO_UNIDADE;
    TNKeyProvider *KP_CLIENTE;
    TNQuery *QS_CLIENTE;
    TNTagProvider *TAG_ORDEM, *TAG_ATIVO_INATIVO;

private:
    bool unitsChosen() const;
    QString FUnitType; // the unit type last applied to the panels
    TTPLKeyListChoice FUnidade, FCliente;
};
