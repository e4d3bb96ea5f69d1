/*
 * Builds, validates and prints a listing of the credit cards registered for one unit, with their
 * rates, client and instalment arrangement. The constructor sets up the queries, lookups, controls
 * and report callbacks, and InitSelection puts in the starting choices. The user lists either the
 * whole unit or hand-picked cards, and that choice drives the panel, the validation and the extra
 * condition on the query. The unit field feeds both the listing and the card lookup, so changing
 * it empties the picked list. On printing, the header shows the chosen order and the detail
 * callback walks the main query from first row to last.
 */
#include "stores_pos/rel_cnf_cartao_credito.h"

#include "core/common/nprocs.h"
#include "core/db/ndataset.h"
#include "core/db/nfieldtext.h"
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

// Only one unit's cards are read. The inner join leaves out a card whose client code has no
// matching row in TCLI_CLIENTE. The statement ends in a WHERE condition, which lets further
// conditions be joined to it with AND.
const QString SQL_FQS = QStringLiteral(
    "SELECT TTES_CARTAO_CREDITO.TTES_CARTAO_CREDITO_PK, TTES_CARTAO_CREDITO.TTES_UNIDADE_FK_PK, "
    "TTES_CARTAO_CREDITO.TTES_CLIENTE_CENTRAL_FK, TTES_CARTAO_CREDITO.TTES_NOME, "
    "TTES_CARTAO_CREDITO.TTES_TAXA_ADM, TTES_CARTAO_CREDITO.TTES_TAXA_ADM_A_PRAZO, "
    "TTES_CARTAO_CREDITO.TTES_ABATE_TAXA_ADM, TTES_CARTAO_CREDITO.TTES_JUROS, "
    "TTES_CARTAO_CREDITO.TTES_PARCELAMENTO_ADM, TTES_CARTAO_CREDITO.TTES_DEBITO_CREDITO_AMBOS, "
    "TTES_CARTAO_CREDITO.TTES_PARCELA_SIM_NAO, TTES_CARTAO_CREDITO.TTES_PREDATA, "
    "TTES_CARTAO_CREDITO.TTES_CDC, TTES_CARTAO_CREDITO.TTES_DIA_VENCIMENTO, "
    "TTES_CARTAO_CREDITO.TTES_VENDEDOR_CENTRAL_FK, TTES_CARTAO_CREDITO.TTES_TIPO_TITULO_FK, "
    "TCLI_CLIENTE.TCLI_NOME_RAZAO FROM TTES_CARTAO_CREDITO INNER JOIN TCLI_CLIENTE ON "
    "TCLI_CLIENTE.TCLI_CLIENTE_PK = TTES_CARTAO_CREDITO.TTES_CLIENTE_CENTRAL_FK WHERE "
    "TTES_CARTAO_CREDITO.TTES_UNIDADE_FK_PK = :TTES_UNIDADE_FK_PK");
const QString SQL_QS_CARTAO = QStringLiteral(
    "SELECT TTES_CARTAO_CREDITO_PK, TTES_UNIDADE_FK_PK, TTES_CLIENTE_CENTRAL_FK, TTES_NOME FROM "
    "TTES_CARTAO_CREDITO WHERE TTES_UNIDADE_FK_PK = :TTES_UNIDADE_FK_PK");
const QString SReportName =
    QStringLiteral("Relatório de Conferência do Cadastro de Cartões de Crédito");
const QString SNenhumCartao = QStringLiteral("Nenhum cartão foi selecionado.");
// The text headings start where PrintDetail writes their values: UN at 0, Cod at 3, Nome do Cartao
// at 7, Nome Cliente at 66 and Parcelamento at 96. Moving a column there means respacing this
// string too.
const QString SCaption =
    QStringLiteral("UN Cod Nome do Cartao   Tx.Adm AV. Tx.Adm AP. Tx.Juros     Codigo Nome "
                   "Cliente                  Parcelamento");
// The last column starts at 96 and is cut to 33 characters, so a detail line ends by 129, within
// this width.
constexpr int Columns = 132;

} // namespace

