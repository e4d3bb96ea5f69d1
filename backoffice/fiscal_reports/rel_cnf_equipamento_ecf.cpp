/*
 * Prints fiscal printers as a condensed text listing, two lines per printer with its tax
 * totalizers beneath, optionally limited to chosen brands. The constructor wires the main query,
 * the brand lookup and the report callbacks; InitSelection, ValidatePanel and GetWhereClause then
 * pass the brand criterion on to FMarca. Titles and values both go through columnLine, which takes
 * its widths from the fields of FQS_, so the field definitions decide the layout. During printing
 * FQS_ stands on the printer being written, and columnLine and printTotalizers read that current
 * row.
 */
#include "fiscal_reports/rel_cnf_equipamento_ecf.h"

#include "core/clock.h"
#include "core/common/nprocs.h"
#include "core/db/ndataset.h"
#include "core/db/nsql.h"
#include "core/report/nreport.h"
#include "core/validation/nkeyprovider.h"
#include "shell/modules/dm_tag.h"
#include "shell/templates/tpl_criterion.h"
#include "shell/templates/tpl_listing_header.h"
#include "shell/templates/tpl_man_core.h"
#include "shell/utils/zemorautils.h"
#include "ui/edits/ndbvalid.h"
#include "ui/edits/nkeyctrls.h"
#include "ui/edits/ntagctrls.h"
#include "ui/graphics/nextctrls.h"
#include "ui/grids/ndbselection.h"
#include "ui/helpers/nprocsui.h"

#include <QLabel>
#include <QLineEdit>
#include <QVBoxLayout>

