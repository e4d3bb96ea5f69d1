#pragma once

#include "shell/templates/tpl_criterion.h"
#include "shell/templates/tpl_report_select_form.h"

class TNDBSelection;
class TNKeyEdit;
class TNTagEdit;
class TNTagProvider;

// The check listing of the postal codes: all of them or the typed ones, by code or by name, on
// a condensed 132-column text report.
class TRelCnfCidadeCEP : public TTPLReportSelectForm
{
public:
    explicit TRelCnfCidadeCEP(QWidget *owner = nullptr);

    void InitSelection() override;
    void ValidatePanel(int panel) override;
    void GetWhereClause(QString &text) override;

    void PrintHeader(TNTextReport &report);
    void PrintDetail(TNTextReport &report);

    TNTagProvider *TAG_ORDEM;
    TNTagEdit *EDT_ORDEM;
    TNKeyProvider *KP_CIDADE_CEP;
    TNQuery *QS_CIDADE_CEP;

private:
    TTPLKeyListChoice FSelecao;
};
