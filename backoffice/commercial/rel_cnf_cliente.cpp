/*
 * Offers a selection form and prints its answers as a text listing, one line for each row of a
 * query. The constructor wires the query, the sort key, the lookup, the edits and the report
 * callbacks; NFormCreate then binds the user to the query and InitSelection fills in the default
 * answers. While the user edits, ControlChanged keeps the sort key in step with the chosen order,
 * and ValidatePanel checks one panel at a time. For printing, GetWhereClause and the unit clause
 * of FKO_ narrow the query, and the two report callbacks write the page header and the rows.
 */
#include "commercial/rel_cnf_cliente.h"

#include "core/common/nprocs.h"
#include "core/db/ndataset.h"
#include "core/report/nreport.h"
#include "core/validation/nkeyprovider.h"
#include "core/validation/ntagprovider.h"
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
#include "ui/prefs/nlogcontrol.h"

#include <QLabel>
#include <QLayout>
#include <QLineEdit>
#include <QVBoxLayout>

namespace {

// Ends in a WHERE condition, so the clauses added later can each start with AND. The join to
// TLNK_CLIENTE_UNIDADE repeats a customer for each linked unit: one linked to three of the user's
// units gives three rows.
const QString SQL_FQS = QStringLiteral(
    "SELECT TLNK_CLIENTE_UNIDADE.TLNK_UNIDADE_FK_PK, TCLI_CLIENTE.TCLI_CLIENTE_PK, "
    "TCLI_CLIENTE.TCLI_NOME_RAZAO, TCLI_CLIENTE.TCLI_FANTASIA, TCLI_CLIENTE.TCLI_FONE1_DDD, "
    "TCLI_CLIENTE.TCLI_FONE1_PREFIXO, TCLI_CLIENTE.TCLI_FONE1_FINAL, "
    "TCLI_CLIENTE.TCLI_TIPO_PESSOA, TCLI_CLIENTE.TCLI_NUM_DOCUMENTO, "
    "TCLI_CLIENTE.TCLI_INSCRICAO_ESTADUAL FROM TCLI_CLIENTE JOIN TLNK_CLIENTE_UNIDADE ON "
    "TLNK_CLIENTE_UNIDADE.TLNK_CLIENTE_FK_PK = TCLI_CLIENTE.TCLI_CLIENTE_PK JOIN "
    "TLNK_USUARIO_UNIDADE ON TLNK_USUARIO_UNIDADE.TLNK_UNIDADE_FK = "
    "TLNK_CLIENTE_UNIDADE.TLNK_UNIDADE_FK_PK WHERE TLNK_USUARIO_UNIDADE.TLNK_USUARIO_FK = "
    ":TLNK_USUARIO_FK");
// DISTINCT folds the rows that the unit join repeats, since none of the selected columns depends
// on the unit: a customer in two units is offered once.
const QString SQL_QS_CLIENTE = QStringLiteral(
    "SELECT DISTINCT TCLI_CLIENTE.TCLI_CLIENTE_PK, TCLI_CLIENTE.TCLI_NOME_RAZAO, "
    "TCLI_CLIENTE.TCLI_FANTASIA, TCLI_CLIENTE.TCLI_NUM_DOCUMENTO FROM TCLI_CLIENTE JOIN "
    "TLNK_CLIENTE_UNIDADE ON TLNK_CLIENTE_UNIDADE.TLNK_CLIENTE_FK_PK = "
    "TCLI_CLIENTE.TCLI_CLIENTE_PK JOIN TLNK_USUARIO_UNIDADE ON "
    "TLNK_USUARIO_UNIDADE.TLNK_UNIDADE_FK = TLNK_CLIENTE_UNIDADE.TLNK_UNIDADE_FK_PK WHERE "
    "TLNK_USUARIO_UNIDADE.TLNK_USUARIO_FK = :TLNK_USUARIO_FK");

const QString SReportName = QStringLiteral("Relatorio de Confêrencia do Cadastro de Clientes");
const QString SNenhumaUnidade = QStringLiteral("Nenhuma unidade de negócios foi selecionada.");
const QString SNenhumCliente = QStringLiteral("Nenhum cliente foi selecionado.");
// Fixed text over the columns that FReportPrintDetail writes; moving a column there means moving
// its heading here.
const QString SColunas = QStringLiteral(
    "UN    Codigo  Razao Social                                   Nome Fantasia                  "
    "Primeiro Fone       C.N.P.J(CPF)     Inscricao Estadual");
constexpr int Columns = 160;

// The order keys of TAG_ORDEM, in its order.
const char *const OrderKeys[] = {"0=TCLI_CLIENTE.TCLI_NOME_RAZAO",
                                 "0=TCLI_CLIENTE.TCLI_FANTASIA",
                                 "0=TCLI_CLIENTE.TCLI_CLIENTE_PK",
                                 "0=TCLI_CLIENTE.TCLI_NUM_DOCUMENTO",
                                 "0=TCLI_CLIENTE.TCLI_INSCRICAO_ESTADUAL",
                                 "0=TLNK_CLIENTE_UNIDADE.TLNK_UNIDADE_FK_PK:"
                                 "TCLI_CLIENTE.TCLI_NOME_RAZAO"};

// `text` laid into an edit mask ("999.999.999-99;0; "): each "9" takes the next character (a
// blank when none is left), other characters are copied.
QString maskText(const QString &text, const QString &editMask)
{
    // Only the part before the first semicolon is the pattern. For example 12345678901 under
    // 999.999.999-99 gives 123.456.789-01; with 123456789 the last two places stay blank, and
    // characters left over when the pattern ends are dropped.
    const QString mask = editMask.section(QLatin1Char(';'), 0, 0);
    QString result;
    qsizetype next = 0;
    for (const QChar m : mask)
        result +=
            m == QLatin1Char('9') ? (next < text.size() ? text.at(next++) : QLatin1Char(' ')) : m;
    return result;
}

} // namespace

