/*
 * Lists the inconsistent day-closes of a unit and period, as found by a stored procedure run from
 * the selection form. ValidatePanel checks the unit and dates, SetProcParams passes them to the
 * procedure, and RunProcedure then measures the resulting rows. LayOutColumns turns those
 * measurements into FStarts, which the header and detail callbacks both use to place their text,
 * so it must run before printing. FStarts and Printed share their indexes: position i in one
 * belongs to column i in the other.
 */
#include "fiscal_reports/rel_cnf_registro60m.h"

#include "core/common/nprocs.h"
#include "core/db/ndataset.h"
#include "core/db/nfieldtext.h"
#include "core/db/nsql.h"
#include "core/db/nstoredproc.h"
#include "core/report/nreport.h"
#include "core/validation/nkeyprovider.h"
#include "shell/templates/tpl_edit_builder.h"
#include "shell/templates/tpl_listing_header.h"
#include "ui/edits/ndateedit.h"
#include "ui/edits/ndbvalid.h"
#include "ui/edits/nkeyctrls.h"

#include <QLabel>
#include <QLayout>

namespace {

// Ten of these sixteen fields are printed; the others are defined on the query but have no entry
// in Printed.
const QString SQL_FQS = QStringLiteral(
    "SELECT RFIS_CODIGO_PK, RFIS_UNIDADE, RFIS_NUMERO_SERIE, RFIS_NUMERO_MAQUINA, "
    "RFIS_DATA_EMISSAO, RFIS_CONTADOR_REDUCAO_Z, RFIS_ULTIMO_DOCUMENTO_ANT, "
    "RFIS_PRIMEIRO_DOCUMENTO, RFIS_ULTIMO_DOCUMENTO_ATUAL, RFIS_TOTAL_60M, RFIS_TOTAL_60A, "
    "RFIS_GRANDE_TOTAL_INICIAL, RFIS_VENDA_BRUTA, RFIS_GRANDE_TOTAL_FINAL, "
    "RFIS_DIFERENCA_VENDA_BRUTA, RFIS_DESCRICAO FROM RFIS_INCONSISTENCIA_FISCAL");
const QString SReportName = QStringLiteral("Listagem de Inconsistencias Equipamentos ECFs.");
// The least width of the report. With the default widths the description starts at 103, so 51
// characters of it fit before LayOutColumns has to widen the page.
constexpr int Columns = 154;

struct Column
{
    const char *title;
    const char *field;
    int width; // the display width
};
// Each starts one blank after the previous one's width: 0, 21, 26, 35, 44, 53, 62, 71, 87, 103.
const Column Printed[] = {{"Numero de Serie", "RFIS_NUMERO_SERIE", 20},
                          {"ECF", "RFIS_NUMERO_MAQUINA", 4},
                          {"Emissao", "RFIS_DATA_EMISSAO", 8},
                          {"No. Red", "RFIS_CONTADOR_REDUCAO_Z", 8},
                          {"COO Ant", "RFIS_ULTIMO_DOCUMENTO_ANT", 8},
                          {"COO Ini", "RFIS_PRIMEIRO_DOCUMENTO", 8},
                          {"COO Fin", "RFIS_ULTIMO_DOCUMENTO_ATUAL", 8},
                          {"  Grande Total", "RFIS_GRANDE_TOTAL_FINAL", 15},
                          {"   Venda Bruta", "RFIS_VENDA_BRUTA", 15},
                          {"Inconsistencia", "RFIS_DESCRICAO", 60}};

} // namespace

