/*
 * Runs a selection and previews its rows as a banded report. The constructor binds FQS_ and lays
 * out the bands. After a Yes in Confirm, the form's PrepareReport fills the variables, FReport
 * prepares itself from them and ShowReport opens the modal preview, with FRunning set until it
 * closes.
 */
#include "shell/templates/tpl_report_select_form_fast_rep.h"

#include "core/common/ni18n.h"
#include "core/db/ndataset.h"
#include "core/report/nbandedreport.h"
#include "ui/forms/ndialog.h"
#include "ui/report/nbandedpreview.h"

TTPLReportSelectFormFastRep::TTPLReportSelectFormFastRep(QWidget *owner)
    : TTPLCustomSelectForm(owner), FReport(std::make_unique<TNBandedReport>())
{
    setObjectName(QStringLiteral("TPLReportSelectFormFastRep"));
    FConfirmButton->setText(QStringLiteral("Confirm&ar"));
    FReport->MasterDataSet = FQS_;
    FQS_->AfterOpen = [this](TNQuery &) { FQS_AfterOpen(); };
    // A virtual call made in a constructor reaches this class's version, even when the object is
    // of a derived class. A derived form with its own layout has to build it from its own
    // constructor.
    BuildLayout();
}

TTPLReportSelectFormFastRep::~TTPLReportSelectFormFastRep() = default;

void TTPLReportSelectFormFastRep::BuildLayout()
{
    // Each rectangle is left, top, width, height. The title ends at 6 and the second row runs from
    // 7 to 12, inside the band's height of 14; the page number ends at 155 + 35 = 190, the width
    // of the filter line.
    FReport->AddBand(TBandKind::PageHeader, 14, QStringLiteral("Cabecalho")).memos = {
        {QRectF(40, 0, 110, 6), QStringLiteral("- [Titulo] -")},
        {QRectF(0, 7, 12, 5), QStringLiteral("Data:")},
        {QRectF(12, 7, 25, 5), QStringLiteral("[Date#]")},
        {QRectF(40, 7, 12, 5), QStringLiteral("Hora:")},
        {QRectF(52, 7, 25, 5), QStringLiteral("[Time#]")},
        {QRectF(140, 7, 15, 5), QStringLiteral("Pagina:")},
        {QRectF(155, 7, 35, 5), QStringLiteral("[Page#] / [TotalPages#]")}};
    FReport->AddBand(TBandKind::Title, 6, QStringLiteral("Filtros")).memos = {
        {QRectF(0, 0, 190, 5), QStringLiteral("[Filtro0]")}};
    // Declared without a value: the band prints empty unless the form gives one.
    FReport->Variables[QStringLiteral("Filtro0")] = QVariant();
    FDataBand = &FReport->AddBand(TBandKind::MasterData, 5, QStringLiteral("Dados"));
    FReport->AddBand(TBandKind::Summary, 6, QStringLiteral("Rodape")).memos = {
        {QRectF(0, 0, 50, 5), QStringLiteral("Quantidade de registro(s):")},
        {QRectF(50, 0, 30, 5), QStringLiteral("[Line#]")}};
}

void TTPLReportSelectFormFastRep::LoadResources()
{
    TTPLCustomSelectForm::LoadResources();
    const Ti18n texts(QStringLiteral("TPL_REPORT_SELECT_FORM_FAST_REP"));
    SConfirm = texts.Get(QStringLiteral("SConfirm"));
    SConfirmHeader = texts.Get(QStringLiteral("SConfirmHeader"));
    SWait = texts.Get(QStringLiteral("SWait"));
    SGenerating = texts.Get(QStringLiteral("SGenerating"));
    SGetting = texts.Get(QStringLiteral("SGetting"));
}

void TTPLReportSelectFormFastRep::Execute(bool &found)
{
    TTPLCustomSelectForm::Execute(found);
    RunWithWait(QString(SWait).replace(QLatin1String("%s"), FUseProcedure ? SGenerating : SGetting),
                found);
}

bool TTPLReportSelectFormFastRep::RunQuery()
{
    return RunSelectQuery();
}

bool TTPLReportSelectFormFastRep::RunProcedure()
{
    return RunSelectProcedure();
}

bool TTPLReportSelectFormFastRep::Confirm()
{
    const bool found = TTPLCustomSelectForm::Confirm();
    if (found && ShowDialog(SConfirm, SConfirmHeader, doYesNo, diInformation, dbDefault) == drYes &&
        !FRunning) {
        // The order matters: the form's virtual method sets the title and variables first, then
        // the report's method of the same name prepares the output that the preview shows.
        PrepareReport();
        FReport->PrepareReport();
        ShowReport();
    }
    return found;
}

void TTPLReportSelectFormFastRep::ShowReport()
{
    FRunning = true;
    try {
        TNBandedPreview preview(*FReport, this);
        preview.PdfTitle = FPdfTitle;
        preview.ShowModal();
    } catch (...) {
        // Cleared on this path too; otherwise one failed preview would make Confirm skip the
        // report for as long as the form lives.
        FRunning = false;
        throw;
    }
    FRunning = false;
}

void TTPLReportSelectFormFastRep::PrepareReport()
{
    // Filtro0 is not touched here, so it keeps the null value from BuildLayout unless a form sets
    // it.
    TInstanceUserInfo info;
    GetInstanceUserInfo(info);
    FReport->Title = windowTitle();
    FReport->Variables[QStringLiteral("Titulo")] = windowTitle();
    FReport->Variables[QStringLiteral("Unidade")] = QString::number(info.UnitID);
}

void TTPLReportSelectFormFastRep::FQS_AfterOpen()
{
    // Taken when the query opens: a window title changed later reaches the report's title but not
    // the PDF's.
    FPdfTitle = windowTitle();
}