// The providers come before the edits that take them as arguments, and PNL_TIPO_UNIDADE before the
// unit choice placed in it. The callbacks read the form's members when they are called, so they
// may name controls that are created further down.
TRelCnfCliente::TRelCnfCliente(QWidget *owner) : TTPLReportSelectForm(owner)
{
    setObjectName(QStringLiteral("RelCnfCliente"));
    setWindowTitle(QStringLiteral("Relatório de Conferência de Clientes"));
    FLG_->FileName = QStringLiteral("relcnfcliente.ini");

    FQS_->SetSQL(SQL_FQS);
    FKO_->KeyList().Strings() = {QLatin1String(OrderKeys[0])};
    // The chosen units restrict the listing as its own line.
    FKO_->OnRequestSQL = [this](TNKeyProvider &, QString &sql) {
        if (unitsChosen() && !FUnidade.List->IsEmpty())
            sql = QStringLiteral(" AND ") + FUnidade.List->GetFilter();
    };

    TAG_ORDEM = ManNamed(new TNTagProvider(this), "TAG_ORDEM");
    TAG_ORDEM->SetCaption(QStringLiteral("Ordem do Relatório"));
    // Matched by position with OrderKeys: the entry with id 3 has index 2 and sorts by
    // TCLI_CLIENTE_PK. A new entry needs its key at the same place there.
    TAG_ORDEM->TagList().Strings() = {QStringLiteral("1 - Razão Social"),
                                      QStringLiteral("2 - Nome Fantasia"),
                                      QStringLiteral("3 - Código"),
                                      QStringLiteral("4 - CPF/CNPJ"),
                                      QStringLiteral("5 - Inscrição Estadual"),
                                      QStringLiteral("6 - Unidade de Negócio e Razão Social")};
    TAG_ATIVO_INATIVO = ManNamed(new TNTagProvider(this), "TAG_ATIVO_INATIVO");
    TAG_ATIVO_INATIVO->SetCaption(QStringLiteral("Listar Clientes Ativos/Inativos?"));
    TAG_ATIVO_INATIVO->TagList().Strings() = {QStringLiteral("A - Apenas Ativos"),
                                              QStringLiteral("B - Apenas Inativos"),
                                              QStringLiteral("C - Ambos")};

    QS_CLIENTE = ManNamed(new TNQuery(nullptr, SQL_QS_CLIENTE, this), "QS_CLIENTE");
    const struct
    {
        const char *name;
        TNFieldType type;
        const char *label;
    } fields[] = {{"TCLI_CLIENTE_PK", TNFieldType::LargeInt, "Código"},
                  {"TCLI_NOME_RAZAO", TNFieldType::String, "Razão Social"},
                  {"TCLI_FANTASIA", TNFieldType::String, "Fantasia"},
                  {"TCLI_NUM_DOCUMENTO", TNFieldType::String, "CPF/CNPJ"}};
    for (const auto &f : fields) {
        TNField *field = QS_CLIENTE->AddField(QLatin1String(f.name), f.type,
                                              f.type == TNFieldType::String ? 50 : 0);
        field->SetDisplayLabel(QString::fromUtf8(f.label));
        field->SetOrigin(QStringLiteral("TCLI_CLIENTE.") + QLatin1String(f.name));
    }
    KP_CLIENTE = ManNamed(new TNKeyProvider(this), "KP_CLIENTE");
    KP_CLIENTE->SetQuery(QS_CLIENTE);
    KP_CLIENTE->KeyList().Strings() = {QStringLiteral("0=TCLI_CLIENTE.TCLI_CLIENTE_PK"),
                                       QStringLiteral("1=TCLI_CLIENTE.TCLI_NOME_RAZAO"),
                                       QStringLiteral("2=TCLI_CLIENTE.TCLI_FANTASIA"),
                                       QStringLiteral("3=TCLI_CLIENTE.TCLI_NUM_DOCUMENTO")};
    KP_CLIENTE->SearchField = QStringLiteral("TCLI_CLIENTE_PK");
    KP_CLIENTE->InfoField = QStringLiteral("TCLI_NOME_RAZAO");
    KP_CLIENTE->Caption = QStringLiteral("Consulta de Clientes");
    KP_CLIENTE->OnSetParams = [this](TNKeyProvider &, TNQuery &q) {
        TInstanceUserInfo info;
        GetInstanceUserInfo(info);
        q.SetParam(QStringLiteral("TLNK_USUARIO_FK"), info.UserID);
    };
    // Narrows the lookup to the chosen units, as for the listing itself. Without them it offers
    // the customers of all the user's units.
    KP_CLIENTE->OnRequestSQL = [this](TNKeyProvider &, QString &sql) {
        if (unitsChosen() && !FUnidade.List->IsEmpty())
            sql = QStringLiteral(" AND ") + FUnidade.List->GetFilter();
    };

    auto tagEdit = [this](QWidget *parent, const char *name, const QString &caption,
                          TNTagProvider *tags) {
        auto *e = ManChoiceEdit(this, parent, "", caption, name, tags, TTPLChoiceCheck::Lenient);
        connect(e, &QLineEdit::textChanged, this, [this, e] { TPLControlChange(e); });
        return e;
    };
    // The unit choice gets a panel of its own so that NFormCreate can hide it for a user with a
    // single unit.
    PNL_TIPO_UNIDADE = ManPanel(FSelContent, "PNL_TIPO_UNIDADE");
    PNL_TIPO_UNIDADE->setLayout(new QVBoxLayout);
    FSelContent->layout()->addWidget(PNL_TIPO_UNIDADE);
    ManKeyListChoice(
        this, FSelContent, FUnidade,
        {.Names = KeyListChoiceNames("UNIDADE", QStringLiteral("Informar Unidade(s)"),
                                     QStringLiteral("Unidade(s)"), TTPLChoiceLabels::None),
         .Lookup = FKeyUnit,
         .ChoiceParent = PNL_TIPO_UNIDADE,
         .Check = TTPLChoiceCheck::Lenient,
         .MaxLength = 2,
         .ListHeight = 100,
         .None = SNenhumaUnidade});
    FUnidade.Edit->OnButtonClick = [this](QWidget *s) { TPLDataBrowseRefresh(s); };
    FUnidade.List->setToolTip(QStringLiteral("Mostra apenas as unidades que você tem acesso."));
    // Removing a unit forgets the chosen customers.
    FUnidade.List->OnAfterDelete = [this](TNQuery &) { FCliente.List->Clear(); };

    ManKeyListChoice(
        this, FSelContent, FCliente,
        {.Names = KeyListChoiceNames("CLIENTE", QStringLiteral("Informar Cliente(s)"),
                                     QStringLiteral("Cliente(s)"), TTPLChoiceLabels::None),
         .Lookup = KP_CLIENTE,
         .Check = TTPLChoiceCheck::Lenient,
         .MaxLength = 10, // customer codes have up to 10 digits
         .ListHeight = 100,
         .None = SNenhumCliente});
    FCliente.Edit->OnButtonClick = [this](QWidget *s) { TPLDataBrowseRefresh(s); };
    // The customer lookup depends on the units, so entering this edit is refused while units are
    // to be listed and none is. The error is shown on the unit edit, where the missing value
    // belongs.
    FCliente.Edit->OnEnter = [this](QWidget *) {
        RaiseValidationIf(SNenhumaUnidade, unitsChosen() && FUnidade.List->IsEmpty(),
                          FUnidade.Edit);
    };

    EDT_ORDEM = tagEdit(FDefContent, "EDT_ORDEM", QStringLiteral("Ordem do Relatório"), TAG_ORDEM);
    EDT_ATIVO_INATIVO =
        tagEdit(FCusContent, "EDT_ATIVO_INATIVO",
                QStringLiteral("Listar Clientes Ativos/Inativos?"), TAG_ATIVO_INATIVO);

    SetupListing(
        *FReport, SReportName, pmSuperCondensed, Columns,
        [this](TNTextReport &r) { FReportPrintHeader(r); },
        [this](TNTextReport &r) { FReportPrintDetail(r); });
    FReport->DocumentName = QStringLiteral("Listagem de Clientes");
    FReport->setLines(62);
    FReport->RemoveAccents = true;
}