namespace {

// The closing WHERE 1 = 1 lets GetWhereClause append its condition with a leading AND whether or
// not another one precedes it. Both joins are inner, so a printer without a matching model or
// brand row does not appear.
const QString SQL_FQS = QStringLiteral(
    "SELECT TFIS_EQUIPAMENTO_ECF.TFIS_EQUIPAMENTO_ECF_PK, TFIS_EQUIPAMENTO_ECF.TFIS_NUMERO_SERIE, "
    "TFIS_EQUIPAMENTO_ECF.TFIS_INDICATIVO_MF_ADIC, TFIS_EQUIPAMENTO_ECF.TFIS_TIPO, "
    "TFIS_EQUIPAMENTO_ECF.TFIS_COO_TROCA_APL, TFIS_EQUIPAMENTO_ECF.TFIS_VERSAO_FIRMWARE, "
    "TFIS_EQUIPAMENTO_ECF.TFIS_DATA_VERSAO, TFIS_EQUIPAMENTO_ECF.TFIS_HORA_VERSAO, "
    "TFIS_EQUIPAMENTO_ECF.TFIS_ISSQN, TFIS_EQUIPAMENTO_ECF.TFIS_VERSAO_BIBL, "
    "TFIS_EQUIPAMENTO_ECF.TFIS_NUMERO_ORDEM, TFIS_EQUIPAMENTO_ECF.TFIS_DATA_CADASTRO, "
    "TFIS_EQUIPAMENTO_ECF.TFIS_HORA_CADASTRO, TFIS_MODELO_EQUIPAMENTO_ECF.TFIS_DESCRICAO_MODELO, "
    "TFIS_MARCA_EQUIPAMENTO_ECF.TFIS_DESCRICAO_MARCA FROM TFIS_EQUIPAMENTO_ECF "
    "JOIN TFIS_MODELO_EQUIPAMENTO_ECF ON (TFIS_MODELO_EQUIPAMENTO_ECF.TFIS_MODELO_PK = "
    "TFIS_EQUIPAMENTO_ECF.TFIS_MODELO_FK) "
    "JOIN TFIS_MARCA_EQUIPAMENTO_ECF ON (TFIS_MARCA_EQUIPAMENTO_ECF.TFIS_MARCA_PK = "
    "TFIS_MODELO_EQUIPAMENTO_ECF.TFIS_MARCA_FK) WHERE 1 = 1");
// Bound to one printer at a time by printTotalizers; the ORDER BY fixes the sequence in which the
// groups run across the page.
const QString SQL_TOTALIZADORES =
    QStringLiteral("SELECT TFIS_INDICE_TOTALIZADOR_UKN, TFIS_ALIQUOTA_ICMS, TFIS_ALIQUOTA_ISS FROM "
                   "TFIS_EQUIPAMENTO_ECF_TOT WHERE TFIS_EQUIPAMENTO_ECF_FK_PK = :PK "
                   "ORDER BY TFIS_INDICE_TOTALIZADOR_UKN");
const QString SQL_MARCA = QStringLiteral(
    "SELECT TFIS_MARCA_EQUIPAMENTO_ECF.TFIS_MARCA_PK, "
    "TFIS_MARCA_EQUIPAMENTO_ECF.TFIS_DESCRICAO_MARCA FROM TFIS_MARCA_EQUIPAMENTO_ECF");
const QString SReportName = QStringLiteral("Listagem de Conferencia de Equipamentos de ECF");
const QString SNenhumaMarca = QStringLiteral("Nenhuma marca de equipamento ECF foi selecionada.");
// 22 characters, the width of one group in printTotalizers: 6 for the index, 1 blank, 5 for ICMS,
// 1 blank, 5 for ISS and 4 blanks. Change both together, or the titles no longer stand over the
// rates.
const QString SHeading = QStringLiteral("Indice %ICMS  %ISS    ");
// The condensed width of the listing.
constexpr int Columns = 137;

// One printed column holding two stacked values: the first pair goes to row 1, the second to row
// 2. A null second pair leaves row 2 blank there; the first pair must be set because it also gives
// the width.
struct Column
{
    const char *title1, *field1, *title2, *field2;
};
const Column Layout[] = {
    {"Código", "TFIS_EQUIPAMENTO_ECF_PK", nullptr, nullptr},
    {"Número de Série", "TFIS_NUMERO_SERIE", "FirmWare", "TFIS_VERSAO_FIRMWARE"},
    {"IndMFAdic", "TFIS_INDICATIVO_MF_ADIC", nullptr, nullptr},
    {"Tipo", "TFIS_TIPO", nullptr, nullptr},
    {"Modelo", "TFIS_DESCRICAO_MODELO", "Marca", "TFIS_DESCRICAO_MARCA"},
    {"Data Ver", "TFIS_DATA_VERSAO", nullptr, nullptr},
    {"Hora Ver", "TFIS_HORA_VERSAO", nullptr, nullptr},
    {"ISSQN", "TFIS_ISSQN", nullptr, nullptr},
    {"VersaoBibl", "TFIS_VERSAO_BIBL", "COO Tr Apl", "TFIS_COO_TROCA_APL"},
    {"Data Apl", "TFIS_DATA_CADASTRO", nullptr, nullptr},
    {"Hora Apl", "TFIS_HORA_CADASTRO", "No.Ordem", "TFIS_NUMERO_ORDEM"}};

// `text` padded to `width` by the alignment of `field`, never shortened.
QString padded(const QString &text, int width, const TNField &field)
{
    // PadText takes the placement as a number: 0 puts the text at the left, 1 in the centre, 2 at
    // the right.
    const TNAlignment a = field.Alignment();
    QString result;
    PadText(text, width, a == TNAlignment::Right ? 2 : a == TNAlignment::Center ? 1 : 0, result);
    return result;
}

// Fills both sides of the text with `fill`, which draws the titled rules between a printer and its
// totalizers.
QString centred(const QString &text, int width, QChar fill)
{
    QString result;
    PadText(text, width, 1, result, fill);
    return result;
}

} // namespace

