/*
 * Builds a selection form that prints a plain-text listing of suppliers, either every one or just
 * those picked in a list. The constructor sets up the main query, the supplier lookup, the choice
 * controls and the report, whose callbacks run later against the form's own members. The choice
 * held in FFornecedor links the steps: it is initialised with its selection tags, validated with
 * the panel, and then turned into a condition on the main query. The detail callback walks the
 * resulting rows and closes with an end marker.
 */
#include "commercial/rel_cnf_fornecedor.h"

#include "core/common/nprocs.h"
#include "core/db/ndataset.h"
#include "core/db/nsql.h"
#include "core/report/nreport.h"
#include "core/session/nsysconnection.h"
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

// The always-true condition lets GetWhereClause append a restriction that starts with AND. The
// detail callback reads these four columns by name, so renaming one here means changing it there
// too.
const QString SQL_FQS = QStringLiteral(
    "SELECT TFOR_FORNECEDOR.TFOR_FORNECEDOR_PK, TFOR_FORNECEDOR.TFOR_NOME_RAZAO, "
    "TFOR_FORNECEDOR.TFOR_FANTASIA, TFOR_FORNECEDOR.TFOR_NUM_DOCUMENTO FROM TFOR_FORNECEDOR "
    "WHERE 1 = 1");
const QString SQL_QRY_FORNECEDOR =
    QStringLiteral("SELECT TFOR_FORNECEDOR.TFOR_FORNECEDOR_PK, TFOR_FORNECEDOR.TFOR_NOME_RAZAO "
                   "FROM TFOR_FORNECEDOR");
const QString SReportName = QStringLiteral("Listagem de Fornecedor");
const QString SNenhumFornecedor = QStringLiteral("Nenhum Fornecedor foi selecionado.");
// Headings start at columns 0, 11, 51 and 78, the same positions the detail callback writes to;
// move both together.
const QString SCaption = QStringLiteral("Código     Razao Social                            "
                                        "Fantasia                   CNPJ           ");
const QString SFim = QStringLiteral("--- Fim ---------");
constexpr int Columns = 130;

} // namespace

TRelCnfFornecedor::TRelCnfFornecedor(QWidget *owner) : TTPLReportSelectForm(owner)
{
    setObjectName(QStringLiteral("RelCnfFornecedor"));
    setWindowTitle(SReportName);

    FQS_->SetSQL(SQL_FQS);
    // Listed by code (the listing names no order of its own).
    FKO_->KeyList().Strings() = {QStringLiteral("0=TFOR_FORNECEDOR.TFOR_FORNECEDOR_PK")};

    QRY_FORNECEDOR_ = ManNamed(new TNQuery(nullptr, SQL_QRY_FORNECEDOR, this), "QRY_FORNECEDOR_");
    // Field names must match the columns selected in SQL_QRY_FORNECEDOR, and the lookup refers to
    // them again as its search and info fields.
    QRY_FORNECEDOR_->AddField(QStringLiteral("TFOR_FORNECEDOR_PK"), TNFieldType::LargeInt)
        ->SetOrigin(QStringLiteral("TFOR_FORNECEDOR.TFOR_FORNECEDOR_PK"));
    QRY_FORNECEDOR_->FieldByName(QStringLiteral("TFOR_FORNECEDOR_PK"))
        ->SetDisplayLabel(QStringLiteral("Código"));
    QRY_FORNECEDOR_->AddField(QStringLiteral("TFOR_NOME_RAZAO"), TNFieldType::String, 50)
        ->SetOrigin(QStringLiteral("TFOR_FORNECEDOR.TFOR_NOME_RAZAO"));
    QRY_FORNECEDOR_->FieldByName(QStringLiteral("TFOR_NOME_RAZAO"))
        ->SetDisplayLabel(QStringLiteral("Razão Social"));
    KP_FORNECEDOR_ = ManNamed(new TNKeyProvider(this), "KP_FORNECEDOR_");
    KP_FORNECEDOR_->SetQuery(QRY_FORNECEDOR_);
    KP_FORNECEDOR_->KeyList().Strings() = {QStringLiteral("0=TFOR_FORNECEDOR.TFOR_FORNECEDOR_PK"),
                                           QStringLiteral("1=TFOR_FORNECEDOR.TFOR_NOME_RAZAO")};
    KP_FORNECEDOR_->SearchField = QStringLiteral("TFOR_FORNECEDOR_PK");
    KP_FORNECEDOR_->InfoField = QStringLiteral("TFOR_NOME_RAZAO");
    KP_FORNECEDOR_->Caption = QStringLiteral("Consulta de Fornecedor");

    // Ties the choice controls to FFornecedor, which the later methods use, with the lookup above
    // as the source of suppliers.
    ManKeyListChoice(
        this, FSelContent, FFornecedor,
        {.Names = KeyListChoiceNames("FORNECEDOR", QStringLiteral("Seleção de Fornecedor(es)"),
                                     QStringLiteral("Fornecedor(es)")),
         .Lookup = KP_FORNECEDOR_,
         .Check = TTPLChoiceCheck::Letters,
         .MaxLength = 10,
         .Quote = true,
         .ConfirmDelete = true,
         .ListHeight = 120,
         .None = SNenhumFornecedor});

    // The lambdas capture the form, so the report must not print after the form is gone.
    SetupListing(
        *FReport, SReportName, pmCondensed, Columns,
        [this](TNTextReport &r) { FReportPrintHeader(r); },
        [this](TNTextReport &r) { FReportPrintDetail(r); }, SCaption);
}

