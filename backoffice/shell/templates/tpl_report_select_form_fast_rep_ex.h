#pragma once

#include "shell/templates/tpl_report_select_form_fast_rep.h"

class TNQuery;

// The graphic A4 variant: unit and title in the page header, a detail band over FQS_DETALHE_,
// and a filter band on page 1 only when the form describes a filter. Frees itself on close.
class TTPLReportSelectFormFastRepEx : public TTPLReportSelectFormFastRep
{
public:
    explicit TTPLReportSelectFormFastRepEx(QWidget *owner = nullptr);

    void PrepareReport() override;
    // Slot 19: the filter text for the report header (empty: no filter band).
    virtual void GetFilterText(QString &text);

    TNQuery *FQS_DETALHE_;
    TReportBand *FHeaderBand = nullptr; // the page header; forms may add column headings
    TReportBand *FDetailBand = nullptr;

protected:
    void BuildLayout() override;
};