TRelCNFRegistro60M::TRelCNFRegistro60M(QWidget *owner) : TTPLReportSelectForm(owner)
{
    setObjectName(QStringLiteral("RelCNFRegistro60M"));
    setWindowTitle(QStringLiteral("Listagem de Inconsistências de Equipamentos ECFs."));
    // FSP_ has to exist before SetProcParams fills in its parameters.
    FUseUnit = true;
    FUseProcedure = true;
    FSP_ = std::make_unique<TNStoredProc>(*GetDatabase(),
                                          QStringLiteral("PREL_FIS_INCONSISTENCIA_FISCAL"));

    FQS_->SetSQL(SQL_FQS);
    // A width of -1 leaves the field's own display width; the two fields marked so are not
    // printed.
    struct Def
    {
        const char *name;
        TNFieldType type;
        int size, width;
    };
    using T = TNFieldType;
    const Def defs[] = {{"RFIS_CODIGO_PK", T::Integer, 0, -1},
                        {"RFIS_UNIDADE", T::Integer, 0, -1},
                        {"RFIS_NUMERO_SERIE", T::String, 20, 20},
                        {"RFIS_NUMERO_MAQUINA", T::Integer, 0, 4},
                        {"RFIS_DATA_EMISSAO", T::Date, 0, 8},
                        {"RFIS_CONTADOR_REDUCAO_Z", T::Integer, 0, 8},
                        {"RFIS_ULTIMO_DOCUMENTO_ANT", T::Integer, 0, 8},
                        {"RFIS_PRIMEIRO_DOCUMENTO", T::Integer, 0, 8},
                        {"RFIS_ULTIMO_DOCUMENTO_ATUAL", T::Integer, 0, 8},
                        {"RFIS_TOTAL_60M", T::Currency, 0, 15},
                        {"RFIS_TOTAL_60A", T::Currency, 0, 15},
                        {"RFIS_GRANDE_TOTAL_INICIAL", T::Currency, 0, 15},
                        {"RFIS_VENDA_BRUTA", T::Currency, 0, 15},
                        {"RFIS_GRANDE_TOTAL_FINAL", T::Currency, 0, 15},
                        {"RFIS_DIFERENCA_VENDA_BRUTA", T::Currency, 0, 15},
                        {"RFIS_DESCRICAO", T::String, 60, 60}};
    for (const Def &d : defs) {
        TNField *f = FQS_->AddField(QLatin1String(d.name), d.type, d.size);
        f->SetOrigin(QStringLiteral("RFIS_INCONSISTENCIA_FISCAL.") + QLatin1String(d.name));
        if (d.width > 0)
            f->SetDisplayWidth(d.width);
        if (d.type == T::Currency)
            f->SetDisplayFormat(QStringLiteral(",0.00"));
        else if (d.type == T::Date)
            f->SetDisplayFormat(QStringLiteral("dd/mm/yy"));
    }
    // Issue date first, then serial number, machine number and reduction counter.
    FKO_->KeyList().Strings() = {
        QStringLiteral("0=RFIS_INCONSISTENCIA_FISCAL.RFIS_DATA_EMISSAO:RFIS_INCONSISTENCIA_FISCAL."
                       "RFIS_NUMERO_SERIE:RFIS_INCONSISTENCIA_FISCAL.RFIS_NUMERO_MAQUINA:"
                       "RFIS_INCONSISTENCIA_FISCAL.RFIS_CONTADOR_REDUCAO_Z")};

    // Period sets both date edits, which validation, the procedure parameters and the heading read
    // later.
    TTPLEditBuilder edits(*this, nullptr);
    edits.Period(FSelContent, EDT_DATA_INICIAL, QStringLiteral("EDT_DATA_INICIAL"),
                 QStringLiteral("Período de"), EDT_DATA_FINAL, QStringLiteral("EDT_DATA_FINAL"),
                 QStringLiteral("até"));

    FReport->DocumentName = QStringLiteral("Listagem de Inconsistencias ECFs.");
    FReport->ReportInfo.ReportName = SReportName;
    FReport->PrintMode = pmSuperCondensed;
    FReport->setColumns(Columns);
    FReport->RemoveAccents = true;
    // The default header is off because ImprimeCabecalho writes the heading and column titles
    // itself.
    FReport->DefaultHeader = false;
    FReport->OnAfterPrintHeader = [this](TNTextReport &r) { ImprimeCabecalho(r); };
    FReport->OnPrintDetail = [this](TNTextReport &r) { ImprimeDetalhe(r); };
}

void TRelCNFRegistro60M::NFormCreate()
{
    TTPLReportSelectForm::NFormCreate();
    // A first value only; RunProcedure replaces it with the name for the unit typed in.
    FStoreName = ListingStoreName();
}

// The base call comes first because the layout is measured from the rows it yields. When nothing
// is found the layout is skipped and FStarts stays as it was, empty if no earlier run filled it.
bool TRelCNFRegistro60M::RunProcedure()
{
    const bool found = TTPLReportSelectForm::RunProcedure();
    // The heading names the unit reported.
    FStoreName = ListingStoreName(FEditUnit->Text().trimmed().toInt());
    if (found)
        LayOutColumns();
    return found;
}