// The two flags are set before the base call so that it finds them in place. The user's id fills
// the one parameter of SQL_FQS, which limits the listing to the units linked to that user.
void TRelCnfCliente::NFormCreate()
{
    FUseDefault = true;
    FUseLocalParams = true;
    TTPLReportSelectForm::NFormCreate();
    TInstanceUserInfo info;
    GetInstanceUserInfo(info);
    FQS_->SetParam(QStringLiteral("TLNK_USUARIO_FK"), info.UserID);
    PNL_TIPO_UNIDADE->setVisible(!info.SingleUnit);
}

// Init receives null when DM_TAG does not exist. The closing ControlChanged call has no sending
// control; it brings FUnitType and the sort key in line with the default answers.
void TRelCnfCliente::InitSelection()
{
    TTPLReportSelectForm::InitSelection();
    FUnidade.Init(DM_TAG ? DM_TAG->TAG_TIPO_SELECAO_F : nullptr);
    FCliente.Init(DM_TAG ? DM_TAG->TAG_TIPO_SELECAO_M : nullptr);
    EDT_ORDEM->SetText(QStringLiteral("1"));
    EDT_ATIVO_INATIVO->SetText(QStringLiteral("A"));
    FLG_->RegisterControls({EDT_ATIVO_INATIVO});
    ControlChanged(nullptr);
}