TRelCnfCartaoCredito::TRelCnfCartaoCredito(QWidget *owner) : TTPLReportSelectForm(owner)
{
    setObjectName(QStringLiteral("RelCnfCartaoCredito"));
    setWindowTitle(SReportName);
    FUseUnit = true;
    FUseDefault = true;
    FQS_->SetSQL(SQL_FQS);
    // The widths of the printed fields add up to the positions in PrintDetail: unit 3, code 4,
    // name 20, the rates 11, 9 and 8, and client code 11 give starts at 0, 3, 7, 27, 38, 47 and
    // 55, with the client name at 66. Change a width and its positions together.
    const struct
    {
        const char *name;
        TNFieldType type;
        int size, width;
    } fields[] = {{"TTES_CARTAO_CREDITO_PK", TNFieldType::Integer, 0, 4},
                  {"TTES_UNIDADE_FK_PK", TNFieldType::Integer, 0, 3},
                  {"TTES_CLIENTE_CENTRAL_FK", TNFieldType::Integer, 0, 11},
                  {"TTES_NOME", TNFieldType::String, 20, 20},
                  {"TTES_TAXA_ADM", TNFieldType::Float, 0, 11},
                  {"TTES_TAXA_ADM_A_PRAZO", TNFieldType::Float, 0, 9},
                  {"TTES_ABATE_TAXA_ADM", TNFieldType::String, 1, 2},
                  {"TTES_JUROS", TNFieldType::Float, 0, 8},
                  {"TTES_PARCELAMENTO_ADM", TNFieldType::String, 1, 2},
                  {"TTES_DEBITO_CREDITO_AMBOS", TNFieldType::String, 1, 2},
                  {"TTES_PARCELA_SIM_NAO", TNFieldType::String, 1, 2},
                  {"TTES_PREDATA", TNFieldType::String, 1, 2},
                  {"TTES_CDC", TNFieldType::String, 1, 2},
                  {"TTES_DIA_VENCIMENTO", TNFieldType::Integer, 0, 4},
                  {"TTES_VENDEDOR_CENTRAL_FK", TNFieldType::Integer, 0, 11},
                  {"TTES_TIPO_TITULO_FK", TNFieldType::Integer, 0, 4},
                  {"TCLI_NOME_RAZAO", TNFieldType::String, 60, 60}};
    for (const auto &f : fields) {
        TNField *field = FQS_->AddField(QLatin1String(f.name), f.type, f.size);
        field->SetDisplayWidth(f.width);
        // The name's prefix picks the table: TCLI_NOME_RAZAO becomes TCLI_CLIENTE.TCLI_NOME_RAZAO,
        // and a TTES_ field gets TTES_CARTAO_CREDITO.
        field->SetOrigin((QLatin1String(f.name).startsWith(QLatin1String("TCLI_"))
                              ? QStringLiteral("TCLI_CLIENTE.")
                              : QStringLiteral("TTES_CARTAO_CREDITO.")) +
                         QLatin1String(f.name));
    }
    for (const char *rate : {"TTES_TAXA_ADM", "TTES_TAXA_ADM_A_PRAZO", "TTES_JUROS"})
        FQS_->FieldByName(QLatin1String(rate))->SetDisplayFormat(QStringLiteral(",0.00%"));
    // The position of each key matters: ControlChanged uses the index of the chosen TAG_ORDEM
    // entry as the key number, so A (index 0) sorts by code and B (index 1) by name. Both lists
    // must keep the same order.
    FKO_->KeyList().Strings() = {QStringLiteral("0=TTES_CARTAO_CREDITO.TTES_CARTAO_CREDITO_PK"),
                                 QStringLiteral("1=TTES_CARTAO_CREDITO.TTES_NOME")};
    // The unit is read from the edit when the parameters are set, not when the form is built, so
    // the query follows what is typed. Empty or non-numeric text gives unit 0.
    FKO_->OnSetParams = [this](TNKeyProvider &, TNQuery &q) {
        if (q.HasParam(QStringLiteral("TTES_UNIDADE_FK_PK")))
            q.SetParam(QStringLiteral("TTES_UNIDADE_FK_PK"), FEditUnit->Text().trimmed().toInt());
    };

    TAG_ORDEM = ManNamed(new TNTagProvider(this), "TAG_ORDEM");
    TAG_ORDEM->TagList().Strings() = {QStringLiteral("A - Por Código"),
                                      QStringLiteral("B - Por Nome")};
    // PrintDetail finds these by their letter, so unlike TAG_ORDEM their order does not affect the
    // listing.
    TAG_PARCELAMENTO_ADM = ManNamed(new TNTagProvider(this), "TAG_PARCELAMENTO_ADM");
    TAG_PARCELAMENTO_ADM->TagList().Strings() = {
        QStringLiteral("B - Venda parcelada pela Administradora"),
        QStringLiteral("C - Venda parcelada pela Loja"),
        QStringLiteral("A - Parcelamento nao definido")};

    QS_CARTAO = ManNamed(new TNQuery(nullptr, SQL_QS_CARTAO, this), "QS_CARTAO");
    const struct
    {
        const char *name, *label;
        TNFieldType type;
    } lookup[] = {{"TTES_CARTAO_CREDITO_PK", "Código", TNFieldType::Integer},
                  {"TTES_UNIDADE_FK_PK", "Unidade", TNFieldType::Integer},
                  {"TTES_CLIENTE_CENTRAL_FK", "Cliente", TNFieldType::Integer},
                  {"TTES_NOME", "Nome", TNFieldType::String}};
    for (const auto &l : lookup) {
        TNField *f = QS_CARTAO->AddField(QLatin1String(l.name), l.type,
                                         l.type == TNFieldType::String ? 20 : 0);
        f->SetDisplayLabel(QString::fromUtf8(l.label));
        f->SetOrigin(QStringLiteral("TTES_CARTAO_CREDITO.") + QLatin1String(l.name));
    }
    KP_CARTAO = ManNamed(new TNKeyProvider(this), "KP_CARTAO");
    KP_CARTAO->SetQuery(QS_CARTAO);
    KP_CARTAO->KeyList().Strings() = {
        QStringLiteral("0=TTES_CARTAO_CREDITO.TTES_CARTAO_CREDITO_PK")};
    KP_CARTAO->SearchField = QStringLiteral("TTES_CARTAO_CREDITO_PK");
    KP_CARTAO->InfoField = QStringLiteral("TTES_NOME");
    KP_CARTAO->Caption = QStringLiteral("Consulta de Cartões de Crédito");
    // The lookup takes its unit from the same edit as the listing, so the cards offered are those
    // of the unit being reported.
    KP_CARTAO->OnSetParams = [this](TNKeyProvider &, TNQuery &q) {
        q.SetParam(QStringLiteral("TTES_UNIDADE_FK_PK"), FEditUnit->Text().trimmed().toInt());
    };

    EDT_TIPO_SELECAO = ManNotifyingChoiceEdit(
        this, FSelContent, "LBL_TIPO_SELECAO", QStringLiteral("Seleção de Cartão(ões) de Crédito"),
        "EDT_TIPO_SELECAO", DM_TAG ? DM_TAG->TAG_TIPO_SELECAO_M : nullptr);
    PNL_CARTAO = ManPanel(FSelContent, "PNL_CARTAO");
    auto *column = new QVBoxLayout(PNL_CARTAO);
    column->setContentsMargins(0, 0, 0, 0);
    column->addWidget(ManLabel(PNL_CARTAO, "", QStringLiteral("Cartão de Crédito")));
    EDT_CARTAO_CREDITO = ManNamed(new TNKeyEdit(PNL_CARTAO), "EDT_CARTAO_CREDITO");
    EDT_CARTAO_CREDITO->SetMaxLength(3);
    EDT_CARTAO_CREDITO->SetKeyProvider(KP_CARTAO);
    EDT_CARTAO_CREDITO->OnKeyPress = [this](QWidget *s, QChar &k) { TPLKeyFilterNumber(s, k); };
    EDT_CARTAO_CREDITO->OnBeforeExit = [this](QWidget *s, bool &v) { TPLBeforeExit(s, v); };
    // An empty field is accepted, so the user can pass through it without adding a card. Otherwise
    // the code is checked for existence before it goes into the list; an exception from the check
    // skips AddKey.
    EDT_CARTAO_CREDITO->OnValidate = [this](QWidget *s) {
        if (EDT_CARTAO_CREDITO->Text().trimmed().isEmpty())
            return;
        TPLForceValidateKeyExist(s);
        DBS_CARTAO_CREDITO->AddKey(EDT_CARTAO_CREDITO);
    };
    EDT_CARTAO_CREDITO->OnButtonClick = [this](QWidget *s) { TPLDataBrowseRefresh(s); };
    EDT_CARTAO_CREDITO->OnRequestInfo = [this](QWidget *s) { TPLKeyRequestInfo(s); };
    column->addWidget(EDT_CARTAO_CREDITO);
    DBS_CARTAO_CREDITO = ManNamed(new TNDBSelection(PNL_CARTAO), "DBS_CARTAO_CREDITO");
    DBS_CARTAO_CREDITO->SetKeyProvider(KP_CARTAO);
    DBS_CARTAO_CREDITO->setMinimumHeight(100);
    column->addWidget(DBS_CARTAO_CREDITO);
    FSelContent->layout()->addWidget(PNL_CARTAO);

    EDT_ORDEM = ManNotifyingChoiceEdit(this, FDefContent, "LBL_ORDEM",
                                       QStringLiteral("Ordem de Listagem"), "EDT_ORDEM", TAG_ORDEM);

    // The report calls back into this form for the header and the detail, and the lambdas hold a
    // plain this, so the form must outlive any printing.
    SetupListing(
        *FReport, SReportName, pmCondensed, Columns, [this](TNTextReport &r) { PrintHeader(r); },
        [this](TNTextReport &r) { PrintDetail(r); });
    FReport->setLines(63);
    FReport->RemoveAccents = true;
}

