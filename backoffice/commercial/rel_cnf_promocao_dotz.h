#pragma once

#include "shell/templates/tpl_criterion.h"
#include "shell/templates/tpl_report_select_form.h"

#include <QString>

class TNDateEdit;

// The DOTZ promotion listing: every promotion or the chosen ones whose whole validity lies
// within a period, one line each.
class TRelCnfPromocaoDotz : public TTPLReportSelectForm
{
public:
    explicit TRelCnfPromocaoDotz(QWidget *owner = nullptr);

    void NFormCreate() override;
    void InitSelection() override;
    void ValidatePanel(int panel) override;
    void GetWhereClause(QString &text) override;

    void FReportPrintHeader(TNTextReport &report);
    void FReportPrintDetail(TNTextReport &report);

    TNDateEdit *EDT_DATA_INICIAL, *EDT_DATA_FINAL;
    TNKeyProvider *KP_PROMOCAO_;
    TNQuery *QRY_PROMOCAO_;

private:
    QString FStoreName;
    QDate FBillingDate;
    TTPLKeyListChoice FPromocao;
};