bool TRelCnfCliente::unitsChosen() const
{
    return FUnidade.Chosen();
}

void TRelCnfCliente::ControlChanged(QObject *sender)
{
    TTPLReportSelectForm::ControlChanged(sender);
    const QString unitType = FUnidade.Choice->Text().trimmed();
    // Clears at the moment the choice turns to S, for which FUnitType keeps the answer last seen.
    // Later changes of other controls, with S unchanged, leave the chosen customers alone.
    if (unitType == QLatin1String("S") && FUnitType != unitType)
        FCliente.List->Clear(); // customers are chosen within the chosen units
    FUnitType = unitType;
    // An unknown or half-typed id gives no usable index, and the last sort key stays in force. Id
    // 6 gives index 5, which sorts by unit and then by name.
    const int order = TAG_ORDEM->TagList().IndexOfId(EDT_ORDEM->Text().trimmed());
    if (order >= 0 && order < int(std::size(OrderKeys)))
        FKO_->KeyList().Strings() = {QLatin1String(OrderKeys[order])};
}

void TRelCnfCliente::ValidatePanel(int panel)
{
    TTPLReportSelectForm::ValidatePanel(panel);
    // Panel 0 holds the units and customers, 1 the order and 2 the active state. On panel 0 both
    // choices are checked before the lists, because a choice decides whether its list is used.
    switch (panel) {
    case 0:
        FUnidade.CheckChoice(this);
        FCliente.CheckChoice(this);
        FUnidade.CheckList();
        FCliente.CheckList();
        break;
    case 1:
        TPLForceValidateTag(EDT_ORDEM);
        break;
    case 2:
        TPLForceValidateTag(EDT_ATIVO_INATIVO);
        break;
    default:
        break;
    }
}