void TRelCnfCartaoCredito::NFormCreate()
{
    TTPLReportSelectForm::NFormCreate();
    TInstanceUserInfo info;
    GetInstanceUserInfo(info);
    m_unitName = info.UnitTradeName;
    // The picked cards were looked up under the previous unit, so any change of the unit's text,
    // even one typed digit, empties the list.
    connect(FEditUnit, &QLineEdit::textChanged, this, [this] { DBS_CARTAO_CREDITO->Clear(); });
}

// True just for "S"; "T", an empty field or any other text means no restriction by card. Panel,
// validation and filter all ask here, so they agree on the mode.
bool TRelCnfCartaoCredito::selected() const
{
    return EDT_TIPO_SELECAO->Text().trimmed() == QLatin1String("S");
}

void TRelCnfCartaoCredito::InitSelection()
{
    TTPLReportSelectForm::InitSelection();
    // This comes before the unit is set because a change to that text triggers the handler
    // connected in NFormCreate, which calls Clear on this list.
    DBS_CARTAO_CREDITO->Initialize();
    TInstanceUserInfo info;
    GetInstanceUserInfo(info);
    FEditUnit->SetText(QString::number(info.UnitID));
    EDT_TIPO_SELECAO->SetText(QStringLiteral("T"));
    EDT_ORDEM->SetText(QStringLiteral("B"));
    ExpandPanels({PNL_CARTAO}, false, true);
    // Key 1 is the order by name, matching the "B" set above.
    FKO_->SetCurrentKey(1);
}