TRelCnfEquipamentoECF::TRelCnfEquipamentoECF(QWidget *owner) : TTPLReportSelectForm(owner)
{
    setObjectName(QStringLiteral("RelCnfEquipamentoECF"));
    setWindowTitle(QStringLiteral("Relatório de Equipamentos ECFs"));

    FQS_->SetSQL(SQL_FQS);
    // `size` goes to AddField and `width` to the display width, where -1 keeps the width the field
    // already has.
    struct Def
    {
        const char *origin;
        TNFieldType type;
        int size, width;
    };
    using T = TNFieldType;
    const Def defs[] = {{"TFIS_EQUIPAMENTO_ECF.TFIS_EQUIPAMENTO_ECF_PK", T::Integer, 0, 5},
                        {"TFIS_EQUIPAMENTO_ECF.TFIS_NUMERO_SERIE", T::String, 20, -1},
                        {"TFIS_EQUIPAMENTO_ECF.TFIS_INDICATIVO_MF_ADIC", T::String, 1, -1},
                        {"TFIS_EQUIPAMENTO_ECF.TFIS_TIPO", T::String, 7, -1},
                        {"TFIS_EQUIPAMENTO_ECF.TFIS_COO_TROCA_APL", T::Integer, 0, 6},
                        {"TFIS_EQUIPAMENTO_ECF.TFIS_VERSAO_FIRMWARE", T::String, 10, -1},
                        {"TFIS_EQUIPAMENTO_ECF.TFIS_DATA_VERSAO", T::Date, 0, 10},
                        {"TFIS_EQUIPAMENTO_ECF.TFIS_HORA_VERSAO", T::String, 8, -1},
                        {"TFIS_EQUIPAMENTO_ECF.TFIS_ISSQN", T::String, 1, -1},
                        {"TFIS_EQUIPAMENTO_ECF.TFIS_VERSAO_BIBL", T::String, 8, -1},
                        {"TFIS_EQUIPAMENTO_ECF.TFIS_NUMERO_ORDEM", T::Integer, 0, 3},
                        {"TFIS_EQUIPAMENTO_ECF.TFIS_DATA_CADASTRO", T::Date, 0, 10},
                        {"TFIS_EQUIPAMENTO_ECF.TFIS_HORA_CADASTRO", T::String, 8, -1},
                        {"TFIS_MODELO_EQUIPAMENTO_ECF.TFIS_DESCRICAO_MODELO", T::String, 25, -1},
                        {"TFIS_MARCA_EQUIPAMENTO_ECF.TFIS_DESCRICAO_MARCA", T::String, 30, -1}};
    for (const Def &d : defs) {
        // The field is named by the part after the dot, the name Layout looks it up by, while the
        // origin keeps the table: TFIS_EQUIPAMENTO_ECF.TFIS_TIPO gives the field TFIS_TIPO.
        TNField *f = FQS_->AddField(ExtractFieldName(QLatin1String(d.origin)), d.type, d.size);
        f->SetOrigin(QLatin1String(d.origin));
        if (d.width > 0)
            f->SetDisplayWidth(d.width);
        if (d.type == T::Date)
            f->SetDisplayFormat(QStringLiteral("dd/mm/yyyy"));
    }
    // Brand, model, order number, then serial number; the names carry their tables because the
    // query joins three of them.
    FKO_->KeyList().Strings() = {QStringLiteral(
        "0=TFIS_MARCA_EQUIPAMENTO_ECF.TFIS_DESCRICAO_MARCA:TFIS_MODELO_EQUIPAMENTO_ECF."
        "TFIS_DESCRICAO_MODELO:TFIS_EQUIPAMENTO_ECF.TFIS_NUMERO_ORDEM:TFIS_EQUIPAMENTO_ECF."
        "TFIS_NUMERO_SERIE")};

    QRY_TOTALIZADORES_ =
        ManNamed(new TNQuery(nullptr, SQL_TOTALIZADORES, this), "QRY_TOTALIZADORES_");

    QS_MARCA = ManNamed(new TNQuery(nullptr, SQL_MARCA, this), "QS_MARCA");
    QS_MARCA->AddField(QStringLiteral("TFIS_MARCA_PK"), TNFieldType::String, 2)
        ->SetDisplayLabel(QStringLiteral("Código"));
    QS_MARCA->AddField(QStringLiteral("TFIS_DESCRICAO_MARCA"), TNFieldType::String, 30)
        ->SetDisplayLabel(QStringLiteral("Descrição "));
    for (TNField *f : QS_MARCA->FieldList())
        f->SetOrigin(QStringLiteral("TFIS_MARCA_EQUIPAMENTO_ECF.") + f->FieldName());
    KP_MARCA = ManNamed(new TNKeyProvider(this), "KP_MARCA");
    KP_MARCA->SetQuery(QS_MARCA);
    KP_MARCA->KeyList().Strings() = {QStringLiteral("0=TFIS_MARCA_EQUIPAMENTO_ECF.TFIS_MARCA_PK")};
    KP_MARCA->SearchField = QStringLiteral("TFIS_MARCA_PK");
    KP_MARCA->InfoField = QStringLiteral("TFIS_DESCRICAO_MARCA");
    KP_MARCA->Caption = QStringLiteral("Consulta de Marcas de Equipamento de ECFs.");

    // KP_MARCA must be set up by now, as it is handed over as the lookup. Two characters match the
    // size of TFIS_MARCA_PK, and the keys are quoted because that field is a string. The choice
    // starts at "N", and SNenhumaMarca is the message for an empty list.
    ManKeyListChoice(
        this, FSelContent, FMarca,
        {.Names = {"LBL_SELECAO_MARCA", QStringLiteral("Selecionar Marca de Equipamento ECF?"),
                   "EDT_SELECAO_MARCA", "PNL_MARCA", "LBL_MARCA",
                   QStringLiteral("Marcas de Equipamento ECF"), "EDT_MARCA", "DBS_MARCA"},
         .Lookup = KP_MARCA,
         .Initial = QStringLiteral("N"),
         .MaxLength = 2,
         .Keys = TTPLCriterionKeys::Upper,
         .Quote = true,
         .ListHeight = 120,
         .None = SNenhumaMarca});

    // The callbacks capture this form and run only at printing time, when FQS_ and FStoreName have
    // their values.
    SetupListing(
        *FReport, SReportName, pmCondensed, Columns,
        [this](TNTextReport &r) { FReportPrintHeader(r); },
        [this](TNTextReport &r) { FReportPrintDetail(r); });
    FReport->DocumentName = QStringLiteral("Listagem de Conferência de Equipamentos de ECF");
    FReport->RemoveAccents = true;
}

