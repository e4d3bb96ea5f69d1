#pragma once

#include "shell/templates/tpl_custom_select_form.h"

#include <memory>

class TNBandedReport;
struct TReportBand;

// The selection screen of a banded report over FQS_ (the report's dataset "FR_"): the same
// runner as the text-report template, then the report prepared and shown in its preview.
class TTPLReportSelectFormFastRep : public TTPLCustomSelectForm
{
public:
    explicit TTPLReportSelectFormFastRep(QWidget *owner = nullptr);
    ~TTPLReportSelectFormFastRep() override;

    void LoadResources() override;
    void Execute(bool &found) override;
    bool RunQuery() override;
    bool RunProcedure() override;
    bool Confirm() override;

    // Slot 18: the report variables "Titulo", "Unidade" (and "Filtro0").
    virtual void PrepareReport();

    void FQS_AfterOpen();
    // The preview of the prepared report (modal, through the presenter).
    void ShowReport();

    std::unique_ptr<TNBandedReport> FReport;
    QString FRDBDatasetName = QStringLiteral("FR_");
    QString FPdfTitle; // the PDF export's title
    // The band of the rows of FQS_; forms add their memos.
    TReportBand *FDataBand = nullptr;

    QString SConfirm;
    QString SConfirmHeader;
    QString SWait;
    QString SGenerating;
    QString SGetting;

protected:
    // The default layout: page header, filter band, data band and the row-count footer.
    virtual void BuildLayout();
    bool FRunning = false;
};
