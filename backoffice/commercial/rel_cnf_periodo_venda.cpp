/*
 * Builds the selection form for the sales periods and prints them as a text listing. The
 * constructor wires queries, lookups and edits; NFormCreate then reads the unit name, and
 * InitSelection sets the start values. ValidatePanel checks the choices that GetWhereClause turns
 * into SQL, which either names the chosen units or leaves a parameter that OnSetParams fills with
 * the current unit. The print handlers read the rows from FQS_, in the order of the FKO_ key line
 * that ControlChanged picks.
 */
#include "commercial/rel_cnf_periodo_venda.h"

#include "core/common/nprocs.h"
#include "core/db/ndataset.h"
#include "core/db/nsql.h"
#include "core/report/nreport.h"
#include "core/validation/nkeyprovider.h"
#include "core/validation/ntagprovider.h"
#include "shell/modules/dm_tag.h"
#include "shell/templates/tpl_criterion.h"
#include "shell/templates/tpl_listing_header.h"
#include "shell/templates/tpl_man_core.h"
#include "ui/edits/ndbvalid.h"
#include "ui/edits/nkeyctrls.h"
#include "ui/edits/ntagctrls.h"
#include "ui/graphics/nextctrls.h"
#include "ui/grids/ndbselection.h"
#include "ui/helpers/nprocsui.h"

#include <QLineEdit>
#include <QVBoxLayout>

namespace {

// WHERE 1 = 1 holds for any row and lets GetWhereClause append conditions that start with AND,
// however many follow.
const QString SQL_FQS = QStringLiteral(
    "SELECT TVND_PERIODO_VENDA.TVND_UNIDADE_FK_PK, TVND_PERIODO_VENDA.TVND_PERIODO_PK, "
    "TVND_PERIODO_VENDA.TVND_DATA_INICIAL, TVND_PERIODO_VENDA.TVND_DATA_FINAL, "
    "TVND_PERIODO_VENDA.TVND_MENSAGEM FROM TVND_PERIODO_VENDA WHERE 1 = 1");
// The unit is a bound parameter, so this lookup depends on the OnSetParams handler of
// KP_PESQUISA_PERIODO to supply it.
const QString SQL_QRY_PESQUISA_PERIODO = QStringLiteral(
    "SELECT TVND_PERIODO_VENDA.TVND_PERIODO_PK, TVND_PERIODO_VENDA.TVND_DATA_INICIAL, "
    "TVND_PERIODO_VENDA.TVND_DATA_FINAL FROM TVND_PERIODO_VENDA "
    "WHERE TVND_PERIODO_VENDA.TVND_UNIDADE_FK_PK = :TVND_UNIDADE_FK_PK");
const QString SReportName =
    QStringLiteral("Relatório de Conferência do Cadastro de Período de Vendas");
const QString SNenhumaUnidade = QStringLiteral("Nenhuma unidade de negócios foi selecionada.");
const QString SNenhumPeriodo = QStringLiteral("Nenhum período de venda foi selecionado.");
// The headings start at columns 0, 4, 25, 38 and 50, where FReportPrintDetail writes its values; a
// column moved here must move there too.
const QString SCaption = QStringLiteral(
    "UN  Titulo               Data Inicial Data Final  Mensagem                          ");
constexpr int Columns = 132;

} // namespace

