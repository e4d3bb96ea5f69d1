#pragma once

#include "shell/templates/tpl_criterion.h"
#include "shell/templates/tpl_report_select_form.h"

#include <QDate>
#include <QString>

// The supplier listing: every supplier or the chosen ones, one line each, in 130 columns.
class TRelCnfFornecedor : public TTPLReportSelectForm
{
public:
    explicit TRelCnfFornecedor(QWidget *owner = nullptr);

    void NFormCreate() override;
    void InitSelection() override;
    void ValidatePanel(int panel) override;
    void GetWhereClause(QString &text) override;

    void FReportPrintHeader(TNTextReport &report);
    void FReportPrintDetail(TNTextReport &report);

    TNKeyProvider *KP_FORNECEDOR_;
    TNQuery *QRY_FORNECEDOR_;

private:
    QString FStoreName;
    QDate FBillingDate;
    TTPLKeyListChoice FFornecedor;
};
