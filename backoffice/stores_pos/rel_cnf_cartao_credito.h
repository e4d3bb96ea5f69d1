#pragma once

#include "shell/templates/tpl_report_select_form.h"

class TNTagProvider;

// The check listing of a unit's credit and debit cards, all or the chosen ones, by code or by
// name.
class TRelCnfCartaoCredito : public TTPLReportSelectForm
{
public:
    explicit TRelCnfCartaoCredito(QWidget *owner = nullptr);

    void NFormCreate() override;
    void InitSelection() override;
    void ControlChanged(QObject *sender) override;
    void ValidatePanel(int panel) override;
    void GetWhereClause(QString &text) override;

    void PrintHeader(TNTextReport &report);
    void PrintDetail(TNTextReport &report);

    TNTagProvider *TAG_ORDEM, *TAG_PARCELAMENTO_ADM;
    TNTagEdit *EDT_TIPO_SELECAO, *EDT_ORDEM;
    TNPanel *PNL_CARTAO;
    TNKeyEdit *EDT_CARTAO_CREDITO;
    TNDBSelection *DBS_CARTAO_CREDITO;
    TNKeyProvider *KP_CARTAO;
    TNQuery *QS_CARTAO;

private:
    bool selected() const;
    QString m_unitName;
};
