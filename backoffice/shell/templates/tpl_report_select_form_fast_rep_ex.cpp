/*
 * Swaps the base's report for a master and detail one with its own header and filter band. The
 * constructor builds it over FQS_ and FQS_DETALHE_, and PrepareReport turns the text from
 * GetFilterText into the variable that decides whether the filter band prints.
 */
#include "shell/templates/tpl_report_select_form_fast_rep_ex.h"

#include "core/db/ndataset.h"
#include "core/report/nbandedreport.h"

TTPLReportSelectFormFastRepEx::TTPLReportSelectFormFastRepEx(QWidget *owner)
    : TTPLReportSelectFormFastRep(owner)
{
    setObjectName(QStringLiteral("TPLReportSelectFormFastRepEx"));
    // Closing deletes the form, so it has to be created with new and not used after it closes.
    setAttribute(Qt::WA_DeleteOnClose);
    FQS_DETALHE_ = new TNQuery(this);
    FQS_DETALHE_->setObjectName(QStringLiteral("FQS_DETALHE_"));
    // The base constructor built its own layout; this variant has another.
    FReport = std::make_unique<TNBandedReport>();
    // The assignment above destroyed the first report with its bands; FDataBand is valid again
    // only once BuildLayout below has set it.
    FReport->MasterDataSet = FQS_;
    FReport->DetailDataSet = FQS_DETALHE_;
    BuildLayout();
}

void TTPLReportSelectFormFastRepEx::BuildLayout()
{
    FHeaderBand = &FReport->AddBand(TBandKind::PageHeader, 14, QStringLiteral("Cabecalho"));
    FHeaderBand->memos = {
        {QRectF(0, 0, 140, 6), QStringLiteral("[Titulo]")},
        {QRectF(0, 7, 140, 5), QStringLiteral("[Unidade]")},
        {QRectF(140, 0, 12, 5), QStringLiteral("Data:")},
        {QRectF(152, 0, 38, 5), QStringLiteral("[Date#]")},
        {QRectF(140, 5, 12, 5), QStringLiteral("Hora:")},
        {QRectF(152, 5, 38, 5), QStringLiteral("[Time#]")},
        {QRectF(140, 10, 50, 4), QStringLiteral("Página: [Page#] / [TotalPages#]")}};
    TReportBand &filter = FReport->AddBand(TBandKind::Title, 6, QStringLiteral("Filtros"));
    filter.memos = {{QRectF(0, 0, 190, 5), QStringLiteral("[Filtro0]")}};
    TNBandedReport *report = FReport.get();
    // A variable that was never set also reads as null here, so the band stays out until
    // PrepareReport supplies a text.
    filter.printIf = [report] {
        return !report->Variables.value(QStringLiteral("Filtro0")).isNull();
    };
    FDataBand = &FReport->AddBand(TBandKind::MasterData, 5, QStringLiteral("Dados"));
    FDetailBand = &FReport->AddBand(TBandKind::DetailData, 5, QStringLiteral("Detalhe"));
}

void TTPLReportSelectFormFastRepEx::GetFilterText(QString &text)
{
    text.clear();
}

void TTPLReportSelectFormFastRepEx::PrepareReport()
{
    TInstanceUserInfo info;
    GetInstanceUserInfo(info);
    FReport->Title = windowTitle();
    FReport->Variables[QStringLiteral("Titulo")] = windowTitle();
    // Unit 7 with the trade name Centro gives "7-Centro".
    FReport->Variables[QStringLiteral("Unidade")] =
        QString(QString::number(info.UnitID) + QLatin1Char('-') + info.UnitTradeName);
    QString filter;
    GetFilterText(filter);
    // A text of spaces alone becomes null and prints no band; any other text is passed on
    // untrimmed.
    FReport->Variables[QStringLiteral("Filtro0")] =
        filter.trimmed().isEmpty() ? QVariant() : QVariant(filter);
}