void TRelCnfCartaoCredito::ControlChanged(QObject *sender)
{
    TTPLReportSelectForm::ControlChanged(sender);
    if (sender == EDT_TIPO_SELECAO) {
        // Choosing "S" starts from an empty list. Leaving it does not clear the cards here, but
        // they no longer count, since the validation and the filter test the mode first.
        ExpandPanels({PNL_CARTAO}, selected(), true);
        if (selected())
            DBS_CARTAO_CREDITO->Clear();
    } else if (sender == EDT_ORDEM) {
        const int index = TAG_ORDEM->TagList().IndexOfId(EDT_ORDEM->Text().trimmed());
        // Text that matches no entry, such as an empty field, leaves the previous order in force.
        if (index >= 0)
            FKO_->SetCurrentKey(index);
    }
}

void TRelCnfCartaoCredito::ValidatePanel(int panel)
{
    TTPLReportSelectForm::ValidatePanel(panel);
    if (panel == 0) {
        TPLForceValidateKeyExist(FEditUnit);
        TPLForceValidateTag(EDT_TIPO_SELECAO);
        // A code still in the edit must exist even though the list is what filters the report; an
        // empty edit is fine.
        if (!EDT_CARTAO_CREDITO->Text().trimmed().isEmpty())
            TPLForceValidateKeyExist(EDT_CARTAO_CREDITO);
        // Selecting by card with nothing picked is refused here, because GetWhereClause appends
        // the list's filter without checking for an empty list.
        RaiseValidationIf(SNenhumCartao, selected() && DBS_CARTAO_CREDITO->IsEmpty(),
                          EDT_CARTAO_CREDITO);
    } else if (panel == 1) {
        TPLForceValidateTag(EDT_ORDEM);
    }
}