TRelCnfPeriodoVenda::TRelCnfPeriodoVenda(QWidget *owner) : TTPLReportSelectForm(owner)
{
    setObjectName(QStringLiteral("RelCnfPeriodoVenda"));
    setWindowTitle(SReportName);
    FUseDefault = true;

    FQS_->SetSQL(SQL_FQS);
    FKO_->KeyList().Strings() = {QStringLiteral("0=TVND_PERIODO_VENDA.TVND_UNIDADE_FK_PK"),
                                 QStringLiteral("1=TVND_PERIODO_VENDA.TVND_PERIODO_PK")};
    // The parameter is in the statement only while no units are chosen, because GetWhereClause
    // writes an IN list otherwise; hence the HasParam test.
    FKO_->OnSetParams = [this](TNKeyProvider &, TNQuery &params) {
        if (params.HasParam(QStringLiteral("TVND_UNIDADE_FK_PK")))
            params.SetParam(QStringLiteral("TVND_UNIDADE_FK_PK"), currentUnit());
    };

    QRY_PESQUISA_PERIODO =
        ManNamed(new TNQuery(nullptr, SQL_QRY_PESQUISA_PERIODO, this), "QRY_PESQUISA_PERIODO");
    // Takes the bare column name and puts the table in front for the origin, so TVND_PERIODO_PK
    // gets the origin TVND_PERIODO_VENDA.TVND_PERIODO_PK.
    auto add = [this](const char *name, TNFieldType type, int size, const QString &label) {
        TNField *f = QRY_PESQUISA_PERIODO->AddField(QLatin1String(name), type, size);
        f->SetOrigin(QStringLiteral("TVND_PERIODO_VENDA.") + QLatin1String(name));
        f->SetDisplayLabel(label);
    };
    add("TVND_PERIODO_PK", TNFieldType::String, 20, QStringLiteral("Nome"));
    add("TVND_DATA_INICIAL", TNFieldType::Date, 0, QStringLiteral("Data Inicial"));
    add("TVND_DATA_FINAL", TNFieldType::Date, 0, QStringLiteral("Data Final"));
    KP_PESQUISA_PERIODO = ManNamed(new TNKeyProvider(this), "KP_PESQUISA_PERIODO");
    KP_PESQUISA_PERIODO->SetQuery(QRY_PESQUISA_PERIODO);
    KP_PESQUISA_PERIODO->KeyList().Strings() = {
        QStringLiteral("0=TVND_PERIODO_VENDA.TVND_PERIODO_PK")};
    KP_PESQUISA_PERIODO->SearchField = QStringLiteral("TVND_PERIODO_PK");
    KP_PESQUISA_PERIODO->Caption = QStringLiteral("Manutenção de Período de Vendas");
    KP_PESQUISA_PERIODO->OnSetParams = [this](TNKeyProvider &, TNQuery &params) {
        params.SetParam(QStringLiteral("TVND_UNIDADE_FK_PK"), currentUnit());
    };

    TAG_ORDEM = ManNamed(new TNTagProvider(this), "TAG_ORDEM");
    TAG_ORDEM->SetCaption(QStringLiteral("Seleção da Ordem de Listagem do Relatório"));
    // ControlChanged compares the letters A and B, and the header prints the text behind the
    // letter, so a new order needs an entry here, a key line and a branch there.
    TAG_ORDEM->TagList().Strings() = {QStringLiteral("A - Unidade de Negócios"),
                                      QStringLiteral("B - Código do Período de  Venda")};

    ManKeyListChoice(
        this, FSelContent, FPeriodo,
        {.Names = {"LBL_TIPO_SELECAO_PERIODO", QStringLiteral("Informar Período(s) de Venda"),
                   "EDT_TIPO_SELECAO_PERIODO", "PNL_ARREDONDAMENTO", "",
                   QStringLiteral("Período de Venda"), "EDT_PERIODO", "DBS_PERIODO"},
         .Lookup = KP_PESQUISA_PERIODO,
         .Check = TTPLChoiceCheck::Letters,
         .MaxLength = 20,
         .Keys = TTPLCriterionKeys::Upper,
         .Quote = true,
         .ConfirmDelete = true,
         .ListHeight = 100,
         .None = SNenhumPeriodo});
    FPeriodo.Edit->OnEnter = [this](QWidget *) { EDT_PERIODOEnter(); };

    // The unit choice has a panel of its own so that NFormCreate can hide it in one step.
    PNL_TIPO_SELECAO_UNIDADE = ManPanel(FSelContent, "PNL_TIPO_SELECAO_UNIDADE");
    auto *unitType = new QVBoxLayout(PNL_TIPO_SELECAO_UNIDADE);
    unitType->setContentsMargins(0, 0, 0, 0);
    FSelContent->layout()->addWidget(PNL_TIPO_SELECAO_UNIDADE);
    // Periods are chosen within the chosen units.
    const auto forgetPeriods = [this] {
        // While the units are not chosen one by one, the period list is left as it is.
        if (unitsChosen())
            FPeriodo.List->Clear();
    };
    ManKeyListChoice(
        this, FSelContent, FUnidade,
        {.Names = KeyListChoiceNames("UNIDADE", QStringLiteral("Informar Unidade(s)"),
                                     QStringLiteral("Unidade(s)"), TTPLChoiceLabels::Choice),
         .Lookup = FKeyUnit,
         .ChoiceParent = PNL_TIPO_SELECAO_UNIDADE,
         .Check = TTPLChoiceCheck::Letters,
         .MaxLength = 2,
         .ConfirmDelete = true,
         .ListHeight = 100,
         .None = SNenhumaUnidade,
         .OnChange = forgetPeriods});
    // A unit taken off the list voids the periods just as a changed one does, so both events share
    // one lambda.
    FUnidade.List->OnAfterDelete = [forgetPeriods](TNQuery &) { forgetPeriods(); };

    EDT_ORDEM = ManChoiceEdit(this, FDefContent, "LBL_ORDEM", QStringLiteral("Ordem de Listagem"),
                              "EDT_ORDEM", TAG_ORDEM, TTPLChoiceCheck::Letters);
    // textChanged is also emitted for text set by code, so the start value from InitSelection is
    // reported as a typed one is.
    connect(EDT_ORDEM, &QLineEdit::textChanged, this, [this] { TPLControlChange(EDT_ORDEM); });

    SetupListing(
        *FReport, SReportName, pmCondensed, Columns,
        [this](TNTextReport &r) { FReportPrintHeader(r); },
        [this](TNTextReport &r) { FReportPrintDetail(r); }, SCaption);
    FReport->RemoveAccents = true;
}

