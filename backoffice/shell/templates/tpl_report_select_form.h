#pragma once

#include "shell/templates/tpl_custom_select_form.h"

#include <memory>

class TNTextReport;

// The selection screen of a character-mode report: the query (or procedure, then query) runner
// with its wait window, the confirmation and FReport with a progress window over FQS_'s rows.
class TTPLReportSelectForm : public TTPLCustomSelectForm
{
public:
    explicit TTPLReportSelectForm(QWidget *owner = nullptr);
    ~TTPLReportSelectForm() override;

    void NFormCreate() override;
    void LoadResources() override;
    void Execute(bool &found) override;
    bool RunQuery() override;
    bool RunProcedure() override;
    bool Confirm() override;

    void FQS_AfterOpen();
    void FQS_AfterScroll();
    void FReportBeginDoc();
    void FReportEndDoc();

    int RecordTotal() const { return FRecordCount; }
    int RecordCounter() const { return FRecordCounter; }

    std::unique_ptr<TNTextReport> FReport;

    QString SConfirmHeader;
    QString SConfirmReport;
    QString SWait;
    QString SRendering;
    QString SGenerating;
    QString SGetting;

protected:
    bool FShowProgress = true;
    int FRecordCount = 0;
    int FRecordCounter = 0;
    bool FSavedDefaultDialog = true;
};