void TRelCnfEquipamentoECF::NFormCreate()
{
    TTPLReportSelectForm::NFormCreate();
    FStoreName = ListingStoreName();
}

void TRelCnfEquipamentoECF::InitSelection()
{
    TTPLReportSelectForm::InitSelection();
    // The yes/no list comes from DM_TAG, which must exist before the selection is initialised.
    FMarca.Init(DM_TAG->TAG_SIM_NAO);
}

void TRelCnfEquipamentoECF::ValidatePanel(int panel)
{
    TTPLReportSelectForm::ValidatePanel(panel);
    // The brand criterion sits on panel 0, so the other panels need just the base check.
    if (panel != 0)
        return;
    FMarca.Validate(this);
}

void TRelCnfEquipamentoECF::GetWhereClause(QString &text)
{
    TTPLReportSelectForm::GetWhereClause(text);
    // Without a brand choice nothing is added and printers of every brand are listed.
    if (FMarca.Chosen())
        text += QStringLiteral(" AND ") + FMarca.List->GetFilter();
}

// Builds one row by walking Layout and joining the cells with one blank. Titles and values share
// this path, so they line up without stored positions. The width comes from the first field even
// for row 2, which keeps the stacked pair in one column. Titles are measured in characters, not
// UTF-8 bytes: "Código" counts 6, so its display width of 5 is raised to 6.
QString TRelCnfEquipamentoECF::columnLine(int row, bool titles) const
{
    QStringList parts;
    for (const Column &c : Layout) {
        const TNField &first = *FQS_->FieldByName(QLatin1String(c.field1));
        const int width = std::max(first.DisplayWidth(), int(QString::fromUtf8(c.title1).size()));
        const char *fieldName = row == 1 ? c.field1 : c.field2;
        if (!fieldName) {
            // The blank cell keeps the columns to its right in place on row 2.
            parts << QString(width, QLatin1Char(' '));
            continue;
        }
        // Alignment follows the field of this row, so a title sits on the same side as the values
        // below it.
        const TNField &field = *FQS_->FieldByName(QLatin1String(fieldName));
        const QString text =
            titles ? QString::fromUtf8(row == 1 ? c.title1 : c.title2) : field.DisplayText();
        // A second-row text wider than the column is kept whole and moves the rest of its row to
        // the right.
        parts << padded(text, width, field);
    }
    return parts.join(QLatin1Char(' '));
}

void TRelCnfEquipamentoECF::FReportPrintHeader(TNTextReport &report)
{
    const QString rule(Columns, QLatin1Char('-'));
    const QString page = QStringLiteral("  PAGINA: ") + QString::number(report.PageNumber());
    QString date, hour;
    // The store name and page text give minimum widths only: "  HORA: " with the time takes 16
    // characters against 11 for "  PAGINA: 1", so it stays whole.
    PadText(QStringLiteral("DATA: ") + Clock::today().toString(QStringLiteral("dd/MM/yyyy")),
            int(FStoreName.size()), 0, date);
    PadText(QStringLiteral("  HORA: ") + Clock::now().toString(QStringLiteral("HH:mm:ss")),
            int(page.size()), 2, hour);
    // Read once, since the current line moves with the writes while the seven header lines are
    // placed relative to this one.
    const int line = report.CurrentLine();
    report.WriteText(line, 0, rule);
    const QString separator = QStringLiteral(" - ");
    // The heading gets what the separator and page text leave free: on page 1 that is 137 - 3 - 11
    // = 123 characters.
    report.WriteText(line + 1, 0,
                     CenterText(ListingHeading(FStoreName, SReportName.toUpper(),
                                               Columns - int(separator.size() + page.size())) +
                                    separator + page,
                                Columns));
    report.WriteText(line + 2, 0, CenterText(date + hour, Columns));
    report.WriteText(line + 3, 0, rule);
    report.WriteText(line + 4, 0, columnLine(1, true));
    report.WriteText(line + 5, 0, columnLine(2, true));
    report.WriteText(line + 6, 0, rule);
}