void TRelCnfFornecedor::NFormCreate()
{
    TTPLReportSelectForm::NFormCreate();
    // The header's store and date: the logged store's trade name and billing date.
    FStoreName = ListingStoreName();
    // Kept in members because the header callback prints them without fetching them again.
    FBillingDate = ListingBillingDate();
}

void TRelCnfFornecedor::InitSelection()
{
    TTPLReportSelectForm::InitSelection();
    // Reads the tag provider through DM_TAG, which must already exist at this point.
    FFornecedor.Init(DM_TAG->TAG_TIPO_SELECAO_M);
}

void TRelCnfFornecedor::ValidatePanel(int panel)
{
    TTPLReportSelectForm::ValidatePanel(panel);
    // The supplier choice is checked for panel 0 alone; other panels get just the inherited
    // checks.
    if (panel != 0)
        return;
    FFornecedor.Validate(this);
}

void TRelCnfFornecedor::GetWhereClause(QString &text)
{
    TTPLReportSelectForm::GetWhereClause(text);
    // With no supplier choice in force nothing is added here, so the listing isn't narrowed by
    // supplier. Otherwise the list's values go inside IN (...), after whatever the base class has
    // put in the text.
    if (FFornecedor.Chosen())
        text += QStringLiteral(" AND TFOR_FORNECEDOR.TFOR_FORNECEDOR_PK IN (") +
                FFornecedor.List->GetValueList() + QLatin1Char(')');
}

void TRelCnfFornecedor::FReportPrintHeader(TNTextReport &report)
{
    WriteListingHeader(report, RemoveAccents(FStoreName.toUpper()),
                       RemoveAccents(SReportName.toUpper()), QString(), FBillingDate);
}

void TRelCnfFornecedor::FReportPrintDetail(TNTextReport &report)
{
    for (FQS_->First(); !FQS_->Eof(); FQS_->Next()) {
        // Taken once per row so that all four fields land on the same line, whatever the writes do
        // to the current line.
        const int line = report.CurrentLine() + 1;
        report.WriteText(
            line, 0,
            FQS_->FieldByName(QStringLiteral("TFOR_FORNECEDOR_PK"))->AsString().rightJustified(10));
        // Each text fitted to its column, the blank before the next one kept.
        QString name, tradeName;
        // The name starts at 11 and gets 39 characters, ending at 49 and leaving 50 blank before
        // the trade name at 51. That one gets 26, ending at 76, with 77 blank before the document
        // number at 78.
        FitText(FQS_->FieldByName(QStringLiteral("TFOR_NOME_RAZAO"))->AsString(), 39, 0, name);
        FitText(FQS_->FieldByName(QStringLiteral("TFOR_FANTASIA"))->AsString(), 26, 0, tradeName);
        report.WriteText(line, 11, name);
        report.WriteText(line, 51, tradeName);
        report.WriteText(line, 78,
                         FQS_->FieldByName(QStringLiteral("TFOR_NUM_DOCUMENTO"))->AsString());
    }
    // Written after the loop, so an empty result still prints the end marker.
    report.WriteText(report.CurrentLine() + 1, 0, SFim);
}