void TRelCNFRegistro60M::LayOutColumns()
{
    QList<int> widths;
    for (const Column &c : Printed)
        widths << c.width;
    // The last column takes its texts' width: nothing follows it.
    widths.last() = 0;
    // Walks every row before printing, since one long value moves all the columns after it. Texts
    // are measured trimmed, so padding does not widen a column.
    for (FQS_->First(); !FQS_->Eof(); FQS_->Next())
        for (qsizetype i = 0; i < widths.size(); ++i)
            widths[i] = qMax(widths[i], int(FQS_->FieldByName(QLatin1String(Printed[i].field))
                                                ->DisplayText()
                                                .trimmed()
                                                .size()));
    // Rebuilt on each run, so a wide value from an earlier one leaves no trace.
    FStarts.clear();
    int start = 0;
    for (qsizetype i = 0; i < widths.size(); ++i) {
        FStarts << start;
        FQS_->FieldByName(QLatin1String(Printed[i].field))->SetDisplayWidth(widths[i]);
        // The 1 is the blank between columns: a serial number 20 wide puts the next start at 21,
        // and 4 more for the ECF number puts the one after at 26.
        start += widths[i] + 1;
    }
    // The loop also counts a blank after the last column, hence the - 1. A description of 60
    // starting at 103 gives 163 columns; one of 40 would need 143, and the report stays at 154.
    // Setting it on every run also undoes an earlier widening.
    FReport->setColumns(qMax(Columns, start - 1));
}

void TRelCNFRegistro60M::ValidatePanel(int panel)
{
    TTPLReportSelectForm::ValidatePanel(panel);
    // The unit and the period are on panel 0, so later panels skip these checks.
    if (panel != 0)
        return;
    TPLForceValidateKeyExist(FEditUnit);
    TTPLEditBuilder::CheckPeriod(*this, EDT_DATA_INICIAL, EDT_DATA_FINAL);
}

void TRelCNFRegistro60M::SetProcParams(const QString &filter)
{
    TTPLReportSelectForm::SetProcParams(filter);
    // Text that is not a full dd/MM/yyyy date gives a null QDate, and a unit that is not a number
    // gives 0, so this relies on ValidatePanel having checked the edits.
    auto date = [](const TNDateEdit *edit) {
        return QDate::fromString(edit->Text().trimmed(), QStringLiteral("dd/MM/yyyy"));
    };
    FSP_->SetParam(QStringLiteral("PI_UNIDADE"), FEditUnit->Text().trimmed().toInt());
    FSP_->SetParam(QStringLiteral("PI_DATA_INICIAL"), date(EDT_DATA_INICIAL));
    FSP_->SetParam(QStringLiteral("PI_DATA_FINAL"), date(EDT_DATA_FINAL));
}

// Starts from the line WriteListingHeader returns and puts the titles 4 lines below it and the
// rule 5 below, so both offsets depend on the height of that heading.
void TRelCNFRegistro60M::ImprimeCabecalho(TNTextReport &report)
{
    // Parsing and formatting again normalises the text; an invalid date comes out empty in the
    // heading.
    auto date = [](const TNDateEdit *edit) {
        return QDate::fromString(edit->Text().trimmed(), QStringLiteral("dd/MM/yyyy"))
            .toString(QStringLiteral("dd/MM/yyyy"));
    };
    const int line = WriteListingHeader(report, FStoreName, SReportName.toUpper(),
                                        QStringLiteral(" Periodo: ") + date(EDT_DATA_INICIAL) +
                                            QStringLiteral(" a ") + date(EDT_DATA_FINAL));
    for (qsizetype i = 0; i < FStarts.size(); ++i)
        report.WriteText(line + 4, FStarts[i], QLatin1String(Printed[i].title));
    // Takes the report's current width, not the constant, so the rule also spans a widened page.
    report.WriteText(line + 5, 0, QString(report.Columns(), QLatin1Char('-')));
}

// Prints the whole run in one call, one line per record, placing each value at the start its title
// uses.
void TRelCNFRegistro60M::ImprimeDetalhe(TNTextReport &report)
{
    for (FQS_->First(); !FQS_->Eof(); FQS_->Next()) {
        // Read once per record, so that all its columns land on the same line although the writes
        // move the current one.
        const int line = report.CurrentLine() + 1;
        for (qsizetype i = 0; i < FStarts.size(); ++i)
            report.WriteText(line, FStarts[i],
                             FieldText(*FQS_->FieldByName(QLatin1String(Printed[i].field)), true));
    }
    // Going down two lines leaves one empty line before the closing mark.
    report.WriteText(report.CurrentLine() + 2, 0,
                     QStringLiteral("-- Fim ") + QString(50, QLatin1Char('-')));
}
