#pragma once

#include "shell/templates/tpl_criterion.h"
#include "shell/templates/tpl_report_select_form.h"

class TNDBSelection;
class TNField;
class TNKeyEdit;
class TNKeyProvider;
class TNPanel;
class TNQuery;
class TNTagEdit;
class TNTextReport;

// The fiscal printers, of every brand or the brands chosen, two lines each with their tax
// totalizers beneath.
class TRelCnfEquipamentoECF : public TTPLReportSelectForm
{
public:
    explicit TRelCnfEquipamentoECF(QWidget *owner = nullptr);

    void NFormCreate() override;
    void InitSelection() override;
    void ValidatePanel(int panel) override;
    void GetWhereClause(QString &text) override;

    void FReportPrintHeader(TNTextReport &report);
    void FReportPrintDetail(TNTextReport &report);

    TNKeyProvider *KP_MARCA;
    TNQuery *QS_MARCA, *QRY_TOTALIZADORES_;

private:
    // Row 1 or 2 of the column titles (`titles`) or of the current printer's values.
    QString columnLine(int row, bool titles) const;
    void printTotalizers(TNTextReport &report);

    QString FStoreName;
    TTPLKeyListChoice FMarca;
};