void TRelCnfPeriodoVenda::NFormCreate()
{
    TTPLReportSelectForm::NFormCreate();
    // The name is read once and kept for the title of the printed pages.
    m_unitName =
        SelectValue(*GetDatabase(), QStringLiteral("TUND_UNIDADE"), QStringLiteral("TUND_FANTASIA"),
                    QStringLiteral("TUND_UNIDADE_PK = %1").arg(currentUnit()));
    QString units;
    GetUserUnitList(units);
    // One comma means at least two units: a user with a single unit has nothing to choose and does
    // not see the panel.
    PNL_TIPO_SELECAO_UNIDADE->setVisible(units.count(QLatin1Char(',')) >= 1);
}

int TRelCnfPeriodoVenda::currentUnit()
{
    // The unit is read afresh on each call and not kept in a field, so callers get the one the
    // session holds at that moment.
    TInstanceUserInfo info;
    GetInstanceUserInfo(info);
    return info.UnitID;
}

bool TRelCnfPeriodoVenda::unitsChosen() const
{
    return FUnidade.Chosen();
}

bool TRelCnfPeriodoVenda::periodsChosen() const
{
    return FPeriodo.Chosen();
}

void TRelCnfPeriodoVenda::InitSelection()
{
    TTPLReportSelectForm::InitSelection();
    FUnidade.Init(DM_TAG->TAG_TIPO_SELECAO_M);
    FPeriodo.Init(DM_TAG->TAG_TIPO_SELECAO_M);
    EDT_ORDEM->SetText(QStringLiteral("B"));
}

void TRelCnfPeriodoVenda::ControlChanged(QObject *sender)
{
    TTPLReportSelectForm::ControlChanged(sender);
    // Any text other than A or B, such as an edit emptied while typing, leaves the last key line
    // in force.
    if (sender == EDT_ORDEM) {
        if (EDT_ORDEM->Text() == QLatin1String("A"))
            FKO_->SetCurrentKey(0);
        else if (EDT_ORDEM->Text() == QLatin1String("B"))
            FKO_->SetCurrentKey(1);
    }
}

void TRelCnfPeriodoVenda::EDT_PERIODOEnter()
{
    // Periods depend on the units, so entering the period edit with units to be chosen and none
    // listed is refused, and the unit edit is passed as the control at fault.
    RaiseValidationIf(SNenhumaUnidade, unitsChosen() && FUnidade.List->IsEmpty(), FUnidade.Edit);
}