// Adds to the base class's text. The chosen units are not handled here: their clause comes from
// the OnRequestSQL callback of FKO_.
void TRelCnfCliente::GetWhereClause(QString &text)
{
    TTPLReportSelectForm::GetWhereClause(text);
    if (FCliente.Chosen()) {
        QString filter;
        SelectionFilterSQL(FCliente.List, filter);
        text += QStringLiteral(" AND ") + filter;
    }
    // The state belongs to the link between customer and unit. A customer active in unit 1 and
    // inactive in unit 2 prints the line of unit 1 with A, that of unit 2 with B and both with C.
    const QString active = EDT_ATIVO_INATIVO->Text().trimmed();
    if (active == QLatin1String("A"))
        text += QStringLiteral(" AND TLNK_CLIENTE_UNIDADE.TLNK_ATIVO = 'S'");
    else if (active == QLatin1String("B"))
        text += QStringLiteral(" AND TLNK_CLIENTE_UNIDADE.TLNK_ATIVO = 'N'");
}

void TRelCnfCliente::FReportPrintHeader(TNTextReport &report)
{
    TInstanceUserInfo info;
    GetInstanceUserInfo(info);
    QString active, order;
    TAG_ATIVO_INATIVO->TagList().FindEntry(EDT_ATIVO_INATIVO->Text().trimmed(), active);
    TAG_ORDEM->TagList().FindEntry(EDT_ORDEM->Text().trimmed(), order);
    const int l = WriteListingHeader(
        report, info.UnitTradeName, RemoveAccents(SReportName).toUpper(),
        QStringLiteral("Clientes Ativos/Inativos: ") + TNTag::ExtractName(active) +
            QStringLiteral("     Ordem: ") + TNTag::ExtractName(order));
    WriteListingColumns(report, l + 5, SColunas);
}

void TRelCnfCliente::FReportPrintDetail(TNTextReport &report)
{
    for (FQS_->First(); !FQS_->Eof(); FQS_->Next()) {
        // Taken once per row, before the first write moves the current line, so that all columns
        // of the row share one line.
        const int l = report.CurrentLine() + 1;
        auto value = [this](const char *name) {
            return FQS_->FieldByName(QLatin1String(name))->AsString();
        };
        const QString type = value("TCLI_TIPO_PESSOA");
        QString document = value("TCLI_NUM_DOCUMENTO");
        // Any other type prints the number as stored. The longer of the two masks gives 18
        // characters, which fits the 19 of the column.
        if (type == QLatin1String("F"))
            document = maskText(document, QStringLiteral("999.999.999-99;0; "));
        else if (type == QLatin1String("J"))
            document = maskText(document, QStringLiteral("99.999.999/9999-99;0; "));
        // Each text fitted to its column, the blank before the next one kept.
        auto fitted = [](const QString &text, int width) {
            QString result;
            FitText(text, width, 0, result);
            return result;
        };
        // Start plus width leaves one blank before the next column: the name takes 14 to 59 and
        // the next text starts at 61. The unit is right-aligned so that 5 and 12 line up, and the
        // last column is written at its full length.
        report.WriteText(l, 0, value("TLNK_UNIDADE_FK_PK").rightJustified(2));
        report.WriteText(l, 3, fitted(value("TCLI_CLIENTE_PK"), 10));
        report.WriteText(l, 14, fitted(value("TCLI_NOME_RAZAO"), 46));
        report.WriteText(l, 61, fitted(value("TCLI_FANTASIA"), 30));
        report.WriteText(l, 92, fitted(value("TCLI_FONE1_DDD"), 4));
        report.WriteText(l, 97, fitted(value("TCLI_FONE1_PREFIXO"), 4));
        report.WriteText(l, 102, fitted(value("TCLI_FONE1_FINAL"), 6));
        report.WriteText(l, 109, fitted(document, 19));
        report.WriteText(l, 129, value("TCLI_INSCRICAO_ESTADUAL"));
    }
    report.WriteText(report.CurrentLine() + 2, 0,
                     QStringLiteral("-- Fim ") + QString(50, QLatin1Char('-')));
}
