#pragma once

#include "shell/templates/tpl_report_select_form.h"

class TNDateEdit;
class TNTextReport;

// The day-closes of a unit and period that the server's check finds inconsistent, one line
// each in 154 columns.
class TRelCNFRegistro60M : public TTPLReportSelectForm
{
public:
    explicit TRelCNFRegistro60M(QWidget *owner = nullptr);

    void NFormCreate() override;
    void ValidatePanel(int panel) override;
    void SetProcParams(const QString &filter) override;

    void ImprimeCabecalho(TNTextReport &report);
    void ImprimeDetalhe(TNTextReport &report);

    TNDateEdit *EDT_DATA_INICIAL, *EDT_DATA_FINAL;

private:
    QString FStoreName;
};