void TRelCnfEquipamentoECF::printTotalizers(TNTextReport &report)
{
    // Closed first because the branch without rows returns with the query still open, and each
    // printer needs a fresh run with its own key.
    QRY_TOTALIZADORES_->Close();
    QRY_TOTALIZADORES_->SetParam(
        QStringLiteral("PK"),
        FQS_->FieldByName(QStringLiteral("TFIS_EQUIPAMENTO_ECF_PK"))->Value());
    OpenQuery(*QRY_TOTALIZADORES_, {}, RaiseOpenError);
    if (QRY_TOTALIZADORES_->IsEmpty()) {
        // The band starts at column 10 and is 137 - 20 = 117 wide, leaving the same 10 columns
        // free on the right.
        report.WriteText(report.CurrentLine() + 1, 10,
                         centred(QStringLiteral(" Totalizadores Nao Encontrados! "), Columns - 20,
                                 QLatin1Char('*')));
        return;
    }
    // Repeats the titles until they pass 107 characters: 22, 44, 66, 88, 110, so five groups,
    // ending at column 120 once indented by 10.
    QString heading = SHeading;
    while (heading.size() <= Columns - 30)
        heading += SHeading;
    report.WriteText(report.CurrentLine() + 1, 10, heading);
    QString line;
    for (QRY_TOTALIZADORES_->First(); !QRY_TOTALIZADORES_->Eof(); QRY_TOTALIZADORES_->Next()) {
        QString index, icms, iss;
        // An index of 1 becomes "01" and is then centred in 6 characters, under "Indice".
        ZeroPad(QRY_TOTALIZADORES_->FieldByName(QStringLiteral("TFIS_INDICE_TOTALIZADOR_UKN"))
                    ->AsString(),
                2, index);
        PadText(index, 6, 1, index);
        PadText(QRY_TOTALIZADORES_->FieldByName(QStringLiteral("TFIS_ALIQUOTA_ICMS"))
                    ->AsCurrency()
                    .ToText(2, true),
                5, 2, icms);
        PadText(QRY_TOTALIZADORES_->FieldByName(QStringLiteral("TFIS_ALIQUOTA_ISS"))
                    ->AsCurrency()
                    .ToText(2, true),
                5, 2, iss);
        // The same limit as the heading's: five groups make 110 characters, so the sixth starts a
        // new line. Seven totalizers print as a line of five and one of two.
        if (line.size() > Columns - 30) {
            report.WriteText(report.CurrentLine() + 1, 10, line);
            line.clear();
        }
        line += index + QLatin1Char(' ') + icms + QLatin1Char(' ') + iss + QStringLiteral("    ");
    }
    // Writes the last group or groups, which the test inside the loop has not yet flushed.
    if (!line.trimmed().isEmpty())
        report.WriteText(report.CurrentLine() + 1, 10, line);
    QRY_TOTALIZADORES_->Close();
}

// Writes the whole listing in one call, rewinding FQS_ and walking it to the end, rather than one
// printer per call. Nothing called inside the loop may move FQS_, as both rows and the totalizer
// key come from its current record.
void TRelCnfEquipamentoECF::FReportPrintDetail(TNTextReport &report)
{
    for (FQS_->First(); !FQS_->Eof(); FQS_->Next()) {
        report.WriteText(report.CurrentLine() + 1, 0, columnLine(1, false));
        report.WriteText(report.CurrentLine() + 1, 0, columnLine(2, false));
        report.WriteText(
            report.CurrentLine() + 1, 10,
            centred(QStringLiteral(" T o t a l i z a d o r e s "), Columns - 20, QLatin1Char('-')));
        printTotalizers(report);
        // An empty line sets each printer's block apart from what follows.
        report.WriteText(report.CurrentLine() + 1, 0, QString());
    }
    report.WriteText(report.CurrentLine() + 1, 0, QString(Columns, QLatin1Char('-')));
    report.WriteText(report.CurrentLine() + 1, 0, QStringLiteral("-- Fim --"));
}