void TRelCnfPeriodoVenda::ValidatePanel(int panel)
{
    TTPLReportSelectForm::ValidatePanel(panel);
    if (panel == 0) {
        // Both choice letters are checked before the lists, and the units' list before the
        // periods', which is the order EDT_PERIODOEnter also demands.
        FPeriodo.CheckChoice(this);
        FUnidade.CheckChoice(this);
        FUnidade.CheckList();
        FPeriodo.CheckList();
    } else if (panel == 1) {
        TPLForceValidateTag(EDT_ORDEM);
    }
}

void TRelCnfPeriodoVenda::GetWhereClause(QString &text)
{
    TTPLReportSelectForm::GetWhereClause(text);
    // The chosen units take the place of the current one.
    if (unitsChosen())
        text += QStringLiteral(" AND TVND_PERIODO_VENDA.TVND_UNIDADE_FK_PK IN (") +
                FUnidade.List->GetValueList() + QLatin1Char(')');
    else
        text += QStringLiteral(" AND TVND_PERIODO_VENDA.TVND_UNIDADE_FK_PK = :TVND_UNIDADE_FK_PK");
    // GetFilter is appended straight after AND and so has to bring its own column name, unlike
    // GetValueList above, which only fills the brackets of an IN.
    if (periodsChosen())
        text += QStringLiteral(" AND ") + FPeriodo.List->GetFilter();
}

void TRelCnfPeriodoVenda::FReportPrintHeader(TNTextReport &report)
{
    QString order;
    // FindEntry puts the tag entry of the chosen letter into order, and ExtractName takes from it
    // the part to print.
    TAG_ORDEM->TagList().FindEntry(EDT_ORDEM->Text().trimmed(), order);
    // The title returns a line number, and the rows below are placed relative to it, so a change
    // in the title's height moves them along.
    const int line = WriteListingTitle(report, m_unitName, RemoveAccents(SReportName.toUpper()));
    report.WriteText(line + 2, 0,
                     CenterText(QStringLiteral("Ordem: ") + TNTag::ExtractName(order), Columns));
    report.WriteText(line + 4, 1, QStringLiteral("Unidade = ") + QString::number(currentUnit()));
    report.WriteText(line + 4, 60,
                     periodsChosen() ? QStringLiteral("Período Venda Selecionado = ") +
                                           FPeriodo.List->GetValueList()
                                     : QStringLiteral("Período Venda  = Todos"));
    report.WriteText(line + 5, 0, QString(Columns, QLatin1Char('-')));
}

void TRelCnfPeriodoVenda::FReportPrintDetail(TNTextReport &report)
{
    auto text = [this](const char *name) {
        return FQS_->FieldByName(QLatin1String(name))->AsString();
    };
    // The year has two digits: 5 March 2024 prints as 05/03/24, which fits the ten columns given
    // to it. An invalid QDate turns into empty text.
    auto day = [this](const char *name) {
        return FQS_->FieldByName(QLatin1String(name))
            ->AsDate()
            .toString(QStringLiteral("dd/MM/yy"));
    };
    // One call writes the whole result. The next line comes from the report on each pass, not from
    // a counter kept here.
    for (FQS_->First(); !FQS_->Eof(); FQS_->Next()) {
        const int line = report.CurrentLine() + 1;
        report.WriteText(line, 0, text("TVND_UNIDADE_FK_PK"), 3);
        report.WriteText(line, 4, text("TVND_PERIODO_PK"));
        report.WriteText(line, 25, day("TVND_DATA_INICIAL"), 10);
        report.WriteText(line, 38, day("TVND_DATA_FINAL"), 10);
        report.WriteText(line, 50, text("TVND_MENSAGEM"));
    }
    // Stands after the loop, so it is printed for an empty result too, with one blank line above
    // it.
    report.WriteText(report.CurrentLine() + 2, 0,
                     QStringLiteral("-- Fim ") + QString(50, QLatin1Char('-')));
}
