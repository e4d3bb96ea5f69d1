#pragma once

#include "shell/templates/tpl_report_select_form.h"

#include <QList>

class TNDateEdit;
class TNTextReport;

// The day-closes of a unit and period that the server's check finds inconsistent, one line
// each in 154 columns, or as many more as the widest values of the run need.
class TRelCNFRegistro60M : public TTPLReportSelectForm
{
public:
    explicit TRelCNFRegistro60M(QWidget *owner = nullptr);

    void NFormCreate() override;
    void ValidatePanel(int panel) override;
    void SetProcParams(const QString &filter) override;
    // Runs the check and lays the columns out for its rows.
    bool RunProcedure() override;

    void ImprimeCabecalho(TNTextReport &report);
    void ImprimeDetalhe(TNTextReport &report);

    TNDateEdit *EDT_DATA_INICIAL, *EDT_DATA_FINAL;

    // Where each printed column starts, in the order of the titles.
    QList<int> Starts() const { return FStarts; }

private:
    // Each column as wide as its display width or its widest value of the run, one blank
    // between two columns; the report's width grown to hold them.
    void LayOutColumns();

    QString FStoreName;
    QList<int> FStarts;
};
