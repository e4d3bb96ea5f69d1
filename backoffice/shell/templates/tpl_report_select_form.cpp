/*
 * Runs a selection, then offers to print its rows as a text report. Execute passes the run to
 * RunWithWait, Confirm asks the user and starts FReport, and while it prints, each scroll of FQS_
 * moves the progress window. Opening FQS_ must come before printing, because it sets the total and
 * clears the counter that the scrolls use.
 */
#include "shell/templates/tpl_report_select_form.h"

#include "core/common/ni18n.h"
#include "core/db/ndataset.h"
#include "core/db/nsql.h"
#include "core/report/nreport.h"
#include "shell/modules/dm_system.h"
#include "ui/forms/ndialog.h"
#include "ui/forms/nprogressdialog.h"

#include <QPushButton>

TTPLReportSelectForm::TTPLReportSelectForm(QWidget *owner)
    : TTPLCustomSelectForm(owner), FReport(std::make_unique<TNTextReport>())
{
    setObjectName(QStringLiteral("TPLReportSelectForm"));
    setWindowTitle(QStringLiteral("Padrao de Relatorio com Selecao Basico"));
    FConfirmButton->setText(QStringLiteral("Confirm&ar"));
    FReport->OnBeginDoc = [this](TNTextReport &) { FReportBeginDoc(); };
    FReport->OnEndDoc = [this](TNTextReport &) { FReportEndDoc(); };
    FQS_->AfterOpen = [this](TNQuery &) { FQS_AfterOpen(); };
    FQS_->AfterScroll = [this](TNQuery &) { FQS_AfterScroll(); };
}

TTPLReportSelectForm::~TTPLReportSelectForm() = default;

void TTPLReportSelectForm::LoadResources()
{
    TTPLCustomSelectForm::LoadResources();
    const Ti18n texts(QStringLiteral("TPL_REPORT_SELECT_FORM"));
    SConfirmHeader = texts.Get(QStringLiteral("SConfirmHeader"));
    SConfirmReport = texts.Get(QStringLiteral("SConfirmReport"));
    SWait = texts.Get(QStringLiteral("SWait"));
    SRendering = texts.Get(QStringLiteral("SRendering"));
    SGenerating = texts.Get(QStringLiteral("SGenerating"));
    SGetting = texts.Get(QStringLiteral("SGetting"));
}

void TTPLReportSelectForm::NFormCreate()
{
    TTPLCustomSelectForm::NFormCreate();
    SetInstanceType(TInstanceType::itReport);
    if (DM_SYSTEM)
        DM_SYSTEM->SetReportPath(*FReport);
    // Set after the base's creation code, so a form that wants no progress window has to clear the
    // flag after calling this method; an earlier value is overwritten.
    FShowProgress = true;
}

void TTPLReportSelectForm::Execute(bool &found)
{
    TTPLCustomSelectForm::Execute(found);
    RunWithWait(QString(SWait).replace(QLatin1String("%s"), FUseProcedure ? SGenerating : SGetting),
                found);
}

bool TTPLReportSelectForm::RunQuery()
{
    return RunSelectQuery();
}

bool TTPLReportSelectForm::RunProcedure()
{
    return RunSelectProcedure();
}

bool TTPLReportSelectForm::Confirm()
{
    const bool found = TTPLCustomSelectForm::Confirm();
    // Printing is tested after the question is answered, so a report already under way is not
    // started again. Answering No does not change the result, which is the base's.
    if (found &&
        ShowDialog(SConfirmReport, SConfirmHeader, doYesNo, diInformation, dbDefault) == drYes &&
        !FReport->Printing())
        FReport->Print();
    return found;
}

void TTPLReportSelectForm::FQS_AfterOpen()
{
    FRecordCount = FShowProgress ? CountRecords(*FQS_) : 0;
    FRecordCounter = 0;
}

void TTPLReportSelectForm::FQS_AfterScroll()
{
    if (!FShowProgress || !FReport->Printing())
        return;
    // Capped at the total: with 3 rows, a fourth scroll during printing leaves the counter at 3.
    if (FRecordCounter < FRecordCount)
        ++FRecordCounter;
    Progress.Show(SRendering, FRecordCounter, 0, FRecordCount, false);
}

void TTPLReportSelectForm::FReportBeginDoc()
{
    // The setting is put back by FReportEndDoc, so the dialog is off only while the document runs.
    FSavedDefaultDialog = FReport->DefaultDialog;
    FReport->DefaultDialog = false;
}

void TTPLReportSelectForm::FReportEndDoc()
{
    Progress.Hide();
    FReport->DefaultDialog = FSavedDefaultDialog;
}
