#pragma once

#include "shell/templates/tpl_criterion.h"
#include "shell/templates/tpl_report_select_form.h"

class TNTagProvider;

// The check listing of the sales periods: all or chosen periods of the current unit (or of
// chosen units), in unit or title order, one line each, in 132 columns.
class TRelCnfPeriodoVenda : public TTPLReportSelectForm
{
public:
    explicit TRelCnfPeriodoVenda(QWidget *owner = nullptr);

    void NFormCreate() override;
    void InitSelection() override;
    void ControlChanged(QObject *sender) override;
    void ValidatePanel(int panel) override;
    void GetWhereClause(QString &text) override;

    void EDT_PERIODOEnter();
    void FReportPrintHeader(TNTextReport &report);
    void FReportPrintDetail(TNTextReport &report);

    TNTagEdit *EDT_ORDEM;
    TNPanel *PNL_TIPO_SELECAO_UNIDADE;
    TNTagProvider *TAG_ORDEM;
    TNKeyProvider *KP_PESQUISA_PERIODO;
    TNQuery *QRY_PESQUISA_PERIODO;

private:
    bool unitsChosen() const;
    bool periodsChosen() const;
    int currentUnit();
    QString m_unitName;
    TTPLKeyListChoice FPeriodo, FUnidade;
};