void TRelCnfCartaoCredito::GetWhereClause(QString &text)
{
    // The base class writes its conditions first, and the card filter is added after them with
    // AND, narrowing the result.
    TTPLReportSelectForm::GetWhereClause(text);
    if (selected())
        text += QStringLiteral(" AND ") + DBS_CARTAO_CREDITO->GetFilter();
}

void TRelCnfCartaoCredito::PrintHeader(TNTextReport &report)
{
    QString order;
    TAG_ORDEM->TagList().FindEntry(EDT_ORDEM->Text().trimmed(), order);
    const int line = WriteListingHeader(report, m_unitName, RemoveAccents(SReportName.toUpper()),
                                        QStringLiteral("Ordem: ") + TNTag::ExtractName(order));
    WriteListingColumns(report, line + 5, SCaption);
}

// Prints the whole query in one call, a line per record. With no records the loop is skipped and
// the closing line is still written.
void TRelCnfCartaoCredito::PrintDetail(TNTextReport &report)
{
    auto text = [this](const char *name) {
        return FieldText(*FQS_->FieldByName(QLatin1String(name)), true);
    };
    for (FQS_->First(); !FQS_->Eof(); FQS_->Next()) {
        const int line = report.CurrentLine() + 1;
        // Declared inside the loop so that each record starts with an empty text and cannot
        // inherit the previous one's.
        QString financing;
        TAG_PARCELAMENTO_ADM->TagList().FindEntry(
            FQS_->FieldByName(QStringLiteral("TTES_PARCELAMENTO_ADM"))->AsString().trimmed(),
            financing);
        report.WriteText(line, 0, text("TTES_UNIDADE_FK_PK"));
        report.WriteText(line, 3, text("TTES_CARTAO_CREDITO_PK"));
        report.WriteText(line, 7, text("TTES_NOME"));
        report.WriteText(line, 27, text("TTES_TAXA_ADM"));
        report.WriteText(line, 38, text("TTES_TAXA_ADM_A_PRAZO"));
        report.WriteText(line, 47, text("TTES_JUROS"));
        report.WriteText(line, 55, text("TTES_CLIENTE_CENTRAL_FK"));
        // The name can have 60 characters; cutting it to 29 ends it at column 94 and leaves column
        // 95 blank before the next text at 96.
        report.WriteText(line, 66,
                         FQS_->FieldByName(QStringLiteral("TCLI_NOME_RAZAO"))->AsString().left(29));
        report.WriteText(line, 96, financing.left(33));
    }
    report.WriteText(report.CurrentLine() + 2, 0,
                     QStringLiteral("-- Fim ") + QString(50, QLatin1Char('-')));
}
